// Grants applied to the inventory store: the store's held items become a holder for the pure
// grant, the result is written back, and every newly held item gets its preferred weapon slot
// while slots of items no longer held are cleaned.
import type { Item } from "../formats/itm";
import type { InventoryStore } from "../stores/inventoryStore";
import type { ZoneData } from "../game/inventory";
import { grantToPlayer, type PlayerHolder } from "./playerGrant";

export interface InventoryStoreLike {
  getState(): InventoryStore;
  setState(patch: Partial<InventoryStore>): void;
}

export interface SlotKeeper {
  autoAssignByPreference(item: number, preferredSlot: number | undefined): void;
  cleanStaleSlots(held: ReadonlySet<number>): void;
}

/** Who the player is for skill logic: class id and owned skills (null when not known). */
export interface PlayerClass {
  classId: number;
  skills: ReadonlySet<number> | null;
  experience?: number;
}

export function holderOf(state: InventoryStore, who: PlayerClass): PlayerHolder {
  return {
    inventory: state.inventory.map((e) => ({ itemId: e.itemId, quantity: e.quantity })),
    activeUtilities: [...state.activeUtilities],
    classId: who.classId,
    skills: who.skills,
    experience: who.experience ?? 0,
    cash: state.cash,
    energy: 0,
  };
}

/** Writes held quantities, cash and active utilities back into the store. */
export function writeHolder(store: InventoryStoreLike, holder: PlayerHolder): void {
  const s = store.getState();
  const now = new Map(holder.inventory.map((r) => [r.itemId, r.quantity]));
  for (const e of s.inventory) if (!now.has(e.itemId)) s.setInventoryQuantity(e.itemId, 0);
  for (const [id, quantity] of now) if (s.getInventoryQuantity(id) !== quantity) store.getState().setInventoryQuantity(id, quantity);
  const held = new Set(store.getState().inventory.map((e) => e.itemId));
  store.setState({ cash: Math.max(0, holder.cash), activeUtilities: holder.activeUtilities.filter((id) => held.has(id)) });
}

/** Newly held items take their preferred slot; slots of items no longer held (innate ones stay) are cleared. */
export function slotGranted(keys: SlotKeeper, granted: readonly number[], items: ReadonlyMap<number, Item>, store: InventoryStoreLike): void {
  const s = store.getState();
  keys.cleanStaleSlots(new Set([...s.inventory.map((e) => e.itemId), ...s.innateItemIds]));
  for (const id of granted) {
    const preferred = Number(items.get(id)?.keyPreference ?? 0);
    keys.autoAssignByPreference(id, preferred > 0 ? preferred : undefined);
  }
}

export interface GrantEffects {
  /** Energy and experience rewards of multi-items, for the game to add. */
  rewards?(energy: number, experience: number): void;
}

/** Grants `quantity` of an item into the store; the ids it now holds more of. */
export function grantIntoStore(
  zone: ZoneData,
  store: InventoryStoreLike,
  keys: SlotKeeper,
  who: PlayerClass,
  itemId: number,
  quantity: number,
  effects: GrantEffects = {},
): number[] {
  const holder = holderOf(store.getState(), who);
  const granted = grantToPlayer(zone, holder, itemId, quantity);
  writeHolder(store, holder);
  if (holder.energy !== 0 || holder.experience !== (who.experience ?? 0)) effects.rewards?.(holder.energy, holder.experience - (who.experience ?? 0));
  slotGranted(keys, granted, zone.items, store);
  return granted;
}
