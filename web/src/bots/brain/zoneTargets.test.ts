import { describe, expect, it } from "vitest";
import type { ObservedPortal } from "../brainSeam";
import { observation, player } from "./testing/observation";
import { buildWarpGraph, flagDepth } from "./warpGraph";
import type { DefensibleRoom, ZoneAnalysis } from "./zoneAnalysis";
import { defenseTargets, deliveryTargets, personalityTarget, rankDefenceRooms, type ZoneContext } from "./zoneTargets";

function room(x: number, y: number, score: number): DefensibleRoom {
  return { centre: { x, y }, box: { x0: x - 50, y0: y - 50, x1: x + 50, y1: y + 50 }, tiles: 100, enclosure: 0.9, spawnDistance: 0, score, flag: null };
}
const analysis = (rooms: DefensibleRoom[]): ZoneAnalysis => ({ version: 4, fingerprint: "t", rooms, resourceFields: [] });
const ctx = (rooms: DefensibleRoom[], fields: Partial<ZoneContext> = {}): ZoneContext => ({ analysis: analysis(rooms), graph: null, spawnPoint: { x: 0, y: 0 }, mirror: false, ...fields });
const portal = (x: number, y: number, to: { x: number; y: number }): ObservedPortal => ({ id: 1, x, y, halfWidth: 16, halfHeight: 16, destination: to, destinations: [to] });

describe("defence rooms", () => {
  it("ranks by score, a portal near the box and, mirrored, the walk; ties to the smaller x then y", () => {
    const a = room(1000, 0, 2);
    const b = room(500, 0, 2);
    const c = room(500, -100, 2);
    expect(rankDefenceRooms([a, b, c], { x: 0, y: 0 }, null, [], false)).toEqual([c, b, a]);
    // A portal's destination 200 px from a's box lifts it by 1.6.
    expect(rankDefenceRooms([a, b], { x: 0, y: 0 }, null, [portal(9000, 9000, { x: 1250, y: 0 })], false)[0]).toBe(a);
    // Mirrored: the far room loses against a nearer one of slightly lower score.
    const far = room(24000, 0, 2);
    const near = room(100, 0, 1.6);
    expect(rankDefenceRooms([far, near], { x: 0, y: 0 }, null, [], true)[0]).toBe(near);
    expect(rankDefenceRooms([far, near], { x: 0, y: 0 }, null, [], false)[0]).toBe(far);
  });

  it("gives the lowest team the best room and the other team the second when mirrored", () => {
    const best = room(100, 0, 5);
    const second = room(300, 0, 4);
    const seen = (team: number) => observation({ teamId: team, enemies: [player(9, 0, 0, { team: team === 1 ? 2 : 1, seenAtMs: 900 })] });
    expect(defenseTargets(seen(1), ctx([best, second], { mirror: true }))[0]).toMatchObject({ x: 100 });
    expect(defenseTargets(seen(2), ctx([best, second], { mirror: true }))[0]).toMatchObject({ x: 300 });
    expect(defenseTargets(seen(2), ctx([best, second]))[0]).toMatchObject({ x: 100 });
    // No room: the own team's flags.
    const flags = [{ id: 4, x: 7, y: 8, team: 1, carrierId: 0 }];
    expect(defenseTargets(observation({ flags }), ctx([]))).toEqual([{ x: 7, y: 8, label: "flag#4" }]);
  });

  it("sends a carrier to the room, else a free own flag, else the most crowded friendly vehicle", () => {
    const carrying = { carriedFlagId: 3, teamId: 1 };
    expect(deliveryTargets(observation(carrying), ctx([room(100, 0, 1)]))[0].label).toBe("room(100,0)");
    const flags = [
      { id: 4, x: 7, y: 8, team: 1, carrierId: 5 },
      { id: 5, x: 9, y: 9, team: 1, carrierId: 0 },
    ];
    expect(deliveryTargets(observation({ ...carrying, flags }), ctx([]))).toEqual([{ x: 9, y: 9, label: "flag#5" }]);
    const vehicles = [
      { id: 1, typeId: 1, kind: "Car" as const, ownerId: 0, team: 1, x: 0, y: 0, health: 10 },
      { id: 2, typeId: 1, kind: "Car" as const, ownerId: 0, team: 1, x: 5000, y: 0, health: 10 },
      { id: 3, typeId: 1, kind: "Car" as const, ownerId: 0, team: 2, x: 5000, y: 0, health: 10 },
    ];
    const allies = [player(7, 5100, 0, { team: 1 }), player(8, 4900, 0, { team: 1 })];
    expect(deliveryTargets(observation({ ...carrying, vehicles, allies }), ctx([])).map((t) => t.label)).toEqual(["veh#2", "veh#1"]);
  });
});

