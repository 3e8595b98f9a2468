// Deterministic vehicle movement in integers (1/10000 pixel), one call per 10 ms tick. The step
// allocates nothing and keeps non-finite values out of the body whatever the caller passes.
import { ISCALE, TILE_PX, terrainFrictionAt, type VehicleMap } from "./terrain";
import type { AnimState, PhysicsBody, ThrustDirection } from "./physicsBody";
import { wallCollision } from "./wallCollision";

export { wallCollision };
export type { AnimState, PhysicsBody, ThrustDirection };

export const SQUASH = 0.7;
export const DIRECTIONS = 240;
export const IROT_RANGE = 240000;
/** Integer velocity units per pixel per second. */
export const VEL_SCALE = 10000 / 1500;
const FRICTION_SCALE = 3.1372549019607843;

export type AimMode = "keyboard" | "mouse";

// ---- directions and angles -----------------------------------------------------------------

export const angleOfDirection = (direction: number) => (direction / DIRECTIONS) * 2 * Math.PI - Math.PI / 2;

export function directionOfAngle(angle: number): number {
  const d = ((angle + Math.PI / 2) / (2 * Math.PI)) * DIRECTIONS;
  return ((d % DIRECTIONS) + DIRECTIONS) % DIRECTIONS;
}

/** Signed difference b - a of two directions, in -120..120. */
export function directionDiff(a: number, b: number): number {
  let d = (b - a) % DIRECTIONS;
  if (d > DIRECTIONS / 2) d -= DIRECTIONS;
  if (d < -DIRECTIONS / 2) d += DIRECTIONS;
  return d;
}

export const worldToScreenAngle = (a: number) => Math.atan2(Math.sin(a) * SQUASH, Math.cos(a));
export const screenToWorldAngle = (a: number) => Math.atan2(Math.sin(a) / SQUASH, Math.cos(a));
export const directionVector = (a: number, d: number) => ({ x: Math.cos(a) * d, y: Math.sin(a) * d * SQUASH });

// ---- global speed factor -------------------------------------------------------------------

let speedFactor = 10;
export const getSpeedFactor = () => speedFactor;
export function setSpeedFactor(value: number): void {
  if (!Number.isFinite(value)) return;
  speedFactor = value;
  console.log("SPEED_FACTOR = ", value);
}
(globalThis as { setSpeedFactor?: (v: number) => void }).setSpeedFactor = setSpeedFactor;

// ---- records -------------------------------------------------------------------------------

export function createBody(x: number, y: number): PhysicsBody {
  const fx = Number.isFinite(x) ? x : 0;
  const fy = Number.isFinite(y) ? y : 0;
  return {
    x: fx,
    y: fy,
    prevX: fx,
    prevY: fy,
    vx: 0,
    vy: 0,
    direction: 0,
    aimAngle: -Math.PI / 2,
    displayAimAngle: -Math.PI / 2,
    currentRotateSpeed: 0,
    animState: "stopped",
    thrustDirection: "none",
    tickAntiFire: 0,
    tickAntiRotate: 0,
    tickAntiRecharge: 0,
    tickAntiThrust: 0,
    antiFireDuration: 0,
    antiRotateDuration: 0,
    antiRechargeDuration: 0,
    antiThrustDuration: 0,
    tickRecoilIgnore: 0,
    thrustStartMs: 0,
    ix: Math.trunc(fx * ISCALE),
    iy: Math.trunc(fy * ISCALE),
    ivx: 0,
    ivy: 0,
    irot: 0,
    animFrame: 0,
    animTimer: 0,
    thrustEffectTimer: 0,
    bounced: false,
  };
}

export interface PhysicsInput {
  forward: boolean;
  backward: boolean;
  rotateLeft: boolean;
  rotateRight: boolean;
  strafeLeft: boolean;
  strafeRight: boolean;
  fire: boolean;
  interact: boolean;
  shift: boolean;
  viewOut: boolean;
  viewIn: boolean;
  mouseWorldX: number;
  mouseWorldY: number;
  mouseScreenX: number | null;
  mouseScreenY: number | null;
  mouseFromScreen: boolean;
}

export function createInput(): PhysicsInput {
  return {
    forward: false,
    backward: false,
    rotateLeft: false,
    rotateRight: false,
    strafeLeft: false,
    strafeRight: false,
    fire: false,
    interact: false,
    shift: false,
    viewOut: false,
    viewIn: false,
    mouseWorldX: 0,
    mouseWorldY: 0,
    mouseScreenX: null,
    mouseScreenY: null,
    mouseFromScreen: false,
  };
}

export interface VehicleParams {
  rollFriction: number;
  rollThrust: number;
  rollRotate: number;
  rollTopSpeed: number;
  strafeThrust: number;
  backwardThrust: number;
  thrustDelay: number;
  substeps: number;
}

