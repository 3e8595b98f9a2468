// How an overweight bot lightens itself: which item goes first, whether it is sold or dropped,
// and what it learns when the zone does not honour a sale or drop, or hands a dropped item
// straight back (a zone that picks drops up again by itself).
import { ItemType, type Item } from "../formats/itm";

const SHED_GAP_MS = 450;
const AFTER_DROP_MS = 300;
const VERIFY_MS = 1500;
const BOUNCE_MS = 4000;
const STUCK_LOG_MS = 10000;
const MEDIC_HEAL_ITEM = 2005;
const MEDIC_HEAL_FLOOR = 150;
const DROPS_PER_LIFE = 3;

export interface ShedInputs {
  inventory: ReadonlyMap<number, number>;
  items: ReadonlyMap<number, Item>;
  arsenal: readonly number[];
  currentWeaponId: number;
  activeUtilities: readonly number[];
  lastBuyList: ReadonlySet<number>;
  vehicleName: string;
  normalWeight: number;
  stopWeight: number;
}

export interface ShedPick {
  itemId: number;
  quantity: number;
  step: string;
  /** The weapon leaves the arsenal. */
  leavesArsenal: boolean;
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const weightOf = (items: ReadonlyMap<number, Item>, id: number) => num(items.get(id)?.weight);
const ammoOf = (item: Item | undefined) => num(item?.useAmmoID);

export function carriedWeight(inventory: ReadonlyMap<number, number>, items: ReadonlyMap<number, Item>): number {
  let total = 0;
  for (const [id, quantity] of inventory) total += weightOf(items, id) * quantity;
  return total;
}

/** The vehicle has weight limits: a stop weight above a non-negative normal weight. */
export const hasWeightLimits = (normal: number, stop: number) => normal >= 0 && stop > normal;

/** The carried weight the bot aims for: normal weight + 10 % of the span to the stop weight. */
export const weightBudget = (normal: number, stop: number) => normal + 0.1 * (stop - normal);

/** The next item to shed; null when nothing needs shedding, "stuck" when nothing may go. */
export function pickShed(inputs: ShedInputs, unsheddable: ReadonlySet<number>): ShedPick | "stuck" | null {
  const { inventory, items, normalWeight: normal, stopWeight: stop } = inputs;
  if (!hasWeightLimits(normal, stop)) return null;
  const carried = carriedWeight(inventory, items);
  const span = stop - normal;
  if (carried < normal + 0.25 * span || carried <= weightBudget(normal, stop)) return null;
  const excess = carried - weightBudget(normal, stop);
  const medic = /medic/i.test(inputs.vehicleName);
  const floorOf = (id: number) => (medic && id === MEDIC_HEAL_ITEM ? MEDIC_HEAL_FLOOR : 0);
  const arsenal = new Set(inputs.arsenal);
  const active = new Set(inputs.activeUtilities);
  const arsenalAmmo = new Set(inputs.arsenal.map((id) => ammoOf(items.get(id))).filter((id) => id > 0 && !arsenal.has(id)));
  const zoneAmmo = new Set<number>();
  for (const item of items.values()) if (ammoOf(item) > 0 && ammoOf(item) !== item.id) zoneAmmo.add(ammoOf(item));
  const held = [...inventory].filter(([id, quantity]) => quantity > 0 && !unsheddable.has(id));
  const kindOf = (id: number) => num(items.get(id)?.itemType);

  const best = (step: string, partOf: (id: number, quantity: number) => number, byTotal = false): ShedPick | null => {
    let pick: ShedPick | null = null;
    let pickWeight = -Infinity;
    for (const [id, quantity] of held) {
      const part = Math.floor(partOf(id, quantity));
      if (part <= 0) continue;
      const weight = weightOf(items, id) * (byTotal ? quantity : part);
      if (weight > pickWeight) {
        pick = { itemId: id, quantity: part, step, leavesArsenal: false };
        pickWeight = weight;
      }
    }
    return pick;
  };
  const coverExcess = (id: number) => {
    const w = weightOf(items, id);
    return w > 0 ? Math.ceil(excess / w) : 0;
  };
  const leftover = (id: number, kinds: readonly number[]) =>
    kinds.includes(kindOf(id)) && !arsenalAmmo.has(id) && !active.has(id);

  return (
    best("duplicate gun/util", (id, q) => {
      const separateAmmo = ammoOf(items.get(id)) > 0 && ammoOf(items.get(id)) !== id;
      return separateAmmo || active.has(id) ? q - 1 : 0;
    }) ??
    best("unused ammo", (id, q) => (zoneAmmo.has(id) && !arsenalAmmo.has(id) && !arsenal.has(id) ? q - floorOf(id) : 0)) ??
    best("kit leftover", (id, q) =>
      leftover(id, [ItemType.Projectile, ItemType.MultiUse, ItemType.Utility, ItemType.Ammo]) && !inputs.lastBuyList.has(id) && !arsenal.has(id) ? q - floorOf(id) : 0,
    ) ??
    best("excess ammo", (id, q) => (arsenalAmmo.has(id) ? Math.min(q - Math.max(50, floorOf(id)), coverExcess(id)) : 0), true) ??
    best("loot surplus", (id, q) => (leftover(id, [ItemType.Projectile, ItemType.MultiUse, ItemType.Utility]) && !arsenal.has(id) && id !== inputs.currentWeaponId ? q - floorOf(id) : 0)) ??
    emergency()
  );

  function emergency(): ShedPick | "stuck" {
    if (carried < stop) return "stuck";
    const gun = best("EMERGENCY gun (frozen at ×0.00)", (id, q) => (arsenal.has(id) && id !== inputs.currentWeaponId ? q : 0), true);
    if (gun) return { ...gun, leavesArsenal: true };
    return best("EMERGENCY ammo (frozen at ×0.00)", (id, q) => (arsenalAmmo.has(id) ? Math.min(q - 10, coverExcess(id)) : 0)) ?? "stuck";
  }
}

export interface ShedAction {
  kind: "sell" | "drop";
  itemId: number;
  quantity: number;
  step: string;
  leavesArsenal: boolean;
}

interface PendingCheck {
  kind: "sell" | "drop";
  itemId: number;
  before: number;
  atMs: number;
  lowest?: number;
}

export interface Shedder {
  lastShedMs: number;
  lastDropMs: number;
  lastStuckLogMs: number;
  unsheddable: Set<number>;
  autoPickupZone: boolean;
  dropsThisLife: Map<number, number>;
  checks: PendingCheck[];
}

export const createShedder = (): Shedder => ({
  lastShedMs: -Infinity,
  lastDropMs: -Infinity,
  lastStuckLogMs: -Infinity,
  unsheddable: new Set(),
  autoPickupZone: false,
  dropsThisLife: new Map(),
  checks: [],
});

/** A new life: the per-item drop counts restart. */
export const shedderNewLife = (s: Shedder) => s.dropsThisLife.clear();

/** Decides this decision's shed, if any; `log` gets the lines the bot writes. */
export function shedStep(s: Shedder, inputs: ShedInputs, nowMs: number, log: (text: string) => void): ShedAction | null {
  if (nowMs - s.lastShedMs < SHED_GAP_MS || nowMs - s.lastDropMs < AFTER_DROP_MS) return null;
  for (;;) {
    const pick = pickShed(inputs, s.unsheddable);
    if (pick === null) return null;
    if (pick === "stuck") {
      if (nowMs - s.lastStuckLogMs >= STUCK_LOG_MS) {
        s.lastStuckLogMs = nowMs;
        const over = carriedWeight(inputs.inventory, inputs.items) - weightBudget(inputs.normalWeight, inputs.stopWeight);
        log(`[weight] over by ${Math.round(over)} but nothing sheddable (ammo floors reached) — carrying it`);
      }
      return null;
    }
    const item = inputs.items.get(pick.itemId);
    const sellPrice = item?.sellPrice === undefined ? -1 : num(item.sellPrice);
    if (sellPrice !== -1) return commit(s, { kind: "sell", ...pick }, inputs, nowMs, log);
    const drops = (s.dropsThisLife.get(pick.itemId) ?? 0) + 1;
    if (s.autoPickupZone || drops >= DROPS_PER_LIFE) {
      s.unsheddable.add(pick.itemId);
      continue;
    }
    s.dropsThisLife.set(pick.itemId, drops);
    return commit(s, { kind: "drop", ...pick }, inputs, nowMs, log);
  }
}

function commit(s: Shedder, action: ShedAction, inputs: ShedInputs, nowMs: number, log: (text: string) => void): ShedAction {
  s.lastShedMs = nowMs;
  if (action.kind === "drop") s.lastDropMs = nowMs;
  s.checks.push({ kind: action.kind, itemId: action.itemId, before: inputs.inventory.get(action.itemId) ?? 0, atMs: nowMs });
  const name = inputs.items.get(action.itemId)?.name ?? `#${action.itemId}`;
  log(`[weight] ${action.step}: ${name} ×${action.quantity} → ${action.kind === "sell" ? "SELL" : "drop"}`);
  return action;
}

/** Checks earlier sales and drops against the server's inventory (called at every decision). */
export function verifySheds(s: Shedder, inventory: ReadonlyMap<number, number>, nowMs: number, log: (text: string) => void): void {
  s.checks = s.checks.filter((check) => {
    const quantity = inventory.get(check.itemId) ?? 0;
    const lowest = Math.min(check.lowest ?? check.before, quantity);
    check.lowest = lowest;
    if (check.kind === "drop" && lowest < check.before && quantity > lowest && nowMs - check.atMs <= BOUNCE_MS) {
      s.unsheddable.add(check.itemId);
      s.autoPickupZone = true;
      log(`[weight] dropped item ${check.itemId} bounced back (auto-pickup zone) → unsheddable, blacklist; drops disabled zone-wide`);
      return false;
    }
    if (nowMs - check.atMs < VERIFY_MS) return true;
    if (lowest === check.before) {
      s.unsheddable.add(check.itemId);
      log(`[weight] ${check.kind} of item ${check.itemId} not honored → blacklist`);
      return false;
    }
    return check.kind === "drop" && nowMs - check.atMs <= BOUNCE_MS;
  });
}
