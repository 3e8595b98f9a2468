// Click-to-move and target lock of the local player.
import { DIRECTIONS, VEL_SCALE, angleOfDirection, directionDiff, directionOfAngle, type PhysicsBody, type VehicleParams } from "../game/physics";
import type { Dummy, Side } from "./dummies";

export type Interaction = { kind: "open" | "close" | "pickup"; x: number; y: number };

export interface MoveOrder {
  active: boolean;
  x: number;
  y: number;
  followIdx: number;
  queue: { x: number; y: number }[];
  heading: number;
  interaction: Interaction | null;
}

export const createMoveOrder = (): MoveOrder => ({ active: false, x: 0, y: 0, followIdx: -1, queue: [], heading: 0, interaction: null });

/** A move command: replaces the order, or appends to its queue. */
export function orderMove(o: MoveOrder, x: number, y: number, queued: boolean, heading: number): void {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  if (queued && o.active) {
    o.queue.push({ x, y });
    return;
  }
  o.active = true;
  o.x = x;
  o.y = y;
  o.followIdx = -1;
  o.queue.length = 0;
  o.heading = heading;
}

export function clearMoveOrder(o: MoveOrder): void {
  o.active = false;
  o.followIdx = -1;
  o.queue.length = 0;
  o.interaction = null;
}

/** Steering towards a goal; path finding replaces this straight line once bots can plan paths. */
export type Steer = (fromX: number, fromY: number, toX: number, toY: number) => number;
export const straightSteer: Steer = (fx, fy, tx, ty) => directionOfAngle(Math.atan2((ty - fy) / 0.7, tx - fx));

export interface MoveStepContext {
  dummies: readonly Dummy[];
  params: VehicleParams;
  thrustDisabled: boolean;
  steer: Steer;
  perform: (interaction: Interaction) => void;
}

/** One frame of click-to-move; returns true while the order drives the vehicle. */
export function stepMoveOrder(o: MoveOrder, b: PhysicsBody, dt: number, c: MoveStepContext): boolean {
  if (!o.active) return false;
  const following = o.followIdx >= 0;
  if (following) {
    const d = c.dummies[o.followIdx];
    if (!d || !d.alive) {
      clearMoveOrder(o);
      return false;
    }
    o.x = d.body.x;
    o.y = d.body.y;
  }
  const dx = o.x - b.x;
  const dy = o.y - b.y;
  const dist = Math.hypot(dx, dy);
  const intermediate = !following && o.queue.length > 0;
  const radius = following ? 60 : intermediate ? 56 : 20;
  const movingAway = b.vx * dx + b.vy * dy < 0;
  if (dist <= radius || (intermediate && dist <= 56 * 1.6 && movingAway)) {
    if (intermediate) {
      const next = o.queue.shift()!;
      o.x = next.x;
      o.y = next.y;
      return true;
    }
    if (!following) {
      const act = o.interaction;
      clearMoveOrder(o);
      if (act && Math.hypot(act.x - b.x, act.y - b.y) <= 80) c.perform(act);
      return false;
    }
    return true;
  }
  const want = c.steer(b.x, b.y, o.x, o.y);
  const smooth = 1 - Math.exp(-dt / 120);
  o.heading = (o.heading + directionDiff(o.heading, want) * smooth + DIRECTIONS) % DIRECTIONS;
  const diff = directionDiff(b.direction, o.heading);
  if (Math.abs(diff) > 3) {
    const rate = (c.params.rollRotate / 1000) * (dt / 10);
    b.direction = (b.direction + Math.max(-rate, Math.min(rate, diff)) + DIRECTIONS) % DIRECTIONS;
  }
  if (!c.thrustDisabled) {
    const push = c.params.rollThrust * 0.75 * (dt / 10);
    const a = angleOfDirection(o.heading);
    b.vx += Math.cos(a) * push;
    b.vy += Math.sin(a) * push;
    const thrust = Math.min(c.params.rollThrust, 127);
    const frictionTerm = Math.trunc((c.params.rollFriction * 800) / 255);
    const s = c.params.rollTopSpeed > 0 ? c.params.rollTopSpeed * 10 : Infinity;
    const t = frictionTerm === 0 ? s : ((thrust * 480) / 127) * (10000 / frictionTerm);
    const cap = Math.min(t, s) / VEL_SCALE;
    const speed = Math.hypot(b.vx, b.vy);
    if (speed > cap) {
      b.vx *= cap / speed;
      b.vy *= cap / speed;
    }
  }
  b.animState = "thrusting";
  b.thrustDirection = "forward";
  return true;
}

