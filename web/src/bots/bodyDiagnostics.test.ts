import { describe, expect, it } from "vitest";
import type { WeaponSpec } from "../game/weaponSpecs";
import { ownershipLine, slowPumpLine } from "./bodyDiagnostics";

describe("the body's diagnostic lines", () => {
  it("calls a pump slow above 400 ms in the first 30 s and above 40 ms afterwards", () => {
    expect([slowPumpLine(399, 29999, 1), slowPumpLine(401, 29999, 3), slowPumpLine(40, 30000, 1), slowPumpLine(41, 30000, 1)]).toEqual([
      null,
      "[SLOWTICK] pump took 401ms for 3 tick(s) (limit 400ms)",
      null,
      "[SLOWTICK] pump took 41ms for 1 tick(s) (limit 40ms)",
    ]);
  });

  it("lists the arsenal's held quantities only when the set of missing weapons changes", () => {
    const arsenal = [{ itemId: 11, name: "Rifle" }, { itemId: 12, name: "Cannon" }] as WeaponSpec[];
    const watch = { missingKey: null };
    expect(ownershipLine(watch, arsenal, new Map([[11, 1]]))).toBe("OWNERSHIP(server) arsenal [Rifle#11×1, Cannon#12×0] missing [12]");
    expect(ownershipLine(watch, arsenal, new Map([[11, 2]]))).toBe(null);
    expect(ownershipLine(watch, arsenal, new Map([[11, 1], [12, 1]]))).toBe("OWNERSHIP(server) arsenal [Rifle#11×1, Cannon#12×1] missing []");
  });
});
