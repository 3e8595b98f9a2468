import { describe, expect, it } from "vitest";
import { freshRoute, rallyStep, rotationOffset, routeStep, type RouteOptions } from "./routePlanner";
import { mapOf, observation, player, tileAt } from "./testing/observation";
import { buildWarpGraph } from "./warpGraph";

const opts = (fields: Partial<RouteOptions> = {}): RouteOptions => ({ squads: 1, soloEligible: false, laneNavigation: false, arriveRadius: 48, ...fields });
const targets = [
  { x: 100, y: 0, label: "a" },
  { x: 200, y: 0, label: "b" },
  { x: 300, y: 0, label: "c" },
];

describe("route goals", () => {
  it("spreads bots over the first targets by squad, solo slot or random variance", () => {
    const team = (ids: number[]) => ids.map((id) => player(id, 0, 0, { team: 1 }));
    expect(rotationOffset(3, observation({ self: { playerId: 5 } }), opts({ squads: 2 }), 0)).toBe(1);
    expect(rotationOffset(3, observation({ self: { playerId: 4 } }), opts({ squads: 2 }), 0)).toBe(0);
    expect(rotationOffset(1, observation({ self: { playerId: 5 } }), opts({ squads: 2 }), 0)).toBe(0);
    expect(rotationOffset(3, observation(), opts(), 0.7)).toBe(2);
    // The lowest id of a live team of six that is solo-eligible takes the last slot.
    const big = observation({ self: { playerId: 2 }, allies: team([3, 4, 5, 6, 7]) });
    expect(rotationOffset(3, big, opts({ soloEligible: true, squads: 2 }), 0)).toBe(2);
    expect(rotationOffset(3, observation({ self: { playerId: 3 }, allies: team([2, 4, 5, 6, 7]) }), opts({ soloEligible: true, squads: 2 }), 0)).toBe(1);
  });

  it("keeps the committed goal while it is at most 1.3 × as far as the first", () => {
    const s = freshRoute(0);
    expect(routeStep(s, observation(), targets, null, null, opts()).goal?.label).toBe("a");
    s.goal = targets[1];
    s.replanAtMs = 0;
    expect(routeStep(s, observation({ self: { x: 0 } }), [targets[0], { ...targets[1], x: 130 }], null, null, opts()).goal?.label).toBe("b");
    s.replanAtMs = 0;
    expect(routeStep(s, observation({ self: { x: 0 } }), [targets[0], { ...targets[1], x: 131 }], null, null, opts()).goal?.label).toBe("a");
  });

  it("blacklists a goal after 12 s within 250 px, and one it has not moved 24 px toward for 6 s", () => {
    const s = freshRoute(0);
    const at = (nowMs: number, x: number) => routeStep(s, observation({ nowMs, self: { x } }), targets, null, null, opts());
    at(0, 0);
    at(5999, 10);
    expect(at(6000, 10).debug).toBe("no progress — blacklist goal");
    expect(s.goalBlacklist.get("a")).toBe(18000);
    expect(at(6001, 10).goal?.label).toBe("b");
    const stay = freshRoute(0);
    for (let t = 0; t < 12000; t += 1000) routeStep(stay, observation({ nowMs: t, self: { x: (t / 1000) % 2 === 0 ? 0 : 100 } }), targets.slice(2), null, null, opts());
    expect(routeStep(stay, observation({ nowMs: 12000, self: { x: 0 } }), targets.slice(2), null, null, opts()).debug).toBe("stayed put — blacklist goal");
    expect(stay.goalBlacklist.get("c")).toBe(32000);
  });
});

describe("route steps", () => {
  const nav = mapOf(["........#....", "........#....", "........#...."]);
  const grid = { width: nav!.width, height: nav!.height, tiles: nav!.grid };
  const portal = { id: 5, ...tileAt(1, 1), halfWidth: 8, halfHeight: 8, destination: tileAt(11, 1), destinations: [tileAt(11, 1)] };
  const graph = buildWarpGraph(grid, [portal], []);
  const flag = [{ ...tileAt(12, 2), label: "flag#9" }];

  it("uses a portal step at most every 1500 ms and blacklists a portal that does not warp", () => {
    const s = freshRoute(0);
    const o = (nowMs: number) => observation({ nowMs, self: tileAt(1, 2), nav, portals: [portal] });
    expect(routeStep(s, o(0), flag, graph, grid, opts()).usePortal).toBe(5);
    // Still there 1400 ms later: the portal is blacklisted and no route remains.
    const after = routeStep(s, o(1400), flag, graph, grid, opts());
    expect([...s.stepBlacklist.keys()]).toEqual(["portal:5:0>1"]);
    expect(after.usePortal).toBeNull();
    expect(after.step).toBeNull();
  });

  it("blacklists a step the bot gets no nearer to for 5 s", () => {
    const s = freshRoute(0);
    const o = (nowMs: number) => observation({ nowMs, self: tileAt(6, 2), nav, portals: [portal] });
    expect(routeStep(s, o(0), flag, graph, grid, opts()).step?.kind).toBe("portal");
    expect(routeStep(s, o(5000), flag, graph, grid, opts()).debug).toBe("step portal:5:0>1 reached but stuck — blacklist");
    expect(s.stepBlacklist.get("portal:5:0>1")).toBe(15000);
    expect(s.goalBlacklist.get("flag#9")).toBe(13000);
  });
});

describe("group push", () => {
  it("waits short of the goal for two squad mates or an ally at the goal, for at most 10 s", () => {
    const r = { sinceMs: null as number | null };
    const goal = { x: 1000, y: 0 };
    const at = (nowMs: number, allies = [player(3, 0, 0, { team: 1 })]) => rallyStep(r, observation({ nowMs, allies }), goal, null, 900, [3, 5]);
    expect(at(0)).toBe("wait");
    expect(at(9999)).toBe("wait");
    expect(at(10000)).toBe("push");
    r.sinceMs = null;
    expect(at(0)).toBe("wait");
    expect(at(100, [player(3, 0, 0, { team: 1 }), player(5, 10, 0, { team: 1 })])).toBe("push");
    expect(at(200, [player(7, 900, 0, { team: 1 })])).toBeNull();
    // Far from the goal: no rally.
    expect(rallyStep({ sinceMs: null }, observation({ self: { x: -2000 } }), goal, null, 900, [])).toBeNull();
  });
});
