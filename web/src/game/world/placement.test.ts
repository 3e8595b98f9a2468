import { describe, expect, it } from "vitest";
import { emptyPatrol, patrolClick, patrolDelete, routePoint } from "./placement";

describe("route points", () => {
  const objs = [{ kind: "portal" as const, id: 6, x: 100, y: 100 }, { kind: "switch" as const, id: 5, x: 400, y: 100 }];
  it.each([
    ["snaps to the portal within 120 px", 180, 150, false, { kind: "portal", id: 6, x: 100, y: 100 }],
    ["snaps to the nearer of two", 300, 100, false, { kind: "switch", id: 5 }],
    ["else a walk point", 1000, 1000, false, { kind: "walk", x: 1000, y: 1000 }],
    ["or a wait point of 2000 ms", 1000, 1000, true, { kind: "wait", waitMs: 2000 }],
  ])("%s", (_, x, y, wait, want) => expect(routePoint(x, y, objs, wait)).toMatchObject(want));
});

describe("patrol waypoints", () => {
  it("new points link from the selected or the last one; a click near a point selects it; right-click deletes within 32 px", () => {
    let n = emptyPatrol();
    n = patrolClick(n, 0, 0);
    n = patrolClick(n, 100, 0);
    n = patrolClick(n, 200, 0);
    expect(n.links).toEqual([[0, 1], [1, 2]]);
    n = patrolClick(n, 30, 10); // selects point 0
    expect(n.selected).toBe(0);
    n = patrolClick(n, 0, 200);
    expect(n.links).toEqual([[0, 1], [1, 2], [0, 3]]);
    expect(patrolDelete(n, 500, 500)).toBe(n);
    const d = patrolDelete(n, 110, 0);
    expect(d.points).toEqual([{ x: 0, y: 0 }, { x: 200, y: 0 }, { x: 0, y: 200 }]);
    expect(d.links).toEqual([[0, 2]]);
    expect(d.selected).toBe(2);
  });
});
