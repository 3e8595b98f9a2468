import { describe, expect, it } from "vitest";
import { projectileItems, projectileItemsOf, publishProjectileItems, subscribeProjectileItems } from "./projectileItems";

const items = [
  { itemType: 6, id: 7, name: "Cannon", category: "Heavy", projectileGraphic: { blobName: "a.blo" } },
  { itemType: 4, id: 8, name: "Ammo" },
  { itemType: 6, id: 9, name: "  " },
  { itemType: 6, id: "10", name: "bad id" },
];

describe("projectile items", () => {
  it("keeps projectiles with a numeric id, naming the unnamed by id", () => {
    expect(projectileItemsOf(items).map((p) => [p.id, p.name, p.category])).toEqual([[7, "Cannon", "Heavy"], [9, "Item #9", ""]]);
    expect(projectileItemsOf(items)[0].graphics.projectile).toEqual({ blobName: "a.blo" });
  });

  it("subscribers get the current list at once and every published one", () => {
    const seen: number[][] = [];
    const off = subscribeProjectileItems((l) => seen.push(l.map((p) => p.id)));
    publishProjectileItems(items);
    off();
    publishProjectileItems([]);
    expect(seen).toEqual([[], [7, 9]]);
    expect(projectileItems()).toEqual([]);
  });
});
