// The dummies' routes belong to a level: saved under its file name when the level is left,
// loaded again when it is entered.
import type { DummyConfig } from "../../stores/playgroundStore";

export interface RouteStore {
  dummyConfig: DummyConfig;
  setDummyConfig(partial: Partial<DummyConfig>): void;
  saveWaypointsForLvl(lvl: string, waypoints: DummyConfig["patrolWaypoints"]): void;
  loadWaypointsForLvl(lvl: string): DummyConfig["patrolWaypoints"];
  saveFlagWaypointsForLvl(lvl: string, flagWaypoints: DummyConfig["flagWaypoints"]): void;
  loadFlagWaypointsForLvl(lvl: string): DummyConfig["flagWaypoints"];
  saveRoleRoutesForLvl(lvl: string, routes: DummyConfig["roleRoutes"]): void;
  loadRoleRoutesForLvl(lvl: string): DummyConfig["roleRoutes"];
}

export function saveLevelRoutes(store: RouteStore, lvlName: string): void {
  if (!lvlName) return;
  const c = store.dummyConfig;
  store.saveWaypointsForLvl(lvlName, c.patrolWaypoints);
  store.saveFlagWaypointsForLvl(lvlName, c.flagWaypoints);
  store.saveRoleRoutesForLvl(lvlName, c.roleRoutes);
}

export function loadLevelRoutes(store: RouteStore, lvlName: string): void {
  store.setDummyConfig({
    patrolWaypoints: store.loadWaypointsForLvl(lvlName),
    flagWaypoints: store.loadFlagWaypointsForLvl(lvlName),
    roleRoutes: store.loadRoleRoutesForLvl(lvlName),
  });
}
