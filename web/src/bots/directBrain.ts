// The plainest brain a seat can run: asks to spawn while dead, heads straight for the nearest
// live enemy, keeps its aim on it and fires once aligned and in reach. Bots run it until a
// brain factory with the preset brains is handed to the body.
import type { Brain, BrainFactory, Intent, Observation, ObservedPlayer } from "./brainSeam";

const DIRECTIONS = 240;
const SQUASH = 0.7;

/** Direction (0..239, 0 up) from one point toward another, vertical distances counted at 0.7. */
export function directionTo(fromX: number, fromY: number, toX: number, toY: number): number {
  const angle = Math.atan2((toY - fromY) / SQUASH, toX - fromX);
  const d = ((angle + Math.PI / 2) / (2 * Math.PI)) * DIRECTIONS;
  return ((d % DIRECTIONS) + DIRECTIONS) % DIRECTIONS;
}

/** Signed turn from `a` to `b` in -120..120. */
export function turnBetween(a: number, b: number): number {
  let d = (b - a) % DIRECTIONS;
  if (d > DIRECTIONS / 2) d -= DIRECTIONS;
  if (d < -DIRECTIONS / 2) d += DIRECTIONS;
  return d;
}

type Keys = Pick<Intent, "forward" | "backward" | "strafeLeft" | "strafeRight">;

/** Movement keys toward a wanted direction, by how far it lies off the heading. */
export function keysToward(heading: number, wanted: number): Keys {
  const off = turnBetween(heading, wanted);
  const abs = Math.abs(off);
  const side: Keys = off > 0 ? { strafeRight: true } : { strafeLeft: true };
  if (abs <= 15) return { forward: true };
  if (abs <= 45) return { forward: true, ...side };
  if (abs <= 75) return side;
  if (abs <= 105) return { backward: true, ...side };
  return { backward: true };
}

/** Largest aim error in degrees at which a shot at `distance` is released. */
export function fireTolerance(distance: number): number {
  const degrees = (Math.asin(Math.min(0.95, 26 / Math.max(1, distance))) * 180) / Math.PI;
  return Math.min(16, Math.max(4, degrees));
}

const distanceOf = (o: Observation, p: ObservedPlayer) => Math.hypot(p.x - o.self.x, p.y - o.self.y);

export function directDecide(o: Observation): Intent {
  if (!o.self.alive) return { spawn: true, debug: "dead — spawn" };
  const target = o.enemies.filter((e) => e.health > 0).sort((a, b) => distanceOf(o, a) - distanceOf(o, b))[0];
  if (!target) return { debug: "no objective targets" };
  const distance = distanceOf(o, target);
  const wanted = directionTo(o.self.x, o.self.y, target.x, target.y);
  const weapon = o.weapon;
  const reach = weapon ? weapon.effectiveRange * 1.15 + weapon.maxAoeRadius : 0;
  const aimErrorDegrees = Math.abs(turnBetween(o.self.direction, wanted)) * 1.5;
  const fire = weapon !== null && distance <= reach && aimErrorDegrees < fireTolerance(distance);
  const hold = weapon !== null && distance < weapon.effectiveRange * 0.6;
  return {
    ...(hold ? {} : keysToward(o.self.direction, wanted)),
    aimWorldX: target.x,
    aimWorldY: target.y,
    fire,
    fireWeaponId: fire && weapon ? weapon.itemId : undefined,
    debug: `direct (${Math.round(target.x)},${Math.round(target.y)}) engage p${target.id} d=${Math.round(distance)}`,
  };
}

export function directBrain(name = "direct"): Brain {
  return { name, decide: directDecide };
}

/** The factory bots use until the preset brains are handed in: every choice runs the direct brain under its own name. */
export const directBrainFactory: BrainFactory = (choice) => directBrain(choice.name);
