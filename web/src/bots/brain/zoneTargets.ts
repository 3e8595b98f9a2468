// Targets that need the zone's analysis or the warp graph: the room a defender holds, where a flag
// carrier delivers, and where a chaos bot's personality sends it when it is not fighting.
import type { Observation, ObservedPlayer } from "../brainSeam";
import type { Traits } from "../personality";
import { planWarps, type Point, type WarpGraph } from "./warpGraph";
import type { DefensibleRoom, ZoneAnalysis } from "./zoneAnalysis";

export interface Target {
  x: number;
  y: number;
  label: string;
}

export interface ZoneContext {
  analysis: ZoneAnalysis | null;
  graph: WarpGraph | null;
  /** Where the bot last spawned; null before its first spawn. */
  spawnPoint: Point | null;
  /** Both sides hold a defence (a roster above 10). */
  mirror: boolean;
}

const PORTAL_NEAR_ROOM_PX = 240;
const SIDE_SEEN_MS = 5000;
const MIRROR_WALK_SCALE = 12000;
const MAX_HOPS = 5;

const distanceToBox = (p: Point, b: DefensibleRoom["box"]) => Math.hypot(Math.max(b.x0 - p.x, 0, p.x - b.x1), Math.max(b.y0 - p.y, 0, p.y - b.y1));

/** Rooms judged from a point: reachable ones only (all when none is), best first, ties to smaller x then y. */
export function rankDefenceRooms(rooms: readonly DefensibleRoom[], from: Point, graph: WarpGraph | null, portals: Observation["portals"], mirror: boolean): DefensibleRoom[] {
  const plans = rooms.map((r) => (graph ? planWarps(graph, from, r.centre) : { actions: [], cost: Math.hypot(r.centre.x - from.x, r.centre.y - from.y) }));
  let judged = rooms.map((room, i) => ({ room, plan: plans[i] }));
  if (judged.some((j) => j.plan)) judged = judged.filter((j) => j.plan);
  const scored = judged.map(({ room, plan }) => {
    const portalNear = portals.some((p) => [p, ...p.destinations].some((q) => distanceToBox(q, room.box) <= PORTAL_NEAR_ROOM_PX));
    const hops = plan?.actions.length ?? 0;
    const walk = plan?.cost ?? Math.hypot(room.centre.x - from.x, room.centre.y - from.y);
    let score = room.score * (portalNear ? 1.6 : 1) * (1 + 0.25 * Math.min(hops, MAX_HOPS));
    if (mirror) score *= 1 / (1 + walk / MIRROR_WALK_SCALE);
    return { room, score };
  });
  scored.sort((a, b) => b.score - a.score || a.room.centre.x - b.room.centre.x || a.room.centre.y - b.room.centre.y);
  return scored.map((s) => s.room);
}

const liveRecently = (o: Observation, p: ObservedPlayer) => p.health > 0 && o.nowMs - p.seenAtMs <= SIDE_SEEN_MS;

/** With mirrored defences the lowest team id seen takes the best room and the other team the second. */
function roomIndexFor(o: Observation, mirror: boolean): number {
  if (!mirror) return 0;
  const teams = [o.teamId, ...[...o.allies, ...o.enemies].filter((p) => liveRecently(o, p)).map((p) => p.team)];
  return o.teamId === Math.min(...teams) ? 0 : 1;
}

function judgedFrom(o: Observation, ctx: ZoneContext, rooms: readonly DefensibleRoom[]): Point {
  if (ctx.spawnPoint) return ctx.spawnPoint;
  const flagged = rooms.filter((r) => r.flag);
  if (flagged.length === 0) return { x: o.self.x, y: o.self.y };
  return { x: flagged.reduce((s, r) => s + r.flag!.x, 0) / flagged.length, y: flagged.reduce((s, r) => s + r.flag!.y, 0) / flagged.length };
}

/** The room this bot's side defends: the best reachable room (the second best for the higher team when mirrored). */
export function defendedRoom(o: Observation, ctx: ZoneContext, reachableBy: readonly Point[] = [o.self]): DefensibleRoom | null {
  const rooms = ctx.analysis?.rooms ?? [];
  const graph = ctx.graph;
  const reachable = graph ? rooms.filter((r) => reachableBy.some((p) => planWarps(graph, p, r.centre) !== null)) : rooms;
  if (reachable.length === 0) return null;
  const ranked = rankDefenceRooms(reachable, judgedFrom(o, ctx, rooms), graph, o.portals, ctx.mirror);
  return ranked[Math.min(roomIndexFor(o, ctx.mirror), ranked.length - 1)] ?? null;
}

const roomTarget = (room: DefensibleRoom): Target => ({ x: room.centre.x, y: room.centre.y, label: `room(${Math.round(room.centre.x)},${Math.round(room.centre.y)})` });
const ownFlags = (o: Observation, freeOnly: boolean): Target[] =>
  o.flags.filter((f) => f.team === o.teamId && (!freeOnly || f.carrierId === 0)).map((f) => ({ x: f.x, y: f.y, label: `flag#${f.id}` }));

