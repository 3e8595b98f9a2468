import { describe, expect, it } from "vitest";
import { addToLoadout, dominantType, dummyRow, figure, removeFromLoadout, setLoadoutRange, ttkText, typeShares } from "./botPanelRules";

describe("bot panel rules", () => {
  it("loadout edits: added once at any distance, ranges kept the right way round, priorities renumbered on removal", () => {
    let l = addToLoadout([], 7);
    l = addToLoadout(l, 9);
    expect(addToLoadout(l, 7)).toEqual(l);
    expect(l).toEqual([{ weaponId: 7, minRange: 0, maxRange: 9999, priority: 0 }, { weaponId: 9, minRange: 0, maxRange: 9999, priority: 1 }]);
    expect(setLoadoutRange(l, 9, 600, 200)[1]).toMatchObject({ minRange: 200, maxRange: 600 });
    expect(setLoadoutRange(l, 9, -5, NaN)[1]).toMatchObject({ minRange: 0, maxRange: 9999 });
    expect(removeFromLoadout(l, 7)).toEqual([{ weaponId: 9, minRange: 0, maxRange: 9999, priority: 0 }]);
  });

  it("dummy rows: a dead dummy offers a revive and shows an empty bar; hit points above the maximum fill it", () => {
    expect(dummyRow(2, { name: "Viper", team: "enemy", hp: 0, maxHp: 100, alive: false })).toMatchObject({ health: 0, restore: "Revive" });
    expect(dummyRow(0, { name: "Ace", team: "player", hp: 150, maxHp: 100, alive: true })).toMatchObject({ health: 1, restore: "Heal" });
    expect(dummyRow(0, { name: "Ace", team: "player", hp: 30, maxHp: 0, alive: true }).health).toBe(0);
  });

  it("the summary's dominant type and bar shares", () => {
    expect(dominantType([0, 0, 0, 0, 0, 0])).toBe(-1);
    expect(dominantType([10, 30, 30, 0, 0, 5])).toBe(1);
    expect(typeShares([10, 30, 0, 0, 0, 0])).toEqual([0.25, 0.75, 0, 0, 0, 0]);
  });

  it("calculator figures", () => {
    expect([figure(133.333), figure(12.345), figure(Infinity), ttkText(450), ttkText(2500), ttkText(Infinity)]).toEqual(["133", "12.3", "—", "450 ms", "2.50 s", "—"]);
  });
});
