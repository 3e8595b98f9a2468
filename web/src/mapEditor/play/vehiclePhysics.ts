// The test vehicle's fixed step (turning, thrust, friction, speed limits, jump and gravity) and
// its collision circle pushed out of obstacle rectangles and polygons.
import { dcos, dsin } from "../../game/detTrig";
import type { VehicleProperties } from "../model";
import type { Box } from "../geometry";
import type { Point } from "../placement";
import { GRAVITY, JUMP_VELOCITY, collisionCentre, collisionRadius, wrapAngle, type PlayInput, type VehicleState } from "./playState";
import { dexp, len } from "./detMath";

const COS_45 = Math.SQRT1_2;
const MIN_VELOCITY = 0.1;
const MIN_BOUNCE_SPEED = 10;

function approach(value: number, target: number, by: number): number {
  return value < target ? Math.min(target, value + by) : Math.max(target, value - by);
}

/** The speed limit for the motion's direction against the facing. */
function speedLimit(v: VehicleState, props: VehicleProperties, speed: number): number {
  const along = (v.vx * dcos(v.rotation) + v.vy * dsin(v.rotation)) / speed;
  if (along >= COS_45) return props.maxForwardSpeed;
  if (along <= -COS_45) return props.maxBackwardSpeed;
  return props.maxStrafeSpeed;
}

/** One 1/60 s step of the vehicle, changed in place. */
export function stepVehicle(v: VehicleState, input: PlayInput, props: VehicleProperties, step: number): void {
  const turn = (input.turnRight ? 1 : 0) - (input.turnLeft ? 1 : 0);
  if (turn === 0) v.rotationVel = 0;
  else v.rotationVel = approach(v.rotationVel, turn * props.turnSpeed, props.rotationAccel * step);
  v.rotation = wrapAngle(v.rotation + v.rotationVel * step);

  const cos = dcos(v.rotation);
  const sin = dsin(v.rotation);
  const backward = props.backwardThrust === -1 ? props.forwardThrust : props.backwardThrust;
  const thrust = (input.forward ? props.forwardThrust : 0) - (input.backward ? backward : 0);
  const strafe = ((input.strafeRight ? 1 : 0) - (input.strafeLeft ? 1 : 0)) * props.strafeThrust;
  v.vx += (cos * thrust - sin * strafe) * step;
  v.vy += (sin * thrust + cos * strafe) * step;

  const keep = dexp(-props.friction * step);
  v.vx *= keep;
  v.vy *= keep;
  const speed = len(v.vx, v.vy);
  if (speed > 0) {
    const limit = speedLimit(v, props, speed);
    if (speed > limit) {
      v.vx *= limit / speed;
      v.vy *= limit / speed;
    }
  }
  if (Math.abs(v.vx) < MIN_VELOCITY) v.vx = 0;
  if (Math.abs(v.vy) < MIN_VELOCITY) v.vy = 0;
  v.x += v.vx * step;
  v.y += v.vy * step;

  if (input.jump && v.grounded) {
    v.vz = JUMP_VELOCITY;
    v.grounded = false;
  }
  if (!v.grounded || v.z > 0) {
    v.vz -= GRAVITY * step;
    v.z += v.vz * step;
    if (v.z <= 0) {
      v.z = 0;
      v.vz = 0;
      v.grounded = true;
    }
  }
}

/** The point of the rectangle nearest to p (p itself when inside). */
function nearestOnBox(b: Box, p: Point): Point {
  return { x: Math.min(Math.max(p.x, b.x), b.x + b.width), y: Math.min(Math.max(p.y, b.y), b.y + b.height) };
}

function nearestOnSegment(a: Point, b: Point, p: Point): Point {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2));
  return { x: a.x + dx * t, y: a.y + dy * t };
}

