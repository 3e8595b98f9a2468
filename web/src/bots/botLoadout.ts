// What a bot plays and buys: its class (`resolvedSkill`) chosen at load, the arsenal and the
// primary weapon of the class setup, and the buy list of one life.
import { ItemType } from "../formats/itm";
import type { Skill } from "../formats/rpg";
import {
  activeUtilitiesOfSetup,
  arsenalOf,
  buildGenerator,
  buyableLists,
  classSetup,
  findClassSkill,
  mergeBoughtWeapons,
  primaryWeaponOf,
  randomClass,
  smartShopBuild,
  uslMetaClass,
  type BotZone,
  type ClassSetup,
  type PricedSpec,
} from "../game/botBuilds";
import type { WeaponSpec } from "../game/weaponSpecs";
import type { BotConfig } from "./botConfig";
import { carriedWeight, hasWeightLimits, weightBudget } from "./weightShedding";

export interface BotClass {
  resolvedSkill: Skill;
  setup: ClassSetup;
  arsenal: WeaponSpec[];
  primary: WeaponSpec | null;
  activeUtilities: number[];
  /** Chosen at random (or dynamically): may be re-rolled when the zone never grants it. */
  rerollable: boolean;
}

/** The class name a seat plays: the configured one, the composition's, or a seeded random one. */
export function classNameFor(config: BotConfig, zone: BotZone, denied: ReadonlySet<string> = new Set()): string | null {
  if (config.skill) return config.skill;
  if (config.classComp === "usl-meta") return uslMetaClass(zone, config.rosterSize, config.globalSeat);
  const random = buildGenerator(config.globalSeat);
  for (let i = 0; i <= denied.size + 3; i++) {
    const name = randomClass(zone, random);
    if (name === null || !denied.has(name.toLowerCase())) return name;
  }
  return null;
}

