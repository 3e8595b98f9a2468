import { describe, expect, it } from "vitest";
import { createGrenadeState, maybeStartGrenades, startPeek, stepGrenades, stepPeek, type PeekInput } from "./tacticalCycles";

const fixed = (v: number) => () => v;

describe("peek cycle", () => {
  it("goes to cover, waits, peeks toward the threat, falls back without firing, and waits longer after the first time", () => {
    const s = startPeek({ x: 100, y: 100 });
    const input = (now: number, x = 100, seesTarget = false): PeekInput => ({ now, x, y: 100, threat: { x: 400, y: 100 }, seesTarget, random: fixed(0) });
    expect(stepPeek(s, input(0, 160))).toEqual({ goalX: 100, goalY: 100, power: 1, mayFire: true });
    expect([stepPeek(s, input(10)).power, s.phase, s.until]).toEqual([0, "behind_cover", 810]);
    expect(stepPeek(s, input(810))).toEqual({ goalX: 400, goalY: 100, power: 0.4, mayFire: true });
    expect(s.until).toBe(1160);
    stepPeek(s, input(1160, 110));
    expect([s.phase, s.until]).toEqual(["retreating", 1360]);
    expect(stepPeek(s, input(1200, 110))).toEqual({ goalX: 100, goalY: 100, power: 0.8, mayFire: false });
    stepPeek(s, input(1360));
    expect([s.phase, s.until]).toEqual(["behind_cover", 2360]);
  });

  it("a peek ends 150 ms after the target comes into sight", () => {
    const s = startPeek({ x: 0, y: 0 });
    Object.assign(s, { phase: "peeking", until: 10000, sawAt: -1 });
    const at = (now: number, sees: boolean) => stepPeek(s, { now, x: 0, y: 0, threat: { x: 300, y: 0 }, seesTarget: sees, random: fixed(0.5) });
    at(100, false);
    at(200, true);
    at(349, true);
    expect(s.phase).toBe("peeking");
    at(350, true);
    expect(s.phase).toBe("retreating");
  });
});

describe("grenade sequence", () => {
  it("starts on 3 of 10 draws at most every 8 s, throws toward the strafe side", () => {
    const s = createGrenadeState();
    expect(maybeStartGrenades(s, 0, 1, fixed(0.3))).toBe(false);
    expect(maybeStartGrenades(s, 0, -1, fixed(0))).toBe(true);
    expect(s.offset).toBeCloseTo((-15 * Math.PI) / 180);
    Object.assign(s, { phase: "none" });
    expect(maybeStartGrenades(s, 7999, 1, fixed(0))).toBe(false);
    expect(maybeStartGrenades(s, 8000, 1, fixed(0))).toBe(true);
  });

  it("prepares 300 ms, throws for 600 ms or two grenades, recovers 200 ms, slowed all along", () => {
    const s = createGrenadeState();
    maybeStartGrenades(s, 0, 1, fixed(0));
    expect(stepGrenades(s, 299, 0)).toEqual({ slow: 0.7, throwing: false });
    expect(stepGrenades(s, 300, 0)).toEqual({ slow: 0.7, throwing: true });
    stepGrenades(s, 400, 1);
    expect(s.phase).toBe("grenade_firing");
    stepGrenades(s, 450, 1);
    expect([s.phase, s.until]).toEqual(["grenade_recovery", 650]);
    expect(stepGrenades(s, 650, 0)).toEqual({ slow: 1, throwing: false });
    // Without grenades thrown, the throwing window closes after 600 ms.
    const t = createGrenadeState();
    maybeStartGrenades(t, 0, 1, fixed(0));
    stepGrenades(t, 300, 0);
    stepGrenades(t, 899, 0);
    expect(t.phase).toBe("grenade_firing");
    stepGrenades(t, 900, 0);
    expect(t.phase).toBe("grenade_recovery");
  });
});
