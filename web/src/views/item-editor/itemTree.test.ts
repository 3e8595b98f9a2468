import { describe, expect, it } from "vitest";
import { createItem, ItemType, type Item } from "../../formats/itm";
import { itemTree, storeList, visibleRowRange } from "./itemTree";

function items(specs: [kind: number, name: string, category: string, buyPrice: number][]): Item[] {
  const list: Item[] = [];
  for (const [kind, name, category, buyPrice] of specs) list.push({ ...createItem(kind, list), name, category, buyPrice });
  return list;
}

describe("item tree", () => {
  it("orders kinds, categories without case with the empty one last, and names; the search keeps names and ids", () => {
    const list = items([
      [ItemType.Projectile, "rocket", "b", 0], [ItemType.Ammo, "Shells", "", 0], [ItemType.Projectile, "Bullet", "B", 0],
      [ItemType.Projectile, "laser", "", 0], [ItemType.Projectile, "Arrow", "a", 0],
    ]);
    const tree = itemTree(list, "");
    expect(tree.map((g) => g.kind)).toEqual([ItemType.Ammo, ItemType.Projectile]);
    expect(tree[1].categories.map((c) => [c.category, c.items.map((i) => i.name)])).toEqual([["a", ["Arrow"]], ["b", ["rocket"]], ["B", ["Bullet"]], ["", ["laser"]]]);
    expect(itemTree(list, "LAS").flatMap((g) => g.categories.flatMap((c) => c.items.map((i) => i.id)))).toEqual([4]);
  });

  it("lists store items with the items they refer to that are not sold", () => {
    const list = items([[ItemType.Ammo, "Shells", "", 0], [ItemType.Projectile, "Gun", "", 100]]);
    list[1] = { ...list[1], ammoID: 1 };
    expect(storeList(list).map(({ item, linked }) => [item.name, linked])).toEqual([["Gun", false], ["Shells", true]]);
  });

  it("draws the visible rows with ten rows of overscan", () => {
    expect(visibleRowRange(0, 240, 2000)).toEqual({ first: 0, last: 20 });
    expect(visibleRowRange(24 * 500, 240, 2000)).toEqual({ first: 490, last: 520 });
    expect(visibleRowRange(24 * 1995, 240, 2000)).toEqual({ first: 1985, last: 2000 });
  });
});
