import { describe, expect, it } from "vitest";
import type { Item } from "../../formats/itm";
import { analyseWeapon, bestWeapon, dpsOf, type WeaponAnalysis } from "./weaponAnalysis";

const item = (over: Record<string, unknown>): Item => ({ id: 1, itemType: 6, name: "w", muzzleVelocity: 5000, aliveTime: 100, ...over }) as unknown as Item;
const items = (...list: Item[]) => new Map(list.map((i) => [i.id, i]));

describe("weapon analysis", () => {
  it.each([
    ["40 damage at fire delay 30", 40, 30, 0, 0, 133.33],
    ["no fire delay counts 5 ticks", 1, 0, 0, 0, 20],
    ["a clip of 4 with reload 100 ticks", 10, 30, 4, 100, 18.18],
    ["a zero reload counts 10 ticks (100 ms floor)", 10, 1, 2, 0, 166.67],
  ])("damage per second: %s", (_n, d, delay, clip, reload, dps) => {
    expect(dpsOf(d, delay, clip, reload)).toBeCloseTo(dps, 1);
  });

  it.each([
    ["direct", { damageKineticInner: 40000 }, "direct", 500, 325],
    ["aoe", { damageExplosiveRadius: 40 }, "aoe", 500, 250],
    ["grenade (gravity 1 means -25)", { gravityAcceleration: 1, damageExplosiveRadius: 10 }, "grenade", 500, 250],
    ["melee", { muzzleVelocity: 500 }, "melee", 50, 40],
    ["friction shortens the range", { horizontalFriction: 5000, muzzleVelocity: 1000 }, "melee", 2, 40],
  ])("category and ideal range: %s", (_n, over, category, range, ideal) => {
    const a = analyseWeapon(item(over), items())!;
    expect(a).toMatchObject({ category });
    expect(a.range).toBeCloseTo(range, 5);
    expect(a.idealRange).toBeCloseTo(ideal, 5);
  });

  it("the damage comes from the launched projectile and the timing from the launcher", () => {
    const shot = item({ id: 2, damageKineticInner: -40000 });
    const gun = item({ id: 3, itemType: 8, children: [{ itemID: 2 }], fireDelay: 30 });
    expect(analyseWeapon(gun, items(shot, gun))!.dps).toBeCloseTo(133.33, 1);
  });

  it("best weapon: empty weapons are skipped, a grenade up close is avoided", () => {
    const w = (itemId: number, category: WeaponAnalysis["category"], dps: number): WeaponAnalysis => ({ itemId, speed: 5, range: 500, category, idealRange: 300, dps, areaRadius: 0 });
    const choices = [
      { slot: 0, weapon: w(1, "direct", 200), ammoFraction: 0 },
      { slot: 1, weapon: w(2, "grenade", 100), ammoFraction: 1 },
      { slot: 2, weapon: w(3, "direct", 90), ammoFraction: 1 },
    ];
    expect(bestWeapon(choices, { distance: 300, clustered: false })?.slot).toBe(1);
    expect(bestWeapon(choices, { distance: 100, clustered: false })?.slot).toBe(2);
    expect(bestWeapon(choices.slice(0, 1), { distance: 100, clustered: false })).toBeNull();
  });
});