export function botClassOf(zone: BotZone, className: string, rerollable: boolean): BotClass | null {
  const resolvedSkill = findClassSkill(zone, className);
  const setup = resolvedSkill ? classSetup(zone, className) : null;
  if (!resolvedSkill || !setup) return null;
  const arsenal = arsenalOf(zone, setup);
  return { resolvedSkill, setup, arsenal, primary: primaryWeaponOf(zone, setup, arsenal), activeUtilities: activeUtilitiesOfSetup(zone, setup), rerollable };
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

export interface Buy {
  itemId: number;
  quantity: number;
}

/** One life's buys: each arsenal weapon (its own ammunition counted as start ammunition), separate ammunition up to its cap, and the class's utilities; items held in the wanted quantity are left out. */
export function buyList(zone: BotZone, cls: BotClass, held: ReadonlyMap<number, number>): Buy[] {
  return missingBuys(wantedItems(zone, cls.arsenal, cls.activeUtilities), held);
}

function wantedItems(zone: BotZone, arsenal: readonly WeaponSpec[], utilities: readonly number[]): Map<number, number> {
  const wanted = new Map<number, number>();
  for (const spec of arsenal) {
    const ownAmmo = spec.useAmmoID === spec.itemId;
    const item = zone.items.get(spec.itemId);
    const count = ownAmmo ? (spec.startAmmo > 0 ? spec.startAmmo : Math.max(1, Math.min(25, Math.abs(num(item?.maxAllowed)) || 1))) : 1;
    wanted.set(spec.itemId, Math.max(wanted.get(spec.itemId) ?? 0, count));
    if (spec.useAmmoID > 0 && !ownAmmo) {
      const ammo = zone.items.get(spec.useAmmoID);
      wanted.set(spec.useAmmoID, Math.abs(num(ammo?.maxAllowed)) || 300);
    }
  }
  for (const id of utilities) if (zone.items.get(id)?.itemType === ItemType.Utility) wanted.set(id, Math.max(1, wanted.get(id) ?? 0));
  return wanted;
}

function missingBuys(wanted: ReadonlyMap<number, number>, held: ReadonlyMap<number, number>): Buy[] {
  const out: Buy[] = [];
  for (const [itemId, quantity] of wanted) {
    const missing = quantity - (held.get(itemId) ?? 0);
    if (missing > 0) out.push({ itemId, quantity: missing });
  }
  return out;
}

/** The class vehicle's weight limits, the zone's [Soul] limits where the vehicle sets none. */
export function weightLimits(
  zone: { zone: BotZone; startVehicle: unknown; rules: { weightNormalMax: number; weightStopMax: number } },
  cls: BotClass,
): { normalWeight: number; stopWeight: number } {
  const vehicle = (zone.zone.vehicles.get(cls.setup.vehicleId) ?? zone.startVehicle) as Record<string, unknown> | null;
  const limit = (key: string, fallback: number) => (Number(vehicle?.[key]) > 0 ? Number(vehicle?.[key]) : fallback);
  return { normalWeight: limit("normalWeight", zone.rules.weightNormalMax), stopWeight: limit("stopWeight", zone.rules.weightStopMax) };
}

// ---- the shop build of one life -------------------------------------------------------------

const FALLBACK_BUILD_BUDGET = 25000;
const MAX_SHOP_GUNS = 4;
const TRIM_QUANTITY = 50;

/** max(build budget, floor(cash × 0.8)); the build budget is 0.8 × the zone's start cash, else 25000. */
export function shopBudget(cash: number, startCash: number | null): number {
  const build = startCash === null ? FALLBACK_BUILD_BUDGET : 0.8 * startCash;
  return Math.max(build, Math.floor(Math.max(0, cash) * 0.8));
}

/**
 * The random build: the cheapest buyable gun whatever the budget, then the others in the seat's
 * shuffled order (Fisher-Yates from the last position down), each while fewer than four are
 * chosen and it still fits the budget.
 */
export function randomShopBuild(guns: readonly PricedSpec[], budget: number, globalSeat: number): PricedSpec[] {
  if (guns.length === 0) return [];
  const cheapest = guns.reduce((a, b) => (b.buyPrice < a.buyPrice ? b : a));
  const rest = guns.filter((g) => g !== cheapest);
  const random = buildGenerator(globalSeat);
  for (let i = rest.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [rest[i], rest[j]] = [rest[j], rest[i]];
  }
  const chosen = [cheapest];
  let spent = cheapest.buyPrice;
  for (const g of rest) {
    if (chosen.length >= MAX_SHOP_GUNS) break;
    if (spent + g.buyPrice > budget) continue;
    chosen.push(g);
    spent += g.buyPrice;
  }
  return chosen;
}

export type BuildKind = "random" | "smart" | "none";

export interface LoadoutInputs {
  zone: BotZone;
  cls: BotClass;
  held: ReadonlyMap<number, number>;
  cash: number;
  startCash: number | null;
  build: BuildKind;
  globalSeat: number;
  /** The bot's energy, the damage rate's budget of the smart build; null when unknown. */
  energy: number | null;
  /** Guns the earlier lives' builds put into the arsenal. */
  previousShopGuns: readonly number[];
  normalWeight: number;
  stopWeight: number;
}

export interface LoadoutPlan {
  buys: Buy[];
  /** Held items of pruned guns (and their now unused ammunition) that have a sell price. */
  sells: Buy[];
  arsenal: WeaponSpec[];
  primary: WeaponSpec | null;
  /** The guns this life's build put into the arsenal. */
  shopGuns: number[];
  pruned: string[];
}

const sellable = (zone: BotZone, id: number) => {
  const price = zone.items.get(id)?.sellPrice;
  return price !== undefined && Number(price) !== -1;
};

/**
 * One life's loadout: the class's own buys, a heal item for medics, the shop build within the
 * budget, the guns of an earlier build that this one no longer holds pruned (and sold), and the
 * list trimmed to what the vehicle may carry.
 */
export function planLoadout(input: LoadoutInputs): LoadoutPlan {
  const { zone, cls, held } = input;
  const className = cls.resolvedSkill.name;
  const budget = shopBudget(input.cash, input.startCash);
  const lists = input.build === "none" && !/medic/i.test(className) ? null : buyableLists(zone, className);
  let shopGuns: PricedSpec[] = [];
  const extras = new Map<number, number>();
  if (lists && input.build === "random") shopGuns = randomShopBuild(lists.guns, budget, input.globalSeat);
  if (lists && input.build === "smart") {
    const owned = [...held.keys()].map((id) => String(zone.items.get(id)?.name ?? ""));
    const smart = smartShopBuild(lists, budget, MAX_SHOP_GUNS, input.energy, className, owned);
    shopGuns = smart.weapons;
    for (const id of [...smart.armorIds, ...smart.healIds]) extras.set(id, Math.max(1, extras.get(id) ?? 0));
    for (const e of smart.extras) extras.set(e.itemId, Math.max(e.qty, extras.get(e.itemId) ?? 0));
  }
  if (lists && /medic/i.test(className) && lists.heal.length > 0) {
    const heal = [...lists.heal].sort((a, b) => b.amount - a.amount || a.buyPrice - b.buyPrice)[0];
    if (!extras.has(heal.itemId)) extras.set(heal.itemId, 1);
  }

  // Guns of an earlier build that this one does not hold leave the arsenal.
  const base = arsenalOf(zone, cls.setup);
  const keep = new Set([...base, ...shopGuns].map((g) => g.itemId));
  const prunedIds = input.previousShopGuns.filter((id) => !keep.has(id));
  const current = cls.arsenal.filter((w) => !prunedIds.includes(w.itemId));
  let primary = cls.primary && prunedIds.includes(cls.primary.itemId) ? (shopGuns[0] ?? null) : cls.primary;
  const merged = mergeBoughtWeapons([...base, ...current.filter((w) => !base.some((b) => b.itemId === w.itemId))], primary, shopGuns);
  let arsenal = merged.arsenal;
  primary = merged.primary;

  const wanted = wantedItems(zone, arsenal, cls.activeUtilities);
  for (const [id, qty] of extras) wanted.set(id, Math.max(qty, wanted.get(id) ?? 0));
  const ammoInUse = new Set(arsenal.map((w) => w.useAmmoID));
  const sells: Buy[] = [];
  for (const id of prunedIds) {
    const spec = zone.items.get(id);
    const orphanAmmo = Number(spec?.useAmmoID ?? 0);
    for (const gone of [id, ...(orphanAmmo > 0 && orphanAmmo !== id && !ammoInUse.has(orphanAmmo) ? [orphanAmmo] : [])]) {
      wanted.delete(gone);
      const quantity = held.get(gone) ?? 0;
      if (quantity > 0 && sellable(zone, gone)) sells.push({ itemId: gone, quantity });
    }
  }

  let buys = missingBuys(wanted, held);
  let kept = shopGuns.filter((g) => !base.some((b) => b.itemId === g.itemId));
  if (hasWeightLimits(input.normalWeight, input.stopWeight)) {
    const trimmed = trimToWeight(zone, buys, held, kept, arsenal, input.normalWeight, input.stopWeight);
    buys = trimmed.buys;
    kept = trimmed.guns;
    const dropped = new Set(trimmed.droppedGuns);
    arsenal = arsenal.filter((w) => !dropped.has(w.itemId) || (held.get(w.itemId) ?? 0) > 0);
    if (primary && !arsenal.includes(primary)) primary = arsenal[0] ?? null;
  }
  return {
    buys,
    sells,
    arsenal,
    primary,
    shopGuns: shopGuns.map((g) => g.itemId),
    pruned: prunedIds.map((id) => String(zone.items.get(id)?.name ?? id)),
  };
}

/**
 * Trims the buys until what the bot carries plus the list fits the normal weight plus 10 % of
 * the span to the stop weight: the heaviest entries first give up what they ask above 50, then
 * the last shop-picked guns go with their ammunition.
 */
function trimToWeight(
  zone: BotZone,
  buys: Buy[],
  held: ReadonlyMap<number, number>,
  shopGuns: PricedSpec[],
  arsenal: readonly WeaponSpec[],
  normal: number,
  stop: number,
): { buys: Buy[]; guns: PricedSpec[]; droppedGuns: number[] } {
  const unit = (id: number) => Math.max(0, Number(zone.items.get(id)?.weight) || 0);
  const limit = weightBudget(normal, stop);
  const carried = carriedWeight(held, zone.items);
  const list = buys.map((b) => ({ ...b }));
  const fits = () => carried + list.reduce((sum, b) => sum + unit(b.itemId) * b.quantity, 0) <= limit;
  const heaviest = [...list].sort((a, b) => unit(b.itemId) * b.quantity - unit(a.itemId) * a.quantity);
  for (const entry of heaviest) {
    if (fits()) break;
    if (entry.quantity > TRIM_QUANTITY) entry.quantity = TRIM_QUANTITY;
  }
  const guns = [...shopGuns];
  const droppedGuns: number[] = [];
  while (!fits() && guns.length > 0) {
    const gun = guns.pop()!;
    droppedGuns.push(gun.itemId);
    const stillUsed = new Set(arsenal.filter((w) => !droppedGuns.includes(w.itemId)).map((w) => w.useAmmoID));
    const gone = new Set([gun.itemId, ...(gun.useAmmoID !== gun.itemId && !stillUsed.has(gun.useAmmoID) ? [gun.useAmmoID] : [])]);
    for (let i = list.length - 1; i >= 0; i--) if (gone.has(list[i].itemId)) list.splice(i, 1);
  }
  return { buys: list.filter((b) => b.quantity > 0), guns, droppedGuns };
}
