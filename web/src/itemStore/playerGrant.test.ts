import { describe, expect, it } from "vitest";
import { ItemType, StartMode } from "../formats/itm";
import { applySkill, grantToPlayer, type PlayerHolder } from "./playerGrant";
import { item, skill, zoneOf } from "./testing/items";

const player = (inventory: [number, number][] = [], cash = 1000): PlayerHolder => ({
  inventory: inventory.map(([itemId, quantity]) => ({ itemId, quantity })),
  activeUtilities: [],
  classId: 0,
  skills: null,
  experience: 0,
  cash,
  energy: 0,
});
const held = (p: PlayerHolder) => Object.fromEntries(p.inventory.map((r) => [r.itemId, r.quantity]));

describe("the player's grant", () => {
  it("grants a multi-item's slots and its rewards once per unit", () => {
    const zone = zoneOf([
      item(1, { itemType: ItemType.Multi, slots: [2, 3, 0], cashReward: 50, energyReward: 10, experienceReward: 7 }),
      item(2),
      item(3, { itemType: ItemType.Ammo }),
    ]);
    const p = player();
    expect(grantToPlayer(zone, p, 1, 3).sort()).toEqual([2, 3]);
    expect(held(p)).toEqual({ 2: 3, 3: 3 });
    expect([p.cash, p.energy, p.experience]).toEqual([1150, 30, 21]);
  });

  it("skips slot items the class cannot use", () => {
    const zone = zoneOf([item(1, { itemType: ItemType.Multi, slots: [2, 3] }), item(2, { skillLogic: "%9" }), item(3)]);
    const p = { ...player(), classId: 4 };
    grantToPlayer(zone, p, 1, 1);
    expect(held(p)).toEqual({ 3: 1 });
  });

  it.each([
    ["an input of 0 grants one output per upgrade", [[0, 5]], [[4, 2]], { 4: 2, 5: 1 }],
    ["held inputs become as many outputs", [[4, 5]], [[4, 3]], { 5: 3 }],
    ["an input not held changes nothing", [[6, 5]], [[4, 3]], { 4: 3 }],
  ] as const)("upgrade: %s", (_name, pairs, start, after) => {
    const zone = zoneOf([
      item(1, { itemType: ItemType.Upgrade, upgradePairs: pairs.map(([inputItemID, outputItemID]) => ({ inputItemID, outputItemID })) }),
      item(4),
      item(5),
      item(6),
    ]);
    const p = player(start.map(([a, b]) => [a, b]));
    grantToPlayer(zone, p, 1, 1);
    expect(held(p)).toEqual(after);
  });

  it("caps items with a negative maxAllowed at its size minus what is held", () => {
    const zone = zoneOf([item(2, { maxAllowed: -5 })]);
    const p = player([[2, 3]]);
    grantToPlayer(zone, p, 2, 10);
    expect(held(p)).toEqual({ 2: 5 });
  });

  it("switches on utilities whose start mode is on or always on", () => {
    const zone = zoneOf([
      item(7, { itemType: ItemType.Utility, startMode: StartMode.On }),
      item(8, { itemType: ItemType.Utility, startMode: StartMode.AlwaysOn }),
      item(9, { itemType: ItemType.Utility, startMode: StartMode.Off }),
    ]);
    const p = player();
    for (const id of [7, 8, 9]) grantToPlayer(zone, p, id, 1);
    expect(p.activeUtilities).toEqual([7, 8]);
  });

  it("stops on a self-referencing multi-item", () => {
    const zone = zoneOf([item(1, { itemType: ItemType.Multi, slots: [1, 2], cashReward: 1 }), item(2)]);
    const p = player();
    grantToPlayer(zone, p, 1, 1);
    expect(held(p)).toEqual({ 2: 1 });
    expect(p.cash).toBe(1001);
  });

  it("applies a skill item's passing pairs: mutators expand and cash adjusts", () => {
    const zone = zoneOf(
      [
        item(1, { itemType: ItemType.Skill, skillPairs: [{ logic: "%99", skillID: 20 }, { logic: "", skillID: 10 }, { logic: "", skillID: 0 }] }),
        item(2, { itemType: ItemType.Multi, slots: [3], cashReward: 5 }),
        item(3),
      ],
      [skill(10, { inventoryMutators: [{ itemId: 2, quantity: 2 }, { itemId: 3, quantity: 0 }], cashAdjustment: -300 }), skill(20, { inventoryMutators: [{ itemId: 3, quantity: 9 }] })],
    );
    const p = { ...player(), classId: 1 };
    grantToPlayer(zone, p, 1, 1);
    expect(held(p)).toEqual({ 3: 2 });
    expect(p.cash).toBe(1000 + 10 - 300);
  });

  it("never takes cash below zero", () => {
    const zone = zoneOf([], [skill(10, { cashAdjustment: -5000 })]);
    const p = player();
    applySkill(zone, p, zone.skills!.get(10)!);
    expect(p.cash).toBe(0);
  });
});
