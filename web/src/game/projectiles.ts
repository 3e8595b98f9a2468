// Projectile flight in 10 ms ticks: spawning from an item, gravity and floor bounces, wall bounces,
// lifetime, spin, homing and spiral motion, explosions with child items, trails, flashes and the
// pool limits. Records are recycled, so the tick allocates only for events and explosions.
import { datan2, dcos, dsin } from "./detTrig";
import { screenToWorldAngle, worldToScreenAngle } from "./physics";
import { TERRAIN_BLOCKED, TERRAIN_WALL, projectileTerrainStep, terrainResult } from "./projectileTerrain";
import type { GraphicTiming, MotionExtension, ProjectileDef } from "./projectileDef";
import { projTrace } from "./fireTrace";
import type { RandomSource } from "./random";
import { ISCALE, TILE_PX, inBounds, pointInWall, triangleContains, wallShape, type SimLevel } from "./terrain";

export const TICK_MS = 10;
export const MAX_CATCH_UP_MS = 500;
export const MAX_PROJECTILES = 6000;
export const MAX_TRAILS = 5000;
export const MAX_EXPLOSIONS = 256;
export const MAX_FLASHES = 256;
export const MAX_SPAWN_DEPTH = 3;
export const WORLD_LIMIT_PX = 50000;
const WARN_EVERY_MS = 5000;
const DEG = Math.PI / 180;

export interface Projectile {
  x: number; y: number; z: number;
  ix: number; iy: number; iz: number;
  vx: number; vy: number; vz: number;
  ivx: number; ivy: number; ivz: number;
  prevX: number; prevY: number; prevZ: number;
  framePrevX: number; framePrevY: number;
  age: number;
  frameIndex: number;
  frameTimer: number;
  rotation: number;
  alive: boolean;
  trailTimer: number;
  bouncesLeft: number;
  wallBounceMode: number;
  wallBouncesLeft: number;
  proximityRadius: number;
  itemId: number;
  explodeItemId: number;
  spawnDepth: number;
  currentRotSpeed: number;
  owner: string;
  ownerDummyIdx: number;
  ownerNetTeamId: number;
  firerPlayerId: number;
  inactive: boolean;
  spawnZ: number;
  peakZ: number;
  vehicleDeath: boolean;
  v2: MotionExtension | null;
  homingTargetIdx: number;
  proxTargetIdx: number;
  proxTimeout: number;
  proxPrevDistSq: number;
  planarSpeed: number;
  delayedTicks: number;
  lastImpulseId: number;
  gravityOff: boolean;
  /** Spawn order, for evicting the oldest. */
  serial: number;
}

export interface Anim {
  x: number; y: number;
  vx: number; vy: number;
  rotation: number;
  itemId: number;
  frame: number;
  timer: number;
  alpha: number;
  age: number;
  maxAge: number;
}

export type ProjectileEvent =
  | { type: "fire"; x: number; y: number }
  | { type: "bounce"; x: number; y: number; itemId: number }
  | {
      type: "explode"; x: number; y: number; itemId: number; owner: string; ownerDummyIdx: number; ownerNetTeamId: number;
      rotation: number; spawnDepthExplode: number; vehicleDeath: boolean; firerPlayerId: number;
    }
  | {
      type: "spawn_explode_item"; x: number; y: number; z: number; explodeItemId: number; spawnDepth: number; owner: string;
      ownerDummyIdx: number; vehicleDeath: boolean; parentVx: number; parentVy: number; parentVz: number;
      parentV2: MotionExtension | null; parentRotation: number; itemId: number; radialBurst: boolean;
    }
  | { type: string; [key: string]: unknown };

export interface HomingTarget {
  x: number; y: number; vx: number; vy: number;
  alive: boolean;
  side: "player" | "enemy";
}

export interface ProjectileWorld {
  projectiles: Projectile[];
  trails: Anim[];
  explosions: Anim[];
  fireFlashes: Anim[];
  events: ProjectileEvent[];
  pendingExternalEvents: ProjectileEvent[];
  accumulator: number;
  random: RandomSource;
  /** Wall clock for rate-limited warnings. */
  clock: () => number;
  nextSerial: number;
  droppedTrails: number;
  evictedTotal: number;
  lastTrailWarn: number;
  lastEvictWarn: number;
  free: Projectile[];
  freeAnims: Anim[];
}

