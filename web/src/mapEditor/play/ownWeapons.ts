// The vehicle's own weapons: bursts of bullets that fly in 30-unit sub-steps and stop at turrets
// and obstacles, and grenades that bounce, explode and scatter shrapnel.
import { dcos, dsin } from "../../game/detTrig";
import type { RandomSource } from "../../game/random";
import type { Box } from "../geometry";
import type { Turret } from "../model";
import type { Point } from "../placement";
import { addDamageNumber, damageVehicle, grenadeFalloff } from "./damage";
import {
  BARREL_Y_OFFSET, BULLET_LIFETIME, BULLET_RADIUS, BULLET_SPEED, BULLET_SPREAD_DEG, BULLET_SUBSTEP, BURST_RELOAD, BURST_SHOTS,
  COLLISION_Y_OFFSET, FIRE_SOUND, GRENADE, ISO_Y, SHOT_INTERVAL, SHRAPNEL, TURRET_HEALTH, TURRET_HIT_DAMAGE, TURRET_WEAPONS,
  collisionCentre, collisionRadius, type PlayState, type VehicleState,
} from "./playState";
import { circleTouches } from "./vehiclePhysics";
import { len } from "./detMath";
import { buildShapeGrid, firstHitNear, grown, type ShapeGrid } from "./shapeGrid";

/** Where a shot leaves the barrel. */
export function barrelTip(v: VehicleState): Point {
  const reach = COLLISION_Y_OFFSET * v.radius;
  return { x: v.x + dcos(v.rotation) * reach, y: v.y + BARREL_Y_OFFSET * v.radius + dsin(v.rotation) * reach * ISO_Y };
}

function fireShot(state: PlayState, random: RandomSource): void {
  const v = state.vehicle;
  const tip = barrelTip(v);
  const angle = v.rotation + (((random() * 2 - 1) * BULLET_SPREAD_DEG) * Math.PI) / 180;
  const dx = dcos(angle);
  const dy = dsin(angle);
  // Half of the vehicle's motion across the shot direction carries over to the bullet.
  const along = v.vx * dx + v.vy * dy;
  const acrossX = v.vx - along * dx;
  const acrossY = v.vy - along * dy;
  state.bullets.push({
    x: tip.x, y: tip.y, spawnX: tip.x, spawnY: tip.y,
    vx: dx * BULLET_SPEED + acrossX / 2, vy: dy * BULLET_SPEED + acrossY / 2,
    height: v.height - BARREL_Y_OFFSET * v.radius + v.z, age: 0, fresh: true,
  });
  state.events.push({ kind: "shot", x: tip.x, y: tip.y }, { kind: "sound", name: FIRE_SOUND });
}

/** Held fire: a shot every 0.135 s, a 1.125 s reload after every third. */
export function updateOwnFire(state: PlayState, firing: boolean, dt: number, random: RandomSource): void {
  if (firing) {
    while (state.fireCooldown <= 0) {
      fireShot(state, random);
      state.burstShots += 1;
      if (state.burstShots >= BURST_SHOTS) {
        state.burstShots = 0;
        state.fireCooldown += BURST_RELOAD;
      } else state.fireCooldown += SHOT_INTERVAL;
    }
  }
  state.fireCooldown -= dt;
  if (!firing && state.fireCooldown < 0) state.fireCooldown = 0;
}

function turretHitPoint(t: Turret): { x: number; y: number; reach: number } {
  const base = TURRET_WEAPONS[t.turretType].baseRadius;
  return { x: t.x, y: t.y + 0.675 * base, reach: 1.5 * base + BULLET_RADIUS };
}

interface TurretTarget {
  turret: Turret;
  x: number;
  y: number;
  reach2: number;
}

type Obstacle = Box | Point[];

interface BulletTargets {
  turrets: TurretTarget[];
  turretGrid: ShapeGrid;
  obstacles: readonly Obstacle[];
  obstacleGrid: ShapeGrid;
}

// The shapes stay the same from frame to frame (the world is rebuilt when the map changes), so
// their grids are kept with the lists they were made from.
const turretTargetsOf = new WeakMap<readonly Turret[], { turrets: TurretTarget[]; turretGrid: ShapeGrid }>();
const obstacleGridOf = new WeakMap<readonly Obstacle[], ShapeGrid>();
const NO_TURRETS: readonly Turret[] = [];

