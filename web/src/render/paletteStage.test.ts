import { describe, expect, it } from "vitest";
import { circleScale, directionRow, gridScale, soloRow, soloScale, stagePlaces } from "./paletteStage";

describe("palette stage", () => {
  it("scales a 32 x 48 sprite for each layout, never below 2", () => {
    expect(gridScale(32, 48)).toBe(7);
    expect(soloScale(32, 48)).toBe(18);
    expect(circleScale(32, 48)).toBe(Math.floor((512 - 30 - 12 * 1.3065629648763766) / (48 * (1.3065629648763766 + 0.5))));
    expect(gridScale(500, 900)).toBe(2);
  });

  it("puts north on top in a circle and lays the grid out in two rows of four", () => {
    const circle = stagePlaces("circle", 32, 32);
    expect(circle.centres[0][0]).toBeCloseTo(512);
    expect(circle.centres[0][1]).toBeLessThan(512);
    expect(circle.centres[2][0]).toBeGreaterThan(512);
    expect(stagePlaces("grid", 32, 32).centres[5]).toEqual([384, 768]);
  });

  it("picks the rows of directions and solo steps", () => {
    expect([0, 1, 2, 7].map((k) => directionRow(k, 32))).toEqual([0, 4, 8, 28]);
    expect(directionRow(7, 1)).toBe(0);
    expect([0, 1, 15, 16].map((i) => soloRow(i, 16, 32))).toEqual([0, 2, 30, 0]);
  });
});