export function createProjectileWorld(random: RandomSource, clock: () => number = () => Date.now()): ProjectileWorld {
  return {
    projectiles: [], trails: [], explosions: [], fireFlashes: [], events: [], pendingExternalEvents: [],
    accumulator: 0, random, clock, nextSerial: 0, droppedTrails: 0, evictedTotal: 0,
    lastTrailWarn: -Infinity, lastEvictWarn: -Infinity, free: [], freeAnims: [],
  };
}

export function blankProjectile(): Projectile {
  return {
    x: 0, y: 0, z: 0, ix: 0, iy: 0, iz: 0, vx: 0, vy: 0, vz: 0, ivx: 0, ivy: 0, ivz: 0,
    prevX: 0, prevY: 0, prevZ: 0, framePrevX: 0, framePrevY: 0, age: 0, frameIndex: 0, frameTimer: 0,
    rotation: 0, alive: true, trailTimer: 0, bouncesLeft: 0, wallBounceMode: 0, wallBouncesLeft: 0,
    proximityRadius: 0, itemId: 0, explodeItemId: 0, spawnDepth: 0, currentRotSpeed: 0, owner: "player",
    ownerDummyIdx: -1, ownerNetTeamId: -1, firerPlayerId: -1, inactive: false, spawnZ: 0, peakZ: 0,
    vehicleDeath: false, v2: null, homingTargetIdx: -1, proxTargetIdx: -1, proxTimeout: -1,
    proxPrevDistSq: Infinity, planarSpeed: 0, delayedTicks: 0, lastImpulseId: 0, gravityOff: false, serial: 0,
  };
}

const RESET: Readonly<Projectile> = Object.freeze(blankProjectile());

function takeAnim(world: ProjectileWorld): Anim {
  const a = world.freeAnims.pop();
  if (a) return a;
  return { x: 0, y: 0, vx: 0, vy: 0, rotation: 0, itemId: 0, frame: 0, timer: 0, alpha: 1, age: 0, maxAge: 0 };
}

function setAnim(a: Anim, x: number, y: number, vx: number, vy: number, rotation: number, itemId: number, maxAge: number): Anim {
  a.x = x; a.y = y; a.vx = vx; a.vy = vy; a.rotation = rotation; a.itemId = itemId;
  a.frame = 0; a.timer = 0; a.alpha = 1; a.age = 0; a.maxAge = maxAge;
  return a;
}

const fin = (v: number, d = 0) => (Number.isFinite(v) ? v : d);

// ---- spawning ------------------------------------------------------------------------------

export interface FireOptions {
  x: number;
  y: number;
  baseHeight?: number;
  spawnDepth?: number;
  owner?: string;
  ownerDummyIdx?: number;
  ownerNetTeamId?: number;
  firerPlayerId?: number;
  v2?: MotionExtension | null;
  /** Shooter velocity in pixels per tick. */
  shooterVx?: number;
  shooterVy?: number;
  shooterVz?: number;
  /** Aim in radians, screen space. */
  aim?: number;
  vehicleDeath?: boolean;
}

