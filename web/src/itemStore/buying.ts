// Buying and selling. Connected, the zone server decides every purchase: the client only warns
// about the limits it knows and sends requests. Offline, the client applies the zone's rules.
import { ItemType, type Item } from "../formats/itm";
import type { ZoneData } from "../game/inventory";
import { grantIntoStore, type GrantEffects, type InventoryStoreLike, type PlayerClass, type SlotKeeper } from "./storeGrant";

export interface ShopSend {
  itemId: number;
  quantity: number;
}

export interface BuyPlan {
  sends: ShopSend[];
  lines: string[];
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** How many more the zone lets the player hold; undefined when it sets no limit. */
export function allowanceOf(item: Item, held: number): number | undefined {
  const max = num(item.maxAllowed);
  return max === 0 ? undefined : Math.abs(max) - held;
}

/** A connected buy of `quantity` of an item: the requests to send and the warnings to show. */
export function connectedBuy(item: Item, quantity: number, held: number, classRestricted: boolean): BuyPlan {
  const lines: string[] = [];
  const max = Math.abs(num(item.maxAllowed));
  const allowance = allowanceOf(item, held);
  let count = quantity;
  if (allowance !== undefined) {
    if (allowance <= 0) return { sends: [], lines: [`${item.name}: already at the zone's max (${max}) — the server rejects this buy`] };
    if (count > allowance) {
      count = allowance;
      lines.push(`${item.name}: clamped to ${count} (zone max ${max})`);
    }
  }
  if (!(count > 0)) return { sends: [], lines };
  if (classRestricted) lines.push(`${item.name}: may be class-restricted — the server decides (nothing arrives = it refused)`);
  return { sends: [{ itemId: item.id, quantity: count }], lines };
}

/** The ammunition a weapon fires, when the zone sells it. */
export function ammoOf(weapon: Item, items: ReadonlyMap<number, Item>): Item | undefined {
  const ammo = items.get(num(weapon.ammoID));
  return ammo && num(ammo.buyPrice) > 0 ? ammo : undefined;
}

/** A weapon with its ammunition as two requests: `quantity` weapons and one full load of ammunition each. */
export function connectedBundle(
  weapon: Item,
  quantity: number,
  items: ReadonlyMap<number, Item>,
  held: (id: number) => number,
  restricted: (item: Item) => boolean,
): BuyPlan {
  const plan = connectedBuy(weapon, quantity, held(weapon.id), restricted(weapon));
  const ammo = ammoOf(weapon, items);
  if (!ammo) return plan;
  const load = Math.max(1, num(weapon.ammoCapacity)) * quantity;
  const more = connectedBuy(ammo, load, held(ammo.id), restricted(ammo));
  return { sends: [...plan.sends, ...more.sends], lines: [...plan.lines, ...more.lines] };
}

/** Quantities requested since the last death, by item id. */
export class LifeBuys {
  private bought = new Map<number, number>();
  add(itemId: number, quantity: number): void {
    if (quantity > 0) this.bought.set(itemId, (this.bought.get(itemId) ?? 0) + quantity);
  }
  clear(): void {
    this.bought.clear();
  }
  entries(): ShopSend[] {
    return [...this.bought].map(([itemId, quantity]) => ({ itemId, quantity }));
  }
}

export interface OfflineShop {
  zone: ZoneData;
  store: InventoryStoreLike;
  keys: SlotKeeper;
  who: PlayerClass;
  effects?: GrantEffects;
}

export type OfflineOutcome = "bought" | "class-restricted" | "refused";

/**
 * An offline buy. Multi-items cost their price per unit and grant their contents; skill and
 * upgrade items are bought, taken back and applied; anything else goes through the store,
 * which checks the cash and the zone's limit.
 */
export function offlineBuy(shop: OfflineShop, item: Item, quantity: number, classRestricted: boolean): OfflineOutcome {
  if (classRestricted) return "class-restricted";
  if (!(quantity > 0)) return "refused";
  const s = shop.store.getState();
  if (item.itemType === ItemType.Multi) {
    const cost = num(item.buyPrice) * quantity;
    if (s.cash < cost) return "refused";
    s.setCash(s.cash - cost);
    grantIntoStore(shop.zone, shop.store, shop.keys, shop.who, item.id, quantity, shop.effects);
    return "bought";
  }
  if (item.itemType === ItemType.Skill || item.itemType === ItemType.Upgrade) {
    const before = s.getInventoryQuantity(item.id);
    if (!s.buyItem(item.id, quantity)) return "refused";
    const bought = shop.store.getState().getInventoryQuantity(item.id) - before;
    shop.store.getState().setInventoryQuantity(item.id, before);
    grantIntoStore(shop.zone, shop.store, shop.keys, shop.who, item.id, bought, shop.effects);
    return "bought";
  }
  if (!s.buyItem(item.id, quantity)) return "refused";
  const preferred = num(item.keyPreference);
  shop.keys.autoAssignByPreference(item.id, preferred > 0 ? preferred : undefined);
  return "bought";
}

/** An offline sale; the item's slot is freed when none is left. */
export function offlineSell(shop: Pick<OfflineShop, "store" | "keys">, itemId: number, quantity: number): boolean {
  if (!shop.store.getState().sellItem(itemId, quantity)) return false;
  const s = shop.store.getState();
  if (s.getInventoryQuantity(itemId) === 0) shop.keys.cleanStaleSlots(new Set([...s.inventory.map((e) => e.itemId), ...s.innateItemIds]));
  return true;
}
