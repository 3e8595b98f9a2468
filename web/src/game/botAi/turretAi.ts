// The brain of a computer vehicle standing on a map spawn (offline): it wakes with enough hit points
// and energy, picks the nearest enemy within its radii, weight band, arc and sight, leads it, turns at
// its rotate speed and fires on its weapon's timing; it repairs and recharges over time. Connected
// turrets only turn toward the fire angle the server gives.
import { datan2, dcos, dsin } from "../detTrig";
import { DIRECTIONS, directionOfAngle } from "../physics";
import type { RandomSource } from "../random";

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export const SCAN_EVERY_MS = 150;
const SCAN_JITTER_MS = 15;
const ENERGY_DAMAGE = 5;

export interface TurretRules {
  hitpoints: number;
  hitpointsRequiredToOperate: number;
  computerEnergyMax: number;
  energyMax: number;
  computerEnergyRate: number;
  repairRate: number;
  fireRadius: number;
  trackingRadius: number;
  trackingWeightLow: number;
  trackingWeightHigh: number;
  angleStart: number;
  angleLength: number;
  obeyLos: boolean;
  rotateSpeed: number;
  randomizeAim: number;
  destroyable: boolean;
  muzzleVelocity: number;
}

export function turretRules(vehicle: Rec, muzzleVelocity: number): TurretRules {
  return {
    hitpoints: Math.max(1, n(vehicle.hitpoints, 100)),
    hitpointsRequiredToOperate: n(vehicle.hitpointsRequiredToOperate),
    computerEnergyMax: n(vehicle.computerEnergyMax),
    energyMax: Math.max(0, n(vehicle.energyMax)),
    computerEnergyRate: n(vehicle.computerEnergyRate),
    repairRate: n(vehicle.repairRate),
    fireRadius: n(vehicle.fireRadius),
    trackingRadius: n(vehicle.trackingRadius),
    trackingWeightLow: n(vehicle.trackingWeightLow),
    trackingWeightHigh: n(vehicle.trackingWeightHigh),
    angleStart: n(vehicle.angleStart),
    angleLength: n(vehicle.angleLength),
    obeyLos: Boolean(vehicle.obeyLos),
    rotateSpeed: n(vehicle.rotateSpeed),
    randomizeAim: n(vehicle.randomizeAim),
    destroyable: vehicle.destroyable === undefined ? true : Boolean(vehicle.destroyable),
    muzzleVelocity: muzzleVelocity > 0 ? muzzleVelocity : 1000,
  };
}

export interface TurretGun { itemId: number; fireIntervalMs: number; reloadMs: number; clip: number; range: number }

/** The parts of a map turret its brain reads and moves. */
export interface TurretBody {
  x: number; y: number; alive: boolean; health: number; energy: number; playerSide: boolean; netVehicleId: number; netTeamId: number;
  fireAngle: number; rotation: number; weapon: TurretGun | null; ammo: number; lastShotAt: number; reloadUntil: number;
  rules?: TurretRules;
  brain?: TurretBrain;
}

export interface TurretBrain { nextScanAt: number; target: number; nextRepairAt: number; nextEnergyAt: number }

export interface TurretTarget { x: number; y: number; vx: number; vy: number; alive: boolean; playerSide: boolean; weight: number }

export interface TurretShot { turret: TurretBody; angle: number; itemId: number }

export interface TurretContext {
  now: number;
  dtMs: number;
  random: RandomSource;
  /** Clear sight between two points (for turrets that obey line of sight). */
  sees?: (x0: number, y0: number, x1: number, y1: number) => boolean;
  fireDisabled?: boolean;
  rechargeDisabled?: boolean;
}

/** Whether a direction (240ths of a turn, 0 up) lies in the arc from `start` over `length`; 0 or 240+ is all round. */
export function inTurretArc(direction: number, start: number, length: number): boolean {
  if (!(length > 0 && length < DIRECTIONS)) return true;
  const off = (((direction - start) % DIRECTIONS) + DIRECTIONS) % DIRECTIONS;
  return off <= length;
}

function active(t: TurretBody, r: TurretRules): boolean {
  return t.health >= r.hitpointsRequiredToOperate && t.energy >= r.computerEnergyMax && t.netTeamId !== -1;
}

function pickTarget(t: TurretBody, r: TurretRules, targets: readonly TurretTarget[], ctx: TurretContext): number {
  const reach = t.weapon?.range ?? 0;
  const fire = r.fireRadius > 0 ? r.fireRadius : reach;
  const track = r.trackingRadius > 0 ? r.trackingRadius : reach;
  let best = -1, bestD = Infinity;
  targets.forEach((a, i) => {
    if (!a.alive || a.playerSide === t.playerSide) return;
    const d = Math.hypot(a.x - t.x, a.y - t.y);
    if (d > fire || d > track || d >= bestD) return;
    if (r.trackingWeightHigh > 0 && (a.weight < r.trackingWeightLow || a.weight > r.trackingWeightHigh)) return;
    if (!inTurretArc(directionOfAngle(datan2(a.y - t.y, a.x - t.x)), r.angleStart, r.angleLength)) return;
    if (r.obeyLos && ctx.sees && !ctx.sees(t.x, t.y, a.x, a.y)) return;
    best = i;
    bestD = d;
  });
  return best;
}

