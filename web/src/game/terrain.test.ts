import { describe, expect, it } from "vitest";
import { defaultVisionTable, emptyLevel, hasLineOfSight, visibilityMask, type SimLevel } from "./terrain";

function visionLevel(width: number, height: number, cells: [number, number, number][]): SimLevel {
  const level = emptyLevel(width, height);
  level.vision = new Uint8Array(width * height);
  for (const [x, y, t] of cells) level.vision[y * width + x] = t;
  return level;
}

describe("line of sight", () => {
  const table = defaultVisionTable();

  it("a target two tiles behind a type-1 tile is not visible; beside it, it is", () => {
    const level = visionLevel(10, 3, [[3, 1, 1]]);
    expect(hasLineOfSight(level, table, 1, 1, 5, 1)).toBe(false);
    expect(hasLineOfSight(level, table, 1, 0, 5, 0)).toBe(true);
    expect(hasLineOfSight(level, table, 1, 1, 3, 1)).toBe(true); // the wall tile itself is reached
  });

  it("type-5 tiles (visible distance 8) block only beyond 8 tiles on an axis", () => {
    const cells: [number, number, number][] = [];
    for (let x = 0; x < 20; x++) cells.push([x, 0, 5]);
    const level = visionLevel(20, 1, cells);
    expect(hasLineOfSight(level, table, 0, 0, 9, 0)).toBe(true);
    expect(hasLineOfSight(level, table, 0, 0, 10, 0)).toBe(false);
  });

  it("honours the observer's seeType table and treats leaving the grid as visible", () => {
    const custom = defaultVisionTable();
    custom[0] = { ...custom[0], seeType: [1, 1, 1, 0, 1, 1, 1, 1] };
    const level = visionLevel(6, 1, [[4, 0, 3]]);
    expect(hasLineOfSight(level, custom, 0, 0, 4, 0)).toBe(false);
    expect(hasLineOfSight(level, table, 0, 0, 4, 0)).toBe(true);
    expect(hasLineOfSight(visionLevel(6, 1, []), table, 2, 0, 40, 0)).toBe(true);
  });

  it("marks a visibility mask within the radius, the walls and the cone", () => {
    const level = visionLevel(11, 11, [[7, 5, 1]]);
    const rect = { x0: 0, y0: 0, x1: 11, y1: 11 };
    const at = (m: Uint8Array, x: number, y: number) => m[y * 11 + x];
    const mask = visibilityMask(level, table, 5 * 16 + 8, 5 * 16 + 8, 4, rect, null, 0, false);
    expect(at(mask, 5, 5)).toBe(1);
    expect(at(mask, 8, 5)).toBe(0); // behind the wall
    expect(at(mask, 5, 1)).toBe(1);
    expect(at(mask, 5, 0)).toBe(0); // outside the radius
    const wide = visionLevel(20, 1, []);
    const row = { x0: 0, y0: 0, x1: 20, y1: 1 };
    const cone = visibilityMask(wide, table, 10 * 16 + 8, 8, 10, row, 0, 30, true, mask);
    expect(cone).toBe(mask);
    expect([cone[18], cone[2], cone[6]]).toEqual([1, 0, 1]); // ahead far, behind far, behind near
  });
});
