import { describe, expect, it } from "vitest";
import type { NavGrid } from "../../game/gridPath";
import { followPath, freshFollower } from "./pathFollower";
import { mapOf, tileAt } from "./testing/observation";

const gridOf = (rows: string[]): NavGrid => {
  const nav = mapOf(rows)!;
  return { width: nav.width, height: nav.height, tiles: nav.grid };
};
const bot = (p: { x: number; y: number }, speed = 0) => ({ ...p, vx: speed, vy: 0, radius: 6 });

// A wall between the bot (left) and its goal (right) with a gap at the bottom.
const walled = gridOf(["....#....", "....#....", "....#....", "........."]);

describe("path follower", () => {
  it("steers round a wall toward the gap, and straight at the goal once in view", () => {
    const s = freshFollower();
    const first = followPath(s, walled, bot(tileAt(1, 0)), tileAt(7, 0), 0);
    expect(first.steerTo!.y).toBeGreaterThan(tileAt(0, 2).y);
    const open = followPath(freshFollower(), gridOf([".........", ".........", "........."]), bot(tileAt(0, 1)), tileAt(8, 1), 0);
    expect(open.steerTo).toEqual(tileAt(8, 1));
  });

  it("re-plans for a goal that moved, but not within 200 ms of the last plan", () => {
    const s = freshFollower();
    followPath(s, walled, bot(tileAt(1, 0)), tileAt(7, 0), 0);
    followPath(s, walled, bot(tileAt(1, 0)), tileAt(7, 1), 150);
    expect([s.goalX, s.plannedAtMs]).toEqual([tileAt(7, 0).x, 0]);
    followPath(s, walled, bot(tileAt(1, 0)), tileAt(7, 1), 200);
    expect([s.goalY, s.plannedAtMs]).toEqual([tileAt(7, 1).y, 200]);
  });

  it("reports boxed-in with no path, and the closest approach of a path that cannot reach", () => {
    // No open tile within 10 of the bot.
    expect(followPath(freshFollower(), gridOf(["#".repeat(12) + "."]), bot(tileAt(0, 0)), tileAt(12, 0), 0)).toMatchObject({ steerTo: null, debug: "boxed-in" });
    const near = followPath(freshFollower(), gridOf(["...#..", "...#.."]), bot(tileAt(2, 0)), tileAt(5, 0), 0);
    expect(near.debug).not.toBe("boxed-in");
    expect(near.closestApproach).toBe(true);
  });

  it("backs out after a second pinned in place", () => {
    const s = freshFollower();
    const at = bot(tileAt(1, 0));
    expect(followPath(s, walled, at, tileAt(7, 0), 0).unstick).toBe(false);
    expect(followPath(s, walled, at, tileAt(7, 0), 900).unstick).toBe(false);
    expect(followPath(s, walled, at, tileAt(7, 0), 1000)).toMatchObject({ unstick: true, debug: "unstick (pinned)" });
    expect(followPath(s, walled, at, tileAt(7, 0), 1399).unstick).toBe(true);
    expect(followPath(s, walled, at, tileAt(7, 0), 1400).unstick).toBe(false);
  });
});