const wrapPi = (a: number) => datan2(dsin(a), dcos(a));

function turnToward(t: TurretBody, r: TurretRules, angle: number, dtMs: number): void {
  if (r.rotateSpeed <= 0) {
    t.rotation = angle;
    return;
  }
  const step = ((r.rotateSpeed / 1000 / DIRECTIONS) * 2 * Math.PI / 10) * dtMs;
  const diff = wrapPi(angle - t.rotation);
  t.rotation = Math.abs(diff) <= step ? angle : wrapPi(t.rotation + Math.sign(diff) * step);
}

function upkeep(t: TurretBody, r: TurretRules, b: TurretBrain, ctx: TurretContext): void {
  if (r.repairRate > 0 && ctx.now >= b.nextRepairAt) {
    if (b.nextRepairAt > 0) t.health = Math.min(r.hitpoints, t.health + r.repairRate / 100);
    b.nextRepairAt = ctx.now + r.repairRate * 100;
  }
  if (r.computerEnergyRate > 0 && !ctx.rechargeDisabled && ctx.now >= b.nextEnergyAt) {
    if (b.nextEnergyAt > 0) t.energy = Math.min(r.energyMax, t.energy + 1);
    b.nextEnergyAt = ctx.now + r.computerEnergyRate * 10;
  }
}

/** One frame of every turret; returns the shots fired. */
export function stepTurretAi(turrets: readonly TurretBody[], targets: readonly TurretTarget[], ctx: TurretContext): TurretShot[] {
  const shots: TurretShot[] = [];
  for (const t of turrets) {
    if (!t.alive) continue;
    const r = t.rules;
    if (t.netVehicleId >= 0) {
      if (r) turnToward(t, r, t.fireAngle, ctx.dtMs);
      else t.rotation = t.fireAngle;
      continue;
    }
    if (!r) continue;
    const b = (t.brain ??= { nextScanAt: 0, target: -1, nextRepairAt: 0, nextEnergyAt: 0 });
    upkeep(t, r, b, ctx);
    if (!active(t, r) || !t.weapon) {
      b.target = -1;
      continue;
    }
    if (ctx.now >= b.nextScanAt) {
      b.target = pickTarget(t, r, targets, ctx);
      b.nextScanAt = ctx.now + SCAN_EVERY_MS + (ctx.random() * 2 - 1) * SCAN_JITTER_MS;
    }
    const a = targets[b.target];
    if (!a || !a.alive) continue;
    const d = Math.hypot(a.x - t.x, a.y - t.y);
    const flight = d / (r.muzzleVelocity / 1000);
    const aim = datan2(a.y + (a.vy / 1500) * flight - t.y, a.x + (a.vx / 1500) * flight - t.x);
    t.fireAngle = aim;
    turnToward(t, r, aim, ctx.dtMs);
    const w = t.weapon;
    if (ctx.fireDisabled || ctx.now < t.reloadUntil || ctx.now - t.lastShotAt < w.fireIntervalMs) continue;
    if (w.clip > 0 && t.ammo <= 0) t.ammo = w.clip;
    t.lastShotAt = ctx.now;
    const spread = r.randomizeAim > 0 ? (ctx.random() * 2 - 1) * (r.randomizeAim / DIRECTIONS) * Math.PI : 0;
    shots.push({ turret: t, angle: t.rotation + spread, itemId: w.itemId });
    if (w.clip > 0 && --t.ammo <= 0) t.reloadUntil = ctx.now + w.reloadMs;
  }
  return shots;
}

/**
 * Damage after armour: energy damage drains energy only; other damage, while the turret has energy,
 * hits the hull with the part (1 - energy/energyMax) and drains energy with the rest. Returns whether
 * the turret is destroyed (only a destroyable one is).
 */
export function damageTurret(t: TurretBody, amount: number, damageType: number): boolean {
  const r = t.rules;
  if (!t.alive || !r || !(amount > 0)) return false;
  if (damageType === ENERGY_DAMAGE) {
    t.energy = Math.max(0, t.energy - amount);
    return false;
  }
  let hull = amount;
  if (t.energy > 0 && r.energyMax > 0) {
    hull = amount * (1 - Math.min(1, t.energy / r.energyMax));
    t.energy = Math.max(0, t.energy - (amount - hull));
  }
  t.health = Math.max(0, t.health - hull);
  // The spawn bookkeeping takes a destroyable turret at 0 hit points off the map.
  return t.health <= 0 && r.destroyable;
}
