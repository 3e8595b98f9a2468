import { beforeEach, describe, expect, it } from "vitest";
import { createItemGroupStore, ITEM_GROUPS_PREFIX } from "./itemGroupStore";

beforeEach(() => localStorage.clear());

const fresh = () => {
  const store = createItemGroupStore(() => 36 ** 3);
  store.getState().setContext("Arena", "Tank");
  return store.getState;
};
const saved = (key: string) => JSON.parse(localStorage.getItem(ITEM_GROUPS_PREFIX + key)!);

describe("item groups", () => {
  it("makes a group for a null id, names and numbers it, and saves at once", () => {
    const s = fresh();
    const a = s().addItemToGroup(null, 5);
    const b = s().addItemToGroup(null, 6);
    expect([a, b]).toEqual(["grp_1000_0", "grp_1000_1"]);
    s().addItemToGroup(a, 7);
    expect(s().groups.map((g) => [g.name, g.itemIds])).toEqual([["Group 1", [5, 7]], ["Group 2", [6]]]);
    expect(saved("arena::tank")).toEqual(s().groups);
  });

  it("moves an item out of its old group, dropping the group it empties", () => {
    const s = fresh();
    const a = s().addItemToGroup(null, 5);
    const b = s().addItemToGroup(null, 6);
    s().addItemToGroup(b, 5);
    expect(s().groups.map((g) => g.id)).toEqual([b]);
    expect(s().getGroupForItem(5)?.id).toBe(b);
    expect(s().getGroupForItem(99)).toBeNull();
    s().removeItemFromGroup(b, 5);
    s().removeItemFromGroup(b, 6);
    expect(s().groups).toEqual([]);
    expect(a).not.toBe(b);
  });

  it("cycles the active item with wrapping", () => {
    const s = fresh();
    const g = s().addItemToGroup(null, 1);
    s().addItemToGroup(g, 2);
    s().addItemToGroup(g, 3);
    s().cycleActive(g, -1);
    expect(s().getActiveItemId(g)).toBe(3);
    s().cycleActive(g, 1);
    expect(s().getActiveItemId(g)).toBe(1);
    s().setActiveIndex(g, 9);
    expect(s().getActiveItemId(g)).toBe(3);
    s().removeItemFromGroup(g, 3);
    expect(s().getActiveItemId(g)).toBe(2);
  });

  it("gives a slot to one group only", () => {
    const s = fresh();
    const a = s().addItemToGroup(null, 1);
    const b = s().addItemToGroup(null, 2);
    s().setGroupSlot(a, 3);
    s().setGroupSlot(b, 3);
    expect(s().getGroupForSlot(3)?.id).toBe(b);
    expect(s().groups.find((g) => g.id === a)?.slot).toBeNull();
  });

  it("starts a new class from the zone's default groups without the items it may not use", () => {
    localStorage.setItem(ITEM_GROUPS_PREFIX + "arena::default", JSON.stringify([
      { id: "g1", name: "Guns", itemIds: [1, 2], activeIndex: 1, slot: 2 },
      { id: "g2", name: "Mines", itemIds: [9], activeIndex: 0, slot: null },
    ]));
    const store = createItemGroupStore();
    store.getState().setContext("Arena", "Scout", (id) => id !== 2 && id !== 9);
    expect(store.getState().groups).toEqual([{ id: "g1", name: "Guns", itemIds: [1], activeIndex: 0, slot: 2 }]);
    expect(localStorage.getItem(ITEM_GROUPS_PREFIX + "arena::scout")).toBeNull();
    store.getState().renameGroup("g1", "Main");
    expect(saved("arena::scout")).toEqual([{ id: "g1", name: "Main", itemIds: [1], activeIndex: 0, slot: 2 }]);
  });

  it("falls back to the plain zone key and ignores unreadable records", () => {
    localStorage.setItem(ITEM_GROUPS_PREFIX + "arena", JSON.stringify([{ id: "z", itemIds: [4, "x"] }, 7]));
    const store = createItemGroupStore();
    store.getState().setContext("ARENA", "Tank");
    expect(store.getState().groups).toEqual([{ id: "z", name: "Group", itemIds: [4], activeIndex: 0, slot: null }]);
  });
});
