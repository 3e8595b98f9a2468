// What a bot knows of a weapon: projectile speed, range, category, ideal range and damage per second,
// and the score by which the utility AI picks the best weapon of its loadout.
import type { Item } from "../../formats/itm";
import { DAMAGE_TYPES, projectileOf, reachOf, type WeaponCategory } from "../weaponSpecs";

export interface WeaponAnalysis {
  itemId: number;
  /** Pixels per 10 ms tick. */
  speed: number;
  range: number;
  category: WeaponCategory;
  idealRange: number;
  dps: number;
  areaRadius: number;
}

const num = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export function idealRangeOf(category: WeaponCategory, range: number): number {
  switch (category) {
    case "melee": return 40;
    case "grenade": return Math.min(0.6 * range, 250);
    case "aoe": return Math.min(0.5 * range, 300);
    default: return Math.min(0.65 * range, 500);
  }
}

/** Damage per second of one shot's damage d at the item's fire delay, clip and reload. */
export function dpsOf(damage: number, fireDelay: number, clip: number, reloadDelay: number): number {
  const interval = Math.max(10, (fireDelay || 5) * 10);
  const reload = Math.max(100, (reloadDelay || 10) * 10);
  if (!(clip > 0)) return damage / (interval / 1000);
  return (damage * clip) / ((clip * interval + reload) / 1000);
}

export function analyseWeapon(item: Item, items: ReadonlyMap<number, Item>): WeaponAnalysis | null {
  const p = projectileOf(item, items);
  if (!p) return null;
  const speed = num(p.muzzleVelocity) / 1000;
  const range = reachOf(p);
  const areaRadius = Math.max(0, ...DAMAGE_TYPES.map((t) => num(p[`damage${t}Radius`])));
  const lobbed = num(p.gravityAcceleration) !== 0;
  const category: WeaponCategory = lobbed && areaRadius > 0 ? "grenade" : areaRadius >= 40 ? "aoe" : range < 60 || speed <= 0 ? "melee" : "direct";
  const damage = DAMAGE_TYPES.reduce((s, t) => s + Math.abs(num(p[`damage${t}Inner`])), 0) / 1000;
  return {
    itemId: item.id, speed, range, category, idealRange: idealRangeOf(category, range), areaRadius,
    dps: dpsOf(damage, num(item.fireDelay), num(item.ammoCapacity), num(item.reloadDelayNormal)),
  };
}

/** Analyses cached per item list. */
const CACHE = new WeakMap<ReadonlyMap<number, Item>, Map<number, WeaponAnalysis | null>>();
export function cachedAnalysis(items: ReadonlyMap<number, Item>, itemId: number): WeaponAnalysis | null {
  let m = CACHE.get(items);
  if (!m) CACHE.set(items, (m = new Map()));
  if (!m.has(itemId)) {
    const it = items.get(itemId);
    m.set(itemId, it ? analyseWeapon(it, items) : null);
  }
  return m.get(itemId)!;
}

export interface WeaponChoice { slot: number; weapon: WeaponAnalysis; ammoFraction: number }

export interface BestWeaponInput {
  distance: number;
  /** Enemies clustered within 100 px of the target. */
  clustered: boolean;
}

/** Range fit: 1 at the ideal range, falling off linearly to 0 at twice its distance from it. */
const rangeFit = (w: WeaponAnalysis, d: number) => (w.idealRange > 0 ? Math.max(0, 1 - Math.abs(d - w.idealRange) / w.idealRange) : 0);

export function weaponScore(c: WeaponChoice, bestDps: number, o: BestWeaponInput): number {
  const w = c.weapon;
  const area = w.category === "grenade" || w.category === "aoe";
  let s = 0.5 * (bestDps > 0 ? w.dps / bestDps : 0) + 0.2 * rangeFit(w, o.distance) + 0.15 * (c.ammoFraction > 0.3 ? 1 : 3 * c.ammoFraction);
  if (o.clustered && area) s += w.category === "grenade" ? 0.1 : 0.3;
  if (w.category === "grenade" && o.distance < 150) s -= 0.4;
  if (w.dps >= 0.95 * bestDps) s += 0.25;
  return s + 0.1;
}

/** The best loaded weapon, or null when every weapon is empty. */
export function bestWeapon(choices: readonly WeaponChoice[], o: BestWeaponInput): WeaponChoice | null {
  const loaded = choices.filter((c) => c.ammoFraction > 0);
  const bestDps = Math.max(0, ...loaded.map((c) => c.weapon.dps));
  let best: WeaponChoice | null = null, bestScore = -Infinity;
  for (const c of loaded) {
    const s = weaponScore(c, bestDps, o);
    if (s > bestScore) { best = c; bestScore = s; }
  }
  return best;
}
