// The target-directed brain's route: which target becomes the goal (spread over squads, the
// committed one kept while not much farther), the portal and switch steps that lead there, and the
// time-outs that blacklist goals and steps a bot cannot make progress on.
import { findGridPath, NAV_TILE_PX, type NavGrid } from "../../game/gridPath";
import type { Observation } from "../brainSeam";
import { planWarps, type WarpAction, type WarpGraph } from "./warpGraph";
import type { Target } from "./zoneTargets";

export interface RouteOptions {
  squads: number;
  soloEligible: boolean;
  laneNavigation: boolean;
  arriveRadius: number;
}

export interface RouteState {
  goal: Target | null;
  steps: WarpAction[];
  routeSinceMs: number;
  replanAtMs: number;
  goalBlacklist: Map<string, number>;
  stepBlacklist: Map<string, number>;
  /** A random number of this bot, fixed for its life, that spreads bots without squads. */
  variance: number;
  step: { id: string; best: number; sinceMs: number } | null;
  stay: { x: number; y: number; sinceMs: number };
  moved: { x: number; y: number; sinceMs: number };
  portalUsedMs: number;
  portalTry: { id: string; x: number; y: number; ms: number } | null;
}

export const freshRoute = (variance: number): RouteState => ({
  goal: null,
  steps: [],
  routeSinceMs: 0,
  replanAtMs: 0,
  goalBlacklist: new Map(),
  stepBlacklist: new Map(),
  variance,
  step: null,
  stay: { x: NaN, y: NaN, sinceMs: 0 },
  moved: { x: NaN, y: NaN, sinceMs: 0 },
  portalUsedMs: -Infinity,
  portalTry: null,
});

const FIRST_TARGETS = 6;
const COMMIT_SLACK = 1.3;
const STEP_REACH_PX = 130;
const STEP_CHECK_BUDGET = 24000;
const MAX_STEP_RETRIES = 3;
const PORTAL_REACH_PX = 24;
const PORTAL_EVERY_MS = 1500;
const PORTAL_NO_WARP_MS = 1400;
const PORTAL_STAY_PX = 400;
const SWITCH_PASS_PX = 161;
const STALL_GAIN_PX = 30;
const STALL_MS = 5000;
const STALL_NEAR_PX = 420;
const STEP_REACHED_PX = 230;
const GOAL_MOVED_PX = 400;

const listed = (list: Map<string, number>, key: string, nowMs: number) => (list.get(key) ?? -Infinity) > nowMs;
const d = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);

/** How far the first targets are rotated so the bots of a team spread over them. */
export function rotationOffset(count: number, o: Observation, opts: RouteOptions, variance: number): number {
  if (count <= 1) return 0;
  const team = [o.self.playerId, ...o.allies.filter((a) => a.health > 0).map((a) => a.id)];
  const solo = opts.soloEligible && team.length >= 6 && !o.allies.some((a) => a.health > 0 && a.id > 0 && a.id < o.self.playerId);
  if (solo) return count - 1;
  if (opts.squads > 1) return (o.self.playerId % opts.squads) % count;
  return Math.floor(variance * count);
}

/** Whether the bot can walk to a step's stand point: the A* path reaches it or ends within 130 px. */
function walkable(grid: NavGrid | null, from: { x: number; y: number }, to: { x: number; y: number }): boolean {
  if (!grid) return true;
  const tile = (v: number) => Math.floor(v / NAV_TILE_PX);
  const path = findGridPath(grid, { tx: tile(from.x), ty: tile(from.y) }, { tx: tile(to.x), ty: tile(to.y) }, STEP_CHECK_BUDGET);
  if (!path || path.points.length === 0) return false;
  return path.reached || d(path.points[path.points.length - 1], to) <= STEP_REACH_PX;
}

/** A route to the target whose first step the bot can walk to; null when there is none. */
function routeTo(o: Observation, graph: WarpGraph, grid: NavGrid | null, target: Target, s: RouteState): WarpAction[] | null {
  const avoid = new Set([...s.stepBlacklist].filter(([, until]) => until > o.nowMs).map(([id]) => id));
  for (let attempt = 0; attempt <= MAX_STEP_RETRIES; attempt++) {
    const plan = planWarps(graph, o.self, target, avoid);
    if (!plan) return null;
    const first = plan.actions[0];
    if (!first || walkable(grid, o.self, first.at)) return plan.actions;
    avoid.add(first.id);
  }
  return null;
}

