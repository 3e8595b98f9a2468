import { beforeEach, describe, expect, it, vi } from "vitest";
import { ItemType } from "../formats/itm";
import { createInventoryStore } from "../stores/inventoryStore";
import { resetStoredReports } from "../stores/persisted";
import { connectedBuy, connectedBundle, LifeBuys, offlineBuy, offlineSell, type OfflineShop } from "./buying";
import { item, skill, zoneOf } from "./testing/items";

beforeEach(() => {
  localStorage.clear();
  resetStoredReports();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("connected buying", () => {
  it.each([
    ["at the zone's max sends nothing", -5, 5, 1, [], ["item 7: already at the zone's max (5) — the server rejects this buy"]],
    ["a positive max counts too", 3, 3, 1, [], ["item 7: already at the zone's max (3) — the server rejects this buy"]],
    ["over the allowance is clamped", -5, 2, 10, [3], ["item 7: clamped to 3 (zone max 5)"]],
    ["within the allowance is sent as asked", 4, 1, 3, [3], []],
    ["no limit", 0, 50, 20, [20], []],
  ])("%s", (_name, maxAllowed, held, asked, sent, lines) => {
    const plan = connectedBuy(item(7, { maxAllowed }), asked, held, false);
    expect(plan.sends.map((s) => s.quantity)).toEqual(sent);
    expect(plan.lines).toEqual(lines);
  });

  it("warns about a class-restricted item but still asks the server", () => {
    const plan = connectedBuy(item(7), 1, 0, true);
    expect(plan.sends).toEqual([{ itemId: 7, quantity: 1 }]);
    expect(plan.lines).toEqual(["item 7: may be class-restricted — the server decides (nothing arrives = it refused)"]);
  });

  it("buys a weapon with one load of its ammunition as two requests", () => {
    const items = new Map([
      [1, item(1, { ammoID: 2, ammoCapacity: 30 })],
      [2, item(2, { itemType: ItemType.Ammo, buyPrice: 1, maxAllowed: -50 })],
    ]);
    const plan = connectedBundle(items.get(1)!, 2, items, (id) => (id === 2 ? 20 : 0), () => false);
    expect(plan.sends).toEqual([{ itemId: 1, quantity: 2 }, { itemId: 2, quantity: 30 }]);
    expect(plan.lines).toEqual(["item 2: clamped to 30 (zone max 50)"]);
  });

  it("keeps this life's requests until cleared", () => {
    const life = new LifeBuys();
    life.add(3, 2);
    life.add(3, 1);
    life.add(4, 0);
    expect(life.entries()).toEqual([{ itemId: 3, quantity: 3 }]);
    life.clear();
    expect(life.entries()).toEqual([]);
  });
});

function offlineShop(items = [item(1, { keyPreference: 3 })], skills = [skill(10)]) {
  const store = createInventoryStore(() => 0);
  store.getState().setItems(items);
  store.getState().setCash(1000);
  return {
    zone: zoneOf(items, skills),
    store,
    keys: { autoAssignByPreference: vi.fn<(item: number, slot: number | undefined) => void>(), cleanStaleSlots: vi.fn<(held: ReadonlySet<number>) => void>() },
    who: { classId: 0, skills: null },
  } satisfies OfflineShop;
}

describe("offline buying", () => {
  it("buys through the store, which checks the cash, and slots the item", () => {
    const shop = offlineShop();
    expect(offlineBuy(shop, shop.zone.items.get(1)!, 3, false)).toBe("bought");
    expect(shop.store.getState().cash).toBe(700);
    expect(shop.keys.autoAssignByPreference).toHaveBeenCalledWith(1, 3);
    expect(offlineBuy(shop, shop.zone.items.get(1)!, 8, false)).toBe("refused");
    expect(shop.store.getState().getInventoryQuantity(1)).toBe(3);
  });

  it("refuses a class-restricted item without touching anything", () => {
    const shop = offlineShop();
    expect(offlineBuy(shop, shop.zone.items.get(1)!, 1, true)).toBe("class-restricted");
    expect(shop.store.getState().cash).toBe(1000);
  });

  it("charges a multi-item per unit and grants its contents", () => {
    const items = [item(1, { itemType: ItemType.Multi, buyPrice: 300, slots: [2] }), item(2, { buyPrice: 0 })];
    const shop = offlineShop(items);
    expect(offlineBuy(shop, items[0], 2, false)).toBe("bought");
    expect(shop.store.getState().cash).toBe(400);
    expect(shop.store.getState().getInventoryQuantity(1)).toBe(0);
    expect(shop.store.getState().getInventoryQuantity(2)).toBe(2);
    expect(offlineBuy(shop, items[0], 2, false)).toBe("refused");
    expect(shop.store.getState().cash).toBe(400);
  });

  it("buys a skill item, takes it back and applies its skill", () => {
    const items = [item(1, { itemType: ItemType.Skill, buyPrice: 200, skillPairs: [{ logic: "", skillID: 10 }] }), item(2, { buyPrice: 0 })];
    const shop = offlineShop(items, [skill(10, { inventoryMutators: [{ itemId: 2, quantity: 4 }], cashAdjustment: 50 })]);
    expect(offlineBuy(shop, items[0], 1, false)).toBe("bought");
    const s = shop.store.getState();
    expect([s.getInventoryQuantity(1), s.getInventoryQuantity(2), s.cash]).toEqual([0, 4, 850]);
  });

  it("sells through the store and frees the slot when none is left", () => {
    const shop = offlineShop();
    shop.store.getState().setInventoryQuantity(1, 2);
    expect(offlineSell(shop, 1, 1)).toBe(true);
    expect(shop.keys.cleanStaleSlots).not.toHaveBeenCalled();
    expect(offlineSell(shop, 1, 1)).toBe(true);
    expect(shop.keys.cleanStaleSlots).toHaveBeenCalledWith(new Set());
    expect(offlineSell(shop, 1, 1)).toBe(false);
    expect(shop.store.getState().cash).toBe(1100);
  });
});
