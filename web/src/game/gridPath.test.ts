import { describe, expect, it } from "vitest";
import { findGridPath, type NavGrid } from "./gridPath";

// '.' open, '#' wall (30), '>' '<' 'v' '^' one-way tiles 26..29.
const VALUES: Record<string, number> = { ".": 0, "#": 30, ">": 26, "<": 27, v: 28, "^": 29 };
function grid(rows: string[]): NavGrid {
  const width = rows[0].length;
  const tiles = new Uint8Array(width * rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => (tiles[y * width + x] = VALUES[c])));
  return { width, height: rows.length, tiles };
}
const tilesOf = (points: { x: number; y: number }[]) => points.map((p) => [(p.x - 8) / 16, (p.y - 8) / 16]);

describe("grid path finding", () => {
  it("walks a corridor and lists tile centres", () => {
    const path = findGridPath(grid(["#####", "#...#", "#####"]), { tx: 1, ty: 1 }, { tx: 3, ty: 1 }, 6000)!;
    expect(path.reached).toBe(true);
    expect(path.points).toEqual([
      { x: 24, y: 24 },
      { x: 40, y: 24 },
      { x: 56, y: 24 },
    ]);
  });

  it.each([
    ["with the arrow", { tx: 1, ty: 1 }, { tx: 5, ty: 1 }, true],
    ["against the arrow", { tx: 5, ty: 1 }, { tx: 1, ty: 1 }, false],
  ])("passes a one-way tile 26 only %s", (_name, start, goal, reached) => {
    const path = findGridPath(grid(["#######", "#..>..#", "#######"]), start, goal, 6000)!;
    expect(path.reached).toBe(reached);
    if (!reached) expect(tilesOf(path.points)).toEqual([[5, 1], [4, 1]]);
  });

  it("leaves a one-way tile only along its direction and goes round another way", () => {
    const g = grid([".....", ".>...", "....."]);
    const path = findGridPath(g, { tx: 1, ty: 1 }, { tx: 0, ty: 1 }, 6000)!;
    expect(path.reached).toBe(true);
    const [, second] = tilesOf(path.points);
    expect(second[0]).toBe(2);
    // Never entered against the arrow either: the way back to x=0 avoids the tile.
    expect(tilesOf(path.points).slice(1)).not.toContainEqual([1, 1]);
  });

  it("never cuts a wall corner diagonally", () => {
    const path = findGridPath(grid(["..", "#."]), { tx: 0, ty: 0 }, { tx: 1, ty: 1 }, 6000)!;
    expect(tilesOf(path.points)).toEqual([[0, 0], [1, 0], [1, 1]]);
  });

  // A goal walled in the middle of a solid block whose only open tile is `ring` tiles away.
  const walledGoal = (ring: number) => {
    const size = 2 * ring + 1;
    const rows = Array.from({ length: size }, (_, y) => [...Array(size)].map((_, x) => (y === ring && x === 0 ? "." : "#")).join(""));
    return grid(rows.map((r) => "." + r));
  };
  it.each([
    [15, true],
    [16, false],
  ])("moves a blocked goal to an open tile %i rings away, when within 15", (ring, found) => {
    const g = walledGoal(ring);
    const path = findGridPath(g, { tx: 0, ty: 0 }, { tx: ring + 1, ty: ring }, 6000);
    if (!found) return expect(path).toBeNull();
    expect(path!.reached).toBe(true);
    expect(tilesOf(path!.points).at(-1)).toEqual([1, ring]);
  });

  it.each([
    [10, true],
    [11, false],
  ])("moves a blocked start to an open tile %i rings away, when within 10", (ring, found) => {
    const row = "#".repeat(ring) + "..";
    const path = findGridPath(grid([row]), { tx: 0, ty: 0 }, { tx: ring + 1, ty: 0 }, 6000);
    expect(path !== null).toBe(found);
  });

  it("returns the path to the closed tile nearest the goal when the budget runs out", () => {
    const g = grid(["#".repeat(42), "#" + ".".repeat(40) + "#", "#".repeat(42)]);
    const path = findGridPath(g, { tx: 1, ty: 1 }, { tx: 40, ty: 1 }, 10)!;
    expect(path.reached).toBe(false);
    expect(tilesOf(path.points)).toEqual(Array.from({ length: 10 }, (_, i) => [1 + i, 1]));
    expect(findGridPath(g, { tx: 1, ty: 1 }, { tx: 40, ty: 1 }, 40)!.reached).toBe(true);
  });

  it("finds the shortest route round an obstacle", () => {
    const g = grid([".......", "...#...", "...#...", "......."]);
    const path = findGridPath(g, { tx: 1, ty: 1 }, { tx: 5, ty: 1 }, 6000)!;
    let length = 0;
    const t = tilesOf(path.points);
    for (let i = 1; i < t.length; i++) length += t[i][0] !== t[i - 1][0] && t[i][1] !== t[i - 1][1] ? Math.SQRT2 : 1;
    expect(length).toBeCloseTo(2 + 2 * Math.SQRT2, 5);
  });
});
