// The offline game's interpreter of zone and vehicle event strings, with bounty, the class
// set-up, spectator exit and skill buying of a local bot, and the weapon list of an inventory.
import { ItemType, type Item } from "../formats/itm";
import type { Skill } from "../formats/rpg";
import type { Vehicle } from "../formats/veh";
import {
  applySkillPair,
  findItemByName,
  firstPassingSkillPair,
  grantItem,
  grantSkillMutators,
  itemPasses,
  passesFor,
  removeFromInventory,
  wipeInventory,
  type Holder,
  type InventoryRow,
  type ZoneData,
} from "./inventory";
import { evaluateSkillLogic } from "./skillLogic";

export const BOUNTY_CAP = 30000;
export const MAX_EVENT_DEPTH = 5;

export interface StatsRecord {
  kills: number;
  deaths: number;
  vehicleKills: number;
  vehicleDeaths: number;
  cash: number;
  experience: number;
  bounty: number;
  playSeconds: number;
  zonestat: number[];
}

export interface EventEntry {
  key: string;
  value: string;
}

export interface InventoryChange {
  name: string;
  quantity: number;
}

export interface ActionRecord {
  warp?: number;
  reset: boolean;
  wipeinv: boolean;
  wipescore: boolean;
  wipeskill: boolean;
  vehicleEvent: boolean;
  vehicleEvent1: boolean;
  vehicleEvent2: boolean;
  vehicleEvent3: boolean;
  teamEvent: boolean;
  kill: boolean;
  setHealth?: number;
  addHealth?: number;
  setEnergy?: number;
  addEnergy?: number;
  msg?: string;
  addInv: InventoryChange[];
  removeInv: InventoryChange[];
}

export interface VehicleEventStrings {
  e1?: string | null;
  e2?: string | null;
  e3?: string | null;
}

export interface Body {
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
}

export function newStats(): StatsRecord {
  return { kills: 0, deaths: 0, vehicleKills: 0, vehicleDeaths: 0, cash: 0, experience: 0, bounty: 0, playSeconds: 0, zonestat: new Array(12).fill(0) };
}

function newAction(): ActionRecord {
  return {
    reset: false,
    wipeinv: false,
    wipescore: false,
    wipeskill: false,
    vehicleEvent: false,
    vehicleEvent1: false,
    vehicleEvent2: false,
    vehicleEvent3: false,
    teamEvent: false,
    kill: false,
    addInv: [],
    removeInv: [],
  };
}

export const eventStringsOf = (vehicle: Vehicle | null | undefined): VehicleEventStrings => ({
  e1: (vehicle?.eventString1 as string) ?? null,
  e2: (vehicle?.eventString2 as string) ?? null,
  e3: (vehicle?.eventString3 as string) ?? null,
});

// ---- parsing and applying -----------------------------------------------------------------

export function parseEventString(text: string | null | undefined): EventEntry[] {
  if (!text || text.trim() === "") return [];
  const entries: EventEntry[] = [];
  for (const raw of text.split(",")) {
    const piece = raw.trim();
    if (piece === "") continue;
    const eq = piece.indexOf("=");
    if (eq < 0) entries.push({ key: piece.toLowerCase(), value: "" });
    else entries.push({ key: piece.slice(0, eq).trim().toLowerCase(), value: piece.slice(eq + 1).trim() });
  }
  return entries;
}

const numberOf = (value: string) => {
  const n = parseInt(value, 10);
  return Number.isNaN(n) ? 0 : n;
};

/** An item entry: name before the last ":" (not the first character), quantity after it. */
function inventoryChange(value: string, fallback: number): InventoryChange | null {
  const colon = value.lastIndexOf(":");
  let name = value.trim();
  let quantity = fallback;
  if (colon > 0) {
    name = value.slice(0, colon).trim();
    const n = parseInt(value.slice(colon + 1), 10);
    quantity = Number.isNaN(n) || n === 0 ? fallback : n;
  }
  return name === "" ? null : { name, quantity };
}

export function applyEventEntries(entries: readonly EventEntry[], stats: StatsRecord): ActionRecord {
  const action = newAction();
  for (const { key, value } of entries) {
    const n = numberOf(value);
    switch (key) {
      case "setexp":
        stats.experience = n;
        break;
      case "addexp":
        stats.experience += n;
        break;
      case "setcash":
        stats.cash = n;
        break;
      case "addcash":
        stats.cash += n;
        break;
      case "setbounty":
        stats.bounty = Math.min(n, BOUNTY_CAP);
        break;
      case "addbounty":
        stats.bounty = Math.min(stats.bounty + n, BOUNTY_CAP);
        break;
      case "warp":
        action.warp = n;
        break;
      case "reset":
      case "wipescore":
      case "wipeskill":
      case "kill":
        action[key] = true;
        break;
      case "wipeinv": {
        if (value === "") action.wipeinv = true;
        else {
          const change = inventoryChange(value, 9999);
          if (change) action.removeInv.push(change);
        }
        break;
      }
      case "vehicleevent":
        action.vehicleEvent = true;
        break;
      case "vehicleevent1":
        action.vehicleEvent1 = true;
        break;
      case "vehicleevent2":
        action.vehicleEvent2 = true;
        break;
      case "vehicleevent3":
        action.vehicleEvent3 = true;
        break;
      case "teamevent":
        action.teamEvent = true;
        break;
      case "sethealth":
        action.setHealth = n;
        break;
      case "addhealth":
        action.addHealth = n;
        break;
      case "setenergy":
        action.setEnergy = n;
        break;
      case "addenergy":
        action.addEnergy = n;
        break;
      case "msg":
      case "message":
        action.msg = value;
        break;
      case "addinv": {
        const change = inventoryChange(value, 1);
        if (change) action.addInv.push(change);
        break;
      }
      case "removeinv": {
        const change = inventoryChange(value, 1);
        if (change) action.removeInv.push(change);
        break;
      }
      default: {
        const m = /^zonestat(\d+)$/.exec(key);
        if (m) {
          const slot = Number(m[1]);
          if (slot >= 1 && slot <= 12) stats.zonestat[slot - 1] += n;
        }
      }
    }
  }
  return action;
}

