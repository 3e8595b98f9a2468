// The body's trigger: which weapon the intent's shot uses (the class weapon by default, the one
// that hurts a computer vehicle's armour against such a target), whether it may leave now, and
// what the shot spends. A shot rides the next vehicle update as its item id.
import type { WeaponSpec } from "../game/weaponSpecs";
import { isReloading, noteShot, shotRefusal, type FireClock } from "./botFiring";
import type { BotClass } from "./botLoadout";
import type { Intent } from "./brainSeam";
import { weaponAgainstVehicle, type VehicleTarget } from "./shotChoice";

const MIN_RANGE_LOG_MS = 1500;

export interface Trigger {
  clock: FireClock;
  lastMinRangeLogMs: number;
  /** Weapons whose ammunition ran out this life (said once). */
  spent: Set<number>;
}

export const createTrigger = (clock: FireClock): Trigger => ({ clock, lastMinRangeLogMs: -Infinity, spent: new Set() });

export interface TriggerMoment {
  nowMs: number;
  intent: Intent;
  cls: BotClass;
  /** The server's view of the inventory; a shot takes its ammunition from it. */
  inventory: Map<number, number>;
  energy: number;
  antiFire: boolean;
  noFireZone: boolean;
  /** Distances to live enemies seen in the last 4 s. */
  enemyDistances: readonly number[];
  moving: boolean;
  /** The computer vehicle the intent fires at, with its armour. */
  vehicleTarget: VehicleTarget | null;
}

/** Carried ammunition of a weapon (its own count when it is its own ammunition); -1 unlimited. */
export function ammoOf(w: WeaponSpec, inventory: ReadonlyMap<number, number>): number {
  if (w.startAmmo < 0) return -1;
  return inventory.get(w.useAmmoID > 0 ? w.useAmmoID : w.itemId) ?? 0;
}

export function owns(w: WeaponSpec, cls: BotClass, inventory: ReadonlyMap<number, number>): boolean {
  return (inventory.get(w.itemId) ?? 0) > 0 || w.useAmmoID === w.itemId || cls.setup.botInventory.some((r) => r.itemId === w.itemId);
}

const loaded = (w: WeaponSpec, inventory: ReadonlyMap<number, number>) => {
  const ammo = ammoOf(w, inventory);
  return ammo < 0 || ammo >= Math.max(1, w.ammoPerShot);
};

/** The weapon the intent's shot uses; null holds fire (nothing hurts the targeted vehicle). */
export function weaponForShot(m: Pick<TriggerMoment, "intent" | "cls" | "inventory" | "vehicleTarget">): WeaponSpec | null {
  const { cls, inventory } = m;
  let chosen: WeaponSpec | null = cls.arsenal.find((w) => w.itemId === m.intent.fireWeaponId) ?? cls.primary;
  if (m.vehicleTarget) chosen = weaponAgainstVehicle(cls.arsenal, m.vehicleTarget, (w) => owns(w, cls, inventory) && loaded(w, inventory));
  if (!chosen) return null;
  if (!owns(chosen, cls, inventory) || !loaded(chosen, inventory)) return cls.primary;
  return chosen;
}

/** The item id of the shot that leaves now (0 for none); spends its energy and ammunition. */
export function pullTrigger(trigger: Trigger, m: TriggerMoment, spendEnergy: (amount: number) => void, log: (text: string) => void): number {
  if (!m.intent.fire) return 0;
  const w = weaponForShot(m);
  if (!w) return 0;
  const refusal = shotRefusal(trigger.clock, {
    nowMs: m.nowMs,
    weapon: w,
    owned: owns(w, m.cls, m.inventory),
    ammo: ammoOf(w, m.inventory),
    energy: m.energy,
    antiFire: m.antiFire,
    noFireZone: m.noFireZone,
    enemyInsideMinRange: w.minRange > 0 && m.enemyDistances.some((d) => d < w.minRange),
    reloading: isReloading(trigger.clock, w, m.nowMs),
    moving: m.moving,
  });
  if (refusal === "minRange HOLD" && m.nowMs - trigger.lastMinRangeLogMs >= MIN_RANGE_LOG_MS) {
    trigger.lastMinRangeLogMs = m.nowMs;
    log(`${w.name}: minRange HOLD (enemy inside ${w.minRange}px)`);
  }
  if (refusal) return 0;
  noteShot(trigger.clock, w, m.nowMs);
  spendEnergy(w.energyCost / 1000);
  if (w.startAmmo >= 0) {
    const ammoId = w.useAmmoID > 0 ? w.useAmmoID : w.itemId;
    const left = (m.inventory.get(ammoId) ?? 0) - Math.max(1, w.ammoPerShot);
    m.inventory.set(ammoId, Math.max(0, left));
    if (left <= 0 && !trigger.spent.has(w.itemId)) {
      trigger.spent.add(w.itemId);
      log(`${w.name} is spent — silent until the next life`);
    }
  }
  return w.itemId;
}
