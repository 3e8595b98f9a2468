// @vitest-environment node
import { expect, it } from "vitest";
import { warpStreaks } from "./warpStreaks";

it("makes 40 streaks within their ranges: speeds, travel, bright sizes and the three colour families", () => {
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const streaks = warpStreaks(random, 2000);
  expect(warpStreaks()).toHaveLength(40);
  for (const s of streaks) {
    expect(s.durationS).toBeGreaterThanOrEqual(2.2);
    expect(s.durationS).toBeLessThanOrEqual(8.8);
    expect(s.delayS).toBeLessThanOrEqual(0);
    expect(s.delayS).toBeGreaterThanOrEqual(-4);
    expect(s.travelPx).toBeGreaterThanOrEqual(1200);
    expect(s.travelPx).toBeLessThanOrEqual(2000);
    const [lo, hi] = s.bright ? [6, 14] : [2, 7];
    expect(s.length).toBeGreaterThanOrEqual(lo);
    expect(s.length).toBeLessThanOrEqual(hi);
  }
  const share = (f: (c: [number, number, number]) => boolean) => streaks.filter((s) => f(s.colour)).length / streaks.length;
  expect(share((c) => c[2] === 255 && c[0] >= 180 && !(c[0] === 240 && c[1] === 240))).toBeGreaterThan(0.6);
  expect(share((c) => c[0] === 255 && c[1] === 220)).toBeGreaterThan(0.05);
  expect(streaks.filter((s) => s.bright).length / streaks.length).toBeGreaterThan(0.08);
});