function replan(s: RouteState, o: Observation, targets: readonly Target[], graph: WarpGraph | null, grid: NavGrid | null, opts: RouteOptions): string {
  const open = targets.filter((t) => !listed(s.goalBlacklist, t.label, o.nowMs));
  s.step = null;
  s.routeSinceMs = o.nowMs;
  if (open.length === 0) {
    s.goal = null;
    s.steps = [];
    s.replanAtMs = o.nowMs + 2000;
    return "no objective targets";
  }
  const cost = (t: Target) => (graph ? (planWarps(graph, o.self, t)?.cost ?? Infinity) : d(o.self, t));
  const ordered = open.map((t) => ({ t, c: cost(t) })).sort((a, b) => a.c - b.c);
  const head = ordered.slice(0, FIRST_TARGETS);
  const k = rotationOffset(head.length, o, opts, s.variance);
  const rotated = [...head.slice(k), ...head.slice(0, k), ...ordered.slice(FIRST_TARGETS)];
  const committed = s.goal ? rotated.findIndex((e) => e.t.label === s.goal!.label) : -1;
  if (committed > 0 && rotated[committed].c <= COMMIT_SLACK * rotated[0].c) rotated.unshift(...rotated.splice(committed, 1));
  for (const { t } of rotated.slice(0, 8)) {
    const steps = graph ? routeTo(o, graph, grid, t, s) : [];
    if (steps) {
      Object.assign(s, { goal: t, steps, replanAtMs: Infinity });
      return `goal ${t.label} (${steps.length} steps)`;
    }
  }
  Object.assign(s, { goal: ordered[0].t, steps: [], replanAtMs: o.nowMs + 1500 });
  return `no route — nearest ${ordered[0].t.label}`;
}

export interface RouteAnswer {
  goal: Target | null;
  /** Where to walk now: the next step's stand point, else the goal. */
  walkTo: { x: number; y: number } | null;
  /** The step the bot walks to, or null when it walks to the goal. */
  step: WarpAction | null;
  usePortal: number | null;
  arrived: boolean;
  debug: string;
}

function blacklistGoal(s: RouteState, nowMs: number, ms: number, replanInMs: number): void {
  if (s.goal) s.goalBlacklist.set(s.goal.label, nowMs + ms);
  s.replanAtMs = nowMs + replanInMs;
}

function watchProgress(s: RouteState, o: Observation, opts: RouteOptions): string | null {
  if (d(o.self, s.stay) > 250 || !(s.stay.x === s.stay.x)) s.stay = { x: o.self.x, y: o.self.y, sinceMs: o.nowMs };
  if (d(o.self, s.moved) >= 24 || !(s.moved.x === s.moved.x)) s.moved = { x: o.self.x, y: o.self.y, sinceMs: o.nowMs };
  if (o.nowMs - s.stay.sinceMs >= (opts.laneNavigation ? 30000 : 12000)) {
    blacklistGoal(s, o.nowMs, 20000, 500);
    if (s.steps[0]) s.stepBlacklist.set(s.steps[0].id, o.nowMs + 20000);
    s.stay.sinceMs = o.nowMs;
    return "stayed put — blacklist goal";
  }
  const routeAge = o.nowMs - s.routeSinceMs;
  if (o.nowMs - s.moved.sinceMs >= (opts.laneNavigation ? 15000 : 6000) || routeAge >= (opts.laneNavigation ? 62500 : 25000)) {
    blacklistGoal(s, o.nowMs, 12000, 0);
    s.moved.sinceMs = o.nowMs;
    return "no progress — blacklist goal";
  }
  return null;
}

function stepStalled(s: RouteState, o: Observation, step: WarpAction): string | null {
  const dist = d(o.self, step.at);
  if (!s.step || s.step.id !== step.id) s.step = { id: step.id, best: dist, sinceMs: o.nowMs };
  if (dist <= s.step.best - STALL_GAIN_PX) Object.assign(s.step, { best: dist, sinceMs: o.nowMs });
  if (dist > STALL_NEAR_PX || o.nowMs - s.step.sinceMs < STALL_MS) return null;
  const portal = step.kind === "portal" ? o.portals.find((p) => p.id === step.objectId) : null;
  const reached = dist <= STEP_REACHED_PX || (portal && dist <= Math.max(portal.halfWidth, portal.halfHeight) + PORTAL_REACH_PX);
  s.stepBlacklist.set(step.id, o.nowMs + (reached ? 10000 : 15000));
  if (reached) blacklistGoal(s, o.nowMs, 8000, 300);
  else s.replanAtMs = o.nowMs + 300;
  return reached ? `step ${step.id} reached but stuck — blacklist` : `step ${step.id} never reached — blacklist`;
}

