// What the combat passes take from a loaded zone: the vehicle records by id and, per terrain, the
// health rate and weapon safety of its [TerrainN] section.
import { combatOf } from "./combatSection";
import type { GameWorld } from "./gameWorld";
import type { ZoneAssets } from "./zoneAssets";
import { zoneFlag, zoneNumber } from "./zoneSettings";

export function setCombatZone(w: GameWorld, assets: ZoneAssets | undefined): void {
  const c = combatOf(w);
  c.vehicles.clear();
  for (const v of assets?.vehicles?.vehicles ?? []) if (Number.isInteger(v.id) && v.id > 0) c.vehicles.set(v.id, v);
  const settings = assets?.settings ?? {};
  for (let t = 0; t < 16; t++) {
    c.terrainHealthRate[t] = zoneNumber(settings, "healthRate", 0, `terrain${t}`);
    c.terrainSafety[t] = zoneFlag(settings, "safety", false, `terrain${t}`);
    c.fire.terrainSafety[t] = c.terrainSafety[t];
  }
}