/** Spawns one projectile of `def`; returns it, or null when the inputs are not finite. */
export function fireProjectile(world: ProjectileWorld, def: ProjectileDef, o: FireOptions, emitFire = true): Projectile | null {
  if (!Number.isFinite(o.x) || !Number.isFinite(o.y)) return null;
  const r = world.random;
  const lowF = def.lowFireAngle === -1000 ? 0 : def.lowFireAngle;
  const highF = def.highFireAngle === -1000 ? 0 : def.highFireAngle;
  const fireAngle = (lowF + r() * (highF - lowF)) * DEG;
  let highR = def.highRotationAngle;
  if (highR < def.lowRotationAngle) highR += 360;
  const rotationDeg = def.lowRotationAngle + r() * (highR - def.lowRotationAngle) + fin(o.aim ?? 0) / DEG;
  const direction = screenToWorldAngle(rotationDeg * DEG);
  const speed = def.muzzleVelocity / 1000;
  let vx = speed * dcos(direction) * dcos(fireAngle);
  let vy = speed * dsin(direction) * dcos(fireAngle);
  let vz = speed * dsin(fireAngle);
  const svx = fin(o.shooterVx ?? 0);
  const svy = fin(o.shooterVy ?? 0);
  if (def.inheritedSpeed > 0) {
    vx += (svx * def.inheritedSpeed) / 1000;
    vy += (svy * def.inheritedSpeed) / 1000;
  } else if (def.inheritedSpeed < 0) {
    const ux = dcos(direction);
    const uy = dsin(direction);
    const along = ((svx * ux + svy * uy) * -def.inheritedSpeed) / 1000;
    vx += ux * along;
    vy += uy * along;
  }
  if (def.inheritZSpeed !== 0) vz += (fin(o.shooterVz ?? 0) * Math.abs(def.inheritZSpeed)) / 1000;

  const z = fin(o.baseHeight ?? 28, 28) + def.startHeightAdjust;
  const p = world.free.pop() ?? blankProjectile();
  Object.assign(p, RESET);
  p.x = o.x; p.y = o.y; p.z = z;
  p.ix = Math.trunc(o.x * ISCALE); p.iy = Math.trunc(o.y * ISCALE); p.iz = Math.trunc(z * ISCALE);
  p.vx = vx; p.vy = vy; p.vz = vz;
  p.ivx = Math.trunc(vx * ISCALE); p.ivy = Math.trunc(vy * ISCALE); p.ivz = Math.trunc(vz * ISCALE);
  p.prevX = p.framePrevX = o.x; p.prevY = p.framePrevY = o.y; p.prevZ = z;
  p.rotation = rotationDeg * DEG;
  p.bouncesLeft = Math.abs(def.floorBounceCount);
  p.wallBounceMode = def.bounceCount;
  p.wallBouncesLeft = def.bounceCount > 0 ? def.bounceCount : 0;
  p.proximityRadius = def.proximityRadius;
  p.itemId = def.id;
  p.explodeItemId = def.explodeItem;
  p.spawnDepth = o.spawnDepth ?? 0;
  p.currentRotSpeed = def.rotationalSpeed;
  p.owner = o.owner ?? "player";
  p.ownerDummyIdx = o.ownerDummyIdx ?? -1;
  p.ownerNetTeamId = o.ownerNetTeamId ?? -1;
  p.firerPlayerId = o.firerPlayerId ?? -1;
  p.inactive = def.inactiveTime !== 0;
  p.spawnZ = p.peakZ = z;
  p.vehicleDeath = o.vehicleDeath ?? false;
  p.v2 = o.v2 ?? def.v2;
  p.planarSpeed = Math.sqrt(vx * vx + vy * vy);
  p.serial = world.nextSerial++;
  world.projectiles.push(p);
  world.fireFlashes.push(setAnim(takeAnim(world), o.x, o.y, vx * 0.1, vy * 0.1, p.rotation, def.id, 0));
  if (emitFire) world.events.push({ type: "fire", x: o.x, y: o.y });
  projTrace(p.itemId, `spawn depth ${p.spawnDepth}`, p.x, p.y);
  return p;
}

/** Fires a multi-projectile item: each listed sub-projectile at its offset, then one "fire" event. */
export function fireMultiProjectile(world: ProjectileWorld, def: ProjectileDef, defs: ReadonlyMap<number, ProjectileDef>, o: FireOptions): number {
  const aim = fin(o.aim ?? 0);
  const c = dcos(aim);
  const s = dsin(aim);
  let fired = 0;
  for (const child of def.children) {
    const cs = defs.get(child.itemId);
    if (!cs) continue;
    const dx = child.deltaX * c - child.deltaY * s;
    const dy = child.deltaX * s + child.deltaY * c;
    const p = fireProjectile(world, cs, {
      ...o,
      x: o.x + dx,
      y: o.y + dy,
      baseHeight: fin(o.baseHeight ?? 28, 28) + child.deltaZ,
      aim: aim + child.deltaAngle * DEG,
    }, false);
    if (p) fired++;
  }
  world.events.push({ type: "fire", x: o.x, y: o.y });
  return fired;
}

