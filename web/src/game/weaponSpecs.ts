// Weapon specs of the zone's items and the numbers the bots choose by: damage per shot, reach,
// category, damage rate, optimal distance, scores at a distance, the drain-then-finish pairing,
// the fire cadence and the utility slot cap.
import { ItemType, type Item } from "../formats/itm";

export const DAMAGE_TYPES = ["Kinetic", "Explosive", "Electronic", "Psionic", "Bypass", "Energy"] as const;
export type DamageType = (typeof DAMAGE_TYPES)[number];
export type WeaponCategory = "grenade" | "aoe" | "melee" | "direct";

export interface WeaponSpec {
  itemId: number;
  name: string;
  stuns: boolean;
  minRange: number;
  damageMode: number;
  triggerMode: number;
  triggerWeight: number;
  fireDelay: number;
  fireDelayOther: number;
  energyCost: number;
  ammoPerShot: number;
  clip: number;
  reloadDelay: number;
  muzzleVelocity: number;
  inheritedSpeed: number;
  useAmmoID: number;
  startAmmo: number;
  drain: number;
  hp: number;
  dmgType: DamageType;
  category: WeaponCategory;
  effectiveRange: number;
  maxAoeRadius: number;
  isLob: boolean;
  prefireDelay: number;
  movementCancelsPrefire: boolean;
  maxLivePerPlayer: number;
  maxLiveCategoryCode: number;
  aliveTime: number;
  proximityRadius: number;
  /** Run-time: ammunition left (-1 or absent: unlimited). */
  ammoLeft?: number;
}

