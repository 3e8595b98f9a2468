// The patrol of an idle bot over its side's waypoints: travelling from node to node (slowing near
// remembered enemies and at sharp corners), scanning at dead ends, raising an alert when an enemy
// is remembered close by and chasing it once the alert has lasted, then going back to its round.
import type { RandomSource } from "../random";

/** A waypoint of a side's patrol round and the one it leads to. */
export interface PatrolNode {
  id: number;
  x: number;
  y: number;
  next: number | null;
}

export type PatrolMode = "traveling" | "scanning" | "engaging";

export interface PatrolState {
  mode: PatrolMode;
  nodeId: number;
  history: number[];
  scanUntilMs: number;
  scanAngle: number;
  alertSinceMs: number | null;
  alertUntilMs: number;
  cooldownUntilMs: number;
  cornerUntilMs: number;
  cornerNodeId: number;
}

export const freshPatrol = (): PatrolState => ({
  mode: "traveling",
  nodeId: -1,
  history: [],
  scanUntilMs: 0,
  scanAngle: 0,
  alertSinceMs: null,
  alertUntilMs: 0,
  cooldownUntilMs: 0,
  cornerUntilMs: 0,
  cornerNodeId: -1,
});

export interface PatrolInput {
  nowMs: number;
  dtMs: number;
  x: number;
  y: number;
  /** Facing in radians. */
  facing: number;
  points: readonly PatrolNode[];
  caution: number;
  /** The aggressiveness setting, 0..100. */
  aggressiveness: number;
  wallNear: boolean;
  remembered: { x: number; y: number } | null;
  seen: { x: number; y: number } | null;
  random: RandomSource;
}

export interface PatrolMove {
  goal: { x: number; y: number } | null;
  /** Thrust share, 0..1. */
  power: number;
  /** Velocity kept this step (1 = no braking). */
  brake: number;
  /** Where to look while scanning. */
  faceAngle: number | null;
  debug: string;
}

const NODE_REACHED_PX = 100;
const HISTORY = 32;
const SLOW_NEAR_ENEMY_PX = 400;
const CORNER_TURN_RAD = Math.PI / 3;
const STOP_TURN_RAD = Math.PI / 2;
const CORNER_NEAR_PX = 80;
const SCAN_RAD_PER_S = 1.5;
const SCAN_BRAKE = 0.8;
const ALERT_MS = 1500;
const ALERT_NEAR_SEEN_PX = 500;
const ALERT_NEAR_PX = 800;
const GIVE_UP_PX = 1200;
const ALERT_COOLDOWN_MS = 3000;

const d = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);
const between = (r: RandomSource, lo: number, hi: number) => lo + r() * (hi - lo);

/** The absolute turn (radians) from the way a→b to the way b→c. */
function turnAt(a: { x: number; y: number }, b: { x: number; y: number }, c: { x: number; y: number }): number {
  const ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  const lu = Math.hypot(ux, uy), lv = Math.hypot(vx, vy);
  if (lu === 0 || lv === 0) return 0;
  const cos = Math.min(1, Math.max(-1, (ux * vx + uy * vy) / (lu * lv)));
  return Math.acos(cos);
}

