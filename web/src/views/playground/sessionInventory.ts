// The inventory store as the online session's account inventory: the zone server's
// PlayerState list is copied into it.
import { ItemType } from "../../formats/itm";
import type { SessionEnv } from "../../net/sessionModel";
import type { InventoryStore } from "../../stores/inventoryStore";

interface StoreLike {
  getState(): InventoryStore;
}

export function sessionInventory(store: StoreLike): NonNullable<SessionEnv["inventory"]> {
  const def = (id: number) => store.getState().allItems.find((i) => i.id === id);
  return {
    isUpgrade: (id) => def(id)?.itemType === ItemType.Upgrade,
    hasExpireTimer: (id) => (Number(def(id)?.expireTimer ?? 0) || 0) !== 0,
    held: () => store.getState().inventory.map((e) => ({ itemId: e.itemId, quantity: e.quantity })),
    setQuantity: (id, quantity) => store.getState().setInventoryQuantity(id, quantity),
    syncAlwaysOnUtilities: () => store.getState().syncAlwaysOnUtilities(),
    cash: () => store.getState().cash,
    addCash: (amount) => store.getState().addCash(amount),
  };
}
