import { describe, expect, it } from "vitest";
import { createPositionKeeper, sentPosition, sentVelocity, updateDue, updateGapMs, type SentUpdate, type UpdateMoment } from "./updateCadence";

const last: SentUpdate = { atMs: 1000, health: 100, moveDirection: "forward", vx: 0, vy: 0 };
const moment = (over: Partial<UpdateMoment> = {}): UpdateMoment => ({ nowMs: 1000, firing: false, health: 100, moveDirection: "forward", vx: 0, vy: 0, lod: 1, ghost: false, ...over });

describe("vehicle update cadence", () => {
  it.each<[string, Partial<UpdateMoment>, number]>([
    ["idle", {}, 250],
    ["moving fast", { vx: 61 }, 45],
    ["slow drift", { vy: -60 }, 250],
    ["course change", { moveDirection: "strafeLeft" }, 40],
    ["velocity jolt", { vx: 221 }, 40],
    ["firing", { firing: true }, 0],
    ["health change", { health: 90 }, 0],
    ["fast at LOD 2", { vx: 100, lod: 2 }, 100],
    ["idle at LOD 8", { lod: 8 }, 500],
    ["health change at LOD 8", { lod: 8, health: 1 }, 500],
    ["firing at LOD 8", { lod: 8, firing: true }, 0],
    ["ghost at LOD 8", { lod: 8, ghost: true }, 250],
  ])("%s: next update after %i ms", (_, over, gap) => {
    expect(updateGapMs(last, moment(over))).toBe(gap);
  });

  it("sends the first update at once and the next when its gap has run", () => {
    expect(updateDue(null, moment())).toBe(true);
    expect(updateDue(last, moment({ nowMs: 1249 }))).toBe(false);
    expect(updateDue(last, moment({ nowMs: 1250 }))).toBe(true);
    expect(updateDue(last, moment({ nowMs: 1044, vx: 80 }))).toBe(false);
    expect(updateDue(last, moment({ nowMs: 1045, vx: 80 }))).toBe(true);
  });

  it("clamps velocities and positions as sent", () => {
    expect([sentVelocity(25000, 2400, false), sentVelocity(-45000, 4000, false), sentVelocity(-45000, 2400, false), sentVelocity(500000, 0, true), sentVelocity(-15, 0, false)]).toEqual([2500, -4000, -3000, 32000, -1]);
    const keeper = createPositionKeeper();
    expect(sentPosition(keeper, -4, 12.7, 0, true)).toEqual({ x: 0, y: 12 });
    expect(sentPosition(keeper, 0, 12, 89999, true)).toEqual({ x: 0, y: 12 });
    expect(sentPosition(keeper, 0, 12, 90000, true)).toEqual({ x: 1, y: 12 });
    expect(sentPosition(keeper, 0, 12, 90010, true)).toEqual({ x: 0, y: 12 });
    expect(sentPosition(keeper, 0, 12, 90020, false)).toEqual({ x: 0, y: 12 });
  });
});
