import { describe, expect, it } from "vitest";
import type { NavGrid } from "../../game/gridPath";
import { buildWarpGraph, hopsToRegion, labelRegions, planWarps, regionOf, walkCost } from "./warpGraph";

function grid(rows: string[]): NavGrid {
  const width = rows[0].length;
  const tiles = new Uint8Array(width * rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => (tiles[y * width + x] = c === "#" ? 30 : c === ">" ? 26 : 0)));
  return { width, height: rows.length, tiles };
}
const at = (tx: number, ty: number) => ({ x: tx * 16 + 8, y: ty * 16 + 8 });

// Two rooms split by a wall column: left x 0..3, right x 5..8.
const rooms = grid(["....#....", "....#....", "....#...."]);

describe("warp graph", () => {
  it("labels 8-connected regions, joining diagonals only past open corners", () => {
    expect(labelRegions(grid([".#", "#."])).count).toBe(2);
    expect(labelRegions(grid(["..", "#."])).count).toBe(1);
    expect(labelRegions(grid([".>.", "###"])).count).toBe(1);
  });

  it("finds a point's region on its tile or within 5 rings", () => {
    const g = buildWarpGraph(grid(["......#######"]), [], []);
    expect(regionOf(g, at(2, 0))).toBe(0);
    expect(regionOf(g, at(10, 0))).toBe(0);
    expect(regionOf(g, at(11, 0))).toBeNull();
  });

  it("plans through a portal into another region, not back, and not through an avoided one", () => {
    const g = buildWarpGraph(rooms, [{ id: 7, ...at(1, 1), halfWidth: 8, halfHeight: 8, destinations: [at(7, 1), at(7, 2)] }], []);
    expect(g.actions.map((a) => a.id)).toEqual(["portal:7:0>1"]);
    const plan = planWarps(g, at(3, 0), at(8, 2))!;
    expect(plan.actions.map((a) => [a.kind, a.objectId, a.at])).toEqual([["portal", 7, at(1, 1)]]);
    expect(planWarps(g, at(8, 2), at(3, 0))).toBeNull();
    expect(planWarps(g, at(3, 0), at(8, 2), new Set(["portal:7:0>1"]))).toBeNull();
    expect(planWarps(g, at(0, 0), at(3, 2))).toEqual({ actions: [], cost: Math.hypot(48, 32) });
  });

  it("takes a portal over a long walk in the same region, and walks when that is cheaper", () => {
    const corridor = grid(["." .repeat(400)]);
    const shortcut = { id: 1, ...at(2, 0), halfWidth: 8, halfHeight: 8, destinations: [at(398, 0)] };
    // A portal into its own region adds no action; the plan walks.
    expect(buildWarpGraph(corridor, [shortcut], []).actions).toEqual([]);
    const split = grid(["." .repeat(200) + "#" + ".".repeat(199)]);
    const g = buildWarpGraph(split, [{ ...shortcut, destinations: [at(202, 0)] }], []);
    expect(planWarps(g, at(0, 0), at(399, 0))!.actions).toHaveLength(1);
    expect(walkCost(3000)).toBe(3000);
    expect(walkCost(3500)).toBe(5000);
  });

  it("joins the two sides of a switched door from the side that can reach the switch", () => {
    // Door tiles at x 11 (blocked on the grid), the switch in the left room, more than 8 tiles from the right one.
    const wide = grid(Array.from({ length: 3 }, () => ".".repeat(11) + "#" + ".".repeat(9)));
    const g = buildWarpGraph(wide, [], [{ switchId: 3, ...at(1, 0), door: { tileX: 11, tileY: 0, tileWidth: 1, tileHeight: 3 } }]);
    expect(g.actions.map((a) => a.id)).toEqual(["switch:3:0>1"]);
    const plan = planWarps(g, at(0, 2), at(18, 0))!;
    expect(plan.actions[0]).toMatchObject({ kind: "switch", objectId: 3, at: at(1, 0) });
    expect(hopsToRegion(g, 1)).toEqual([1, 0]);
    expect(hopsToRegion(g, 0)).toEqual([0, Infinity]);
  });
});
