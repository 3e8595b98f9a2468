// The numbers of the DPS calculator: what one shot of a weapon does to each vehicle of the zone
// through that vehicle's armour, per damage type, and how many shots, how long and how much
// damage per second it takes to kill it.
import type { Item } from "../../formats/itm";
import { armourChain, DAMAGE_TYPES, ENERGY_TYPE, throughArmour } from "../combatRules";
import { projectilesOf } from "../weaponSpecs";
import { dpsOf } from "./weaponAnalysis";

type Fields = Record<string, unknown>;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** Column heads of the damage types, in type order. */
export const DAMAGE_TYPE_COLUMNS = ["Kin", "Exp", "Elc", "Psi", "Byp", "Nrg"] as const;

export interface DpsOptions {
  /** Count a child projectile that a weapon lists more than once only once. */
  dedup: boolean;
  /** Ignore the clip and its reloads. */
  infiniteAmmo: boolean;
}

export interface DpsRow {
  vehicleId: number;
  name: string;
  /** Damage per shot by type after armour (energy drain under "Nrg"). */
  perType: number[];
  damagePerShot: number;
  energyPerShot: number;
  /** Infinity when a shot does no damage. */
  shotsToKill: number;
  timeToKillMs: number;
  dps: number;
}

/** The projectiles one shot of the weapon releases (the item itself when it is one), children walked 4 deep. */
export const shotProjectiles = projectilesOf;

/** One row per vehicle: the weapon's shot through the vehicle's own armour. */
export function dpsRows(weapon: Item, items: ReadonlyMap<number, Item>, vehicles: readonly Fields[], options: DpsOptions): DpsRow[] {
  const projectiles = shotProjectiles(weapon, items, options.dedup);
  const clip = options.infiniteAmmo ? 0 : num(weapon.ammoCapacity);
  const interval = Math.max(10, (num(weapon.fireDelay) || 5) * 10);
  const reload = Math.max(100, (num(weapon.reloadDelayNormal) || 10) * 10);
  return vehicles.map((veh) => {
    const layers = armourChain(veh);
    const perType = DAMAGE_TYPES.map((t, type) => projectiles.reduce((sum, p) => sum + throughArmour(Math.abs(num(p[`damage${t}Inner`])), layers[type]), 0));
    const energyPerShot = perType[ENERGY_TYPE];
    const damagePerShot = perType.reduce((s, v, type) => (type === ENERGY_TYPE ? s : s + v), 0);
    const hitpoints = num(veh.hitpoints);
    const shotsToKill = damagePerShot > 0 ? Math.max(1, Math.ceil(hitpoints / damagePerShot)) : Infinity;
    const reloads = clip > 0 && Number.isFinite(shotsToKill) ? Math.floor((shotsToKill - 1) / clip) : 0;
    const timeToKillMs = Number.isFinite(shotsToKill) ? (shotsToKill - 1) * interval + reloads * reload : Infinity;
    return {
      vehicleId: num(veh.id),
      name: String(veh.name ?? ""),
      perType,
      damagePerShot,
      energyPerShot,
      shotsToKill,
      timeToKillMs,
      dps: dpsOf(damagePerShot, num(weapon.fireDelay), clip, num(weapon.reloadDelayNormal)),
    };
  });
}
