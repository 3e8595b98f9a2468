import { describe, expect, it } from "vitest";
import { closeRepairPicker, createRepairPicker, pickRepairTarget, repairCandidates, selectRepairTarget, type RepairSource } from "./repairPicker";

const src = (key: string, x: number, y: number, over: Partial<RepairSource> = {}): RepairSource => ({
  key, kind: "turret", netVehicleId: Number(key.slice(1)), vehicleId: 7, x, y, alive: true, friendly: true, ...over,
});

describe("repair picker", () => {
  // The player at the origin aims right (angle 0).
  const sources = [src("t1", 100, 0), src("t2", 50, 10), src("t3", -50, 0), src("t4", 300, 0), src("t5", 60, 0, { friendly: false }), src("t6", 70, 0, { alive: false })];

  it("candidates are living friendly vehicles within reach and in front, nearest first", () => {
    expect(repairCandidates(0, 0, 0, 200, sources).map((c) => c.key)).toEqual(["t2", "t1"]);
    expect(repairCandidates(0, 0, Math.PI, -200, sources).map((c) => c.key)).toEqual(["t3"]);
  });

  it("one candidate is taken; several offer the list at most every 400 ms until one is chosen", () => {
    const p = createRepairPicker();
    const offers: string[][] = [];
    p.callback = (c) => offers.push(c.map((x) => x.key));
    const cands = repairCandidates(0, 0, 0, 200, sources);
    expect(pickRepairTarget(p, cands.slice(1), 0)).toMatchObject({ kind: "target", target: { key: "t1" } });
    expect(pickRepairTarget(p, [], 0)).toEqual({ kind: "none" });
    for (const t of [1000, 1200, 1399, 1400]) expect(pickRepairTarget(p, cands, t).kind).toBe("offer");
    expect(offers).toEqual([["t2", "t1"], ["t2", "t1"]]);
    expect(selectRepairTarget(p, 5)).toBe(false);
    expect(selectRepairTarget(p, 1)).toBe(true);
    expect(pickRepairTarget(p, cands, 1500)).toMatchObject({ kind: "target", target: { key: "t1", netVehicleId: 1 } });
  });

  it("closing the offered list tells the playground with an empty list", () => {
    const p = createRepairPicker();
    const offers: number[] = [];
    p.callback = (c) => offers.push(c.length);
    pickRepairTarget(p, repairCandidates(0, 0, 0, 200, sources), 0);
    closeRepairPicker(p);
    closeRepairPicker(p);
    expect(offers).toEqual([2, 0]);
  });
});
