// A whole fixed-step world without drawing: bodies with their inputs and weapons, and the
// projectile world, advanced 10 ms at a time. Used by the bots' workers, the benchmark and the
// reproducibility check (the same input script must give the same per-tick hash everywhere).
import { createBody, createInput, movementStep, stepOptions, vehicleParams, worldToScreenAngle, type PhysicsBody, type PhysicsInput, type StepOptions, type VehicleParams } from "./physics";
import { projectileDef, type ProjectileDef } from "./projectileDef";
import { createProjectileWorld, fireProjectile, TICK_MS, type ProjectileWorld } from "./projectiles";
import { updateProjectileWorld, type WorldUpdate } from "./projectileWorld";
import { mulberry32, type RandomSource } from "./random";
import { emptyLevel, nearestWalkable, vehicleMap, type SimLevel, type VehicleMap } from "./terrain";
import { createWeaponState, weaponStep, type WeaponState } from "./weapons";

export interface SimWorld {
  level: SimLevel;
  map: VehicleMap;
  params: VehicleParams;
  bodies: PhysicsBody[];
  inputs: PhysicsInput[];
  weapons: WeaponState[];
  weapon: ProjectileDef;
  projectiles: ProjectileWorld;
  update: WorldUpdate;
  options: StepOptions;
  tick: number;
  nowMs: number;
}

export interface SimWorldOptions {
  level: SimLevel;
  bodies: number;
  seed: number;
  weapon?: ProjectileDef;
  random?: RandomSource;
}

/** A bouncing, long-lived test weapon. */
export const TEST_WEAPON: ProjectileDef = projectileDef({
  id: 1,
  muzzleVelocity: 3000,
  aliveTime: 300,
  bounceCount: 3,
  horizontalBounceSpeed: 900,
  fireDelay: 25,
  ammoCapacity: 6,
  reloadDelayNormal: 60,
  trailDelay: 4,
  gravityAcceleration: 1,
  lowFireAngle: 10,
  highFireAngle: 20,
  floorBounceCount: -2,
  floorBounceVerticalSpeed: 600,
  floorBounceHorizontalSpeed: 900,
  explodeItem: 1,
});

export function createSimWorld(o: SimWorldOptions): SimWorld {
  const weapon = o.weapon ?? TEST_WEAPON;
  const random = o.random ?? mulberry32(o.seed);
  const map = vehicleMap(o.level, { lowZ: 0, highZ: 100, radius: 8, bouncePercent: 500 });
  const bodies: PhysicsBody[] = [];
  const inputs: PhysicsInput[] = [];
  const weapons: WeaponState[] = [];
  const wPx = o.level.width * 16;
  const hPx = o.level.height * 16;
  for (let i = 0; i < o.bodies; i++) {
    const p = nearestWalkable(o.level, 24 + random() * (wPx - 48), 24 + random() * (hPx - 48)) ?? { x: wPx / 2, y: hPx / 2 };
    const body = createBody(p.x, p.y);
    body.direction = Math.floor(random() * 240);
    bodies.push(body);
    inputs.push(createInput());
    weapons.push(createWeaponState());
  }
  return {
    level: o.level,
    map,
    params: vehicleParams(),
    bodies,
    inputs,
    weapons,
    weapon,
    projectiles: createProjectileWorld(random, () => 0),
    update: { defs: new Map([[weapon.id, weapon]]), defaultDef: null, level: o.level, targets: null, onTick: null },
    options: stepOptions({ map }),
    tick: 0,
    nowMs: 0,
  };
}

/** The scripted input of body `i` at `tick`: drives, turns, strafes and fires in phases. */
export function scriptedInput(input: PhysicsInput, tick: number, i: number): void {
  const phase = ((tick >> 6) + i) & 7;
  input.forward = phase !== 3 && phase !== 6;
  input.backward = phase === 6;
  input.rotateLeft = phase === 1 || phase === 5;
  input.rotateRight = phase === 2;
  input.strafeLeft = phase === 4;
  input.strafeRight = phase === 7 && (tick & 16) === 0;
  input.fire = (phase & 1) === 0;
}

