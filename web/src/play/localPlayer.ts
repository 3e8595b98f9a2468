// The local player's vehicle: effective physics parameters from the vehicle record, utilities and
// carried weight, and the fixed 10 ms step fed from the frame's time.
import { createBody, createInput, movementStep, stepOptions, vehicleParams, type AimMode, type PhysicsBody, type PhysicsInput, type VehicleParams } from "../game/physics";
import { TERRAINS, vehicleMap, type SimLevel, type VehicleMap } from "../game/terrain";

export const MAX_ACCUMULATOR_MS = 500;
export const STEP_MS = 10;
export const DEFAULT_SPAWN = { x: 240, y: 128 };

export interface UtilityModifiers {
  vehicleTopSpeed: number;
  vehicleThrust: number;
  vehicleRotate: number;
  strafeThrust: number;
  forwardThrust: number;
  reverseThrust: number;
}

export const noModifiers = (): UtilityModifiers => ({ vehicleTopSpeed: 0, vehicleThrust: 0, vehicleRotate: 0, strafeThrust: 0, forwardThrust: 0, reverseThrust: 0 });

const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const modScale = (m: number) => Math.max(0, (1000 + m) / 1000);

/** Adds the active utilities' modifiers (thousandths); non-finite values count as 0. */
export function sumModifiers(utilities: readonly Record<string, unknown>[]): UtilityModifiers {
  const out = noModifiers();
  for (const u of utilities) for (const k of Object.keys(out) as (keyof UtilityModifiers)[]) out[k] += num(u[k]) ?? 0;
  return out;
}

function speedRecord(vehicle: Record<string, unknown> | null, terrain: number): Record<string, unknown> {
  const list = vehicle?.terrainSpeeds;
  const rec = Array.isArray(list) ? list[terrain] : undefined;
  return rec && typeof rec === "object" ? (rec as Record<string, unknown>) : vehicle ?? {};
}

/** Effective parameters of the step; the vehicle's own values come from its first terrain entry. */
export function effectiveParams(vehicle: Record<string, unknown> | null, mods: UtilityModifiers, weightScale: number): VehicleParams {
  const base = speedRecord(vehicle, 0);
  const d = vehicleParams();
  const thrust = (num(base.rollThrust) ?? d.rollThrust) * modScale(mods.vehicleThrust + mods.forwardThrust);
  const backwardRaw = num(base.backwardThrust) ?? d.backwardThrust;
  return vehicleParams({
    rollFriction: num(base.rollFriction) ?? d.rollFriction,
    rollThrust: thrust,
    rollRotate: (num(base.rollRotate) ?? d.rollRotate) * modScale(mods.vehicleRotate),
    rollTopSpeed: (num(base.rollTopSpeed) ?? d.rollTopSpeed) * (Number.isFinite(weightScale) ? weightScale : 1) * modScale(mods.vehicleTopSpeed),
    strafeThrust: (num(base.strafeThrust) ?? d.strafeThrust) * modScale(mods.vehicleThrust + mods.strafeThrust),
    backwardThrust: (backwardRaw === -1 ? thrust : backwardRaw) * modScale(mods.vehicleThrust + mods.reverseThrust),
    thrustDelay: num(vehicle?.thrustDelay) ?? 0,
  });
}

/** The vehicle's view of the level: radius, bounce, heights and its per-terrain tables. */
export function vehicleMapFor(level: SimLevel, vehicle: Record<string, unknown> | null): VehicleMap {
  const friction: number[] = [];
  const impassable: boolean[] = [];
  for (let t = 0; t < TERRAINS; t++) {
    const rec = speedRecord(vehicle, t);
    friction.push(num(rec.rollFriction) ?? 0);
    impassable.push(num(rec.rollTopSpeed) === -1);
  }
  return vehicleMap(level, {
    lowZ: num(vehicle?.lowZ) ?? 0,
    highZ: num(vehicle?.highZ) ?? 0,
    radius: num(vehicle?.physicalRadius) ?? 8,
    bouncePercent: num(vehicle?.bouncePercent) ?? 0,
    terrainFriction: friction,
    terrainImpassable: impassable,
  });
}

export interface LocalPlayer {
  body: PhysicsBody;
  input: PhysicsInput;
  accumulator: number;
  alive: boolean;
  spectating: boolean;
  spawnX: number;
  spawnY: number;
  params: VehicleParams;
  map: VehicleMap | null;
  /** Position drawn this frame, between the last two steps. */
  drawX: number;
  drawY: number;
}

export function createLocalPlayer(x = DEFAULT_SPAWN.x, y = DEFAULT_SPAWN.y): LocalPlayer {
  return {
    body: createBody(x, y),
    input: createInput(),
    accumulator: 0,
    alive: true,
    spectating: false,
    spawnX: x,
    spawnY: y,
    params: vehicleParams(),
    map: null,
    drawX: x,
    drawY: y,
  };
}

const stepOpts = stepOptions();

/**
 * Runs the fixed step for `dt` × `speed` of the frame (the accumulator keeps at most 500 ms);
 * returns the number of steps run.
 */
export function stepLocalPlayer(lp: LocalPlayer, dt: number, speed: number, now: number, aimMode: AimMode, rampMs: number): number {
  const b = lp.body;
  if (!lp.alive) {
    b.vx = b.vy = b.ivx = b.ivy = 0;
    lp.accumulator = 0;
    lp.drawX = b.x;
    lp.drawY = b.y;
    return 0;
  }
  const add = dt * speed;
  if (Number.isFinite(add) && add > 0) lp.accumulator = Math.min(MAX_ACCUMULATOR_MS, lp.accumulator + add);
  stepOpts.map = lp.map;
  stepOpts.mode = aimMode;
  stepOpts.rampMs = Number.isFinite(rampMs) ? rampMs : 250;
  stepOpts.nowMs = Number.isFinite(now) ? now : 0;
  let steps = 0;
  const startX = b.x;
  const startY = b.y;
  while (lp.accumulator >= STEP_MS) {
    lp.accumulator -= STEP_MS;
    movementStep(b, lp.input, lp.params, stepOpts);
    steps++;
  }
  if (!Number.isFinite(b.vx) || !Number.isFinite(b.vy)) {
    console.warn("[NaN PLAYER VEL]", b.vx, b.vy);
    b.vx = b.vy = b.ivx = b.ivy = 0;
  }
  if (!Number.isFinite(b.x) || !Number.isFinite(b.y)) {
    const back = Number.isFinite(startX) && Number.isFinite(startY);
    b.x = back ? startX : lp.spawnX;
    b.y = back ? startY : lp.spawnY;
    b.ix = Math.trunc(b.x * 10000);
    b.iy = Math.trunc(b.y * 10000);
  }
  const f = lp.accumulator / STEP_MS;
  lp.drawX = b.prevX + (b.x - b.prevX) * f;
  lp.drawY = b.prevY + (b.y - b.prevY) * f;
  return steps;
}

/** Puts a living player at a point with no velocity; a dead player's request is dropped. */
export function warpLocalPlayer(lp: LocalPlayer, x: number, y: number): boolean {
  if (!lp.alive || !Number.isFinite(x) || !Number.isFinite(y)) return false;
  const b = lp.body;
  b.x = b.prevX = lp.drawX = x;
  b.y = b.prevY = lp.drawY = y;
  b.ix = Math.trunc(x * 10000);
  b.iy = Math.trunc(y * 10000);
  b.vx = b.vy = b.ivx = b.ivy = 0;
  return true;
}