/** One decision of the route: plan when due, follow the steps, and time out what makes no progress. */
export function routeStep(s: RouteState, o: Observation, targets: readonly Target[], graph: WarpGraph | null, grid: NavGrid | null, opts: RouteOptions): RouteAnswer {
  let debug = "";
  const current = s.goal ? targets.find((t) => t.label === s.goal!.label) : undefined;
  if (s.goal && !current) s.replanAtMs = Math.min(s.replanAtMs, o.nowMs + 200);
  else if (s.goal && current && d(current, s.goal) > GOAL_MOVED_PX) s.replanAtMs = Math.min(s.replanAtMs, o.nowMs + 1200);
  if (current) s.goal = current;
  if (!s.goal || o.nowMs >= s.replanAtMs) debug = replan(s, o, targets, graph, grid, opts);
  const idle = { goal: s.goal, walkTo: null, step: null, usePortal: null, arrived: false };
  if (!s.goal) return { ...idle, debug };
  const timedOut = watchProgress(s, o, opts);
  if (timedOut) return { ...idle, debug: timedOut };
  if (s.steps.length === 0 && d(o.self, s.goal) <= opts.arriveRadius) {
    s.replanAtMs = o.nowMs + 1500;
    return { ...idle, arrived: true, debug: "reached flag region" };
  }
  // A portal that did not warp the bot within 1400 ms while it stayed near is blacklisted.
  if (s.portalTry && o.nowMs - s.portalTry.ms >= PORTAL_NO_WARP_MS) {
    if (d(o.self, s.portalTry) <= PORTAL_STAY_PX) {
      s.stepBlacklist.set(s.portalTry.id, o.nowMs + 15000);
      s.replanAtMs = o.nowMs;
    }
    s.portalTry = null;
  }
  const step = s.steps[0] ?? null;
  if (!step) return { ...idle, walkTo: s.goal, debug: `to ${s.goal.label}` };
  if (step.kind === "switch") {
    const sw = o.switches.find((x) => x.id === step.objectId);
    if (sw && !sw.canOperate) {
      s.stepBlacklist.set(step.id, o.nowMs + 15000);
      s.replanAtMs = o.nowMs;
      return { ...idle, debug: `switch #${sw.id} not operable — blacklist` };
    }
    const doors = o.doors.filter((x) => sw?.doorIds.includes(x.id));
    if (doors.length > 0 ? doors.every((x) => x.open) : d(o.self, step.at) <= SWITCH_PASS_PX) {
      s.steps.shift();
      s.step = null;
      return { ...idle, walkTo: s.steps[0]?.at ?? s.goal, step: s.steps[0] ?? null, debug: `switch #${step.objectId} passed` };
    }
  }
  const stalled = stepStalled(s, o, step);
  if (stalled) return { ...idle, debug: stalled };
  if (step.kind === "portal") {
    const portal = o.portals.find((p) => p.id === step.objectId);
    const inside = portal && Math.abs(portal.x - o.self.x) <= portal.halfWidth + PORTAL_REACH_PX && Math.abs(portal.y - o.self.y) <= portal.halfHeight + PORTAL_REACH_PX;
    if (portal && inside && o.nowMs - s.portalUsedMs >= PORTAL_EVERY_MS) {
      s.portalUsedMs = o.nowMs;
      s.portalTry = { id: step.id, x: o.self.x, y: o.self.y, ms: o.nowMs };
      s.steps.shift();
      s.step = null;
      return { ...idle, walkTo: null, step, usePortal: portal.id, debug: `operate portal #${portal.id} → ${s.goal.label}` };
    }
  }
  return { ...idle, walkTo: step.at, step, debug: `to ${s.goal.label} via ${step.kind} #${step.objectId}` };
}

// ---- group push -------------------------------------------------------------------------------

export interface RallyState {
  sinceMs: number | null;
}

const RALLY_LAST_STEP_PX = 360;
const RALLY_GOAL_FAR_PX = 1180;
const RALLY_MATES_PX = 520;
const RALLY_ALLY_AT_GOAL_PX = 650;
const RALLY_MAX_MS = 10000;

/** Attackers wait short of the goal (or its last step) until two squad mates or an ally at the goal join, for at most 10 s. */
export function rallyStep(r: RallyState, o: Observation, goal: { x: number; y: number }, lastStep: { x: number; y: number } | null, engageRange: number, squadMates: readonly number[]): "wait" | "push" | null {
  const toGoal = d(o.self, goal);
  const short = lastStep ? d(o.self, lastStep) <= RALLY_LAST_STEP_PX : toGoal >= 0.95 * engageRange && toGoal <= RALLY_GOAL_FAR_PX;
  if (!short) {
    r.sinceMs = null;
    return null;
  }
  const live = o.allies.filter((a) => a.health > 0);
  const mates = live.filter((a) => squadMates.includes(a.id) && d(a, o.self) <= RALLY_MATES_PX).length;
  const atGoal = live.some((a) => d(a, goal) <= RALLY_ALLY_AT_GOAL_PX);
  if (mates >= 2 || atGoal) return r.sinceMs === null ? null : ((r.sinceMs = null), "push");
  r.sinceMs ??= o.nowMs;
  if (o.nowMs - r.sinceMs >= RALLY_MAX_MS) return "push";
  return "wait";
}
