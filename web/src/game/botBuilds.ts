// What the in-app bots play and carry, from the zone's own files: the class list, the team
// composition, what a class brings, equipment setups, the buyable lists and the shop build.
// Class names are compared without regard to case.
import { ItemType, type Item } from "../formats/itm";
import type { Skill } from "../formats/rpg";
import type { Vehicle } from "../formats/veh";
import { findItemByName, grantItem, grantSkillMutators, passesFor, removeFromInventory, wipeInventory, type Holder, type InventoryRow } from "./inventory";
import { mulberry32, shuffleInPlace, type RandomSource } from "./random";
import { evaluateSkillLogic, stripTermPrefixes } from "./skillLogic";
import { eventStringsOf, expandEventString, newStats } from "./zoneEvents";
import { canHurt, capUtilitySlots, damageRate, hasSelfArmour, weaponSpec, type WeaponSpec } from "./weaponSpecs";

export interface BotZone {
  items: ReadonlyMap<number, Item>;
  skills: readonly Skill[];
  vehicles: ReadonlyMap<number, Vehicle>;
  exitSpectatorMode?: string | null;
  exitSpectatorLogic?: string | null;
  energyShieldMode?: number;
}

export interface ClassSetup {
  vehicleId: number;
  classId: number;
  botSkills: number[];
  botInventory: InventoryRow[];
  botActiveUtilities: number[];
  skillName: string;
  combat: { maxHp: number; hp: number; maxEnergy: number; energy: number };
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const lower = (s: unknown) => String(s ?? "").toLowerCase();
const skillMap = (zone: BotZone) => new Map(zone.skills.map((s) => [s.skillId, s] as const));
const keyPreference = (item: Item | undefined) => (item && num(item.keyPreference) > 0 ? num(item.keyPreference) : 999);

/** A build generator: Mulberry32 seeded by the bot's global seat, offset 0, afresh for every use. */
export const buildGenerator = (globalSeat: number): RandomSource => mulberry32(globalSeat, 0);

export function findClassSkill(zone: BotZone, className: string): Skill | undefined {
  const wanted = lower(className);
  return zone.skills.find((s) => lower(s.name) === wanted);
}

// ---- class setup ----------------------------------------------------------------------------

/** What a class brings, computed without buying; `setup` is an equipment-setup name or item rows. */
export function classSetup(zone: BotZone, className: string, setup?: string | readonly InventoryRow[] | null): ClassSetup | null {
  const skill = findClassSkill(zone, className);
  const vehicle = skill && zone.vehicles.get(skill.defaultVehicleId);
  if (!skill || !vehicle) return null;
  const botSkills = zone.skills.filter((s) => s.defaultVehicleId === skill.defaultVehicleId).map((s) => s.skillId);
  const holder: Holder = { inventory: [], activeUtilities: [], classId: num(vehicle.classId), skills: new Set(botSkills) };
  const data = { items: zone.items, skills: skillMap(zone) };
  const addVehicleItems = () => {
    for (const id of ((vehicle.inventoryItems as number[]) ?? []).filter((id) => id !== 0)) grantItem(data, holder, id, 1);
  };
  addVehicleItems();
  grantSkillMutators(data, holder, skill);
  if (zone.exitSpectatorMode) {
    for (const action of expandEventString(zone.exitSpectatorMode, eventStringsOf(vehicle), newStats())) {
      for (const add of action.addInv) {
        const item = findItemByName(data, add.name);
        if (item) grantItem(data, holder, item.id, add.quantity);
      }
      for (const remove of action.removeInv) {
        const item = findItemByName(data, remove.name);
        if (item) removeFromInventory(holder, item.id, remove.quantity);
      }
      if (action.wipeinv) {
        wipeInventory(holder);
        addVehicleItems();
      }
    }
  }
  if (typeof setup === "string") {
    const setupSkill = findClassSkill(zone, setup);
    if (setupSkill) grantSkillMutators(data, holder, setupSkill);
  } else if (setup) {
    for (const row of setup) grantItem(data, holder, row.itemId, row.quantity);
  }
  const maxHp = num(vehicle.hitpoints);
  const maxEnergy = Math.max(0, num(vehicle.energyMax));
  return {
    vehicleId: vehicle.id,
    classId: holder.classId,
    botSkills,
    botInventory: holder.inventory,
    botActiveUtilities: holder.activeUtilities,
    skillName: skill.name,
    combat: { maxHp, hp: maxHp, maxEnergy, energy: maxEnergy },
  };
}

const holderOf = (setup: ClassSetup): Holder => ({
  inventory: setup.botInventory,
  activeUtilities: setup.botActiveUtilities,
  classId: setup.classId,
  skills: new Set(setup.botSkills),
});

/** A repair item that heals its user (repairs itself, or works at distance 0). */
export const isHeal = (item: Item) =>
  item.itemType === ItemType.Repair && num(item.repairAmount) > 0 && (!!item.repairSelf || num(item.repairDistance) === 0);

const WEAPON_KINDS = new Set<number>([ItemType.Projectile, ItemType.MultiUse, ItemType.Repair]);

/** Every weapon the setup holds with damage, once each, by key preference then id. */
export function arsenalOf(zone: BotZone, setup: ClassSetup): WeaponSpec[] {
  const holder = holderOf(setup);
  const ids = new Set<number>();
  for (const row of setup.botInventory) {
    const item = zone.items.get(row.itemId);
    if (!item || !WEAPON_KINDS.has(item.itemType) || isHeal(item) || !passesFor(holder, item.skillLogic)) continue;
    ids.add(item.id);
  }
  const specs: WeaponSpec[] = [];
  for (const id of ids) {
    const spec = weaponSpec(zone.items, id);
    if (spec && spec.hp + spec.drain > 0) specs.push({ ...spec, startAmmo: startAmmoOf(zone, setup, spec) });
  }
  return specs.sort((a, b) => keyPreference(zone.items.get(a.itemId)) - keyPreference(zone.items.get(b.itemId)) || a.itemId - b.itemId);
}

/** For a weapon that uses ammunition: the setup's quantity of it, else the ammunition's |maxAllowed|, else unlimited (-1). */
export function startAmmoOf(zone: BotZone, setup: ClassSetup, spec: WeaponSpec): number {
  if (!(spec.useAmmoID > 0) || spec.useAmmoID === spec.itemId) return -1;
  const held = setup.botInventory.find((r) => r.itemId === spec.useAmmoID)?.quantity;
  if (held !== undefined) return held;
  const ammo = zone.items.get(spec.useAmmoID);
  return ammo && num(ammo.maxAllowed) !== 0 ? Math.abs(num(ammo.maxAllowed)) : -1;
}

/** The primary weapon: the fastest that can hurt an enemy of the vehicle's weight, else the most damaging, else the first. */
export function primaryWeaponOf(zone: BotZone, setup: ClassSetup, arsenal = arsenalOf(zone, setup)): WeaponSpec | null {
  if (arsenal.length === 0) return null;
  const weight = num(zone.vehicles.get(setup.vehicleId)?.weight);
  const hurting = arsenal.filter((s) => canHurt(s, { friend: false, weight }));
  const fast = hurting.filter((s) => s.muzzleVelocity > 0 && s.hp + s.drain > 0);
  const shield = num(zone.energyShieldMode) !== 0;
  if (fast.length > 0) {
    return fast.reduce((a, b) => {
      if (b.muzzleVelocity !== a.muzzleVelocity) return b.muzzleVelocity > a.muzzleVelocity ? b : a;
      if (shield && b.drain !== a.drain) return b.drain > a.drain ? b : a;
      return b.hp + b.drain > a.hp + a.drain ? b : a;
    });
  }
  if (hurting.length > 0) return hurting.reduce((a, b) => (b.hp + b.drain > a.hp + a.drain ? b : a));
  return arsenal[0];
}

/** Activated utilities plus every other held utility with some self armour, capped per slotted category. */
export function activeUtilitiesOfSetup(zone: BotZone, setup: ClassSetup): number[] {
  const ids = new Set(setup.botActiveUtilities);
  for (const row of setup.botInventory) {
    const item = zone.items.get(row.itemId);
    if (item?.itemType === ItemType.Utility && hasSelfArmour(item)) ids.add(item.id);
  }
  const utilities = [...ids].map((id) => zone.items.get(id)).filter((i): i is Item => !!i && i.itemType === ItemType.Utility);
  return capUtilitySlots(utilities).map((u) => u.id);
}

// ---- class lists ------------------------------------------------------------------------------

function entryPasses(zone: BotZone, skill: Skill, useExitLogic: boolean): boolean {
  if (!evaluateSkillLogic(skill.logic, { classId: -1, skills: new Set() })) return false;
  if (!useExitLogic || !zone.exitSpectatorLogic) return true;
  return evaluateSkillLogic(stripTermPrefixes(zone.exitSpectatorLogic), { classId: -1, skills: new Set([skill.skillId]) });
}

const hasSpeedyPrimary = (zone: BotZone, name: string) => {
  const setup = classSetup(zone, name);
  return !!setup && (primaryWeaponOf(zone, setup)?.muzzleVelocity ?? 0) > 0;
};

export interface ClassList {
  names: string[];
  /** No shop classes: bots buy their guns. */
  shopZone: boolean;
}

export function classList(zone: BotZone): ClassList {
  const bySkillId = [...zone.skills].sort((a, b) => a.skillId - b.skillId);
  const withVehicle = bySkillId.filter((s) => zone.vehicles.has(s.defaultVehicleId));
  const shop = withVehicle.filter((s) => lower(s.category) === "classes" && entryPasses(zone, s, true) && hasSpeedyPrimary(zone, s.name));
  if (shop.length > 0) return { names: shop.map((s) => s.name), shopZone: false };
  for (const useExitLogic of [true, false]) {
    const fallback = withVehicle.filter(
      (s) =>
        s.skillId > 0 &&
        s.price >= 0 &&
        entryPasses(zone, s, useExitLogic) &&
        !/attribute|equipment setup/.test(lower(s.category)) &&
        (hasSpeedyPrimary(zone, s.name) || buyableLists(zone, s.name).guns.length > 0),
    );
    if (fallback.length > 0) return { names: fallback.map((s) => s.name), shopZone: true };
  }
  return { names: [], shopZone: true };
}

export function randomClass(zone: BotZone, random: RandomSource): string | null {
  const { names } = classList(zone);
  return names.length === 0 ? null : names[Math.floor(random() * names.length)];
}

// ---- team composition ("usl-meta") --------------------------------------------------------

interface Role {
  label: string;
  patterns: RegExp[];
}

const role = (label: string, ...patterns: string[]): Role => ({ label, patterns: patterns.map((p) => new RegExp(`^${p}$`, "i")) });
const MEDIC = role("Medic", "medic");
const MARINE = role("Marine", "marine");
const UNIQUE_ROLES: Role[] = [
  role("Demo", "demolition", "demolitions"),
  role("AT", "assault trooper", "anti-tank", "antitank", "at"),
  role("LMG", "light\\s*machine\\s*gunner"),
  role("Grenadier", "grenadier"),
  role("Heavy Ripper / Ripper Gunner", "heavy\\s*ripper", "ripper\\s*gunner"),
  role("Sniper / Ranger", "sniper", "ranger"),
];

/** The composition's entries for a team of `teamSize`: roles filled from a generator seeded 0. */
export function uslMetaEntries(classNames: readonly string[], teamSize: number): string[] {
  const random = mulberry32(0, 0);
  const unique = shuffleInPlace([...UNIQUE_ROLES], random);
  const pick = (r: Role): string | null => {
    const groups = r.patterns.map((p) => classNames.filter((n) => p.test(n.trim()))).filter((g) => g.length > 0);
    if (groups.length === 0) return null;
    const group = groups[Math.floor(random() * groups.length)];
    return group[Math.floor(random() * group.length)];
  };
  const entries: string[] = [];
  for (const r of [MEDIC, MEDIC, MARINE, MARINE, ...unique]) {
    if (entries.length >= teamSize) break;
    const name = pick(r);
    if (name) entries.push(name);
  }
  let guard = 0;
  while (entries.length < teamSize && guard++ < teamSize * 4) {
    const name = pick(MARINE);
    if (!name) break;
    entries.push(name);
  }
  return entries;
}

export function uslMetaClass(zone: BotZone, rosterSize: number, globalSeat: number): string | null {
  const { names } = classList(zone);
  const teamSize = Math.max(1, Math.ceil(rosterSize / 2));
  const entries = uslMetaEntries(names, teamSize);
  const entry = entries[Math.floor(globalSeat / 2) % teamSize];
  return entry ?? randomClass(zone, buildGenerator(globalSeat));
}

// ---- equipment setups -----------------------------------------------------------------------

export function equipmentSetups(zone: BotZone, className: string): Skill[] {
  const cls = findClassSkill(zone, className);
  if (!cls) return [];
  const speeds = new Map<Skill, number>();
  for (const s of zone.skills) {
    if (!lower(s.category).includes("equipment setup") || s.logic.trim() !== String(cls.skillId)) continue;
    const setup = classSetup(zone, className, s.name);
    const speed = setup ? (primaryWeaponOf(zone, setup)?.muzzleVelocity ?? 0) : 0;
    if (speed > 0) speeds.set(s, speed);
  }
  return [...speeds.keys()].sort((a, b) => speeds.get(b)! - speeds.get(a)!);
}

export function equipmentSetupByIndex(zone: BotZone, className: string, index: number): Skill | null {
  const setups = equipmentSetups(zone, className);
  return setups.length === 0 ? null : setups[((index % setups.length) + setups.length) % setups.length];
}

export function equipmentSetupByGenerator(zone: BotZone, className: string, random: RandomSource): Skill | null {
  const setups = equipmentSetups(zone, className);
  return setups.length === 0 ? null : setups[Math.floor(random() * setups.length)];
}

// ---- buyable lists and the shop build -------------------------------------------------------

export interface PricedSpec extends WeaponSpec {
  buyPrice: number;
}
export interface HealOffer {
  itemId: number;
  name: string;
  buyPrice: number;
  amount: number;
}
export interface ArmourOffer {
  itemId: number;
  name: string;
  buyPrice: number;
  score: number;
  cat: number;
  energy: boolean;
}
export interface BuyableLists {
  guns: PricedSpec[];
  stun: PricedSpec[];
  heal: HealOffer[];
  armor: ArmourOffer[];
  misc: { itemId: number; name: string; buyPrice: number }[];
}

export function armourScore(item: Item): number {
  const pos = (v: unknown) => Math.max(0, num(v));
  const types = ["Kinetic", "Explosive", "Electronic", "Psionic", "Bypass", "Energy"];
  const reductions = types.reduce((s, t) => s + pos(item[`armor${t}SelfReduction`]), 0);
  const ignores = types.reduce((s, t) => s + pos(item[`armor${t}SelfIgnore`]), 0);
  return reductions + ignores / 50 + pos(item.extraCapacity) / 50 + pos(item.rechargeRate) / 20;
}

export function buyableLists(zone: BotZone, className: string): BuyableLists {
  const lists: BuyableLists = { guns: [], stun: [], heal: [], armor: [], misc: [] };
  const setup = classSetup(zone, className);
  const holder: Holder = setup ? holderOf(setup) : { inventory: [], activeUtilities: [], classId: 0, skills: null };
  const weight = setup ? num(zone.vehicles.get(setup.vehicleId)?.weight) : undefined;
  for (const item of zone.items.values()) {
    const price = num(item.buyPrice);
    if (!(price > 0) || !passesFor(holder, item.skillLogic)) continue;
    const base = { itemId: item.id, name: String(item.name), buyPrice: price };
    if (item.itemType === ItemType.Utility && armourScore(item) > 0) {
      lists.armor.push({ ...base, score: armourScore(item), cat: num(item.maxSlottedCategoryCode), energy: num(item.extraCapacity) > 0 || num(item.rechargeRate) > 0 });
      continue;
    }
    if (isHeal(item)) {
      lists.heal.push({ ...base, amount: num(item.repairAmount) });
      continue;
    }
    if (item.itemType === ItemType.Projectile || item.itemType === ItemType.MultiUse) {
      const spec = weaponSpec(zone.items, item.id);
      if (spec && spec.muzzleVelocity > 0 && spec.hp + spec.drain > 0 && canHurt(spec, { friend: false, weight })) {
        (spec.stuns ? lists.stun : lists.guns).push({ ...spec, buyPrice: price });
        continue;
      }
    }
    lists.misc.push(base);
  }
  return lists;
}

export interface SmartBuild {
  weapons: PricedSpec[];
  armorIds: number[];
  healIds: number[];
  extras: { itemId: number; qty: number }[];
  spent: number;
}

const LONG_GUN = 150;
const band = (reach: number) => (reach <= 250 ? "close" : reach >= 480 ? "long" : "mid");
const otherBand = (b: string) => (b === "close" ? "long" : "close");
export const isHeavyWeaponsClass = (name: string) => /heavy\s*weapons?/i.test(name) || /^hw\b/i.test(name.trim());
const HEAVY_SLOTS: RegExp[] = [/\brpg\b/i, /lmg/i, /\bfrag/i];

/** Chooses at most one armour piece per group for the highest score within `limit`, ties to the cheaper set. */
function bestArmourSet(groups: ArmourOffer[][], limit: number): ArmourOffer[] {
  const options = groups.map((g) => {
    const best = [...g].sort((a, b) => b.score - a.score).slice(0, 8);
    const cheap = [...g].sort((a, b) => a.buyPrice - b.buyPrice).slice(0, 2);
    return [...new Set([...best, ...cheap])];
  });
  let best: ArmourOffer[] = [];
  let bestScore = 0;
  let bestCost = 0;
  const walk = (i: number, chosen: ArmourOffer[], cost: number, score: number) => {
    if (cost > limit) return;
    if (i === options.length) {
      if (score > bestScore || (score === bestScore && cost < bestCost)) [best, bestScore, bestCost] = [[...chosen], score, cost];
      return;
    }
    walk(i + 1, chosen, cost, score);
    for (const o of options[i]) walk(i + 1, [...chosen, o], cost + o.buyPrice, score + o.score);
  };
  walk(0, [], 0, 0);
  return best;
}

export function smartShopBuild(
  lists: BuyableLists,
  budget: number,
  maxGuns: number,
  energy: number | null,
  className: string,
  ownedWeaponNames: readonly string[] = [],
): SmartBuild {
  const rate = (s: WeaponSpec) => damageRate(s, energy);
  const guns = [...lists.guns].sort((a, b) => rate(b) - rate(a));
  const longGuns = guns.filter((g) => g.effectiveRange >= LONG_GUN);
  const cheapestGun = guns.reduce((m, g) => Math.min(m, g.buyPrice), Infinity);

  // Armour: the three groups with the best top pieces, one of them adding energy.
  const groupsByKey = new Map<string, ArmourOffer[]>();
  for (const a of lists.armor.filter((a) => a.buyPrice <= budget)) {
    const key = a.cat > 0 ? `c${a.cat}` : `i${a.itemId}`;
    let g = groupsByKey.get(key);
    if (!g) groupsByKey.set(key, (g = []));
    g.push(a);
  }
  const groups = [...groupsByKey.values()].map((g) => g.sort((a, b) => b.score - a.score));
  groups.sort((a, b) => b[0].score - a[0].score);
  let chosenGroups = groups.slice(0, 3);
  if (!chosenGroups.some((g) => g.some((a) => a.energy))) {
    const energyGroup = groups.find((g) => g.some((a) => a.energy));
    if (energyGroup) chosenGroups = chosenGroups.length < 3 ? [...chosenGroups, energyGroup] : [...chosenGroups.slice(0, 2), energyGroup];
  }
  let armour = bestArmourSet(chosenGroups, budget / 2);
  armour.sort((a, b) => a.score - b.score);
  const armourCost = () => armour.reduce((s, a) => s + a.buyPrice, 0);
  while (armour.length > 0 && Number.isFinite(cheapestGun) && budget - armourCost() < cheapestGun) armour = armour.slice(1);
  let left = budget - armourCost();

  const weapons: PricedSpec[] = [];
  const owned = ownedWeaponNames.map((n) => n.toLowerCase());
  const buy = (g: PricedSpec | undefined) => {
    if (!g || weapons.length >= maxGuns || g.buyPrice > left || weapons.includes(g)) return false;
    weapons.push(g);
    left -= g.buyPrice;
    return true;
  };
  const affordable = (list: PricedSpec[]) => list.filter((g) => g.buyPrice <= left && !weapons.includes(g));

  const heavy = isHeavyWeaponsClass(className);
  let heavyFilled = false;
  if (heavy) {
    heavyFilled = HEAVY_SLOTS.every((slot) => {
      if (owned.some((n) => slot.test(n))) return true;
      return buy(affordable(guns).find((g) => slot.test(g.name)));
    });
  }
  if (/field\s*medic|biochem/i.test(className)) {
    const stuns = affordable(lists.stun).sort(
      (a, b) => Number(/tranq/i.test(b.name)) - Number(/tranq/i.test(a.name)) || b.muzzleVelocity - a.muzzleVelocity,
    );
    buy(stuns[0]);
  }
  if (!heavyFilled) {
    const first = affordable(longGuns)[0] ?? affordable(guns)[0];
    buy(first);
    if (first) buy(affordable(longGuns).find((g) => band(g.effectiveRange) === otherBand(band(first.effectiveRange))));
    const bestDrain = Math.max(0, ...longGuns.map((g) => g.drain));
    const chosenDrain = Math.max(0, ...weapons.map((g) => g.drain));
    if (bestDrain > 0 && chosenDrain < 0.6 * bestDrain) buy(affordable(longGuns).sort((a, b) => b.drain - a.drain)[0]);
    for (const g of affordable(longGuns)) {
      if (weapons.filter((w) => w.effectiveRange >= LONG_GUN).length >= 3) break;
      buy(g);
    }
    buy(affordable(guns).find((g) => g.effectiveRange < LONG_GUN));
  }

  // Heals and extras from what is left of the whole budget.
  const healIds: number[] = [];
  const heals = [...lists.heal].filter((h) => h.buyPrice <= left).sort((a, b) => b.amount - a.amount);
  const big = heals[0];
  if (big) {
    healIds.push(big.itemId);
    left -= big.buyPrice;
    const small = lists.heal.filter((h) => h.amount < big.amount && h.buyPrice < big.buyPrice && h.buyPrice <= left).sort((a, b) => b.amount - a.amount)[0];
    if (small) {
      healIds.push(small.itemId);
      left -= small.buyPrice;
    }
  }
  if (!heavyFilled && weapons.length < maxGuns) buy(affordable(lists.stun).sort((a, b) => rate(b) - rate(a))[0]);
  const extras: { itemId: number; qty: number }[] = [];
  if (heavy) {
    const demo = [...lists.misc, ...lists.guns]
      .filter((i) => /demo\s*(pack|charge)/i.test(i.name))
      .sort((a, b) => a.buyPrice - b.buyPrice)[0];
    if (demo && 2 * demo.buyPrice <= left) {
      extras.push({ itemId: demo.itemId, qty: 2 });
      left -= 2 * demo.buyPrice;
    }
  }
  return { weapons, armorIds: armour.map((a) => a.itemId), healIds, extras, spent: budget - left };
}

/** Bought weapons join the arsenal and replace a primary without speed or with a reach below 150 px. */
export function mergeBoughtWeapons(
  arsenal: readonly WeaponSpec[],
  primary: WeaponSpec | null,
  bought: readonly WeaponSpec[],
): { arsenal: WeaponSpec[]; primary: WeaponSpec | null } {
  const merged = [...arsenal, ...bought.filter((b) => !arsenal.some((a) => a.itemId === b.itemId))];
  const weak = !primary || primary.muzzleVelocity <= 0 || primary.effectiveRange < LONG_GUN;
  return { arsenal: merged, primary: weak && bought.length > 0 ? bought[0] : primary };
}
