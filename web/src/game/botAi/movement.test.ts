import { describe, expect, it } from "vitest";
import { createBody, vehicleParams } from "../physics";
import { emptyLevel } from "../terrain";
import { coastBot, faceAim, integrateBot, noMove, resetNonFinite } from "./movement";

const params = vehicleParams({ rollThrust: 60, rollFriction: 0, rollTopSpeed: 2400, backwardThrust: 40, rollRotate: 1000 });

describe("bot movement", () => {
  it("thrusts rollThrust × 0.75 per tick and moves velocity/1500 per tick, vertical × 0.7", () => {
    const b = createBody(100, 100);
    integrateBot(b, params, { ...noMove(), dx: 1, dy: 1, power: 1 }, 2, null, 12);
    const each = (60 * 0.75 * 2) / Math.SQRT2;
    expect(b.vx).toBeCloseTo(each, 9);
    expect(b.x).toBeCloseTo(100 + (each / 1500) * 2, 9);
    expect(b.y).toBeCloseTo(100 + (each / 1500) * 2 * 0.7, 9);
  });

  it("caps the top speed (not while recoil is ignored), stops below 5 and limits braking", () => {
    const b = createBody(0, 0);
    b.vx = 3000;
    integrateBot(b, params, noMove(), 1, null, 12);
    expect(b.vx).toBe(2400);
    b.vx = 3000;
    integrateBot(b, params, { ...noMove(), ignoreTopSpeed: true }, 1, null, 12);
    expect(b.vx).toBe(3000);
    b.vx = 4.9;
    integrateBot(b, params, noMove(), 1, null, 12);
    expect(b.vx).toBe(0);
    b.vx = 1000;
    integrateBot(b, params, { ...noMove(), dx: -1, power: 1 }, 1, null, 12);
    expect(b.vx).toBeCloseTo(1000 - 40 * 0.75, 9);
  });

  it("a wall at the body's radius turns that axis back at 0.3", () => {
    const level = emptyLevel(10, 10);
    level.physics[5 * 10 + 6] = 30;
    const b = createBody(6 * 16 - 12, 5 * 16 + 8);
    b.vx = 1500;
    integrateBot(b, params, noMove(), 1, level, 12);
    expect(b.vx).toBeCloseTo(-1500 * 0.3, 9);
    expect(b.x).toBe(6 * 16 - 12);
  });

  it("coasts while the AI is off: velocity × (friction/1000)^(dt/10)", () => {
    const b = createBody(0, 0);
    b.vx = 1000;
    coastBot(b, vehicleParams({ rollFriction: 900 }), 20, null, 12);
    expect(b.vx).toBeCloseTo(1000 * 0.81, 9);
  });

  it("turns toward the aim at rollRotate/1000 per tick, at most 0.55 × the difference + 1", () => {
    const b = createBody(0, 0);
    b.direction = 0;
    faceAim(b, params, 0, 3); // angle 0 is direction 60
    expect(b.direction).toBe(3);
    faceAim(b, vehicleParams({ rollRotate: 100000 }), 0, 1);
    expect(b.direction).toBeCloseTo(3 + 0.55 * 57 + 1, 9);
  });

  it.each([
    ["non-finite velocity", { vx: NaN }, { velocity: true, position: false }, [50, 50]],
    ["non-finite position", { x: Infinity }, { velocity: false, position: true }, [10, 20]],
    ["far outside the map", { x: -1001 }, { velocity: false, position: true }, [10, 20]],
    ["just outside the map", { x: -999 }, null, [-999, 50]],
  ])("resets %s", (_n, over, what, at) => {
    const b = Object.assign(createBody(50, 50), over);
    expect(resetNonFinite(b, 10, 20, 100, 100)).toEqual(what);
    expect([b.x, b.y]).toEqual(at);
    if (what) expect([b.vx, b.vy]).toEqual([0, 0]);
  });
});