/** One 10 ms step of every body, weapon and projectile. */
export function simStep(w: SimWorld, script: ((input: PhysicsInput, tick: number, i: number) => void) | null = scriptedInput): void {
  w.tick++;
  w.nowMs += TICK_MS;
  w.options.nowMs = w.nowMs;
  for (let i = 0; i < w.bodies.length; i++) {
    const body = w.bodies[i];
    const input = w.inputs[i];
    if (script !== null) script(input, w.tick, i);
    movementStep(body, input, w.params, w.options);
    if (input.fire) {
      const shots = weaponStep(w.weapons[i], TICK_MS, 1, w.weapon, 0, w.nowMs, 0, 0);
      for (let s = 0; s < shots; s++) {
        fireProjectile(w.projectiles, w.weapon, {
          x: body.x,
          y: body.y,
          aim: worldToScreenAngle(body.aimAngle),
          shooterVx: body.vx / 100,
          shooterVy: body.vy / 100,
          ownerDummyIdx: i,
        });
      }
    }
  }
  updateProjectileWorld(w.projectiles, TICK_MS, 1, w.update);
}

// FNV-1a over 32-bit words.
const FNV_PRIME = 16777619;
function mix(h: number, v: number): number {
  const lo = v | 0;
  const hi = Math.floor(v / 4294967296) | 0;
  h = Math.imul(h ^ lo, FNV_PRIME);
  return Math.imul(h ^ hi, FNV_PRIME);
}

/** Hash of the integer state of every body and projectile, chained onto `h`. */
export function hashState(w: SimWorld, h: number): number {
  h = mix(h, w.tick);
  for (const b of w.bodies) {
    h = mix(h, b.ix);
    h = mix(h, b.iy);
    h = mix(h, b.ivx);
    h = mix(h, b.ivy);
    h = mix(h, b.irot);
  }
  const list = w.projectiles.projectiles;
  h = mix(h, list.length);
  for (const p of list) {
    h = mix(h, p.ix);
    h = mix(h, p.iy);
    h = mix(h, p.iz);
    h = mix(h, p.ivx);
    h = mix(h, p.ivy);
  }
  h = mix(h, w.projectiles.events.length);
  return h >>> 0;
}

/** The small hand-made level of the reproducibility check: blocks, triangles, one-way and void tiles. */
export function goldenLevel(): SimLevel {
  const width = 24;
  const height = 16;
  const level = emptyLevel(width, height);
  const set = (x: number, y: number, v: number) => (level.physics[y * width + x] = v);
  for (let x = 0; x < width; x++) {
    set(x, 0, 30);
    set(x, height - 1, 30);
  }
  for (let y = 0; y < height; y++) {
    set(0, y, 30);
    set(width - 1, y, 30);
  }
  for (let y = 4; y < 12; y++) set(8, y, 1);
  set(14, 5, 2);
  set(15, 5, 3);
  set(14, 6, 4);
  set(15, 6, 5);
  for (let x = 17; x < 21; x++) set(x, 10, 26 + (x & 3));
  level.floorIds = new Uint8Array(width * height);
  level.terrainIds = new Int32Array(128);
  level.terrainIds[3] = 3;
  for (let x = 3; x < 7; x++) level.floorIds[2 * width + x] = 3;
  return level;
}

/** Runs the fixed input script for `ticks` ticks and returns the chained per-tick hash in hex. */
export function goldenRun(ticks = 1500, bodies = 6, seed = 20261217): string {
  const w = createSimWorld({ level: goldenLevel(), bodies, seed });
  w.map.terrainFriction[3] = 60;
  let h = 2166136261;
  for (let t = 0; t < ticks; t++) {
    simStep(w);
    h = hashState(w, h);
  }
  return h.toString(16).padStart(8, "0");
}