/** An obstacle's box grown by what a bullet can reach beyond it (1 more for rounding). */
function obstacleReach(o: Obstacle): Box | null {
  const margin = BULLET_RADIUS + 1;
  if (!Array.isArray(o)) return grown(o as Box, margin);
  if (o.length === 0) return null;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const p of o) {
    x0 = Math.min(x0, p.x);
    y0 = Math.min(y0, p.y);
    x1 = Math.max(x1, p.x);
    y1 = Math.max(y1, p.y);
  }
  return grown({ x: x0, y: y0, width: x1 - x0, height: y1 - y0 }, margin);
}

function bulletTargets(obstacles: readonly Obstacle[], turrets: readonly Turret[]): BulletTargets {
  let t = turretTargetsOf.get(turrets);
  if (!t) {
    const list = turrets.map((turret) => {
      const p = turretHitPoint(turret);
      return { turret, x: p.x, y: p.y, reach2: p.reach * p.reach };
    });
    const reach = list.map((target) => {
      const r = Math.sqrt(target.reach2) + 1;
      return { x: target.x - r, y: target.y - r, width: 2 * r, height: 2 * r };
    });
    t = { turrets: list, turretGrid: buildShapeGrid(reach) };
    turretTargetsOf.set(turrets, t);
  }
  let obstacleGrid = obstacleGridOf.get(obstacles);
  if (!obstacleGrid) {
    obstacleGrid = buildShapeGrid(obstacles.map(obstacleReach));
    obstacleGridOf.set(obstacles, obstacleGrid);
  }
  return { ...t, obstacles, obstacleGrid };
}

/** Moves own bullets by `steps` fixed steps; a bullet spawned this frame sits out the first. */
export function stepOwnBullets(
  state: PlayState, steps: number, step: number, obstacles: readonly Obstacle[], turrets: readonly Turret[] | null,
  random: RandomSource, showNumbers: boolean,
): void {
  const targets = bulletTargets(obstacles, turrets ?? NO_TURRETS);
  for (let s = 0; s < steps; s++) {
    const kept = [];
    for (const b of state.bullets) {
      if (b.fresh) {
        b.fresh = false;
        kept.push(b);
        continue;
      }
      if (moveBullet(state, b, step, targets, random, showNumbers)) kept.push(b);
      else state.events.push({ kind: "bulletEnd", x: b.x, y: b.y });
    }
    state.bullets = kept;
  }
}

/** One step of one bullet; false when it ended. */
function moveBullet(
  state: PlayState, b: PlayState["bullets"][number], step: number, targets: BulletTargets, random: RandomSource, showNumbers: boolean,
): boolean {
  const travel = len(b.vx, b.vy) * step;
  const parts = Math.max(1, Math.ceil(travel / BULLET_SUBSTEP));
  const reachesTurret = (i: number) => {
    const t = targets.turrets[i]!;
    const dx = b.x - t.x;
    const dy = b.y - t.y;
    return !(dx * dx + dy * dy > t.reach2);
  };
  const touchesObstacle = (i: number) => circleTouches(b, BULLET_RADIUS, targets.obstacles[i]!);
  for (let i = 0; i < parts; i++) {
    b.x += (b.vx * step) / parts;
    b.y += (b.vy * step) / parts;
    const turret = firstHitNear(targets.turretGrid, b.x, b.y, reachesTurret);
    if (turret >= 0) {
      hitTurret(state, targets.turrets[turret]!.turret, random, showNumbers);
      state.hitEffects.push({ x: b.x, y: b.y, age: 0 });
      return false;
    }
    if (firstHitNear(targets.obstacleGrid, b.x, b.y, touchesObstacle) >= 0) {
      state.hitEffects.push({ x: b.x, y: b.y, age: 0 });
      return false;
    }
  }
  b.age += step;
  return b.age < BULLET_LIFETIME;
}

/** Turrets are never destroyed: at 0 health they are back to full. */
function hitTurret(state: PlayState, turret: Turret, random: RandomSource, showNumbers: boolean): void {
  const ts = state.turrets[turret.id];
  if (ts) {
    ts.health -= TURRET_HIT_DAMAGE;
    if (ts.health <= 0) ts.health = TURRET_HEALTH;
  }
  if (showNumbers) addDamageNumber(state, turret.id, turret.x, turret.y - 100, TURRET_HIT_DAMAGE, "turret", random);
}