function alertStep(s: PatrolState, i: PatrolInput): PatrolMove | null {
  const enemy = i.seen ?? i.remembered;
  const dist = enemy ? d(enemy, i) : Infinity;
  if (s.mode === "engaging") {
    if (i.seen) s.alertUntilMs = i.nowMs + ALERT_MS;
    if (!enemy || i.nowMs >= s.alertUntilMs || dist > GIVE_UP_PX) {
      Object.assign(s, { mode: "traveling", alertSinceMs: null, cooldownUntilMs: i.nowMs + ALERT_COOLDOWN_MS });
      return null;
    }
    return { goal: enemy, power: 1, brake: 1, faceAngle: null, debug: "patrol: engaging" };
  }
  if (i.nowMs < s.cooldownUntilMs || !enemy) return null;
  if (i.remembered && d(i.remembered, i) <= (i.seen ? ALERT_NEAR_SEEN_PX : ALERT_NEAR_PX)) {
    s.alertUntilMs = i.nowMs + ALERT_MS;
    s.alertSinceMs ??= i.nowMs;
  }
  if (i.nowMs >= s.alertUntilMs) s.alertSinceMs = null;
  const alertFor = s.alertSinceMs === null ? -1 : i.nowMs - s.alertSinceMs;
  if (i.seen || (alertFor >= 0 && alertFor >= 400 - i.aggressiveness * 3)) {
    Object.assign(s, { mode: "engaging", alertUntilMs: i.nowMs + ALERT_MS });
    return { goal: enemy, power: 1, brake: 1, faceAngle: null, debug: "patrol: engaging" };
  }
  return null;
}

export function patrolStep(s: PatrolState, i: PatrolInput): PatrolMove {
  const alert = alertStep(s, i);
  if (alert) return alert;
  if (s.mode === "scanning") {
    s.scanAngle += (SCAN_RAD_PER_S * i.dtMs) / 1000;
    if (i.nowMs < s.scanUntilMs) return { goal: null, power: 0, brake: Math.pow(SCAN_BRAKE, i.dtMs / 16.7), faceAngle: s.scanAngle, debug: "patrol: scanning" };
    // Back along the way it came: the node before the dead end, else a random start.
    while (s.history.length > 0 && s.history[s.history.length - 1] === s.nodeId) s.history.pop();
    const back = s.history.pop();
    s.nodeId = back ?? i.points[Math.floor(i.random() * i.points.length)]?.id ?? -1;
    s.mode = "traveling";
  }
  let node = i.points.find((p) => p.id === s.nodeId);
  if (!node) {
    node = i.points[Math.floor(i.random() * i.points.length)];
    if (!node) return { goal: null, power: 0, brake: 1, faceAngle: null, debug: "patrol: no waypoints" };
    s.nodeId = node.id;
  }
  const successors = i.points.filter((p) => p.id === node!.next);
  if (d(node, i) <= NODE_REACHED_PX) {
    s.history.push(node.id);
    if (s.history.length > HISTORY) s.history.shift();
    if (successors.length === 0) {
      Object.assign(s, { mode: "scanning", scanUntilMs: i.nowMs + between(i.random, 600, 1000), scanAngle: i.facing });
      return { goal: null, power: 0, brake: 1, faceAngle: i.facing, debug: "patrol: dead end — scanning" };
    }
    const next = successors[Math.floor(i.random() * successors.length)];
    const sharp = turnAt(i, node, next) > STOP_TURN_RAD;
    s.nodeId = next.id;
    return { goal: next, power: sharp ? 0 : 1, brake: sharp ? 0 : 1, faceAngle: null, debug: sharp ? "patrol: sharp turn — stop" : "patrol: next node" };
  }
  let power = 1;
  if (i.remembered && d(i.remembered, i) < SLOW_NEAR_ENEMY_PX) power *= 1 - (1 - d(i.remembered, i) / SLOW_NEAR_ENEMY_PX) * 0.4 * i.caution;
  // A sharp corner ahead near walls: pause briefly, then take it slowly.
  const after = successors[0];
  let brake = 1;
  if (after && i.wallNear && d(node, i) <= NODE_REACHED_PX + CORNER_NEAR_PX && turnAt(i, node, after) > CORNER_TURN_RAD) {
    if (s.cornerNodeId !== node.id) Object.assign(s, { cornerNodeId: node.id, cornerUntilMs: i.nowMs + 100 + i.caution * 150 });
    if (i.nowMs < s.cornerUntilMs) return { goal: node, power: 0, brake: 0.7, faceAngle: null, debug: "patrol: corner pause" };
    power *= 0.5 + (1 - i.caution) * 0.3;
    brake = 1;
  }
  return { goal: node, power, brake, faceAngle: null, debug: "patrol: traveling" };
}