function insidePolygon(poly: readonly Point[], p: Point): boolean {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const a = poly[i]!;
    const b = poly[j]!;
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

export interface Contact {
  /** Unit normal pointing out of the obstacle, toward the circle. */
  nx: number;
  ny: number;
  penetration: number;
}

function contactFromNearest(centre: Point, radius: number, nearest: Point, inside: boolean, obstacleCentre: Point): Contact | null {
  if (!inside) {
    const dx = centre.x - nearest.x;
    const dy = centre.y - nearest.y;
    const d = len(dx, dy);
    if (d >= radius || d === 0) return d === 0 ? { nx: 0, ny: -1, penetration: radius } : null;
    return { nx: dx / d, ny: dy / d, penetration: radius - d };
  }
  // The centre is inside: push out along the line from the obstacle's centre, far enough to
  // clear the nearest edge point plus the radius.
  let nx = centre.x - obstacleCentre.x;
  let ny = centre.y - obstacleCentre.y;
  const length = len(nx, ny);
  if (length === 0) {
    nx = 0;
    ny = -1;
  } else {
    nx /= length;
    ny /= length;
  }
  const toEdge = len(centre.x - nearest.x, centre.y - nearest.y);
  return { nx, ny, penetration: toEdge + radius };
}

/** Contact of a circle with a rectangle or a polygon of at least 3 points; null when apart. */
export function circleContact(centre: Point, radius: number, obstacle: Box | readonly Point[]): Contact | null {
  if (!Array.isArray(obstacle)) {
    const box = obstacle as Box;
    const near = nearestOnBox(box, centre);
    const inside = near.x === centre.x && near.y === centre.y;
    if (!inside) return contactFromNearest(centre, radius, near, false, centre);
    const edges = [centre.x - box.x, box.x + box.width - centre.x, centre.y - box.y, box.y + box.height - centre.y];
    const edge = Math.min(...edges);
    const i = edges.indexOf(edge);
    const edgePoint = i === 0 ? { x: box.x, y: centre.y } : i === 1 ? { x: box.x + box.width, y: centre.y } : i === 2 ? { x: centre.x, y: box.y } : { x: centre.x, y: box.y + box.height };
    return contactFromNearest(centre, radius, edgePoint, true, { x: box.x + box.width / 2, y: box.y + box.height / 2 });
  }
  const poly = obstacle as readonly Point[];
  if (poly.length < 3) return null;
  let best: Point = poly[0]!;
  let bestD = Infinity;
  for (let i = 0; i < poly.length; i++) {
    const p = nearestOnSegment(poly[i]!, poly[(i + 1) % poly.length]!, centre);
    const d = len(p.x - centre.x, p.y - centre.y);
    if (d < bestD) {
      bestD = d;
      best = p;
    }
  }
  const inside = insidePolygon(poly, centre);
  const mid = { x: poly.reduce((s, p) => s + p.x, 0) / poly.length, y: poly.reduce((s, p) => s + p.y, 0) / poly.length };
  return contactFromNearest(centre, radius, best, inside, mid);
}

/** Whether a circle overlaps an obstacle, without building a contact (the common, far-apart case). */
export function circleTouches(centre: Point, radius: number, obstacle: Box | readonly Point[]): boolean {
  if (Array.isArray(obstacle)) return circleContact(centre, radius, obstacle) !== null;
  const b = obstacle as Box;
  const dx = centre.x < b.x ? b.x - centre.x : centre.x > b.x + b.width ? centre.x - b.x - b.width : 0;
  const dy = centre.y < b.y ? b.y - centre.y : centre.y > b.y + b.height ? centre.y - b.y - b.height : 0;
  return dx * dx + dy * dy < radius * radius || (dx === 0 && dy === 0);
}

/** Pushes the vehicle out of every obstacle it overlaps; motion into a surface bounces or stops. */
export function collideVehicle(v: VehicleState, obstacles: readonly (Box | Point[])[]): void {
  const radius = collisionRadius(v);
  for (const obstacle of obstacles) {
    if (!circleTouches(collisionCentre(v), radius, obstacle)) continue;
    const contact = circleContact(collisionCentre(v), radius, obstacle);
    if (!contact) continue;
    v.x += contact.nx * contact.penetration;
    v.y += contact.ny * contact.penetration;
    const into = v.vx * contact.nx + v.vy * contact.ny;
    if (into >= 0) continue;
    const factor = len(v.vx, v.vy) >= MIN_BOUNCE_SPEED ? 2 : 1;
    v.vx -= factor * into * contact.nx;
    v.vy -= factor * into * contact.ny;
  }
}
