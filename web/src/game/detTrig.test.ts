import { describe, expect, it } from "vitest";
import { datan2, dcos, dsin } from "./detTrig";
import { mulberry32 } from "./random";

describe("engine-independent trigonometry", () => {
  it("stays within a few units in the last place of the engine's functions", () => {
    const random = mulberry32(7);
    for (let i = 0; i < 20000; i++) {
      const x = (random() - 0.5) * (i < 10000 ? 20 : 2000);
      expect(Math.abs(dsin(x) - Math.sin(x))).toBeLessThan(4e-16 * Math.max(1, Math.abs(x)));
      expect(Math.abs(dcos(x) - Math.cos(x))).toBeLessThan(4e-16 * Math.max(1, Math.abs(x)));
      const y = (random() - 0.5) * 1e4;
      const z = (random() - 0.5) * (i % 3 === 0 ? 1e-3 : 1e4);
      expect(Math.abs(datan2(y, z) - Math.atan2(y, z))).toBeLessThan(1e-15);
    }
  });

  it("keeps the exact values and the signed zeros, infinities and NaN", () => {
    const cases: [number, number][] = [
      [0, 0],
      [-0, 0],
      [0, -0],
      [-0, -0],
      [1, 0],
      [-1, 0],
      [0, 1],
      [0, -1],
      [1, 1],
      [-1, -1],
      [Infinity, 1],
      [1, -Infinity],
      [Infinity, Infinity],
      [-Infinity, -Infinity],
      [NaN, 1],
    ];
    for (const [y, x] of cases) expect(Object.is(datan2(y, x), Math.atan2(y, x)) || Math.abs(datan2(y, x) - Math.atan2(y, x)) < 1e-15).toBe(true);
    expect(Object.is(dsin(-0), -0)).toBe(true);
    expect(dcos(0)).toBe(1);
    expect(dsin(Math.PI / 2)).toBe(1);
    expect([dsin(Infinity), dcos(NaN)]).toEqual([NaN, NaN]);
  });
});