export const DEFAULT_PARAMS: Readonly<VehicleParams> = Object.freeze({
  rollFriction: 15,
  rollThrust: 60,
  rollRotate: 1000,
  rollTopSpeed: 2400,
  strafeThrust: 40,
  backwardThrust: 40,
  thrustDelay: 0,
  substeps: 1,
});

/** Parameters with every missing or non-finite field at its default. */
export function vehicleParams(fields: Partial<Record<keyof VehicleParams, unknown>> = {}): VehicleParams {
  const out = { ...DEFAULT_PARAMS };
  for (const key of Object.keys(DEFAULT_PARAMS) as (keyof VehicleParams)[]) {
    const v = fields[key];
    if (typeof v === "number" && Number.isFinite(v)) out[key] = v;
  }
  out.substeps = Math.max(1, Math.trunc(out.substeps));
  return out;
}

export interface Attractor {
  x: number;
  y: number;
  force: number;
}

export interface StepOptions {
  /** Step scale, 1 per 10 ms tick. */
  scale: number;
  mode: AimMode;
  /** Rotation ramp time in ms. */
  rampMs: number;
  map: VehicleMap | null;
  nowMs: number;
  attractors: readonly Attractor[] | null;
  mouseTurnFactor: number;
}

export function stepOptions(over: Partial<StepOptions> = {}): StepOptions {
  return { scale: 1, mode: "keyboard", rampMs: 250, map: null, nowMs: 0, attractors: null, mouseTurnFactor: 4, ...over };
}

// ---- logging once ---------------------------------------------------------------------------

let speedCapLogged = false;
const impassableLogged = new WeakSet<VehicleMap>();

function logImpassable(map: VehicleMap): void {
  if (impassableLogged.has(map)) return;
  impassableLogged.add(map);
  const list: number[] = [];
  for (let t = 0; t < map.terrainImpassable.length; t++) if (map.terrainImpassable[t]) list.push(t);
  if (list.length > 0) console.log("[PHYS] impassable terrains for this vehicle:", list.join(", "));
}

// ---- the step ------------------------------------------------------------------------------

const fin = (v: number, d: number) => (Number.isFinite(v) ? v : d);

let thrustX = 0;
let thrustY = 0;
function addThrust(direction: number, thrust: number, d: number): void {
  const a = angleOfDirection(direction);
  const m = ((thrust * 480) / 127) * d;
  thrustX += Math.trunc(Math.cos(a) * m);
  thrustY += Math.trunc(Math.sin(a) * m);
}

function clampAxis(body: PhysicsBody, map: VehicleMap | null): void {
  if (map === null) return;
  const maxX = map.level.width * TILE_PX * ISCALE - 1;
  const maxY = map.level.height * TILE_PX * ISCALE - 1;
  if (body.ix < 0 || body.ix > maxX) {
    body.ix = body.ix < 0 ? 0 : maxX;
    body.ivx = 0;
  }
  if (body.iy < 0 || body.iy > maxY) {
    body.iy = body.iy < 0 ? 0 : maxY;
    body.ivy = 0;
  }
}