/**
 * Fires with the aim as a world angle and the shooter's velocity in integer units; a seeded
 * source may replace the world's for this shot.
 */
export function fireProjectileDirected(
  world: ProjectileWorld, def: ProjectileDef, o: FireOptions & { worldAim: number; shooterIvx?: number; shooterIvy?: number },
  random?: RandomSource,
): Projectile | null {
  const saved = world.random;
  if (random) world.random = random;
  try {
    return fireProjectile(world, def, {
      ...o,
      aim: worldToScreenAngle(fin(o.worldAim)),
      shooterVx: fin(o.shooterIvx ?? 0) / 1500,
      shooterVy: fin(o.shooterIvy ?? 0) / 1500,
    });
  } finally {
    world.random = saved;
  }
}

/**
 * An item's muzzle velocity was edited while its projectiles fly: their velocities scale by new / old,
 * so the flying shots keep their paths at the new speed. Returns how many were rescaled.
 */
export function rescaleFlyingShots(world: ProjectileWorld, itemId: number, oldVelocity: number, newVelocity: number): number {
  if (!(oldVelocity > 0) || !Number.isFinite(newVelocity) || newVelocity === oldVelocity) return 0;
  const k = newVelocity / oldVelocity;
  let n = 0;
  for (const p of world.projectiles) {
    if (!p.alive || p.itemId !== itemId) continue;
    p.vx *= k; p.vy *= k; p.vz *= k;
    p.ivx = Math.trunc(p.ivx * k); p.ivy = Math.trunc(p.ivy * k); p.ivz = Math.trunc(p.ivz * k);
    p.planarSpeed *= k;
    n++;
  }
  return n;
}

/** Spawns the child item named by a "spawn_explode_item" event, one generation deeper. */
export function spawnExplodeItem(world: ProjectileWorld, ev: Extract<ProjectileEvent, { type: "spawn_explode_item" }>, def: ProjectileDef): Projectile | null {
  return fireProjectile(world, def, {
    x: ev.x, y: ev.y, baseHeight: ev.z - def.startHeightAdjust, spawnDepth: ev.spawnDepth + 1, owner: ev.owner,
    ownerDummyIdx: ev.ownerDummyIdx, vehicleDeath: ev.vehicleDeath, v2: ev.parentV2, aim: ev.parentRotation,
  }, false);
}

// ---- ending ---------------------------------------------------------------------------------

export function explode(world: ProjectileWorld, p: Projectile, def: ProjectileDef | null, z: number): void {
  p.alive = false;
  projTrace(p.itemId, `explode at age ${p.age}`, p.x, p.y);
  const spawnsChild = p.explodeItemId > 0 && p.spawnDepth < MAX_SPAWN_DEPTH;
  const radial = def !== null && def.explosionGraphic.paletteOffset === -1;
  if (radial && !spawnsChild) {
    const r = world.random;
    const jitter = (r() * 2 - 1) * 0.06;
    for (let k = 0; k < 3; k++) {
      const base = ((k + 0.5) / 3) * (Math.PI / 2) + jitter;
      const f = 1 + (r() * 2 - 1) * 0.06;
      for (let q = 0; q < 4; q++) {
        const a = base + (q * Math.PI) / 2;
        const cx = dcos(a);
        const cy = dsin(a);
        const frag = setAnim(takeAnim(world), p.x + cx * 26 * f, p.y + cy * 26 * f * 0.7, cx * 0.7 * f, cy * 0.7 * f * 0.7, a, p.itemId, 0);
        frag.alpha = 0.25;
        world.explosions.push(frag);
      }
    }
  }
  world.explosions.push(setAnim(takeAnim(world), p.x, p.y, 0, 0, p.rotation, p.itemId, 0));
  world.events.push({
    type: "explode", x: p.x, y: p.y, itemId: p.itemId, owner: p.owner, ownerDummyIdx: p.ownerDummyIdx,
    ownerNetTeamId: p.ownerNetTeamId, rotation: p.rotation, spawnDepthExplode: p.spawnDepth, vehicleDeath: p.vehicleDeath,
    firerPlayerId: p.firerPlayerId,
  });
  if (spawnsChild) {
    world.events.push({
      type: "spawn_explode_item", x: p.x, y: p.y, z, explodeItemId: p.explodeItemId, spawnDepth: p.spawnDepth, owner: p.owner,
      ownerDummyIdx: p.ownerDummyIdx, vehicleDeath: p.vehicleDeath, parentVx: p.vx, parentVy: p.vy, parentVz: p.vz,
      parentV2: p.v2, parentRotation: p.rotation, itemId: p.itemId, radialBurst: radial,
    });
  }
}

