// The world's pickups reach the inventory store: what the pickup rules allow of a ground item or a
// hide's item, adding it, and asking the server for a server drop.
import { ItemType, PickupMode } from "../../formats/itm";
import { pickupRoom } from "../../game/world/pickupRules";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { useInventoryStore } from "../../stores/useGameStores";
import type { GameWorld } from "./gameWorld";
import { attachedOf } from "./mapObjectState";
import { combatOf } from "./combatSection";

type Store = Pick<typeof useInventoryStore, "getState">;
type Rec = Record<string, unknown>;
const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

const MODE_NAMES: Record<number, string> = {
  [PickupMode.Manual]: "Manual", [PickupMode.ManualAutoAll]: "ManualAutoAll", [PickupMode.ManualAutoNeed]: "ManualAutoNeed",
  [PickupMode.AutoAll]: "AutoAll", [PickupMode.AutoNeed]: "AutoNeed", [PickupMode.AutoHaveNone]: "AutoHaveNone",
};

/** Whether an owned weapon fires this ammunition (multi-use children up to 3 levels deep). */
export function usedByOwnedWeapon(ammoId: number, owned: readonly number[], item: (id: number) => Rec | undefined): boolean {
  const uses = (id: number, depth: number): boolean => {
    const it = item(id);
    if (!it || depth > 3) return false;
    if (n(it.ammoID) === ammoId) return true;
    const kids = Array.isArray(it.children) ? (it.children as Rec[]) : [];
    return kids.some((c) => uses(n(c?.itemID), depth + 1));
  };
  return owned.some((id) => id !== ammoId && uses(id, 0));
}

/** How many of a ground item the automatic pickup may take now. */
export function autoPickupAllowance(itemId: number, quantity: number, store: Store = useInventoryStore): number {
  const s = store.getState();
  const item = (id: number) => s.allItems.find((i) => i.id === id) as Rec | undefined;
  const it = item(itemId);
  const owned = s.inventory.filter((e) => e.quantity > 0).map((e) => e.itemId);
  const room = pickupRoom({
    mode: MODE_NAMES[n(it?.pickupMode)] ?? "Manual",
    maxAllowed: n(it?.maxAllowed),
    held: s.getInventoryQuantity(itemId),
    ownLimit: undefined,
    manual: false,
    isAmmo: n(it?.itemType) === ItemType.Ammo,
    usedByOwnedWeapon: usedByOwnedWeapon(itemId, owned, item),
  });
  return Math.max(0, Math.min(room, quantity));
}

/** Installs the world's pickup callbacks on the inventory store (and the server's pickup request), and
 *  hands the store's items to the local fire pass, which spends ammunition back into it. */
export function linkInventory(w: GameWorld, store: Store & Pick<typeof useInventoryStore, "subscribe"> = useInventoryStore, keys: () => Pick<ReturnType<typeof keyBindingStore>, "getState"> = keyBindingStore): () => void {
  const before = { ...w.callbacks };
  const fire = combatOf(w).fire;
  const feed = () => {
    fire.inventory.clear();
    for (const e of store.getState().inventory) if (e.quantity > 0) fire.inventory.set(e.itemId, (fire.inventory.get(e.itemId) ?? 0) + e.quantity);
  };
  feed();
  const unsubscribe = store.subscribe(feed);
  const spentBefore = fire.spent;
  fire.spent = (itemId, count) => store.getState().removeFromInventory(itemId, count);
  w.callbacks.addToInventory = (itemId, quantity) => {
    store.getState().addToInventory(itemId, quantity);
    // a picked-up item gets its key like any newly held item
    const it = store.getState().allItems.find((i) => i.id === itemId) as Rec | undefined;
    const pref = n(it?.keyPreference);
    keys().getState().autoAssignByPreference(itemId, pref > 0 ? pref : undefined);
  };
  w.callbacks.pickupAllowed = (g) => autoPickupAllowance(g.itemId, g.quantity, store);
  w.callbacks.sendPickup = (dropId, quantity) => {
    const net = attachedOf(w)?.net;
    try {
      net?.sendPlayerPickup?.(dropId, quantity);
    } catch (err) {
      (net?.log ?? console.warn)(`[Net] sendPlayerPickup failed: ${err instanceof Error ? err.message : String(err)}`);
    }
  };
  return () => {
    unsubscribe();
    fire.spent = spentBefore;
    w.callbacks.addToInventory = before.addToInventory;
    w.callbacks.pickupAllowed = before.pickupAllowed;
    w.callbacks.sendPickup = before.sendPickup;
  };
}
