// Warps in play mode: the vehicle meeting a warp source is sent to its area or object, with
// cooldowns on both ends so an object destination does not send it straight back.
import { dcos, dsin } from "../../game/detTrig";
import type { RandomSource } from "../../game/random";
import type { Box } from "../geometry";
import type { Point } from "../placement";
import { collisionCentre, collisionRadius, type PlayState, type PlayWorld, type WarpSource } from "./playState";
import { len } from "./detMath";

const DEFAULT_AREA_RADIUS = 20;

function circleMeetsBox(c: Point, r: number, b: Box): boolean {
  const nx = Math.min(Math.max(c.x, b.x), b.x + b.width);
  const ny = Math.min(Math.max(c.y, b.y), b.y + b.height);
  return len(c.x - nx, c.y - ny) <= r;
}

function triggered(state: PlayState, source: WarpSource): boolean {
  const v = state.vehicle;
  const centre = collisionCentre(v);
  if (source.bounds) return circleMeetsBox(centre, collisionRadius(v), source.bounds);
  return len(centre.x - source.x, centre.y - source.y) <= source.warp.triggerRadius;
}

type Destination = { point: Point; arrival?: { id: string; cooldown: number } } | { skip: string };

function destinationOf(source: WarpSource, world: PlayWorld, random: RandomSource): Destination {
  const d = source.warp.destination!;
  if (d.type === "area") {
    const x = d.x ?? 0;
    const y = d.y ?? 0;
    const radius = d.radius ?? DEFAULT_AREA_RADIUS;
    if (!Number.isFinite(x) || !Number.isFinite(y) || !Number.isFinite(radius)) return { skip: `[MapEditor] Warp ${source.id}: invalid area destination` };
    const angle = random() * 2 * Math.PI;
    const distance = random() * radius;
    return { point: { x: x + dcos(angle) * distance, y: y + dsin(angle) * distance } };
  }
  if (!d.objectId) return { skip: `[MapEditor] Warp ${source.id}: no destination object` };
  const target = world.objectPositions.get(d.objectId);
  if (!target) return { skip: `[MapEditor] Warp ${source.id}: destination object ${d.objectId} not found` };
  if (!Number.isFinite(target.x) || !Number.isFinite(target.y)) return { skip: `[MapEditor] Warp ${source.id}: invalid destination position` };
  return { point: { x: target.x, y: target.y }, arrival: { id: d.objectId, cooldown: target.warpCooldown ?? source.warp.cooldown } };
}

/** At most one warp a frame. Returns the destination when the vehicle warped. */
export function updateWarps(state: PlayState, world: PlayWorld, random: RandomSource): Point | null {
  for (const source of world.warps) {
    if (!source.warp.enabled || !source.warp.destination) continue;
    if (state.time < (state.warpCooldownUntil[source.id] ?? -Infinity)) continue;
    if (!triggered(state, source)) continue;
    const destination = destinationOf(source, world, random);
    if ("skip" in destination) {
      state.events.push({ kind: "log", text: destination.skip });
      continue;
    }
    const v = state.vehicle;
    const multiplier = source.warp.exitVelocityMultiplier ?? 1;
    v.vx *= multiplier;
    v.vy *= multiplier;
    v.x = destination.point.x;
    v.y = destination.point.y;
    state.previous = { ...v };
    state.camera.x = v.x;
    state.camera.y = v.y;
    state.warpCooldownUntil[source.id] = state.time + source.warp.cooldown;
    if (destination.arrival) state.warpCooldownUntil[destination.arrival.id] = state.time + destination.arrival.cooldown;
    state.hitEffects.push({ x: v.x, y: v.y, age: 0 });
    state.events.push({ kind: "sound", name: "warp" }, { kind: "warp", x: v.x, y: v.y });
    return destination.point;
  }
  return null;
}
