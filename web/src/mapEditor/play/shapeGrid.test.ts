import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import type { Box } from "../geometry";
import { GRID_CELL, buildShapeGrid, firstHitNear } from "./shapeGrid";

const inside = (b: Box, x: number, y: number) => x >= b.x && x <= b.x + b.width && y >= b.y && y <= b.y + b.height;

function fullScan(boxes: readonly (Box | null)[], hits: (i: number) => boolean): number {
  for (let i = 0; i < boxes.length; i++) if (hits(i)) return i;
  return -1;
}

describe("shape grid", () => {
  it("finds the same first shape as a full scan, for small, overlapping, cell-straddling and huge shapes", () => {
    const random = mulberry32(11);
    const boxes: (Box | null)[] = Array.from({ length: 300 }, () => {
      const w = random() < 0.1 ? GRID_CELL * 3 : random() * 400;
      return { x: random() * 20000 - 10000, y: random() * 20000 - 10000, width: w, height: random() * 300 };
    });
    boxes.push({ x: -1e6, y: -1e6, width: 2e6, height: 2e6 }); // far too large to grid
    boxes.push(null, { x: NaN, y: 0, width: 10, height: 10 }); // always tested
    const grid = buildShapeGrid(boxes);
    // The huge box ends up last so most queries hit a gridded shape first, and the null slot
    // "hits" everything, which shows that ungridded shapes take part in the order too.
    const hits = (x: number, y: number) => (i: number) => boxes[i] === null || (boxes[i] !== null && inside(boxes[i]!, x, y));
    for (let k = 0; k < 3000; k++) {
      const x = random() * 24000 - 12000;
      const y = random() * 24000 - 12000;
      expect(firstHitNear(grid, x, y, hits(x, y))).toBe(fullScan(boxes, hits(x, y)));
    }
  });

  it.each([
    ["a point on a cell edge", GRID_CELL, GRID_CELL],
    ["a point at a negative cell edge", -GRID_CELL, -2 * GRID_CELL],
    ["a point far outside every shape", 5e9, -5e9],
    ["a point that is not a number", NaN, 0],
  ])("%s gives what a full scan gives", (_name, x, y) => {
    const boxes: Box[] = [
      { x: GRID_CELL - 10, y: GRID_CELL - 10, width: 10, height: 10 },
      { x: -GRID_CELL, y: -2 * GRID_CELL - 5, width: 5, height: 5 },
      { x: 0, y: 0, width: 10, height: 10 },
    ];
    const grid = buildShapeGrid(boxes);
    // A shape "hits" a non-number point as a full scan's comparisons would: every one does.
    const hits = (i: number) => Number.isNaN(x) || inside(boxes[i]!, x, y);
    expect(firstHitNear(grid, x, y, hits)).toBe(fullScan(boxes, hits));
  });

  it("lists the lower-numbered of two overlapping shapes first, wherever they overlap", () => {
    const boxes: Box[] = [
      { x: 0, y: 0, width: 2000, height: 2000 },
      { x: 500, y: 500, width: 100, height: 100 },
    ];
    const grid = buildShapeGrid([boxes[1]!, boxes[0]!]);
    expect(firstHitNear(grid, 550, 550, () => true)).toBe(0);
    expect(firstHitNear(grid, 1900, 1900, (i) => i === 1)).toBe(1);
    expect(firstHitNear(grid, 1900, 1900, () => false)).toBe(-1);
  });
});
