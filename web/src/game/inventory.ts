// The one inventory-grant primitive of the offline game and the bots: multi-items grant their
// slots, skill items their skill's inventory changes, upgrades their outputs, anything else is
// added under its holding cap.
import { ItemType, type Item } from "../formats/itm";
import type { Skill } from "../formats/rpg";
import { evaluateSkillLogic } from "./skillLogic";

export interface InventoryRow {
  itemId: number;
  quantity: number;
}

export interface Holder {
  inventory: InventoryRow[];
  activeUtilities: number[];
  classId: number;
  /** Skill ids the holder has; null when not known. */
  skills: ReadonlySet<number> | null;
  experience?: number;
}

export interface ZoneData {
  /** Non-nested items by id (the first item of an id wins). */
  items: ReadonlyMap<number, Item>;
  /** Skills by id, when the zone's skill file is known. */
  skills?: ReadonlyMap<number, Skill> | null;
}

/** How deep multi, skill and upgrade items may nest before a grant stops. */
export const MAX_GRANT_DEPTH = 8;

export function indexItems(items: readonly Item[]): Map<number, Item> {
  const map = new Map<number, Item>();
  for (const item of items) if (item.itemType !== ItemType.Nested && !map.has(item.id)) map.set(item.id, item);
  return map;
}

export function indexSkills(skills: readonly Skill[]): Map<number, Skill> {
  const map = new Map<number, Skill>();
  for (const s of skills) if (!map.has(s.skillId)) map.set(s.skillId, s);
  return map;
}

/** The holder's skill logic check: only when its class id is above 0 and the logic is not empty. */
export function passesFor(holder: Holder, logic: unknown): boolean {
  if (!(holder.classId > 0) || typeof logic !== "string" || logic.trim() === "") return true;
  return evaluateSkillLogic(logic, holder);
}

export const itemPasses = (holder: Holder, item: Item | undefined) => !!item && passesFor(holder, item.skillLogic);

/** Adds `quantity` of a plain item; a negative maxAllowed caps the count at its absolute value. */
export function addToInventory(holder: Holder, item: Item, quantity: number): void {
  let row = holder.inventory.find((r) => r.itemId === item.id);
  const cap = Number(item.maxAllowed) < 0 ? Math.abs(Number(item.maxAllowed)) : Infinity;
  const held = row?.quantity ?? 0;
  const add = Math.min(quantity, cap - held);
  if (add > 0) {
    if (row) row.quantity += add;
    else holder.inventory.push((row = { itemId: item.id, quantity: add }));
  }
  const start = Number(item.startMode);
  if (item.itemType === ItemType.Utility && (start === 1 || start === 2) && !holder.activeUtilities.includes(item.id)) {
    holder.activeUtilities.push(item.id);
  }
}

/**
 * Grants `quantity` of an item. Recursion through multi, skill and upgrade items is guarded by
 * a depth limit and by the items already on the path, so a self-referencing item terminates.
 */
export function grantItem(zone: ZoneData, holder: Holder, itemId: number, quantity: number, path: number[] = []): void {
  const item = zone.items.get(itemId);
  if (!item || path.length >= MAX_GRANT_DEPTH || path.includes(itemId)) return;
  const inner = [...path, itemId];
  switch (item.itemType) {
    case ItemType.Multi:
      for (const slot of (item.slots as number[]) ?? []) {
        if (!(slot > 0)) continue;
        if (itemPasses(holder, zone.items.get(slot))) grantItem(zone, holder, slot, quantity, inner);
      }
      return;
    case ItemType.Skill:
      if (zone.skills) {
        applySkillPair(zone, holder, item, inner);
        return;
      }
      break;
    case ItemType.Upgrade:
      for (const pair of (item.upgradePairs as { inputItemID: number; outputItemID: number }[]) ?? []) {
        if (pair.inputItemID !== 0 || !(pair.outputItemID > 0)) continue;
        if (itemPasses(holder, zone.items.get(pair.outputItemID))) grantItem(zone, holder, pair.outputItemID, quantity, inner);
      }
      return;
  }
  addToInventory(holder, item, quantity);
}

/** The first skill pair with a skill id above 0 whose logic passes; undefined when none. */
export function firstPassingSkillPair(holder: Holder, item: Item): { logic: string; skillID: number } | undefined {
  return ((item.skillPairs as { logic: string; skillID: number }[]) ?? []).find(
    (p) => p.skillID > 0 && passesFor(holder, p.logic),
  );
}

/** Applies the inventory changes of the skill that the item's first passing pair selects. */
export function applySkillPair(zone: ZoneData, holder: Holder, item: Item, path: number[] = [item.id]): void {
  const pair = firstPassingSkillPair(holder, item);
  const skill = pair && zone.skills?.get(pair.skillID);
  if (skill) grantSkillMutators(zone, holder, skill, path);
}

export function grantSkillMutators(zone: ZoneData, holder: Holder, skill: Skill, path: number[] = []): void {
  for (const m of skill.inventoryMutators ?? []) {
    if (m.itemId !== 0 && m.quantity > 0) grantItem(zone, holder, m.itemId, m.quantity, path);
  }
}

/** Removes up to `quantity`; an entry that reaches 0 is removed. */
export function removeFromInventory(holder: Holder, itemId: number, quantity: number): void {
  const index = holder.inventory.findIndex((r) => r.itemId === itemId);
  if (index < 0) return;
  const row = holder.inventory[index];
  row.quantity = Math.max(0, row.quantity - quantity);
  if (row.quantity === 0) holder.inventory.splice(index, 1);
}

export function wipeInventory(holder: Holder): void {
  holder.inventory.length = 0;
}

export function findItemByName(zone: ZoneData, name: string): Item | undefined {
  const lowered = name.toLowerCase();
  for (const item of zone.items.values()) if (String(item.name).toLowerCase() === lowered) return item;
  return undefined;
}