/** One physics step of a body; see the module comment. */
export function movementStep(body: PhysicsBody, input: PhysicsInput, p: VehicleParams, o: StepOptions): void {
  const s = fin(o.scale, 0);
  const now = fin(o.nowMs, 0);
  const ramp = fin(o.rampMs, 250);
  const turnFactorMouse = fin(o.mouseTurnFactor, 4);
  const map = o.map;
  if (map !== null) logImpassable(map);

  // 1. Outside writes to the floats win when they differ from the integers by more than half a unit.
  if (!Number.isFinite(body.x)) body.x = body.ix / ISCALE;
  if (!Number.isFinite(body.y)) body.y = body.iy / ISCALE;
  if (!Number.isFinite(body.vx)) body.vx = body.ivx / VEL_SCALE;
  if (!Number.isFinite(body.vy)) body.vy = body.ivy / VEL_SCALE;
  if (!Number.isFinite(body.direction)) body.direction = body.irot / 1000;
  body.prevX = body.x;
  body.prevY = body.y;
  if (Math.abs(body.x - body.ix / ISCALE) > 0.5) body.ix = Math.trunc(body.x * ISCALE);
  if (Math.abs(body.y - body.iy / ISCALE) > 0.5) body.iy = Math.trunc(body.y * ISCALE);
  if (Math.abs(body.vx - body.ivx / VEL_SCALE) > 0.5) body.ivx = Math.trunc(body.vx * VEL_SCALE);
  if (Math.abs(body.vy - body.ivy / VEL_SCALE) > 0.5) body.ivy = Math.trunc(body.vy * VEL_SCALE);
  if (Math.abs(body.direction - body.irot / 1000) > 0.5) {
    body.irot = ((Math.trunc(body.direction * 1000) % IROT_RANGE) + IROT_RANGE) % IROT_RANGE;
  }

  // 2. Disabling effects.
  const rotateEnabled = !(now > 0 && now < body.tickAntiRotate);
  const thrustEnabled = !(now > 0 && now < body.tickAntiThrust);

  // 3. Turn factor.
  const mx = fin(input.mouseWorldX, body.x);
  const my = fin(input.mouseWorldY, body.y);
  const mouseAway = o.mode === "mouse" && (Math.abs(mx - body.x) > 0.1 || Math.abs(my - body.y) > 0.1);
  const wantsTurn = rotateEnabled && (input.rotateLeft || input.rotateRight || mouseAway);
  let factor = 0;
  if (!wantsTurn) {
    body.currentRotateSpeed = 0;
  } else if (ramp <= 0) {
    factor = 1;
  } else {
    factor = Math.min(1, (body.currentRotateSpeed * 10 + ramp / 4) / (ramp * 1.25));
    body.currentRotateSpeed += s;
  }

  // 4. Rotation.
  const k = Math.trunc((fin(p.rollRotate, 1000) / 1000) * factor * s * 1000);
  if (rotateEnabled) {
    if (mouseAway) {
      const target = Math.trunc(directionOfAngle(Math.atan2((my - body.y) / SQUASH, mx - body.x)) * 1000);
      let diff = (target - body.irot) % IROT_RANGE;
      if (diff > IROT_RANGE / 2) diff -= IROT_RANGE;
      if (diff < -IROT_RANGE / 2) diff += IROT_RANGE;
      const limit = Math.trunc(k * turnFactorMouse);
      if (Math.abs(diff) > 10) body.irot += Math.abs(diff) <= limit ? diff : diff > 0 ? limit : -limit;
    }
    if (input.rotateLeft) body.irot -= k;
    if (input.rotateRight) body.irot += k;
  }
  body.irot = ((body.irot % IROT_RANGE) + IROT_RANGE) % IROT_RANGE;
  body.direction = body.irot / 1000;

  // 5. Thrust.
  let tx = 0;
  let ty = 0;
  let thrusting = false;
  let thrustDir: ThrustDirection = "none";
  if (thrustEnabled) {
    const along = input.forward || input.backward;
    const strafe = input.strafeLeft || input.strafeRight;
    const d = along && strafe ? 0.7 : 1;
    const rollThrust = fin(p.rollThrust, 60);
    const back = p.backwardThrust === -1 ? rollThrust : fin(p.backwardThrust, 40);
    thrustX = 0;
    thrustY = 0;
    if (input.backward) {
      addThrust(body.direction + 120, Math.min(back, 127), d);
      thrustDir = "backward";
    } else if (input.forward) {
      addThrust(body.direction, Math.min(rollThrust, 127), d);
      thrustDir = "forward";
    }
    const strafeThrust = Math.min(fin(p.strafeThrust, 40), 127);
    if (input.strafeLeft) addThrust(body.direction - 60, strafeThrust, d);
    if (input.strafeRight) addThrust(body.direction + 60, strafeThrust, d);
    tx = thrustX;
    ty = thrustY;
    if (strafe && thrustDir === "none") thrustDir = "strafe";
    thrusting = along || strafe;
  }

  // 6. Thrust ramp and rolling friction.
  if (thrusting) {
    if (body.thrustStartMs === 0) body.thrustStartMs = now || 1;
    const delayMs = fin(p.thrustDelay, 0) * 12.5;
    if (delayMs > 0) {
      const elapsed = now - body.thrustStartMs;
      if (elapsed < delayMs) {
        const r = Math.max(0, elapsed) / delayMs;
        tx = Math.trunc(tx * r);
        ty = Math.trunc(ty * r);
      }
    }
    if (p.rollFriction > 0) {
      tx = Math.trunc((tx * (1000 - p.rollFriction)) / 1000);
      ty = Math.trunc((ty * (1000 - p.rollFriction)) / 1000);
    }
  } else {
    body.thrustStartMs = 0;
  }

  // 7. Sub-steps.
  const n = p.substeps > 1 ? p.substeps : 1;
  const facing = angleOfDirection(body.direction);
  const cap = Math.trunc(fin(p.rollTopSpeed, 2400) * speedFactor);
  body.bounced = false;
  for (let i = 0; i < n; i++) {
    const friction = terrainFrictionAt(map, body.ix / ISCALE, body.iy / ISCALE, fin(p.rollFriction, 15));
    const z = Math.trunc(friction * FRICTION_SCALE);
    if (z > 0 && (body.ivx !== 0 || body.ivy !== 0)) {
      const side = Math.trunc((Math.abs(Math.sin(facing - Math.atan2(body.ivy, body.ivx))) * z) / 2);
      const keep = Math.max(0, 10000 - side - z);
      body.ivx = Math.trunc((body.ivx * keep) / 10000);
      body.ivy = Math.trunc((body.ivy * keep) / 10000);
    }
    body.ivx += tx;
    body.ivy += ty;

    if (o.attractors !== null) {
      for (let a = 0; a < o.attractors.length; a++) {
        const at = o.attractors[a];
        const speed = Math.sqrt(body.ivx * body.ivx + body.ivy * body.ivy);
        if (speed < 1 || !Number.isFinite(at.x) || !Number.isFinite(at.y) || !Number.isFinite(at.force)) continue;
        const dx = at.x - body.ix / ISCALE;
        const dy = at.y - body.iy / ISCALE;
        const q = dx * dx + dy * dy;
        if (q < 1) continue;
        const len = Math.sqrt(q);
        body.ivx += Math.trunc((((dx / len) * at.force) / q) * speed * 4 / 10000);
        body.ivy += Math.trunc((((dy / len) * at.force) / q) * speed * 4 / 10000);
      }
    }

    if (!(now < body.tickRecoilIgnore)) {
      const speed = Math.sqrt(body.ivx * body.ivx + body.ivy * body.ivy);
      if (speed > cap) {
        if (!speedCapLogged) {
          speedCapLogged = true;
          console.log("[SPEED CAP] raw=", speed, "cap=", cap, "ivx=", body.ivx, "ivy=", body.ivy);
        }
        body.ivx = Math.trunc((body.ivx * cap) / speed);
        body.ivy = Math.trunc((body.ivy * cap) / speed);
      }
    }

    body.ix += n > 1 ? Math.trunc(body.ivx / n) : body.ivx;
    body.iy += Math.trunc(((n > 1 ? Math.trunc(body.ivy / n) : body.ivy) * 7) / 10);
    clampAxis(body, map);

    if (map !== null) {
      const fx = body.ix / ISCALE;
      const fy = body.iy / ISCALE;
      body.x = fx;
      body.y = fy;
      const savedVy = body.ivy;
      body.ivy = Math.trunc((body.ivy * 7) / 10);
      wallCollision(body, map);
      if (body.x !== fx || body.y !== fy) {
        body.ix = Math.trunc(body.x * ISCALE);
        body.iy = Math.trunc(body.y * ISCALE);
        body.ivy = Math.trunc((body.ivy * 10) / 7);
      } else {
        body.ivy = savedVy;
      }
    }
  }

  // 8. Floats from the integers.
  clampAxis(body, map);
  body.x = body.ix / ISCALE;
  body.y = body.iy / ISCALE;
  body.vx = body.ivx / VEL_SCALE;
  body.vy = body.ivy / VEL_SCALE;
  body.aimAngle = angleOfDirection(body.irot / 1000);
  let diff = body.aimAngle - body.displayAimAngle;
  diff = Math.atan2(Math.sin(diff), Math.cos(diff));
  if (!Number.isFinite(body.displayAimAngle) || Math.abs(diff) < 0.001) body.displayAimAngle = body.aimAngle;
  else body.displayAimAngle += diff * 0.4 * s;

  // 9. Animation state.
  if (thrusting) {
    body.animState = "thrusting";
    body.thrustDirection = thrustDir;
  } else if (body.ivx * body.ivx + body.ivy * body.ivy > 2500) {
    body.animState = "rolling";
    body.thrustDirection = "none";
  } else {
    body.ivx = 0;
    body.ivy = 0;
    body.vx = 0;
    body.vy = 0;
    body.animState = "stopped";
    body.thrustDirection = "none";
  }
}

// ---- encumbrance ---------------------------------------------------------------------------

export interface Encumbrance {
  speedScale: number;
  percent: number;
  status: "normal" | "partial" | "over";
}

export function encumbrance(carried: number, normalLimit: number, stopLimit: number, defaultNormal = 0, defaultStop = 0): Encumbrance {
  const normal = normalLimit < 0 ? defaultNormal : normalLimit;
  const stop = stopLimit < 0 ? defaultStop : stopLimit;
  if (!(stop > 0 && stop > normal && normal >= 0 && Number.isFinite(carried))) return { speedScale: 1, percent: 0, status: "normal" };
  const s = Math.min(1, Math.max(0, (carried - normal) / (stop - normal)));
  return { speedScale: 1 - s, percent: s * 100, status: s === 0 ? "normal" : s === 1 ? "over" : "partial" };
}
