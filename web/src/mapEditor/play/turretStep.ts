// The map's turrets in play mode: line of sight every 150 ms, tracking, bursts and cooldowns,
// and their bullets flying at the vehicle.
import { datan2, dcos, dsin } from "../../game/detTrig";
import type { RandomSource } from "../../game/random";
import type { Box } from "../geometry";
import type { Turret } from "../model";
import type { Point } from "../placement";
import { segmentCrossesRect } from "../playVisibility";
import { damageVehicle } from "./damage";
import {
  BARREL_Y_OFFSET, ISO_Y, LOS_CHECK_MS, TURRET_WEAPONS, collisionCentre, collisionRadius, newTurretState, wrapAngle,
  type PlayState, type TurretState,
} from "./playState";
import { len } from "./detMath";

function blocked(from: Point, to: Point, obstacles: readonly (Box | Point[])[]): boolean {
  return obstacles.some((o) => !Array.isArray(o) && segmentCrossesRect(from.x, from.y, to.x, to.y, o as Box));
}

function fireTurret(state: PlayState, turret: Turret, ts: TurretState, random: RandomSource): void {
  const weapon = TURRET_WEAPONS[turret.turretType];
  const D = 1.5 * weapon.baseRadius;
  const angle = ts.rotation + (((random() * 2 - 1) * weapon.spreadDeg) * Math.PI) / 180;
  state.turretBullets.push({
    x: turret.x + dcos(ts.rotation) * 1.8 * D,
    y: turret.y + dsin(ts.rotation) * 1.8 * D * ISO_Y + BARREL_Y_OFFSET * D,
    vx: dcos(angle) * weapon.speed,
    vy: dsin(angle) * weapon.speed,
    age: 0,
    type: turret.turretType,
  });
}

/** One frame of every turret: sight, turning and firing. */
export function updateTurrets(state: PlayState, turrets: readonly Turret[], obstacles: readonly (Box | Point[])[], dt: number, random: RandomSource): void {
  const now = state.time * 1000;
  const target = collisionCentre(state.vehicle);
  for (const turret of turrets) {
    const ts = (state.turrets[turret.id] ??= newTurretState(turret));
    const weapon = TURRET_WEAPONS[turret.turretType];
    const distance = len(target.x - turret.x, target.y - turret.y);
    if (distance > turret.range) ts.lineOfSight = false;
    else if (now - ts.lastCheckMs >= LOS_CHECK_MS) {
      ts.lastCheckMs = now;
      ts.lineOfSight = !blocked(turret, target, obstacles);
    }
    if (!ts.lineOfSight) {
      ts.shotsLeft = 0;
      continue;
    }
    ts.targetRotation = datan2(target.y - turret.y, target.x - turret.x);
    const diff = wrapAngle(ts.targetRotation - ts.rotation);
    const turn = weapon.trackingSpeed * dt;
    ts.rotation = wrapAngle(ts.rotation + Math.max(-turn, Math.min(turn, diff)));
    if (Math.abs(wrapAngle(ts.targetRotation - ts.rotation)) > weapon.fireArc) continue;
    if (ts.shotsLeft > 0) {
      if (now - ts.lastShotMs < weapon.shotIntervalMs) continue;
      ts.shotsLeft -= 1;
    } else {
      if (now < ts.cooldownEndMs) continue;
      ts.shotsLeft = weapon.burst - 1;
    }
    fireTurret(state, turret, ts, random);
    ts.lastShotMs = now;
    if (ts.shotsLeft === 0) ts.cooldownEndMs = now + weapon.cooldownMs;
  }
}

/** Turret bullets move every frame; one within reach of the collision circle hits the vehicle. */
export function updateTurretBullets(state: PlayState, dt: number, random: RandomSource, showNumbers: boolean): void {
  const v = state.vehicle;
  const kept = [];
  for (const b of state.turretBullets) {
    const weapon = TURRET_WEAPONS[b.type];
    b.x += b.vx * dt;
    b.y += b.vy * dt;
    b.age += dt;
    const centre = collisionCentre(v);
    const dx = centre.x - b.x;
    const dy = centre.y - b.y;
    const distance = len(dx, dy);
    if (distance <= collisionRadius(v) + weapon.radius) {
      damageVehicle(state, weapon.damage, "damage", random, showNumbers);
      state.hitEffects.push({ x: b.x, y: b.y, age: 0 });
      if (weapon.knockback > 0 && distance > 0) {
        v.vx += (dx / distance) * weapon.knockback;
        v.vy += (dy / distance) * weapon.knockback;
      }
      continue;
    }
    if (b.age < weapon.lifetime) kept.push(b);
  }
  state.turretBullets = kept;
}
