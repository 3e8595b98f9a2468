// The world's pickups reach the inventory store: what the pickup rules allow of a ground item or a
// hide's item, adding it, and asking the server for a server drop.
import { ItemType, PickupMode } from "../formats/itm";
import { pickupRoom } from "../game/world/pickupRules";
import { keyBindingStore } from "../keys/keyBindingStore";
import { zoneOf } from "../keys/weaponSlots";
import { pickupCapOf } from "../itemStore/pickupCaps";
import { useInventoryStore } from "../stores/useGameStores";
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

/** Expiry timers are looked at this often (their unit is 10 ms; a late look catches up). */
const EXPIRY_CHECK_MS = 100;

/** How many of a ground item the automatic pickup may take now. */
export function autoPickupAllowance(itemId: number, quantity: number, store: Store = useInventoryStore, zone: () => string = () => zoneOf(keyBindingStore().getState().currentZoneKey)): number {
  const s = store.getState();
  const item = (id: number) => s.allItems.find((i) => i.id === id) as Rec | undefined;
  const it = item(itemId);
  const owned = s.inventory.filter((e) => e.quantity > 0).map((e) => e.itemId);
  const room = pickupRoom({
    mode: MODE_NAMES[n(it?.pickupMode)] ?? "Manual",
    maxAllowed: n(it?.maxAllowed),
    held: s.getInventoryQuantity(itemId),
    ownLimit: pickupCapOf(zone(), itemId),
    manual: false,
    isAmmo: n(it?.itemType) === ItemType.Ammo,
    usedByOwnedWeapon: usedByOwnedWeapon(itemId, owned, item),
  });
  return Math.max(0, Math.min(room, quantity));
}

/** Adds a newly held item to the inventory and gives it its key, as every item the player gains gets one. */
export function addHeldItem(
  itemId: number,
  quantity: number,
  store: Store = useInventoryStore,
  keys: () => Pick<ReturnType<typeof keyBindingStore>, "getState"> = keyBindingStore,
): void {
  store.getState().addToInventory(itemId, quantity);
  const it = store.getState().allItems.find((i) => i.id === itemId) as Rec | undefined;
  const pref = n(it?.keyPreference);
  keys().getState().autoAssignByPreference(itemId, pref > 0 ? pref : undefined);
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
  // Items with an expiry timer wear out while carried; connected, each lost one is reported to the zone.
  let linked = true;
  let nextExpiryCheck = -Infinity;
  const prevCombat = w.hooks.playerCombat;
  w.hooks.playerCombat = (world, dt, dtLong) => {
    prevCombat(world, dt, dtLong);
    if (!linked || w.nowMs < nextExpiryCheck) return;
    nextExpiryCheck = w.nowMs + EXPIRY_CHECK_MS;
    const s = store.getState();
    const timed = s.inventory.some((e) => e.quantity > 0 && n((s.allItems.find((i) => i.id === e.itemId) as Rec | undefined)?.expireTimer) !== 0);
    if (!timed && Object.keys(s.expireClocks).length === 0) return;
    for (const id of s.tickExpireTimers(w.nowMs)) combatOf(w).net?.sendItemExpired?.(id);
  };
  w.callbacks.addToInventory = (itemId, quantity) => addHeldItem(itemId, quantity, store, keys);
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
    linked = false;
    unsubscribe();
    fire.spent = spentBefore;
    w.callbacks.addToInventory = before.addToInventory;
    w.callbacks.pickupAllowed = before.pickupAllowed;
    w.callbacks.sendPickup = before.sendPickup;
  };
}
