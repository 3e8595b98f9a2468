import { describe, expect, it } from "vitest";
import { DUEL_PATTERNS, duelDistance, freshDuelStrafe, stepDuelStrafe } from "./duelPatterns";

const pattern = (name: string) => DUEL_PATTERNS.find((p) => p.name === name)!;
/** A random source that plays the given values, then 0.99. */
const seq = (...values: number[]) => () => (values.length ? values.shift()! : 0.99);
const noWall = () => false;

describe("duel strafe patterns", () => {
  it.each([
    // Short ranges stretch fully; long ranges only by 180 / range of the pattern's factor.
    ["kite at 150 px", 150, "kite", 1, 300],
    ["brawl at 150 px", 150, "brawl", 1, 90],
    ["kite at 360 px", 360, "kite", 1, 540],
    ["feint keeps the range", 500, "feint", 1.22, 610],
    ["below 80 px counts as 80", 60, "berth", 1, 60 * 1.7],
  ] as const)("preferred distance: %s", (_, range, name, jitter, expected) => {
    expect(duelDistance(range, pattern(name), jitter)).toBeCloseTo(expected);
  });

  it("flips at the end of each hold, with fake flips turning back, pauses and jinks as drawn", () => {
    // Draw: pattern 0.55 -> "erratic", jitter, next pattern, side 1 (0.2 < 0.5 gives 1), hold.
    const s = freshDuelStrafe(0, seq(0.2, 0.55, 0, 0, 0));
    expect([s.pattern.name, s.side, s.holdUntilMs, s.nextPatternMs]).toEqual(["erratic", 1, 200, 3000]);
    expect(stepDuelStrafe(s, 100, seq(), noWall)).toEqual({ side: 1, jink: 0 });
    // Hold over: flip to -1, new hold 200 + 0 ms, a fake (0.1 < 0.45) of 90 ms, a pause (0.01 < 0.08) of 140 ms, an in-jink.
    expect(stepDuelStrafe(s, 200, seq(0, 0.1, 0, 0.01, 0, 0.1, 0.2), noWall)).toEqual({ side: 0, jink: -1 });
    expect(stepDuelStrafe(s, 289, seq(), noWall)).toEqual({ side: 0, jink: -1 });
    expect(stepDuelStrafe(s, 340, seq(), noWall)).toEqual({ side: 1, jink: -1 });
  });

  it("a wall on the strafe side flips it, and a new pattern comes every 3 to 7 s", () => {
    const s = freshDuelStrafe(0, seq(0.2, 0, 0.5, 1, 0.99));
    expect(s.side).toBe(1);
    expect(stepDuelStrafe(s, 10, seq(), (side) => side === 1).side).toBe(-1);
    expect(s.nextPatternMs).toBeCloseTo(7000);
    stepDuelStrafe(s, 7000, seq(0.9, 0.5, 0), noWall);
    expect([s.pattern.name, s.nextPatternMs]).toEqual(["kite", 10000]);
  });
});
