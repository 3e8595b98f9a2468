import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { aimError, aimProfile, fireToleranceDeg, leadPoint, stepAimBias } from "./aimModel";

describe("aim model", () => {
  it("scales linearly from skill 0 to skill 1", () => {
    expect(aimProfile(0)).toMatchObject({ reactionMs: 330, sigma: 0.13, jitter: 0.04, acquisitionError: 0.22, acquisitionFadeMs: 520, biasHoldMinMs: 240, biasHoldMaxMs: 680, exact: false });
    expect(aimProfile(1)).toMatchObject({ reactionMs: 110, sigma: 0.018, acquisitionFadeMs: 200, biasHoldMinMs: 420, biasHoldMaxMs: 1100, exact: true });
    expect(aimProfile(0.5).reactionMs).toBe(220);
  });

  it("aims exactly at skill 1 and within its spread below", () => {
    const random = mulberry32(3);
    expect(aimError(stepAimBias({ bias: 0, holdUntilMs: 0 }, aimProfile(1), 0, random), aimProfile(1), 0, random)).toBe(0);
    const p = aimProfile(0.55);
    let bias = { bias: 0, holdUntilMs: 0 };
    for (let t = 0; t < 60000; t += 100) {
      bias = stepAimBias(bias, p, t, random);
      expect(Math.abs(aimError(bias, p, t % 2000, random))).toBeLessThanOrEqual(p.sigma + p.jitter + p.acquisitionError);
    }
  });

  it("holds the bias until the hold ends, then moves it 15 % toward a new value", () => {
    const p = aimProfile(0);
    const held = { bias: 0.1, holdUntilMs: 500 };
    expect(stepAimBias(held, p, 499, () => 1)).toBe(held);
    const next = stepAimBias(held, p, 500, () => 1);
    expect(next.bias).toBeCloseTo(0.1 + (0.13 - 0.1) * 0.15);
    expect(next.holdUntilMs).toBe(500 + 680);
  });

  it("leads a crossing target so the shot meets it", () => {
    const shooter = { x: 0, y: 0, vx: 0, vy: 0 };
    const target = { x: 300, y: 0, vx: 0, vy: 400 };
    const p = leadPoint(shooter, target, 500, 0);
    const t = Math.hypot(p.x, p.y) / 500;
    expect(p.x).toBeCloseTo(300);
    expect(p.y).toBeCloseTo(400 * t);
    // A target that outruns the shot is aimed at directly.
    expect(leadPoint(shooter, { x: 300, y: 0, vx: 1000, vy: 0 }, 500, 0)).toEqual({ x: 300, y: 0 });
  });

  it.each([
    [26, null, 16],
    [130, null, (Math.asin(0.2) * 180) / Math.PI],
    [1000, null, 4],
    [100, 80, 45],
    [130, 80, (Math.asin(0.2) * 180) / Math.PI],
  ])("fires at %i px (melee reach %s) within %f degrees", (distance, melee, tolerance) => {
    expect(fireToleranceDeg(distance, melee)).toBeCloseTo(tolerance, 6);
  });
});
