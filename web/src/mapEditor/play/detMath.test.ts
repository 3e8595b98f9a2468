import { describe, expect, it } from "vitest";
import { dexp, len } from "./detMath";

describe("engine-independent exp and length", () => {
  it.each([0, 1, -1, -0.05, -0.0667, 3.5, -20, 50, 700, -700])("dexp(%f) matches Math.exp within a few ulp", (x) => {
    expect(Math.abs(dexp(x) - Math.exp(x)) / Math.exp(x)).toBeLessThan(1e-15);
  });
  it("handles the edges", () => {
    expect([dexp(800), dexp(-800), Number.isNaN(dexp(NaN))]).toEqual([Infinity, 0, true]);
    expect(len(3, 4)).toBe(5);
  });
});