// ---- target lock ---------------------------------------------------------------------------

export interface TargetLock {
  active: boolean;
  targetIdx: number;
  offsetDeg: number;
}

export const createTargetLock = (): TargetLock => ({ active: false, targetIdx: -1, offsetDeg: 0 });

/** Toggles the lock onto the nearest living dummy of the other side. */
export function toggleTargetLock(lock: TargetLock, alive: boolean, b: PhysicsBody, side: Side, dummies: readonly Dummy[]): void {
  if (lock.active) {
    lock.active = false;
    lock.targetIdx = -1;
    return;
  }
  if (!alive) return;
  let best = Infinity;
  let idx = -1;
  dummies.forEach((d, i) => {
    if (!d.alive || d.team === side) return;
    const d2 = (d.body.x - b.x) ** 2 + (d.body.y - b.y) ** 2;
    if (d2 < best) {
      best = d2;
      idx = i;
    }
  });
  lock.active = idx >= 0;
  lock.targetIdx = idx;
  lock.offsetDeg = 0;
}

export interface LockContext {
  mouseAim: boolean;
  rotateLeft: boolean;
  rotateRight: boolean;
  muzzleVelocity: number;
  inheritedSpeed: number;
  rollRotate: number;
}

const MAX_OFFSET_DEG = 10;

/** Keeps the aim on the locked target; returns the aim angle (world radians) or null when lost. */
export function stepTargetLock(lock: TargetLock, b: PhysicsBody, dummies: readonly Dummy[], c: LockContext): number | null {
  if (!lock.active) return null;
  const t = dummies[lock.targetIdx];
  if (!t || !t.alive) {
    lock.active = false;
    lock.targetIdx = -1;
    return null;
  }
  let tx = t.body.x;
  let ty = t.body.y;
  if (c.inheritedSpeed !== 0 && c.muzzleVelocity > 0) {
    const flightTicks = Math.hypot(tx - b.x, ty - b.y) / (c.muzzleVelocity / 1000);
    const k = (c.inheritedSpeed / 1000) * (flightTicks / 100);
    tx -= b.vx * k;
    ty -= b.vy * k;
  }
  const toTarget = Math.atan2(ty - b.y, tx - b.x);
  const current = angleOfDirection(b.direction);
  let aim: number;
  if (c.mouseAim) {
    const maxTurn = (c.rollRotate / 1000) * ((2 * Math.PI) / DIRECTIONS);
    const diff = Math.atan2(Math.sin(toTarget - current), Math.cos(toTarget - current));
    const step = Math.max(-maxTurn, Math.min(maxTurn, diff));
    aim = current + step;
    const off = Math.atan2(Math.sin(aim - toTarget), Math.cos(aim - toTarget));
    const lim = (MAX_OFFSET_DEG * Math.PI) / 180;
    if (Math.abs(off) > lim) aim = toTarget + Math.sign(off) * lim;
  } else {
    if (c.rotateLeft) lock.offsetDeg = Math.max(-MAX_OFFSET_DEG, lock.offsetDeg - 2);
    if (c.rotateRight) lock.offsetDeg = Math.min(MAX_OFFSET_DEG, lock.offsetDeg + 2);
    aim = toTarget + (lock.offsetDeg * Math.PI) / 180;
  }
  b.direction = directionOfAngle(aim);
  return aim;
}