describe("chaos personality targets", () => {
  const traits = (fields: Partial<{ aggression: number; caution: number; teamplay: number; focus: number; patience: number }>) => ({
    aggression: 0.5,
    caution: 0.5,
    teamplay: 0.5,
    focus: 0.5,
    patience: 0.3,
    ...fields,
  });

  it("joins a far pack, hunts an isolated weak enemy, or waits at a far warp exit", () => {
    const allies = [player(2, 1000, 0, { team: 1 }), player(3, 1100, 0, { team: 1 }), player(4, 3000, 0, { team: 1 })];
    expect(personalityTarget(observation({ allies }), traits({ teamplay: 0.95 }), { homeSpawn: null, ambush: null })).toMatchObject({ x: 1050, label: "pack×2" });
    // An enemy within 1000 px keeps the team player at the default targets.
    expect(personalityTarget(observation({ allies, enemies: [player(9, 900, 0)] }), traits({ teamplay: 0.95 }), { homeSpawn: null, ambush: null })).toBeNull();

    const enemies = [player(5, 400, 0, { health: 100 }), player(6, 700, 0), player(7, 2000, 0, { health: 10, maxHealth: 100 })];
    expect(personalityTarget(observation({ enemies }), traits({ teamplay: 0, patience: 0.7 }), { homeSpawn: null, ambush: null })?.label).toBe("isolated p7");

    const state = { homeSpawn: { x: 0, y: 0 }, ambush: null as { x: number; y: number } | null };
    const portals = [portal(100, 0, { x: 1000, y: 0 }), portal(200, 0, { x: 2000, y: 0 })];
    const waiting = personalityTarget(observation({ portals }), traits({ patience: 0.8 }), state);
    expect(waiting).toMatchObject({ x: 1780, y: 0, label: "ambush" });
    // Chosen once per life.
    expect(personalityTarget(observation({ portals: [], self: { x: 50 } }), traits({ patience: 0.8 }), state)).toMatchObject({ x: 1780 });
  });
});

describe("depth to a flag", () => {
  it("walks to the flag through the portal that leads to its region", () => {
    const rows = ["....#....", "....#....", "....#...."];
    const width = rows[0].length;
    const tiles = new Uint8Array(width * rows.length);
    rows.forEach((row, y) => [...row].forEach((c, x) => (tiles[y * width + x] = c === "#" ? 30 : 0)));
    const at = (tx: number, ty: number) => ({ x: tx * 16 + 8, y: ty * 16 + 8 });
    const g = buildWarpGraph({ width, height: 3, tiles }, [{ id: 1, ...at(0, 0), halfWidth: 8, halfHeight: 8, destinations: [at(5, 0)] }], []);
    const flag = at(8, 2);
    const depth = flagDepth(g, flag);
    expect(depth.walkDistance(at(6, 2))).toBe(32);
    // From the left: to the portal's stand point, then from its landing point to the flag.
    expect(depth.walkDistance(at(0, 2))).toBeCloseTo(32 + Math.hypot(48, 32), 6);
    expect(depth.hops[g.regions[0]]).toBe(1);
    expect(flagDepth(g, at(0, 0)).walkDistance(at(8, 2))).toBe(Infinity);
  });
});
