import { describe, expect, it } from "vitest";
import { createHitGrid, hitCandidates, rebuildHitGrid } from "./hitGrid";
import { mulberry32 } from "./random";

const grid = (pts: readonly [number, number][], always: readonly number[] = [], hull = 0) => {
  const g = createHitGrid();
  rebuildHitGrid(g, pts.length, (i) => pts[i][0], (i) => pts[i][1], (i) => !always.includes(i), hull);
  return g;
};

describe("the 128 px hit grid", () => {
  it("never misses a target a hull test could reach: candidates hold every target within proximity + hull, in list order", () => {
    const r = mulberry32(11);
    const pts: [number, number][] = Array.from({ length: 100 }, () => [r() * 2000, r() * 2000]);
    const hull = 48;
    const g = grid(pts, [], hull);
    for (let k = 0; k < 400; k++) {
      const x = r() * 2000;
      const y = r() * 2000;
      const prox = k % 2 ? 0 : 40;
      const got = [...hitCandidates(g, x, y, prox)];
      expect(got).toEqual([...got].sort((a, b) => a - b));
      const reach = prox + hull;
      pts.forEach(([px, py], i) => {
        if (Math.hypot(px - x, (py - y) / 0.7) <= reach) expect(got).toContain(i);
      });
    }
  });

  it("a hull wider than 32 px reaches into the next cell; with small hulls far cells are left out", () => {
    // Shot at x = 170 (cell 1); target at x = 127 (cell 0), 43 px away.
    expect(hitCandidates(grid([[127, 10]], [], 48), 170, 10, 0)).toEqual([0]);
    expect(hitCandidates(grid([[127, 10]], [], 16), 170, 10, 0)).toEqual([]);
    expect(hitCandidates(grid([[900, 900]]), 10, 10, 0)).toEqual([]);
  });

  it("the targets kept out of the cells (the local player) are tested everywhere; a rebuild forgets the old positions", () => {
    const g = grid([[10, 10], [5000, 5000], [20, 20]], [1]);
    expect(hitCandidates(g, 15, 15, 0)).toEqual([0, 1, 2]);
    rebuildHitGrid(g, 1, () => 4000, () => 4000, () => true);
    expect(hitCandidates(g, 15, 15, 0)).toEqual([]);
    expect(hitCandidates(g, 4000, 4000, 0)).toEqual([0]);
  });
});