/**
 * The actions of an event string and of the vehicle event strings it calls, in order. A string
 * reached at a sixth level of nesting gives nothing.
 */
export function expandEventString(
  text: string | null | undefined,
  vehicle: VehicleEventStrings,
  stats: StatsRecord,
  level = 1,
): ActionRecord[] {
  if (level > MAX_EVENT_DEPTH || text === null || text === undefined) return [];
  const action = applyEventEntries(parseEventString(text), stats);
  const out = [action];
  const deeper = (s: string | null | undefined) => {
    if (s !== null && s !== undefined && s !== "") out.push(...expandEventString(s, vehicle, stats, level + 1));
  };
  if (action.vehicleEvent) [vehicle.e1, vehicle.e2, vehicle.e3].forEach(deeper);
  if (action.vehicleEvent1) deeper(vehicle.e1);
  if (action.vehicleEvent2) deeper(vehicle.e2);
  if (action.vehicleEvent3) deeper(vehicle.e3);
  return out;
}

/** Applies an action to a body and statistics, running called vehicle events to the same depth limit. */
export function applyActionToBody(
  action: ActionRecord,
  body: Body | null,
  stats: StatsRecord,
  vehicle: VehicleEventStrings,
  level = 1,
): void {
  if (action.wipescore) {
    stats.kills = stats.deaths = stats.vehicleKills = stats.vehicleDeaths = stats.playSeconds = 0;
  }
  if (body) {
    if (action.setHealth !== undefined) body.hp = Math.min(body.maxHp, action.setHealth / 1000);
    if (action.addHealth !== undefined) body.hp = Math.min(body.maxHp, Math.max(0, body.hp + action.addHealth / 1000));
    if (action.setEnergy !== undefined) body.energy = Math.min(body.maxEnergy, action.setEnergy / 1000);
    if (action.addEnergy !== undefined) body.energy = Math.min(body.maxEnergy, Math.max(0, body.energy + action.addEnergy / 1000));
  }
  const called: (string | null | undefined)[] = [];
  if (action.vehicleEvent) called.push(vehicle.e1, vehicle.e2, vehicle.e3);
  if (action.vehicleEvent1) called.push(vehicle.e1);
  if (action.vehicleEvent2) called.push(vehicle.e2);
  if (action.vehicleEvent3) called.push(vehicle.e3);
  if (level >= MAX_EVENT_DEPTH) return;
  for (const s of called) {
    if (!s) continue;
    applyActionToBody(applyEventEntries(parseEventString(s), stats), body, stats, vehicle, level + 1);
  }
}

// ---- bounty ---------------------------------------------------------------------------------

export const addBounty = (bounty: number, amount: number) => Math.min(bounty + amount, BOUNTY_CAP);
/** A death removes half the victim's bounty, rounded down; the victim keeps the larger half. */
export const bountyAfterDeath = (bounty: number) => bounty - Math.floor(bounty / 2);

// ---- local bots -----------------------------------------------------------------------------

export interface LocalBot extends Holder {
  vehicleId: number;
  skillName: string;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
}

export interface ZoneFiles extends ZoneData {
  vehicles: ReadonlyMap<number, Vehicle>;
  skillList: readonly Skill[];
}

/** Puts a local bot into the class of `skill`: vehicle, skills, inventory, full health and energy. */
export function setUpLocalBotClass(bot: LocalBot, skill: Skill, zone: ZoneFiles): void {
  const vehicle = zone.vehicles.get(skill.defaultVehicleId);
  bot.vehicleId = skill.defaultVehicleId;
  bot.classId = Number(vehicle?.classId ?? 0) || 0;
  bot.skills = new Set(zone.skillList.filter((s) => s.defaultVehicleId === skill.defaultVehicleId).map((s) => s.skillId));
  bot.skillName = skill.name;
  if (skill.resetInventory) {
    wipeInventory(bot);
    bot.activeUtilities.length = 0;
  }
  addVehicleItems(bot, vehicle, zone);
  grantSkillMutators(zone, bot, skill);
  bot.maxHp = bot.hp = vehicle ? Number(vehicle.hitpoints) : 1000;
  bot.maxEnergy = bot.energy = vehicle ? Math.max(0, Number(vehicle.energyMax)) : 0;
}

