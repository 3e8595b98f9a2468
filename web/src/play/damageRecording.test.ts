import { describe, expect, it } from "vitest";
import { damageRecordsOf, healingRecord } from "./damageRecording";

const source = { targetIdx: -1, sourceIdx: 2, sourceName: "Ann", sourceTeam: "enemy", weaponName: "Shell", timestamp: 5 };

describe("damage records of one hit", () => {
  it.each([
    ["health only", { hpDamage: 190, energyDamage: 0, perType: [150, 40, 0, 0, 0, 0] }, [[150, false, 0], [40, false, 1]]],
    ["energy type drains energy", { hpDamage: 0, energyDamage: 30, perType: [0, 0, 0, 0, 0, 30] }, [[30, true, 5]]],
    ["a drain of another type splits", { hpDamage: 20, energyDamage: 50, perType: [0, 0, 0, 0, 40, 30] }, [[30, true, 5], [20, true, 4], [20, false, 4]]],
    ["nothing taken", { hpDamage: 0, energyDamage: 0, perType: [0, 0, 0, 0, 0, 0] }, []],
  ] as const)("%s", (_, result, expected) => {
    const records = damageRecordsOf({ ...result, perType: [...result.perType], killed: false }, source);
    expect(records.map((r) => [r.amount, r.isEnergy, r.damageType])).toEqual(expected);
    expect(records.every((r) => r.sourceName === "Ann" && r.timestamp === 5)).toBe(true);
  });

  it("healing is negative damage", () => expect(healingRecord(25, false, source)).toMatchObject({ amount: -25, isEnergy: false }));
});
