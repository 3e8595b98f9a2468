import { describe, expect, it } from "vitest";
import { createFireFilter, fireRepeatWindowTicks, isRepeatedFire } from "./fireFilter";

describe("incoming fire repeats", () => {
  it.each([
    [120, 60],
    [500, 60],
    [50, 25],
    [40, 20],
    [30, 0],
    [0, 1],
    [undefined, 1],
  ])("fire delay %s (10 ms units) gives a window of %i ticks", (delay, window) => {
    expect(fireRepeatWindowTicks(delay)).toBe(window);
  });

  it("drops a repeat inside the window and the wall second, keeps the rest", () => {
    const filter = createFireFilter();
    expect(isRepeatedFire(filter, "p4", 10, 50, 1000, 0)).toBe(false);
    expect(isRepeatedFire(filter, "p4", 10, 50, 1024, 100)).toBe(true);
    expect(isRepeatedFire(filter, "p4", 11, 50, 1024, 100)).toBe(false);
    expect(isRepeatedFire(filter, "p5", 10, 50, 1024, 100)).toBe(false);
    expect(isRepeatedFire(filter, "p4", 10, 50, 1025, 200)).toBe(false);
    expect(isRepeatedFire(filter, "p4", 10, 50, 1026, 1300)).toBe(false);
  });

  it("never drops fire of short delays, and drops only same-stamp repeats of delayless items", () => {
    const filter = createFireFilter();
    expect([0, 0, 0].map((_, i) => isRepeatedFire(filter, "p1", 3, 30, 500, i * 10))).toEqual([false, false, false]);
    expect(isRepeatedFire(filter, "p1", 4, 0, 500, 0)).toBe(false);
    expect(isRepeatedFire(filter, "p1", 4, 0, 500, 5)).toBe(true);
    expect(isRepeatedFire(filter, "p1", 4, 0, 501, 10)).toBe(false);
  });
});