// ---- the step -------------------------------------------------------------------------------

function die(p: Projectile, reason: string): void {
  p.alive = false;
  projTrace(p.itemId, `ends: ${reason}`, p.x, p.y);
}

function activateOnBounce(p: Projectile, def: ProjectileDef): void {
  if (p.inactive && def.inactiveTime === -1) p.inactive = false;
}

function homing(p: Projectile, v2: MotionExtension, targets: readonly HomingTarget[]): void {
  const side = p.owner === "player" || p.owner === "dummy_player" ? "player" : "enemy";
  let idx = -1;
  if (v2.homingMode === "heat" && p.homingTargetIdx >= 0 && p.homingTargetIdx < targets.length) {
    const t = targets[p.homingTargetIdx];
    const dx = t.x - p.x;
    const dy = t.y - p.y;
    const keep = t.alive && t.side !== side && (v2.homingLoseTargetRange <= 0 || dx * dx + dy * dy <= v2.homingLoseTargetRange ** 2);
    if (keep) idx = p.homingTargetIdx;
  }
  if (idx < 0) {
    let best = v2.homingAcquisitionRange * v2.homingAcquisitionRange;
    for (let i = 0; i < targets.length; i++) {
      const t = targets[i];
      if (!t.alive || t.side === side) continue;
      const dx = t.x - p.x;
      const dy = t.y - p.y;
      const d2 = dx * dx + dy * dy;
      if (d2 < 1 || d2 > best) continue;
      if (v2.homingAcquisitionAngle > 0) {
        let diff = datan2(dy, dx) - p.rotation;
        diff = datan2(dsin(diff), dcos(diff));
        if (Math.abs(diff) > v2.homingAcquisitionAngle * DEG) continue;
      }
      best = d2;
      idx = i;
    }
  }
  p.homingTargetIdx = idx;
  if (idx < 0) return;
  const t = targets[idx];
  let tx = t.x;
  let ty = t.y;
  const speed = Math.sqrt(p.ivx * p.ivx + p.ivy * p.ivy);
  if (v2.homingMode === "predictive" && speed > 0) {
    const ticks = Math.sqrt((tx - p.x) ** 2 + (ty - p.y) ** 2) / (speed / ISCALE);
    tx += fin(t.vx) * ticks;
    ty += fin(t.vy) * ticks;
  }
  const want = datan2(ty - p.y, tx - p.x);
  const cur = datan2(p.ivy, p.ivx);
  let diff = datan2(dsin(want - cur), dcos(want - cur));
  const max = v2.homingTurnRate * DEG;
  if (diff > max) diff = max;
  if (diff < -max) diff = -max;
  p.ivx = Math.trunc(dcos(cur + diff) * speed);
  p.ivy = Math.trunc(dsin(cur + diff) * speed);
}

function floorAndCeiling(p: Projectile, level: SimLevel | null): { floor: number; ceiling: number } {
  floorCeil.floor = 0;
  floorCeil.ceiling = level?.levelCeiling ?? Infinity;
  if (level === null) return floorCeil;
  const tx = Math.floor(p.prevX / TILE_PX);
  const ty = Math.floor(p.prevY / TILE_PX);
  if (!inBounds(level, tx, ty)) return floorCeil;
  const v = level.physics[ty * level.width + tx];
  if (v === 0 || v >= 26) return floorCeil;
  const shape = wallShape(v);
  if (shape >= 1 && !triangleContains(shape, p.prevX - tx * TILE_PX, p.prevY - ty * TILE_PX, TILE_PX)) return floorCeil;
  if (p.prevZ >= level.physicsHigh[v]) floorCeil.floor = level.physicsHigh[v];
  if (level.physicsLow[v] > 0 && p.prevZ <= level.physicsLow[v]) floorCeil.ceiling = level.physicsLow[v];
  return floorCeil;
}
const floorCeil = { floor: 0, ceiling: Infinity };