export function defenseTargets(o: Observation, ctx: ZoneContext): Target[] {
  const room = defendedRoom(o, ctx);
  return room ? [roomTarget(room)] : ownFlags(o, false);
}

const DELIVERY_CROWD_PX = 600;

/** A carrier heads for the defended room (when it or an ally can reach it), else a free own flag, else a crowded friendly vehicle. */
export function deliveryTargets(o: Observation, ctx: ZoneContext): Target[] {
  const room = defendedRoom(o, ctx, [o.self, ...o.allies.filter((a) => a.health > 0)]);
  if (room) return [roomTarget(room)];
  const flags = ownFlags(o, true);
  if (flags.length > 0) return flags;
  const others = [...o.allies, ...o.enemies].filter((p) => p.health > 0);
  const crowd = (v: Point) => others.filter((p) => Math.hypot(p.x - v.x, p.y - v.y) <= DELIVERY_CROWD_PX).length;
  return o.vehicles
    .filter((v) => v.team === o.teamId && v.health > 0)
    .map((v) => ({ v, crowd: crowd(v) }))
    .sort((a, b) => b.crowd - a.crowd)
    .map(({ v }) => ({ x: v.x, y: v.y, label: `veh#${v.id}` }));
}

/** What a chaos bot remembers for its personality's targets during one life. */
export interface PersonalityTargetState {
  homeSpawn: Point | null;
  ambush: Point | null;
}

const TEAMPLAY_QUIET_PX = 1000;
const CLUSTER_PX = 800;
const CLUSTER_FAR_PX = 700;
const ISOLATION_PX = 600;
const AMBUSH_QUIET_PX = 1400;
const AMBUSH_FROM_HOME_PX = 1500;
const AMBUSH_AHEAD_PX = 220;

const d = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

function densestAllyCluster(o: Observation): Target | null {
  const live = o.allies.filter((a) => a.health > 0);
  let best: ObservedPlayer[] = [];
  for (const a of live) {
    const members = live.filter((b) => d(a, b) <= CLUSTER_PX);
    if (members.length > best.length) best = members;
  }
  if (best.length < 2) return null;
  const centre = { x: best.reduce((s, a) => s + a.x, 0) / best.length, y: best.reduce((s, a) => s + a.y, 0) / best.length };
  return d(centre, o.self) > CLUSTER_FAR_PX ? { ...centre, label: `pack×${best.length}` } : null;
}

function weakestIsolatedEnemy(o: Observation): Target | null {
  const live = o.enemies.filter((e) => e.health > 0);
  let best: { e: ObservedPlayer; score: number } | null = null;
  for (const e of live) {
    if (live.some((other) => other !== e && d(other, e) <= ISOLATION_PX)) continue;
    const fraction = e.maxHealth > 0 ? Math.min(1, e.health / e.maxHealth) : 1;
    const score = d(e, o.self) * (1 - 0.4 * (1 - fraction)) * 0.6;
    if (!best || score < best.score) best = { e, score };
  }
  return best ? { x: best.e.x, y: best.e.y, label: `isolated p${best.e.id}` } : null;
}

function ambushPoint(o: Observation, state: PersonalityTargetState): Target | null {
  if (!state.ambush) {
    const home = state.homeSpawn ?? o.self;
    const exits = o.portals.flatMap((p) => p.destinations).filter((x) => d(x, home) >= AMBUSH_FROM_HOME_PX);
    const exit = exits.sort((a, b) => d(a, o.self) - d(b, o.self))[0];
    if (!exit) return null;
    // Just in front of the exit, on the side the bot comes from.
    const away = d(exit, o.self) || 1;
    state.ambush = { x: exit.x + ((o.self.x - exit.x) / away) * AMBUSH_AHEAD_PX, y: exit.y + ((o.self.y - exit.y) / away) * AMBUSH_AHEAD_PX };
  }
  return { ...state.ambush, label: "ambush" };
}

/** The chaos bot's own targets by its traits; null hands over to the default objective targets. */
export function personalityTarget(o: Observation, traits: Traits, state: PersonalityTargetState): Target | null {
  const nearestEnemy = Math.min(Infinity, ...o.enemies.filter((e) => e.health > 0).map((e) => d(e, o.self)));
  if (traits.teamplay >= 0.6 && nearestEnemy > TEAMPLAY_QUIET_PX) {
    const pack = densestAllyCluster(o);
    if (pack) return pack;
  }
  if (traits.teamplay < 0.25 && traits.patience >= 0.5) {
    const prey = weakestIsolatedEnemy(o);
    if (prey) return prey;
  }
  if (traits.patience >= 0.75 && nearestEnemy > AMBUSH_QUIET_PX) return ambushPoint(o, state);
  return null;
}