function throwGrenade(state: PlayState): void {
  const v = state.vehicle;
  const tip = barrelTip(v);
  state.grenades.push({
    x: tip.x, y: tip.y, z: v.height - BARREL_Y_OFFSET * v.radius + v.z + GRENADE.aboveBarrel,
    vx: dcos(v.rotation) * GRENADE.throwSpeed + GRENADE.inheritVelocity * v.vx,
    vy: dsin(v.rotation) * GRENADE.throwSpeed + GRENADE.inheritVelocity * v.vy,
    vz: GRENADE.verticalSpeed, age: 0, bounces: 0,
  });
}

function explode(state: PlayState, x: number, y: number, random: RandomSource, showNumbers: boolean): void {
  state.explosions.push({ x, y, age: 0 });
  state.events.push({ kind: "explosion", x, y });
  const v = state.vehicle;
  const centre = collisionCentre(v);
  const dx = centre.x - x;
  const dy = centre.y - y;
  const distance = len(dx, dy);
  const factor = grenadeFalloff(distance, v.radius);
  if (factor > 0) {
    const damage = Math.round(GRENADE.damage * factor);
    if (damage > 0) damageVehicle(state, damage, "grenade", random, showNumbers);
    const nx = distance === 0 ? 0 : dx / distance;
    const ny = distance === 0 ? -1 : dy / distance;
    v.vx += nx * GRENADE.knockback * factor;
    v.vy += ny * GRENADE.knockback * factor;
  }
  for (let i = 0; i < SHRAPNEL.count; i++) {
    const angle = (i / SHRAPNEL.count) * 2 * Math.PI + (random() * 2 - 1) * SHRAPNEL.jitter;
    const speed = SHRAPNEL.minSpeed + random() * (SHRAPNEL.maxSpeed - SHRAPNEL.minSpeed);
    state.shrapnel.push({ x, y, z: 0, vx: dcos(angle) * speed, vy: dsin(angle) * speed, vz: speed / 2, age: 0, bounces: 0 });
  }
}

/** Held grenade key: one throw every 1.5 s; grenades fly, bounce and explode; shrapnel hurts. */
export function updateGrenades(state: PlayState, throwing: boolean, dt: number, random: RandomSource, showNumbers: boolean): void {
  if (throwing && state.grenadeCooldown <= 0) {
    throwGrenade(state);
    state.grenadeCooldown = GRENADE.interval;
  }
  state.grenadeCooldown = Math.max(0, state.grenadeCooldown - dt);

  const flying = [];
  for (const g of state.grenades) {
    g.age += dt;
    g.x += g.vx * dt;
    g.y += g.vy * dt;
    g.vz -= GRENADE.gravity * dt;
    g.z += g.vz * dt;
    let burst = g.age >= GRENADE.fuse;
    if (g.z <= 0) {
      g.z = 0;
      if (Math.abs(g.vz) > GRENADE.minBounceSpeed && g.bounces < GRENADE.maxBounces) {
        g.bounces += 1;
        g.vz = -g.vz * GRENADE.bounce;
        g.vx *= 1 - GRENADE.groundFriction;
        g.vy *= 1 - GRENADE.groundFriction;
        if (g.bounces === GRENADE.maxBounces && random() < GRENADE.lastBounceExplodeChance) burst = true;
      } else g.vz = 0;
    }
    if (burst) explode(state, g.x, g.y, random, showNumbers);
    else flying.push(g);
  }
  state.grenades = flying;

  const v = state.vehicle;
  const centre = collisionCentre(v);
  const reach = collisionRadius(v) + SHRAPNEL.reach;
  const pieces = [];
  for (const p of state.shrapnel) {
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vz -= SHRAPNEL.gravity * dt;
    p.z += p.vz * dt;
    if (p.z <= 0) {
      p.z = 0;
      if (p.bounces < SHRAPNEL.maxBounces) {
        p.bounces += 1;
        p.vz = -p.vz * SHRAPNEL.bounce;
      } else p.vz = 0;
    }
    if (len(p.x - centre.x, p.y - centre.y) <= reach) {
      damageVehicle(state, SHRAPNEL.damage, "shrapnel", random, showNumbers);
      continue;
    }
    if (p.age < SHRAPNEL.lifetime) pieces.push(p);
  }
  state.shrapnel = pieces;
}
