import { describe, expect, it } from "vitest";
import { ItemType, type Item } from "../formats/itm";
import { createShedder, pickShed, shedStep, verifySheds, type ShedInputs } from "./weightShedding";

const item = (id: number, itemType: number, weight: number, extra: Partial<Item> = {}) => ({ id, itemType, name: `item${id}`, weight, sellPrice: -1, useAmmoID: 0, ...extra }) as unknown as Item;
const items = new Map(
  [
    item(1, ItemType.Projectile, 10, { useAmmoID: 2 }), // arsenal gun with separate ammo
    item(2, ItemType.Ammo, 1),
    item(3, ItemType.Projectile, 20, { useAmmoID: 4, sellPrice: 50 }), // other gun of the zone
    item(4, ItemType.Ammo, 2),
    item(5, ItemType.Utility, 30),
    item(6, ItemType.Projectile, 40, { useAmmoID: 6 }),
    item(2005, ItemType.Repair, 1),
  ].map((i) => [i.id, i] as const),
);
const inputs = (inventory: [number, number][], over: Partial<ShedInputs> = {}): ShedInputs => ({
  inventory: new Map(inventory),
  items,
  arsenal: [1, 6],
  currentWeaponId: 1,
  activeUtilities: [5],
  lastBuyList: new Set([1, 2, 5, 6]),
  vehicleName: "Trooper",
  normalWeight: 100,
  stopWeight: 500,
  ...over,
});

describe("choosing what an overweight bot sheds", () => {
  it.each<[string, [number, number][], Partial<ShedInputs>, ReturnType<typeof pickShed>]>([
    ["under a quarter of the span", [[2, 190]], {}, null],
    ["no weight limits", [[2, 900]], { stopWeight: 100 }, null],
    ["a second copy of a gun", [[1, 3], [2, 200]], {}, { itemId: 1, quantity: 2, step: "duplicate gun/util", leavesArsenal: false }],
    ["ammo nothing in the arsenal uses", [[4, 40], [2, 150]], {}, { itemId: 4, quantity: 40, step: "unused ammo", leavesArsenal: false }],
    ["a gun not in the last buy list", [[3, 1], [2, 190]], {}, { itemId: 3, quantity: 1, step: "kit leftover", leavesArsenal: false }],
    ["arsenal ammo above 50, only what covers the excess", [[2, 250]], {}, { itemId: 2, quantity: 110, step: "excess ammo", leavesArsenal: false }],
    ["a bought utility no longer active", [[5, 4], [2, 50], [6, 1]], { activeUtilities: [] }, { itemId: 5, quantity: 4, step: "loot surplus", leavesArsenal: false }],
    ["ammo at its floor of 50 when not yet at the stop weight", [[2, 50], [1, 1], [6, 5]], {}, "stuck"],
    ["the heaviest non-current gun at the stop weight", [[2, 50], [1, 1], [6, 12]], {}, { itemId: 6, quantity: 12, step: "EMERGENCY gun (frozen at ×0.00)", leavesArsenal: true }],
    ["the medic's heal floor", [[2005, 400]], { vehicleName: "Field MEDIC", arsenal: [], lastBuyList: new Set() }, "stuck"],
  ])("%s", (_, inventory, over, expected) => {
    expect(pickShed(inputs(inventory, over), new Set())).toEqual(expected);
  });
});

describe("selling and dropping", () => {
  it("sells an item with a sell price and drops one without", () => {
    const s = createShedder();
    const lines: string[] = [];
    expect(shedStep(s, inputs([[3, 1], [2, 190]]), 0, (t) => lines.push(t))).toMatchObject({ kind: "sell", itemId: 3, quantity: 1 });
    expect(shedStep(s, inputs([[2, 250]]), 100, () => {})).toBeNull();
    expect(shedStep(s, inputs([[2, 250]]), 450, (t) => lines.push(t))).toMatchObject({ kind: "drop", itemId: 2, quantity: 110 });
    expect(lines).toEqual(["[weight] kit leftover: item3 ×1 → SELL", "[weight] excess ammo: item2 ×110 → drop"]);
  });

  it("a drop that comes straight back marks the zone as picking drops up and ends all drops", () => {
    const s = createShedder();
    const lines: string[] = [];
    shedStep(s, inputs([[2, 250]]), 0, () => {});
    verifySheds(s, new Map([[2, 140]]), 500, (t) => lines.push(t));
    verifySheds(s, new Map([[2, 250]]), 900, (t) => lines.push(t));
    expect(s.autoPickupZone).toBe(true);
    expect(lines).toEqual(["[weight] dropped item 2 bounced back (auto-pickup zone) → unsheddable, blacklist; drops disabled zone-wide"]);
    expect(shedStep(s, inputs([[2, 250], [4, 10]]), 2000, () => {})).toBeNull();
  });

  it("blacklists a sale the server never honours, and gives up on an item dropped a third time in one life", () => {
    const s = createShedder();
    const lines: string[] = [];
    shedStep(s, inputs([[3, 1], [2, 190]]), 0, () => {});
    verifySheds(s, new Map([[3, 1]]), 1500, (t) => lines.push(t));
    expect(lines).toEqual(["[weight] sell of item 3 not honored → blacklist"]);
    expect(s.unsheddable.has(3)).toBe(true);
    const drops = createShedder();
    const heavy = inputs([[2, 250]]);
    expect([0, 1000, 2000].map((t) => shedStep(drops, heavy, t, () => {})?.kind ?? null)).toEqual(["drop", "drop", null]);
  });
});
