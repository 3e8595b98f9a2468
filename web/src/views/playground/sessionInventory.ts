// The inventory store as the online session's account inventory: the zone server's
// PlayerState list is copied into it.
import { ItemType } from "../../formats/itm";
import type { SessionEnv } from "../../net/sessionModel";
import type { InventoryStore } from "../../stores/inventoryStore";
import { keyBindingStore, type KeyBindingStore } from "../../keys/keyBindingStore";

interface StoreLike {
  getState(): InventoryStore;
}

/** Item kinds that take a weapon-slot key of their own preference when the server lists them. */
const KEYED = new Set<number>([ItemType.Projectile, ItemType.MultiUse, ItemType.Repair, ItemType.Warp]);

export function sessionInventory(store: StoreLike, keys: KeyBindingStore = keyBindingStore()): NonNullable<SessionEnv["inventory"]> {
  const def = (id: number) => store.getState().allItems.find((i) => i.id === id);
  return {
    isUpgrade: (id) => def(id)?.itemType === ItemType.Upgrade,
    hasExpireTimer: (id) => (Number(def(id)?.expireTimer ?? 0) || 0) !== 0,
    held: () => store.getState().inventory.map((e) => ({ itemId: e.itemId, quantity: e.quantity })),
    setQuantity: (id, quantity) => store.getState().setInventoryQuantity(id, quantity),
    syncAlwaysOnUtilities: () => store.getState().syncAlwaysOnUtilities(),
    cash: () => store.getState().cash,
    addCash: (amount) => store.getState().addCash(amount),
    slotsAfterSync: (kept) => {
      keys.getState().cleanStaleSlots(new Set([...kept, ...store.getState().innateItemIds]));
      for (const id of kept) {
        const item = def(id);
        const preferred = Number(item?.keyPreference ?? 0);
        if (!item || !KEYED.has(item.itemType) || !(preferred >= 1 && preferred <= 16)) continue;
        if (keys.getState().weaponSlots[preferred - 1]?.itemId !== null) continue;
        keys.getState().autoAssignByPreference(id, preferred);
      }
    },
  };
}