/** One tick of one projectile. Returns false once it is dead. */
export function stepProjectile(world: ProjectileWorld, p: Projectile, def: ProjectileDef, trailLife: number, level: SimLevel | null, targets: readonly HomingTarget[] | null): boolean {
  while (p.delayedTicks > 0 && p.alive) {
    p.delayedTicks--;
    stepOnce(world, p, def, trailLife, level, targets);
  }
  if (p.alive) stepOnce(world, p, def, trailLife, level, targets);
  return p.alive;
}

function stepOnce(world: ProjectileWorld, p: Projectile, def: ProjectileDef, trailLife: number, level: SimLevel | null, targets: readonly HomingTarget[] | null): void {
  const hasGravity = def.gravityAcceleration !== 0;
  const wallHeight = hasGravity && !p.gravityOff ? p.z : p.spawnZ;
  if (p.age === 0 && p.wallBounceMode !== -1 && level !== null && pointInWall(level, p.x, p.y, wallHeight)) {
    if (p.wallBounceMode === -2) die(p, "inside a wall at spawn");
    else explode(world, p, def, wallHeight);
    return;
  }
  p.prevX = p.x;
  p.prevY = p.y;
  p.prevZ = p.z;
  p.age++;
  if (p.inactive && def.inactiveTime > 0 && p.age >= def.inactiveTime) p.inactive = false;

  if (p.age > Math.abs(def.aliveTime) && p.proxTargetIdx < 0) {
    if (def.aliveTime < 0) explode(world, p, def, wallHeight);
    else die(p, "lifetime");
    return;
  }

  if (def.rotationalEndTime > 0 && p.age >= def.rotationalStartTime && p.age < def.rotationalEndTime && p.currentRotSpeed !== 0) {
    const a = (p.currentRotSpeed / 1000) * 1.5 * DEG;
    const c = dcos(a);
    const s = dsin(a);
    const vx = p.ivx;
    p.ivx = Math.trunc(vx * c - p.ivy * s);
    p.ivy = Math.trunc(vx * s + p.ivy * c);
    const next = p.currentRotSpeed + def.rotationalAcceleration;
    p.currentRotSpeed = Math.sign(next) !== Math.sign(p.currentRotSpeed) ? 0 : next;
  }

  const v2 = p.v2;
  if (v2 !== null && v2.homingMode !== "none" && targets !== null && targets.length > 0 && p.age >= v2.homingLockDelay) homing(p, v2, targets);
  if (v2 !== null && v2.spiralAmplitude !== 0 && v2.spiralFrequency !== 0) {
    const len = Math.sqrt(p.ivx * p.ivx + p.ivy * p.ivy);
    if (len > 0) {
      const k = v2.spiralAmplitude * dcos(2 * Math.PI * v2.spiralFrequency * (p.age / 100)) * 0.1 * ISCALE;
      p.ivx += Math.trunc((-p.ivy / len) * k);
      p.ivy += Math.trunc((p.ivx / len) * k);
    }
  }

  if (hasGravity && !p.gravityOff) {
    const g = def.gravityAcceleration === 1 ? (level?.gravity ?? -25) : def.gravityAcceleration;
    p.ivz += Math.trunc((g * 10000) / 1000);
    p.iz += p.ivz;
    if (level !== null) {
      const { floor, ceiling } = floorAndCeiling(p, level);
      const floorI = floor * ISCALE;
      const ceilI = ceiling * ISCALE;
      const below = p.iz < floorI;
      const above = Number.isFinite(ceilI) && p.iz > ceilI;
      if (below || above) {
        const plane = below ? floorI : ceilI;
        if (p.bouncesLeft <= 0) {
          if (def.floorBounceCount >= 0) {
            p.iz = plane;
            p.z = plane / ISCALE;
            explode(world, p, def, p.z);
            return;
          }
          p.iz = plane;
          p.ivx = p.ivy = p.ivz = 0;
          p.gravityOff = true;
        } else {
          p.iz = 2 * plane - p.iz;
          p.ivz = Math.trunc((p.ivz * -def.floorBounceVerticalSpeed) / 1000);
          p.ivx = Math.trunc((p.ivx * def.floorBounceHorizontalSpeed) / 1000);
          p.ivy = Math.trunc((p.ivy * def.floorBounceHorizontalSpeed) / 1000);
          p.bouncesLeft--;
          activateOnBounce(p, def);
          world.events.push({ type: "bounce", x: p.x, y: p.y, itemId: p.itemId });
        }
      }
    }
  }

  if (def.horizontalFriction !== 10000) {
    p.ivx = Math.trunc((p.ivx * def.horizontalFriction) / 10000);
    p.ivy = Math.trunc((p.ivy * def.horizontalFriction) / 10000);
    p.planarSpeed = Math.sqrt(p.ivx * p.ivx + p.ivy * p.ivy) / ISCALE;
  }

  if (p.wallBounceMode !== -1 && level !== null) {
    const height = hasGravity ? p.iz / ISCALE : p.spawnZ;
    const result = projectileTerrainStep(level, p.ix, p.iy, p.ivx, p.ivy, height, true);
    if (result === TERRAIN_BLOCKED) {
      die(p, "impassable terrain");
      return;
    }
    if (result === TERRAIN_WALL) {
      if (p.wallBounceMode === -2) {
        die(p, "wall");
        return;
      }
      if (p.wallBouncesLeft <= 0) {
        explode(world, p, def, height);
        return;
      }
      p.ivx = Math.trunc((terrainResult.vx * def.horizontalBounceSpeed) / 1000);
      p.ivy = Math.trunc((terrainResult.vy * def.horizontalBounceSpeed) / 1000);
      p.wallBouncesLeft--;
      activateOnBounce(p, def);
      if (p.ivx !== 0 || p.ivy !== 0) p.rotation = datan2(p.ivy * 0.7, p.ivx);
      world.events.push({ type: "bounce", x: p.x, y: p.y, itemId: p.itemId });
    } else {
      p.ix = terrainResult.x;
      p.iy = terrainResult.y;
    }
  } else {
    p.ix += p.ivx;
    p.iy += Math.trunc((p.ivy * 7) / 10);
  }

  p.x = p.ix / ISCALE;
  p.y = p.iy / ISCALE;
  p.z = p.iz / ISCALE;
  p.vx = p.ivx / ISCALE;
  p.vy = p.ivy / ISCALE;
  p.vz = p.ivz / ISCALE;
  if (p.z > p.peakZ) p.peakZ = p.z;
  const planar = Math.sqrt(p.vx * p.vx + p.vy * p.vy);
  p.planarSpeed = planar;
  if (planar > 0.001) p.rotation = datan2(p.vy * 0.7, p.vx);

  if (def.trailDelay > 0 && ++p.trailTimer >= def.trailDelay) {
    p.trailTimer = 0;
    addTrail(world, p, trailLife);
  }
  if (Math.abs(p.x) > WORLD_LIMIT_PX || Math.abs(p.y) > WORLD_LIMIT_PX) die(p, "left the world");
}

function addTrail(world: ProjectileWorld, p: Projectile, life: number): void {
  if (world.trails.length >= MAX_TRAILS) {
    world.droppedTrails++;
    const now = world.clock();
    if (now - world.lastTrailWarn >= WARN_EVERY_MS) {
      world.lastTrailWarn = now;
      console.warn(`[POOL] trail cap ${MAX_TRAILS} hit — dropping new segments (total dropped: ${world.droppedTrails})`);
    }
    return;
  }
  const c = dcos(p.rotation);
  const s = dsin(p.rotation);
  world.trails.push(setAnim(takeAnim(world), p.x - c * 12, p.y - s * 12, 0, 0, p.rotation, p.itemId, life));
}

/** Trail life in ticks for a trail graphic. */
export function trailLifeTicks(g: GraphicTiming): number {
  return Math.max(Math.ceil((g.frames * frameTime(g, 80)) / TICK_MS) + 20, 60);
}

export function frameTime(g: GraphicTiming | null, fallbackMs: number): number {
  if (g !== null && g.animationTime > 0 && g.frames > 0) return (g.animationTime * 10) / g.frames;
  return fallbackMs;
}
