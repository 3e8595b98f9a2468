import { describe, expect, it } from "vitest";
import type { NavGrid } from "../gridPath";
import { mulberry32 } from "../random";
import type { PathCache } from "./botTypes";
import { avoidWalls, findPath, steerAngle, tileLineClear, wallNear, wallRepulsion, type SteerContext } from "./steering";

function grid(rows: string[]): NavGrid {
  const tiles = new Uint8Array(rows.length * rows[0].length);
  rows.forEach((r, y) => [...r].forEach((c, x) => (tiles[y * r.length + x] = c === "#" ? 1 : c === ">" ? 26 : 0)));
  return { width: rows[0].length, height: rows.length, tiles };
}
const c = (t: number) => t * 16 + 8;
const open = (w: number, h: number) => grid(Array.from({ length: h }, () => ".".repeat(w)));

describe("bot steering", () => {
  it("follows a path around a wall and re-searches only when the goal moves 48 px or its time comes", () => {
    const g = grid(["..........", "....#.....", "....#.....", "....#.....", ".........."]);
    let searches = 0;
    const ctx = (now: number, left = 2): SteerContext => ({
      grid: g, now, random: mulberry32(1), pathfinding: true,
      takeSearch: () => (left-- > 0 ? (searches++, true) : false),
    });
    const bot: { pathCache: PathCache | null } = { pathCache: null };
    const a = steerAngle(bot, c(2), c(2), c(7), c(2), ctx(0));
    expect(searches).toBe(1);
    expect(bot.pathCache!.path.length).toBeGreaterThan(0);
    // The wall is straight ahead: the path leads round it (up or down), not at it.
    expect(Math.abs(Math.sin(a))).toBeGreaterThan(0.3);
    steerAngle(bot, c(2), c(2), c(7) + 40, c(2), ctx(100));
    expect(searches).toBe(1);
    steerAngle(bot, c(2), c(2), c(7) + 49, c(2), ctx(100));
    expect(searches).toBe(2);
    const due = bot.pathCache!.recomputeAt;
    expect(due).toBeGreaterThanOrEqual(100 + 1200);
    expect(due).toBeLessThan(100 + 1800);
    steerAngle(bot, c(2), c(2), c(7) + 49, c(2), ctx(due));
    expect(searches).toBe(3);
    // No searches left this frame: the cache stands.
    steerAngle(bot, c(2), c(2), c(1), c(4), ctx(due + 1, 0));
    expect(searches).toBe(3);
  });

  it("an unreachable goal gives no path; the retry comes within 300 to 500 ms", () => {
    const g = grid(["..#..", "..#..", "..#.."]);
    expect(findPath(g, c(0), c(0), c(4), c(0))).toBeNull();
    const bot: { pathCache: PathCache | null } = { pathCache: null };
    steerAngle(bot, c(0), c(1), c(4), c(1), { grid: g, now: 0, random: mulberry32(3), pathfinding: true, takeSearch: () => true });
    expect(bot.pathCache!.path).toEqual([]);
    expect(bot.pathCache!.recomputeAt).toBeGreaterThanOrEqual(300);
    expect(bot.pathCache!.recomputeAt).toBeLessThan(500);
  });

  it("skips ahead to the farthest of the next four waypoints in a clear line", () => {
    const g = open(12, 3);
    const bot: { pathCache: PathCache | null } = { pathCache: null };
    const ctx: SteerContext = { grid: g, now: 0, random: mulberry32(1), pathfinding: true, takeSearch: () => true };
    steerAngle(bot, c(0), c(1), c(11), c(1), ctx);
    // Tiles 0 and 1 lie within 24 px; of the next four (2..5) the farthest is in sight.
    expect(bot.pathCache!.idx).toBe(5);
  });

  it("bends away from a wall ahead and is pushed off walls within 32 px", () => {
    const g = grid([".....", ".....", "...#.", ".....", "....."]);
    expect(wallNear(g, c(1), c(2))).toBe(true);
    expect(wallNear(open(9, 9), c(4), c(4))).toBe(false);
    const bent = avoidWalls(g, c(2), c(2), 0);
    expect(bent).not.toBe(0);
    expect(Math.cos(bent)).toBeGreaterThan(0);
    expect(avoidWalls(open(9, 9), c(4), c(4), 0.3)).toBe(0.3);
    const push = wallRepulsion(g, c(2) + 4, c(2));
    expect(push.x).toBeLessThan(0);
    expect(push.y).toBeCloseTo(0, 9);
    expect(wallRepulsion(open(9, 9), c(4), c(4))).toEqual({ x: 0, y: 0 });
  });

  it("straight lines over the grid", () => {
    const g = grid(["....", ".#..", "...."]);
    expect(tileLineClear(g, c(0), c(0), c(3), c(0))).toBe(true);
    expect(tileLineClear(g, c(0), c(1), c(3), c(1))).toBe(false);
  });
});