function addVehicleItems(holder: Holder, vehicle: Vehicle | undefined, zone: ZoneData): void {
  for (const id of new Set(((vehicle?.inventoryItems as number[]) ?? []).filter((id) => id !== 0))) grantItem(zone, holder, id, 1);
}

/** Runs the zone's exit-spectator string for a local bot; gives the warp groups it asks for. */
export function spectatorExitOfLocalBot(bot: LocalBot, exitSpectatorMode: string | null | undefined, zone: ZoneFiles): number[] {
  const vehicle = zone.vehicles.get(bot.vehicleId);
  const warps: number[] = [];
  for (const action of expandEventString(exitSpectatorMode, eventStringsOf(vehicle), newStats())) {
    if ((action.warp ?? 0) > 0) warps.push(action.warp!);
    for (const add of action.addInv) {
      const item = findItemByName(zone, add.name);
      if (item) grantItem(zone, bot, item.id, add.quantity);
    }
    for (const remove of action.removeInv) {
      const item = findItemByName(zone, remove.name);
      if (item) removeFromInventory(bot, item.id, remove.quantity);
    }
    if (action.wipeinv) {
      wipeInventory(bot);
      addVehicleItems(bot, vehicle, zone);
    }
    if (action.reset) {
      bot.hp = bot.maxHp;
      bot.energy = bot.maxEnergy;
    }
  }
  return warps;
}

/** Buys skill items for a local bot, cheapest first, while its cash lasts; returns the cash left. */
export function buySkillsForLocalBot(bot: LocalBot, cash: number, zone: ZoneFiles): number {
  const offers = [...zone.items.values()]
    .filter((i) => i.itemType === ItemType.Skill && Number(i.buyPrice) > 0)
    .sort((a, b) => Number(a.buyPrice) - Number(b.buyPrice));
  for (const item of offers) {
    const price = Number(item.buyPrice);
    if (cash < price || !itemPasses(bot, item)) continue;
    if (!firstPassingSkillPair(bot, item)) continue;
    cash -= price;
    applySkillPair(zone, bot, item);
  }
  return cash;
}

// ---- weapons --------------------------------------------------------------------------------

export interface WeaponEntry {
  weaponId: number;
  ammoCapacity: number;
  isRepair: boolean;
  repair?: { distance: number; type: number; amount: number; percent: number; time: number };
}

const keyPreference = (item: Item) => (Number(item.keyPreference) > 0 ? Number(item.keyPreference) : 999);

/** The first repair item behind a weapon (itself, its explode or repair item, a multi-use child). */
export function repairItemOf(item: Item, items: ReadonlyMap<number, Item>, depth = 0): Item | undefined {
  if (depth > 4) return undefined;
  if (item.itemType === ItemType.Repair) return item;
  if (item.itemType === ItemType.Projectile) {
    for (const id of [item.explodeItem, item.repairItemId]) {
      const inner = items.get(Number(id));
      if (inner?.itemType === ItemType.Repair) return inner;
    }
  }
  if (item.itemType === ItemType.MultiUse) {
    for (const child of (item.children as { itemID: number }[]) ?? []) {
      const inner = child?.itemID > 0 ? items.get(child.itemID) : undefined;
      const found = inner && repairItemOf(inner, items, depth + 1);
      if (found) return found;
    }
  }
  return undefined;
}

export function weaponListOfInventory(inventory: readonly InventoryRow[], items: ReadonlyMap<number, Item>): WeaponEntry[] {
  const weapons: { entry: WeaponEntry; item: Item }[] = [];
  for (const row of inventory) {
    const item = items.get(row.itemId);
    if (!item || ![ItemType.Projectile, ItemType.MultiUse, ItemType.Repair].includes(item.itemType as 6 | 8 | 11)) continue;
    const repairItem = repairItemOf(item, items);
    const entry: WeaponEntry = { weaponId: item.id, ammoCapacity: row.quantity, isRepair: !!repairItem || !!item.routeFriendly };
    if (repairItem) {
      entry.repair = {
        distance: Number(repairItem.repairDistance),
        type: Number(repairItem.repairType),
        amount: Number(repairItem.repairAmount),
        percent: Number(repairItem.repairPercent),
        time: Number(repairItem.repairTime),
      };
    }
    weapons.push({ entry, item });
  }
  weapons.sort((a, b) => keyPreference(a.item) - keyPreference(b.item) || a.item.id - b.item.id);
  return weapons.map((w) => w.entry);
}

/** The listed utilities that exist and pass their skill logic (checked when a class id is given). */
export function activeUtilitiesOf(ids: readonly number[], items: ReadonlyMap<number, Item>, holder?: Holder): number[] {
  return ids.filter((id) => {
    const item = items.get(id);
    if (!item || item.itemType !== ItemType.Utility) return false;
    return holder ? passesFor(holder, item.skillLogic) : true;
  });
}

export { evaluateSkillLogic };
