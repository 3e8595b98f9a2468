// The player's own grants (offline purchases, prizes, class selection): multi-items add their
// cash, energy and experience rewards per unit, skill items apply their skill, upgrades convert
// held inputs, anything else is added under its holding cap. Recursion stops at the inventory
// module's depth limit and on any item already on the path, so a self-referencing item from a
// zone file terminates.
import { ItemType, type Item } from "../formats/itm";
import type { Skill } from "../formats/rpg";
import {
  addToInventory,
  itemPasses,
  MAX_GRANT_DEPTH,
  passesFor,
  removeFromInventory,
  type Holder,
  type ZoneData,
} from "../game/inventory";

export interface PlayerHolder extends Holder {
  cash: number;
  energy: number;
  experience: number;
}

type UpgradePair = { inputItemID: number; outputItemID: number };
type SkillPair = { logic: string; skillID: number };

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const held = (p: Holder, id: number) => p.inventory.find((r) => r.itemId === id)?.quantity ?? 0;

/** Grants `quantity` of an item to the player; the ids of the items it now holds more of. */
export function grantToPlayer(zone: ZoneData, player: PlayerHolder, itemId: number, quantity: number): number[] {
  const before = new Map(player.inventory.map((r) => [r.itemId, r.quantity]));
  grant(zone, player, itemId, quantity, []);
  return player.inventory.filter((r) => r.quantity > (before.get(r.itemId) ?? 0)).map((r) => r.itemId);
}

function grant(zone: ZoneData, player: PlayerHolder, itemId: number, quantity: number, path: number[]): void {
  const item = zone.items.get(itemId);
  if (!item || !(quantity > 0) || path.length >= MAX_GRANT_DEPTH || path.includes(itemId)) return;
  const inner = [...path, itemId];
  switch (item.itemType) {
    case ItemType.Multi:
      player.cash = Math.max(0, player.cash + num(item.cashReward) * quantity);
      player.energy += num(item.energyReward) * quantity;
      player.experience += num(item.experienceReward) * quantity;
      for (const slot of (item.slots as number[] | undefined) ?? []) {
        if (slot > 0 && itemPasses(player, zone.items.get(slot))) grant(zone, player, slot, quantity, inner);
      }
      return;
    case ItemType.Skill:
      applySkillItem(zone, player, item, inner);
      return;
    case ItemType.Upgrade:
      upgrade(zone, player, item, quantity, inner);
      return;
  }
  addToInventory(player, item, quantity);
}

function upgrade(zone: ZoneData, player: PlayerHolder, item: Item, quantity: number, path: number[]): void {
  for (const pair of (item.upgradePairs as UpgradePair[] | undefined) ?? []) {
    if (!(pair.outputItemID > 0)) continue;
    if (pair.inputItemID === 0) {
      grant(zone, player, pair.outputItemID, quantity, path);
      continue;
    }
    const count = held(player, pair.inputItemID);
    if (count === 0) continue;
    removeFromInventory(player, pair.inputItemID, count);
    grant(zone, player, pair.outputItemID, count, path);
  }
}

/** A skill item: each pair with a skill id whose logic passes applies the first skill of that id. */
export function applySkillItem(zone: ZoneData, player: PlayerHolder, item: Item, path: number[] = [item.id]): void {
  if (!zone.skills) return;
  for (const pair of (item.skillPairs as SkillPair[] | undefined) ?? []) {
    if (!(pair.skillID > 0) || !passesFor(player, pair.logic)) continue;
    const skill = zone.skills.get(pair.skillID);
    if (skill) applySkill(zone, player, skill, path);
  }
}

/** A skill's inventory mutators (multi and skill items expand) and its cash adjustment. */
export function applySkill(zone: ZoneData, player: PlayerHolder, skill: Skill, path: number[] = []): void {
  for (const m of skill.inventoryMutators ?? []) {
    if (m.itemId > 0 && m.quantity > 0) grant(zone, player, m.itemId, m.quantity, path);
  }
  player.cash = Math.max(0, player.cash + num(skill.cashAdjustment));
}
