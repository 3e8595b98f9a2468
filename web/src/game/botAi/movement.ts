// The bots' light movement integration: thrust along a direction, braking limits, friction, the top
// speed, walls that bounce an axis back, turning to face the aim; the coasting used while the AI is
// off; and the reset of a bot whose motion went non-finite.
import { DIRECTIONS, directionDiff, directionOfAngle, type VehicleParams } from "../physics";
import type { PhysicsBody } from "../physicsBody";
import type { SimLevel } from "../terrain";
import { pointInWall } from "../terrain";

export const VELOCITY_SCALE = 1500;
const VERTICAL = 0.7;
const STOP_SPEED = 5;
const WALL_BOUNCE = 0.3;

export interface MoveInput {
  /** Thrust direction (any length; zero = none) and its strength (1 = full thrust). */
  dx: number;
  dy: number;
  power: number;
  /** Extra velocity pushes (separation, wall repulsion, dodges), already scaled. */
  pushX: number;
  pushY: number;
  /** Braking factor per tick (1 = none). */
  brake: number;
  ignoreTopSpeed: boolean;
}

export const noMove = (): MoveInput => ({ dx: 0, dy: 0, power: 0, pushX: 0, pushY: 0, brake: 1, ignoreTopSpeed: false });

/** Bot thrust for `ticks` ticks: rollThrust × 0.75 × ticks. */
export const thrustFor = (p: VehicleParams, ticks: number) => p.rollThrust * 0.75 * ticks;

function blocked(level: SimLevel | null, x: number, y: number): boolean {
  return level !== null && pointInWall(level, x, y);
}

/** One brain-frame step of `ticks` 10 ms ticks. */
export function integrateBot(b: PhysicsBody, p: VehicleParams, m: MoveInput, ticks: number, level: SimLevel | null, radius: number): void {
  const len = Math.hypot(m.dx, m.dy);
  let ax = 0, ay = 0;
  if (len > 0 && m.power > 0) {
    const t = thrustFor(p, ticks) * m.power;
    ax = (m.dx / len) * t;
    ay = (m.dy / len) * t;
  }
  // Thrust against the motion brakes at most backwardThrust × 0.75 × ticks per frame.
  const speed = Math.hypot(b.vx, b.vy);
  if (speed > 0) {
    const along = (ax * b.vx + ay * b.vy) / speed;
    const limit = p.backwardThrust * 0.75 * ticks;
    if (along < -limit) {
      const scale = limit / -along;
      ax *= scale;
      ay *= scale;
    }
  }
  b.vx += ax + m.pushX;
  b.vy += ay + m.pushY;
  if (m.brake < 1) {
    const f = Math.pow(m.brake, ticks);
    b.vx *= f;
    b.vy *= f;
  }
  const friction = Math.max(0, (1000 - ((p.rollFriction * (800 / 255)) / 8) * ticks) / 1000);
  b.vx *= friction;
  b.vy *= friction;
  const v = Math.hypot(b.vx, b.vy);
  if (!m.ignoreTopSpeed && p.rollTopSpeed > 0 && v > p.rollTopSpeed) {
    b.vx *= p.rollTopSpeed / v;
    b.vy *= p.rollTopSpeed / v;
  }
  if (Math.hypot(b.vx, b.vy) < STOP_SPEED) b.vx = b.vy = 0;
  moveWithWalls(b, ticks, level, radius);
}

function moveWithWalls(b: PhysicsBody, ticks: number, level: SimLevel | null, radius: number): void {
  b.prevX = b.x;
  b.prevY = b.y;
  const nx = b.x + (b.vx / VELOCITY_SCALE) * ticks;
  const edgeX = nx + Math.sign(b.vx) * radius;
  if (b.vx !== 0 && blocked(level, edgeX, b.y)) b.vx = -b.vx * WALL_BOUNCE;
  else b.x = nx;
  const ny = b.y + (b.vy / VELOCITY_SCALE) * ticks * VERTICAL;
  const edgeY = ny + Math.sign(b.vy) * radius;
  if (b.vy !== 0 && blocked(level, b.x, edgeY)) b.vy = -b.vy * WALL_BOUNCE;
  else b.y = ny;
}

/** While the AI is off: velocity × (friction/1000)^(dt/10), top speed cap, stop below 5, move per 10 ms. */
export function coastBot(b: PhysicsBody, p: VehicleParams, dtMs: number, level: SimLevel | null, radius: number): void {
  const f = Math.pow(Math.max(0, Math.min(1, p.rollFriction / 1000)), dtMs / 10);
  b.vx *= f;
  b.vy *= f;
  const v = Math.hypot(b.vx, b.vy);
  if (p.rollTopSpeed > 0 && v > p.rollTopSpeed) {
    b.vx *= p.rollTopSpeed / v;
    b.vy *= p.rollTopSpeed / v;
  }
  if (Math.hypot(b.vx, b.vy) < STOP_SPEED) b.vx = b.vy = 0;
  moveWithWalls(b, dtMs / 10, level, radius);
}

/** Turns the body's direction toward an aim angle: rollRotate/1000 × ticks units, at most 0.55 × the difference + 1. */
export function faceAim(b: PhysicsBody, p: VehicleParams, aim: number, ticks: number): void {
  b.aimAngle = aim;
  const want = directionOfAngle(aim);
  const diff = directionDiff(b.direction, want);
  const step = Math.min((p.rollRotate / 1000) * ticks, 0.55 * Math.abs(diff) + 1);
  const next = Math.abs(diff) <= step ? want : b.direction + Math.sign(diff) * step;
  b.direction = ((next % DIRECTIONS) + DIRECTIONS) % DIRECTIONS;
}

export interface NanReset { velocity: boolean; position: boolean }

/**
 * A non-finite velocity is zeroed; a non-finite position, or one more than 1000 px outside the map,
 * goes back to the spawn. Returns what was reset (null when nothing was).
 */
export function resetNonFinite(b: PhysicsBody, spawnX: number, spawnY: number, mapW: number, mapH: number): NanReset | null {
  const badV = !Number.isFinite(b.vx) || !Number.isFinite(b.vy);
  const out = b.x < -1000 || b.y < -1000 || b.x > mapW + 1000 || b.y > mapH + 1000;
  const badP = !Number.isFinite(b.x) || !Number.isFinite(b.y) || out;
  if (!badV && !badP) return null;
  if (badV || badP) b.vx = b.vy = 0;
  if (badP) {
    b.x = b.prevX = spawnX;
    b.y = b.prevY = spawnY;
  }
  return { velocity: badV, position: badP };
}