export interface Target {
  friend: boolean;
  /** The target's weight, when known. */
  weight?: number | null;
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const MAX_REACH = 20000;
const MEMO = new WeakMap<ReadonlyMap<number, Item>, Map<number, WeaponSpec | null>>();

/** Every projectile a weapon fires: itself, or its children and slots that are projectiles
 * (depth ≤ 4), in order; `dedup` keeps one of each item id. */
export function projectilesOf(weapon: Item, items: ReadonlyMap<number, Item>, dedup = false): Item[] {
  if (weapon.itemType === ItemType.Projectile) return [weapon];
  const found: Item[] = [];
  const seen = new Set<number>();
  const walk = (it: Item, depth: number) => {
    if (depth > 4) return;
    const ids =
      it.itemType === ItemType.MultiUse
        ? ((it.children as { itemID: number }[]) ?? []).map((c) => c?.itemID)
        : it.itemType === ItemType.Multi
          ? ((it.slots as number[]) ?? [])
          : [];
    for (const id of ids) {
      const child = id > 0 ? items.get(id) : undefined;
      if (!child) continue;
      if (child.itemType !== ItemType.Projectile) walk(child, depth + 1);
      else if (!dedup || !seen.has(id)) {
        seen.add(id);
        found.push(child);
      }
    }
  };
  walk(weapon, 1);
  return found;
}

/** The projectile a weapon fires: itself, or the first child or slot (depth ≤ 4) that is a projectile with speed, else the first projectile. */
export function projectileOf(item: Item, items: ReadonlyMap<number, Item>): Item | null {
  const found = projectilesOf(item, items);
  return found.find((p) => num(p.muzzleVelocity) > 0) ?? found[0] ?? null;
}

/** Reach in pixels of a projectile: speed per tick times its flight, with friction and gravity. */
export function reachOf(projectile: Item): number {
  const v = num(projectile.muzzleVelocity) / 1000;
  const n = Math.abs(num(projectile.aliveTime));
  const friction = num(projectile.horizontalFriction);
  let reach: number;
  if (friction === 0 || friction === 10000 || friction < 0) reach = v * n;
  else {
    const c = friction / 10000;
    reach = c === 1 ? v * n : (v * (1 - Math.pow(c, n))) / (1 - c);
  }
  reach = Math.min(reach, MAX_REACH);
  if (gravityOf(projectile) !== 0) {
    const mean = (num(projectile.lowFireAngle) + num(projectile.highFireAngle)) / 2;
    if (Math.abs(mean) > 5) reach *= Math.abs(Math.cos((mean * Math.PI) / 180));
  }
  return reach;
}

const gravityOf = (p: Item) => {
  const g = num(p.gravityAcceleration);
  return g === 1 ? -25 : g;
};

export function weaponSpec(items: ReadonlyMap<number, Item>, itemId: number): WeaponSpec | null {
  let memo = MEMO.get(items);
  if (!memo) MEMO.set(items, (memo = new Map()));
  if (memo.has(itemId)) return memo.get(itemId)!;
  const item = items.get(itemId);
  const spec = item ? buildSpec(item, items) : null;
  memo.set(itemId, spec);
  return spec;
}

function buildSpec(item: Item, items: ReadonlyMap<number, Item>): WeaponSpec {
  const p = projectileOf(item, items);
  const sums = DAMAGE_TYPES.map((t) => Math.max(0, num(p?.[`damage${t}Inner`])) + Math.max(0, num(p?.[`damage${t}Outer`])));
  let drain = 0;
  let hp = 0;
  DAMAGE_TYPES.forEach((t, i) => {
    if (t === "Energy" || num(p?.[`damage${t}Mode`]) === 2) drain += sums[i];
    else hp += sums[i];
  });
  let typeIndex = 0;
  sums.forEach((s, i) => {
    if (s > sums[typeIndex]) typeIndex = i;
  });
  const maxAoeRadius = Math.max(0, ...DAMAGE_TYPES.map((t) => num(p?.[`damage${t}Radius`])));
  const muzzle = num(p?.muzzleVelocity);
  const reach = p ? reachOf(p) : 0;
  const lob = p ? gravityOf(p) !== 0 : false;
  const inactive = num(p?.inactiveTime);
  const category: WeaponCategory = lob && maxAoeRadius > 0 ? "grenade" : maxAoeRadius >= 40 ? "aoe" : reach < 60 || muzzle <= 0 ? "melee" : "direct";
  const anti = p && num(p.antiEffectsRadius) > 0 && (num(p.antiEffectsThrust) > 0 || num(p.antiEffectsRotate) > 0 || num(p.antiEffectsFire) > 0);
  return {
    itemId: item.id,
    name: String(item.name ?? ""),
    stuns: !!anti,
    minRange: inactive > 0 && muzzle > 0 ? Math.round((muzzle / 1000) * inactive + 16) : 0,
    damageMode: num(p?.damageMode),
    triggerMode: num(p?.triggerMode),
    triggerWeight: num(p?.triggerWeight),
    fireDelay: num(item.fireDelay),
    fireDelayOther: num(item.fireDelayOther),
    energyCost: num((item.energyCostTerrain as number[] | undefined)?.[0]),
    ammoPerShot: num(item.ammoUsedPerShot),
    clip: num(item.ammoCapacity),
    reloadDelay: num(item.reloadDelayNormal),
    muzzleVelocity: muzzle,
    inheritedSpeed: num(p?.inheritedSpeed),
    useAmmoID: num(item.ammoID),
    startAmmo: -1,
    drain,
    hp,
    dmgType: DAMAGE_TYPES[typeIndex],
    category,
    effectiveRange: reach,
    maxAoeRadius,
    isLob: lob,
    prefireDelay: num(item.prefireDelay),
    movementCancelsPrefire: !!item.movementCancelsPrefire,
    maxLivePerPlayer: num(p?.maxLivePerPlayer),
    maxLiveCategoryCode: num(p?.maxLiveCategoryCode),
    aliveTime: num(p?.aliveTime),
    proximityRadius: num(p?.proximityRadius),
  };
}

const hasAmmo = (spec: WeaponSpec) => spec.ammoLeft === undefined || spec.ammoLeft !== 0;

export function canHurt(spec: WeaponSpec, target: Target): boolean {
  if (target.friend && spec.damageMode === 2) return false;
  if (!target.friend && (spec.damageMode === 3 || spec.damageMode === 4)) return false;
  const triggers = spec.triggerMode === 2 || (spec.triggerMode === 1 ? target.friend : spec.triggerMode === 0 ? !target.friend : false);
  if (!triggers && spec.maxAoeRadius <= 0) return false;
  const w = spec.triggerWeight;
  if (w !== 0 && target.weight !== undefined && target.weight !== null) {
    if (w > 0 && target.weight < w) return false;
    if (w < 0 && target.weight > Math.abs(w)) return false;
  }
  return true;
}

export function damageRate(spec: WeaponSpec, energyBudget?: number | null): number {
  const delay = Math.max(60, (spec.fireDelay || 30) * 10) + (spec.clip > 0 ? (spec.reloadDelay * 10) / spec.clip : 0) + spec.prefireDelay;
  let rate = ((spec.hp + spec.drain) * 1000) / delay;
  if (spec.maxAoeRadius > 0) rate *= 1 + Math.min(spec.maxAoeRadius, 80) / 160;
  rate *= 0.7 + 0.3 * Math.min(1.5, spec.muzzleVelocity / 3500);
  if (energyBudget !== undefined && energyBudget !== null && spec.energyCost > 0) {
    rate *= Math.max(0.35, Math.min(1, energyBudget / spec.energyCost / 8));
  }
  return rate;
}

export function optimalDistance(spec: WeaponSpec): number {
  const reach = spec.effectiveRange;
  const f = reach <= 320 ? 0.35 : reach >= 480 ? 0.7 : 0.35 + ((reach - 320) / 160) * 0.35;
  return Math.max(70, spec.minRange, reach * f);
}

export interface Armour {
  selfIgnore: number;
  selfReduction: number;
}

export function damageAgainstArmour(spec: WeaponSpec, armours: readonly Armour[], weight?: number | null): number {
  if (spec.muzzleVelocity <= 0 || !canHurt(spec, { friend: false, weight })) return 0;
  const armour = armours[DAMAGE_TYPES.indexOf(spec.dmgType)] ?? { selfIgnore: 0, selfReduction: 0 };
  const reduction = Math.min(1, Math.max(0, num(armour.selfReduction) / 1000));
  return Math.max(0, (spec.hp + spec.drain - num(armour.selfIgnore)) * (1 - reduction));
}

export interface ScoreOptions {
  lastPick?: number | null;
  lobbingAllowed?: boolean;
  target: Target;
  /** The brain's preference per weapon id (clamped to 0.5..2). */
  preferences?: ReadonlyMap<number, number> | null;
}

export function scoreAtDistance(distance: number, spec: WeaponSpec, o: ScoreOptions): number {
  const reach = spec.effectiveRange;
  if (spec.isLob && !o.lobbingAllowed) return 0;
  if (spec.muzzleVelocity <= 0 || reach <= 0) return 0;
  if (distance < spec.minRange) return 0;
  if (reach <= 150 && distance > 1.5 * reach) return 0;
  if (!hasAmmo(spec) || !canHurt(spec, o.target)) return 0;
  let score = Math.max(0, 1 - Math.abs(distance - optimalDistance(spec)) / Math.max(120, 0.6 * reach));
  score *= distance > reach ? 0.3 : 1;
  score *= 40 + damageRate(spec);
  if (spec.isLob && spec.maxAoeRadius > 0 && distance <= reach && o.lobbingAllowed) score *= 1.5;
  const pref = o.preferences?.get(spec.itemId);
  if (pref !== undefined) score *= Math.min(2, Math.max(0.5, pref));
  if (o.lastPick === spec.itemId) score += 8;
  return score;
}

/** The weapon with the highest positive score; no choice with one weapon or none. */
export function bestWeapon(distance: number, specs: readonly WeaponSpec[], o: ScoreOptions): WeaponSpec | null {
  if (specs.length <= 1) return null;
  let best: WeaponSpec | null = null;
  let bestScore = 0;
  for (const spec of specs) {
    const s = scoreAtDistance(distance, spec, o);
    if (s > bestScore) [best, bestScore] = [spec, s];
  }
  return best;
}

// ---- drain then finish --------------------------------------------------------------------

export interface DrainFinishPair {
  drainer: WeaponSpec;
  finisher: WeaponSpec;
}

export const COMBO_DRAIN_MS = 1200;
export const COMBO_FINISH_MS = 1500;
const COMBO_STEP_MS = 250;

export function drainThenFinishPair(arsenal: readonly WeaponSpec[], botWeight?: number | null): DrainFinishPair | null {
  const usable = arsenal.filter(
    (s) => !s.isLob && s.effectiveRange > 150 && s.muzzleVelocity > 0 && hasAmmo(s) && canHurt(s, { friend: false, weight: botWeight }),
  );
  if (usable.length < 2) return null;
  const drainer = usable.reduce((a, b) => (b.drain > a.drain ? b : a));
  const finishValue = (s: WeaponSpec) => s.hp + (s.prefireDelay > 0 ? 50 : 0);
  const others = usable.filter((s) => s !== drainer);
  const finisher = others.reduce((a, b) => (finishValue(b) > finishValue(a) ? b : a));
  return { drainer, finisher };
}

export interface DrainFinishState {
  foeId: number | null;
  withinMs: number;
  finishUntil: number;
  lastMs: number | null;
}

export const newDrainFinishState = (): DrainFinishState => ({ foeId: null, withinMs: 0, finishUntil: 0, lastMs: null });

export interface ComboTimes {
  drainMs: number;
  finishMs: number;
}

/**
 * The weapon of the pairing to use now, or null for neither. `allyCloser` is true when a live
 * ally with a lower player id stands within 450 px of the foe.
 */
export function drainThenFinishStep(
  state: DrainFinishState,
  nowMs: number,
  distance: number,
  foeId: number,
  allyCloser: boolean,
  pair: DrainFinishPair | null,
  times: ComboTimes = { drainMs: COMBO_DRAIN_MS, finishMs: COMBO_FINISH_MS },
  allowed = true,
): WeaponSpec | null {
  if (!allowed || !pair) return null;
  if (state.foeId !== foeId) Object.assign(state, { foeId, withinMs: 0, finishUntil: 0, lastMs: nowMs });
  const step = Math.min(COMBO_STEP_MS, Math.max(0, nowMs - (state.lastMs ?? nowMs)));
  state.lastMs = nowMs;
  if (distance > Math.max(460, optimalDistance(pair.finisher) + 120)) return null;
  if (allyCloser) return pair.finisher;
  if (nowMs < state.finishUntil) return pair.finisher;
  if (distance <= Math.min(1.1 * pair.drainer.effectiveRange, 700)) state.withinMs += step;
  if (state.withinMs >= times.drainMs) {
    state.withinMs = 0;
    state.finishUntil = nowMs + times.finishMs;
    return pair.finisher;
  }
  return pair.drainer;
}

// ---- fire cadence ---------------------------------------------------------------------------

export type FireCadence = "charge" | "sustained" | "scoot" | "standard";

export function fireCadenceOf(spec: WeaponSpec): FireCadence {
  if (spec.prefireDelay > 0 && spec.movementCancelsPrefire) return "charge";
  if (spec.startAmmo !== -1 && spec.maxAoeRadius > 0) {
    if (spec.effectiveRange >= 450) return "sustained";
    if (spec.effectiveRange >= 200) return "scoot";
  }
  return "standard";
}

const CADENCE_MS: Partial<Record<FireCadence, [fire: number, rest: number]>> = { sustained: [2600, 900], scoot: [600, 800] };

export interface CadenceState {
  weaponId: number | null;
  firing: boolean;
  sinceMs: number;
}

export const newCadenceState = (): CadenceState => ({ weaponId: null, firing: true, sinceMs: 0 });

/** Whether to fire now: clip weapons unless reloading; sustained and scoot weapons alternate firing and resting. */
export function fireCadenceStep(state: CadenceState, nowMs: number, spec: WeaponSpec, reloading = false): boolean {
  if (state.weaponId !== spec.itemId) Object.assign(state, { weaponId: spec.itemId, firing: true, sinceMs: nowMs });
  if (spec.clip > 0) return !reloading;
  const phases = CADENCE_MS[fireCadenceOf(spec)];
  if (!phases) return true;
  const length = state.firing ? phases[0] : phases[1];
  if (nowMs - state.sinceMs >= length) {
    state.firing = !state.firing;
    state.sinceMs = nowMs;
  }
  return state.firing;
}

// ---- utility slot cap ---------------------------------------------------------------------

const selfArmour = (item: Item, kind: "Reduction" | "Ignore") =>
  DAMAGE_TYPES.reduce((sum, t) => sum + num(item[`armor${t}Self${kind}`]), 0);

export const utilityStrength = (item: Item) => selfArmour(item, "Reduction") + 20 * selfArmour(item, "Ignore");
export const hasSelfArmour = (item: Item) => selfArmour(item, "Reduction") !== 0 || selfArmour(item, "Ignore") !== 0;

/** Per slotted category, only the max(1, largest maxSlotted) strongest utilities stay; others all stay. */
export function capUtilitySlots(utilities: readonly Item[]): Item[] {
  const byCategory = new Map<number, Item[]>();
  for (const u of utilities) {
    const cat = num(u.maxSlottedCategoryCode);
    if (cat <= 0) continue;
    let list = byCategory.get(cat);
    if (!list) byCategory.set(cat, (list = []));
    list.push(u);
  }
  const dropped = new Set<Item>();
  for (const list of byCategory.values()) {
    const keep = Math.max(1, ...list.map((u) => num(u.maxSlotted)));
    [...list].sort((a, b) => utilityStrength(b) - utilityStrength(a)).slice(keep).forEach((u) => dropped.add(u));
  }
  return utilities.filter((u) => !dropped.has(u));
}
