import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { categoriesOf, itemsOfMode, nextListMode, RepeatGate, stepIndex, visibleItems, zoneScreensOf } from "./storeList";
import { item, skill } from "./testing/items";

const ITEMS = [
  item(1, { name: "Rifle", category: "Guns", buyPrice: 10 }),
  item(2, { name: "Badge", category: "", buyPrice: 0 }),
  item(3, { name: "Rocket", category: "Explosives", buyPrice: 50, itemType: ItemType.Projectile }),
];

describe("store list", () => {
  it("cycles purchasable, skill and all, each with its items", () => {
    expect([nextListMode("purchasable"), nextListMode("skill"), nextListMode("all")]).toEqual(["skill", "all", "purchasable"]);
    const cls = skill(5, { inventoryMutators: [{ itemId: 2, quantity: 1 }, { itemId: 0, quantity: 3 }] });
    expect(itemsOfMode(ITEMS, "purchasable", cls).map((i) => i.id)).toEqual([1, 3]);
    expect(itemsOfMode(ITEMS, "skill", cls).map((i) => i.id)).toEqual([2]);
    expect(itemsOfMode(ITEMS, "skill", undefined)).toEqual([]);
    expect(itemsOfMode(ITEMS, "all", cls)).toHaveLength(3);
  });

  it("sorts categories by name after All Items, and filters by search and category", () => {
    expect(categoriesOf(ITEMS)).toEqual(["All Items", "Explosives", "Guns", "Uncategorized"]);
    expect(visibleItems(ITEMS, "r", "All Items").map((i) => i.id)).toEqual([1, 3]);
    expect(visibleItems(ITEMS, " ROCK", "Guns")).toEqual([]);
    expect(visibleItems(ITEMS, "", "Uncategorized").map((i) => i.id)).toEqual([2]);
  });

  it("browses within the list and lets held keys act every 20 ms at most", () => {
    expect([stepIndex(-1, 1, 3), stepIndex(2, 1, 3), stepIndex(0, -1, 3), stepIndex(0, 1, 0)]).toEqual([0, 2, 0, -1]);
    const gate = new RepeatGate(20);
    expect([gate.accept(0), gate.accept(19), gate.accept(20), gate.accept(30)]).toEqual([true, false, true, false]);
  });

  it("reads the zone's screen flags with their defaults", () => {
    expect(zoneScreensOf({})).toEqual({ storeScreenExists: true, skillScreenExists: true, spectatorStore: false, spectatorSkills: false });
    expect(zoneScreensOf({ "Arena.StoreScreenExists": "0", "arena.spectatorstore": "1", "Arena.SkillScreenExists": "x" })).toEqual({
      storeScreenExists: false, skillScreenExists: true, spectatorStore: true, spectatorSkills: false,
    });
  });
});
