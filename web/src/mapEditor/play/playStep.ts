// One display frame of play mode: the vehicle at fixed 1/60 s steps (at most 4 a frame, the
// remainder carried and used to interpolate drawing), warps, own fire, the camera, own bullets,
// effects and energy, grenades and the turrets. Pure: state, world, input, elapsed time and a
// random source in, the changed state and its events out.
import type { RandomSource } from "../../game/random";
import type { Box } from "../geometry";
import type { EditorObject, Turret } from "../model";
import type { Point } from "../placement";
import { ageDamageNumbers, regenerateEnergy } from "./damage";
import { stepOwnBullets, updateGrenades, updateOwnFire } from "./ownWeapons";
import { updatePlayCamera } from "./playCamera";
import {
  GRENADE, HIT_EFFECT, MAX_FRAME_SECONDS, MAX_STEPS_PER_FRAME, PHYSICS_STEP,
  type Effect, type PlayInput, type PlaySettings, type PlayState, type PlayWorld, type VehicleState,
} from "./playState";
import { updateTurretBullets, updateTurrets } from "./turretStep";
import { collideVehicle, stepVehicle } from "./vehiclePhysics";
import { updateWarps } from "./warpStep";

function age(effects: Effect[], dt: number, life: number): Effect[] {
  for (const e of effects) e.age += dt;
  return effects.filter((e) => e.age < life);
}

/** Advances play by one display frame of `elapsed` seconds (at most 0.1 counts). */
export function stepPlayFrame(state: PlayState, world: PlayWorld, input: PlayInput, elapsed: number, settings: PlaySettings, random: RandomSource): void {
  const dt = Math.min(Math.max(0, elapsed), MAX_FRAME_SECONDS);
  const sw = settings.switches;
  state.events = [];

  state.accumulator += dt;
  let steps = 0;
  while (state.accumulator >= PHYSICS_STEP && steps < MAX_STEPS_PER_FRAME) {
    state.previous = { ...state.vehicle };
    if (sw.playerPhysics) stepVehicle(state.vehicle, input, settings.vehicle, PHYSICS_STEP);
    if (sw.playerCollisions) collideVehicle(state.vehicle, world.obstacles);
    state.accumulator -= PHYSICS_STEP;
    steps += 1;
  }
  // A run of slow frames may not pile up steps to catch up later: that would make the vehicle
  // race ahead of real time once frames are fast again.
  state.accumulator = Math.min(state.accumulator, PHYSICS_STEP * MAX_STEPS_PER_FRAME);
  state.alpha = Math.min(1, state.accumulator / PHYSICS_STEP);

  if (sw.warpPortals) updateWarps(state, world, random);
  if (sw.projectiles) updateOwnFire(state, input.fire, dt, random);
  updatePlayCamera(state.camera, state.vehicle, settings, dt);
  stepOwnBullets(state, steps, PHYSICS_STEP, world.obstacles, sw.turrets ? world.turrets : null, random, sw.damageNumbers);

  state.hitEffects = age(state.hitEffects, dt, HIT_EFFECT.duration);
  state.explosions = age(state.explosions, dt, GRENADE.explosionDuration);
  ageDamageNumbers(state, dt);
  regenerateEnergy(state, dt);

  if (sw.explosions) updateGrenades(state, input.grenade, dt, random, sw.damageNumbers);
  if (sw.turrets) {
    updateTurrets(state, world.turrets, world.obstacles, dt, random);
    updateTurretBullets(state, dt, random, sw.damageNumbers);
  }
  state.time += dt;
}

/** The vehicle as drawn: between the last two physics steps by the left-over fraction. */
export function interpolatedVehicle(state: PlayState): VehicleState {
  const a = state.alpha;
  const p = state.previous;
  const v = state.vehicle;
  const mix = (from: number, to: number) => from + (to - from) * a;
  const turn = Math.atan2(Math.sin(v.rotation - p.rotation), Math.cos(v.rotation - p.rotation));
  return { ...v, x: mix(p.x, v.x), y: mix(p.y, v.y), z: mix(p.z, v.z), rotation: p.rotation + turn * a };
}

/** How the play world sees the map's objects: their collision rectangle and their drawn box. */
export interface ObjectShapes {
  /** Footprint at height fraction 0.2, else the bottom 20% of the scaled image rectangle; null when unknown. */
  obstacle(object: EditorObject): Box | null;
  /** Opaque box when drawn; null when not. */
  bounds(object: EditorObject): Box | null;
}

/** The world the step reads, from the map's objects and turrets. */
export function buildPlayWorld(objects: readonly EditorObject[], turrets: readonly Turret[], shapes: ObjectShapes): PlayWorld {
  const obstacles: (Box | Point[])[] = [];
  const warps = [];
  const objectPositions = new Map<string, Point & { warpCooldown?: number }>();
  for (const o of objects) {
    objectPositions.set(o.id, { x: o.x, y: o.y, ...(o.warp?.enabled ? { warpCooldown: o.warp.cooldown } : {}) });
    if (o.physicsEnabled !== false) {
      const box = shapes.obstacle(o);
      if (box) obstacles.push(box);
    }
    if (o.warp?.enabled && o.warp.destination) warps.push({ id: o.id, x: o.x, y: o.y, bounds: shapes.bounds(o), warp: o.warp });
  }
  return { obstacles, warps, turrets, objectPositions };
}
