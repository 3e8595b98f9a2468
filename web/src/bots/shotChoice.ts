// Where a bot may fire and with what: no-fire ground (the zone's terrain flags, or a terrain
// none of its projectile weapons may be fired on) and the weapon it takes against a computer
// vehicle's armour.
import type { Item } from "../formats/itm";
import { terrainAt, type SimLevel } from "../game/terrain";
import { damageAgainstArmour, type Armour, type WeaponSpec } from "../game/weaponSpecs";

const RANGE_SLACK = 1.15;

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** The terrain under a point, -1 off the map. */
export function terrainUnder(level: SimLevel, x: number, y: number): number {
  const tx = Math.floor(x / 16);
  const ty = Math.floor(y / 16);
  if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) return -1;
  return terrainAt(level, ty * level.width + tx);
}

/** An item's energy cost on a terrain is -1 where it may not be used. */
export const usableOnTerrain = (item: Item, terrain: number) => num((item.energyCostTerrain as unknown[] | undefined)?.[terrain]) !== -1;

/** The bot stands where it may not fire: a no-fire terrain, or one none of its projectile weapons may be fired on. */
export function inNoFireZone(level: SimLevel | null, noFireTerrains: readonly boolean[], x: number, y: number, projectileWeapons: readonly Item[]): boolean {
  if (!level) return false;
  const terrain = terrainUnder(level, x, y);
  if (terrain < 0) return false;
  if (noFireTerrains[terrain]) return true;
  return projectileWeapons.length > 0 && projectileWeapons.every((item) => !usableOnTerrain(item, terrain));
}

export interface VehicleTarget {
  armours: readonly Armour[];
  weight: number;
  distance: number;
}

/**
 * The weapon against a computer vehicle: the most effective against its armour among those
 * `ready` (owned and loaded) whose range × 1.15 covers the distance, else the most effective;
 * null (hold fire) when nothing hurts it.
 */
export function weaponAgainstVehicle(arsenal: readonly WeaponSpec[], target: VehicleTarget, ready: (w: WeaponSpec) => boolean): WeaponSpec | null {
  const ranked = arsenal
    .map((weapon) => ({ weapon, damage: damageAgainstArmour(weapon, target.armours, target.weight) }))
    .filter((r) => r.damage > 0)
    .sort((a, b) => b.damage - a.damage);
  if (ranked.length === 0) return null;
  const inReach = ranked.find((r) => ready(r.weapon) && r.weapon.effectiveRange * RANGE_SLACK >= target.distance);
  return (inReach ?? ranked[0]).weapon;
}
