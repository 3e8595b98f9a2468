// What the combat passes take from a loaded zone: the vehicle records by id, and per terrain the health
// rate and weapon safety of the .cfg's [TerrainN] sections, with the proximity lock's step limit.
import { combatOf } from "./combatSection";
import type { GameWorld } from "./gameWorld";
import type { ZoneAssets } from "./zoneAssets";

export function setCombatZone(w: GameWorld, assets: ZoneAssets | undefined): void {
  const c = combatOf(w);
  c.vehicles.clear();
  for (const v of assets?.vehicles?.vehicles ?? []) if (Number.isInteger(v.id) && v.id > 0) c.vehicles.set(v.id, v);
}

export interface CombatTerrain {
  /** Hit points per 10000 ms on the terrain (negative hurts). */
  healthRate: number;
  /** Weapons do no harm there. */
  safety: boolean;
}

/** The zone's terrains (index = terrain 0..15) and `hitTriggerDelay` (steps a proximity lock lasts). */
export function setCombatTerrains(w: GameWorld, terrains: readonly CombatTerrain[], hitTriggerDelay?: number): void {
  const c = combatOf(w);
  for (let t = 0; t < 16; t++) {
    const rate = terrains[t]?.healthRate;
    c.terrainHealthRate[t] = typeof rate === "number" && Number.isFinite(rate) ? rate : 0;
    c.terrainSafety[t] = terrains[t]?.safety === true;
    c.fire.terrainSafety[t] = c.terrainSafety[t];
  }
  if (typeof hitTriggerDelay === "number" && Number.isFinite(hitTriggerDelay) && hitTriggerDelay > 0) c.triggerDelaySteps = hitTriggerDelay;
}
