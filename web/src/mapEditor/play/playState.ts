// Play mode's records and constants: the test vehicle, own bullets, grenades, shrapnel, turret
// states, effects and the play camera. Play mode has its own model (world units, seconds); the
// playground's simulation constants do not apply here.
import type { Box } from "../geometry";
import type { Turret, TurretType, VehicleProperties, WarpConfig } from "../model";
import type { Point } from "../placement";

export const PHYSICS_STEP = 1 / 60;
export const MAX_STEPS_PER_FRAME = 4;
export const MAX_FRAME_SECONDS = 0.1;

export const VEHICLE_RADIUS = 300;
export const VEHICLE_HEIGHT = 3000;
export const START_ROTATION = -Math.PI / 2;
export const JUMP_VELOCITY = 1500;
export const GRAVITY = 3000;
export const MAX_HEALTH = 100;
export const MAX_ENERGY = 600;
export const ENERGY_PER_DAMAGE = 6;
export const ENERGY_REGEN_PER_SECOND = 50;
export const ENERGY_REGEN_DELAY = 2;
export const ISO_Y = 0.75;
export const COLLISION_Y_OFFSET = 0.9;
export const COLLISION_RADIUS_FACTOR = 0.6;
export const BARREL_Y_OFFSET = 0.315;

export const BULLET_SPEED = 3150;
export const BULLET_LIFETIME = 3;
export const BULLET_RADIUS = 25;
export const BURST_SHOTS = 3;
export const SHOT_INTERVAL = 0.135;
export const BURST_RELOAD = 1.125;
export const BULLET_SPREAD_DEG = 1;
export const BULLET_SUBSTEP = 30;
export const FIRE_SOUND = "weapons3.blo/GunShotB.wav";

export interface TurretWeapon {
  burst: number;
  shotIntervalMs: number;
  cooldownMs: number;
  speed: number;
  radius: number;
  lifetime: number;
  damage: number;
  knockback: number;
  trackingSpeed: number;
  fireArc: number;
  baseRadius: number;
  spreadDeg: number;
}

export const TURRET_WEAPONS: Readonly<Record<TurretType, TurretWeapon>> = {
  machinegun: { burst: 7, shotIntervalMs: 180, cooldownMs: 1500, speed: 5000, radius: 8, lifetime: 3, damage: 10, knockback: 0, trackingSpeed: 3, fireArc: 0.1, baseRadius: 80, spreadDeg: 2 },
  rocket: { burst: 1, shotIntervalMs: 0, cooldownMs: 3000, speed: 7500, radius: 24, lifetime: 5, damage: 100, knockback: 800, trackingSpeed: 1.5, fireArc: 0.15, baseRadius: 120, spreadDeg: 1 },
};
export const TURRET_HEALTH = 50;
export const TURRET_HIT_DAMAGE = 10;
export const LOS_CHECK_MS = 150;

export const GRENADE = {
  throwSpeed: 1200,
  inheritVelocity: 0.6,
  verticalSpeed: 3500,
  aboveBarrel: 120,
  gravity: 5000,
  bounce: 0.3,
  groundFriction: 0.4,
  minBounceSpeed: 80,
  maxBounces: 3,
  lastBounceExplodeChance: 0.95,
  fuse: 2,
  interval: 1.5,
  radius: 72,
  visualRadius: 800,
  explosionDuration: 0.8,
  damage: 80,
  damageRange: 1000,
  knockback: 800,
} as const;

export const SHRAPNEL = {
  count: 16,
  minSpeed: 600,
  maxSpeed: 1200,
  jitter: 0.25,
  lifetime: 1.8,
  gravity: 800,
  bounce: 0.35,
  maxBounces: 3,
  damage: 15,
  reach: 25,
  radius: 6,
} as const;

export const HIT_EFFECT = { duration: 0.15, radius: 45 } as const;

export const DAMAGE_NUMBER = {
  life: 1.2,
  riseSpeed: 60,
  spread: 40,
  font: 28,
  criticalFont: 36,
  stackWindow: 0.5,
  stackPull: 0.3,
  pulse: 0.3,
  criticalTotal: 50,
} as const;

export const DAMAGE_COLORS = {
  damage: 0xff4444,
  heal: 0x44ff44,
  critical: 0xffaa00,
  turret: 0xffff44,
  grenade: 0xff6600,
  shrapnel: 0xffcc00,
} as const;
export type DamageKind = keyof typeof DAMAGE_COLORS;

export const CAMERA = {
  minZoom: 0.02,
  maxZoom: 5,
  zoomStep: 1.12,
  ultraZoom: 0.5,
  positionSnap: 0.1,
  zoomSnap: 0.00001,
} as const;

export interface VehicleState {
  x: number;
  y: number;
  z: number;
  vx: number;
  vy: number;
  vz: number;
  rotation: number;
  rotationVel: number;
  radius: number;
  height: number;
  grounded: boolean;
}

export interface PlayInput {
  forward: boolean;
  backward: boolean;
  turnLeft: boolean;
  turnRight: boolean;
  strafeLeft: boolean;
  strafeRight: boolean;
  jump: boolean;
  fire: boolean;
  grenade: boolean;
}

export const NO_PLAY_INPUT: Readonly<PlayInput> = {
  forward: false, backward: false, turnLeft: false, turnRight: false, strafeLeft: false, strafeRight: false, jump: false, fire: false, grenade: false,
};

export interface OwnBullet {
  x: number;
  y: number;
  spawnX: number;
  spawnY: number;
  vx: number;
  vy: number;
  height: number;
  age: number;
  /** Spawned this frame: waits one step before it moves. */
  fresh: boolean;
}

export interface TurretBullet {
  x: number;
  y: number;
  vx: number;
  vy: number;
  age: number;
  type: TurretType;
}

/** A body thrown in three dimensions that bounces: a grenade or a piece of its shrapnel. */
export interface Ballistic {
  x: number;
  y: number;
  z: number;
  vx: number;
  vy: number;
  vz: number;
  age: number;
  bounces: number;
}

export type Grenade = Ballistic;
export type Shrapnel = Ballistic;

export interface TurretState {
  rotation: number;
  targetRotation: number;
  shotsLeft: number;
  lastShotMs: number;
  cooldownEndMs: number;
  lineOfSight: boolean;
  lastCheckMs: number;
  health: number;
}

export interface Effect {
  x: number;
  y: number;
  age: number;
}

export interface DamageNumber {
  target: string;
  x: number;
  y: number;
  amount: number;
  kind: DamageKind;
  age: number;
  hits: number;
  /** When the last hit joined the stack (play time, s). */
  lastHit: number;
}

export interface PlayCamera {
  x: number;
  y: number;
  zoom: number;
  targetZoom: number;
  /** The facing the look-ahead follows. */
  facing: number;
  /** The zoom to go back to when the ultra zoom ends; null while it is off. */
  zoomBeforeUltra: number | null;
}

/** What happened during a frame, for sounds, the status line and the renderer. */
export type PlayEvent =
  | { kind: "sound"; name: string }
  | { kind: "shot"; x: number; y: number }
  | { kind: "warp"; x: number; y: number }
  | { kind: "explosion"; x: number; y: number }
  | { kind: "bulletEnd"; x: number; y: number }
  | { kind: "log"; text: string };

export interface PlayState {
  time: number;
  accumulator: number;
  /** The vehicle before the last physics step, for drawing between steps. */
  previous: VehicleState;
  vehicle: VehicleState;
  /** Fraction of a step left over after this frame's steps (0..1). */
  alpha: number;
  health: number;
  energy: number;
  lastDamageTime: number;
  fireCooldown: number;
  burstShots: number;
  grenadeCooldown: number;
  bullets: OwnBullet[];
  turretBullets: TurretBullet[];
  grenades: Grenade[];
  shrapnel: Shrapnel[];
  turrets: Record<string, TurretState>;
  warpCooldownUntil: Record<string, number>;
  hitEffects: Effect[];
  explosions: Effect[];
  damageNumbers: DamageNumber[];
  camera: PlayCamera;
  events: PlayEvent[];
}

/** A warp source in the world: its object's position, opaque box (when drawn) and settings. */
export interface WarpSource {
  id: string;
  x: number;
  y: number;
  bounds: Box | null;
  warp: WarpConfig;
}

/** What the step reads of the map: obstacles, warps, turrets and the objects warps may point at. */
export interface PlayWorld {
  obstacles: readonly (Box | Point[])[];
  warps: readonly WarpSource[];
  turrets: readonly Turret[];
  objectPositions: ReadonlyMap<string, Point & { warpCooldown?: number }>;
}

export interface PlaySwitches {
  playerPhysics: boolean;
  playerCollisions: boolean;
  projectiles: boolean;
  turrets: boolean;
  cameraSmoothing: boolean;
  explosions: boolean;
  damageNumbers: boolean;
  warpPortals: boolean;
}

export interface PlaySettings {
  vehicle: VehicleProperties;
  switches: PlaySwitches;
  viewOffsetPercent: number;
  viewAdjustSpeed: number;
  window: { width: number; height: number };
}

export function newVehicle(x: number, y: number): VehicleState {
  return { x, y, z: 0, vx: 0, vy: 0, vz: 0, rotation: START_ROTATION, rotationVel: 0, radius: VEHICLE_RADIUS, height: VEHICLE_HEIGHT, grounded: true };
}

/** Play starts at the edit camera's centre with the edit zoom; an empty map starts at the origin. */
export function newPlayState(start: { x: number; y: number; zoom: number; emptyMap: boolean }, turrets: readonly Turret[]): PlayState {
  const x = start.emptyMap ? 0 : start.x;
  const y = start.emptyMap ? 0 : start.y;
  const vehicle = newVehicle(x, y);
  const states: Record<string, TurretState> = {};
  for (const t of turrets) states[t.id] = newTurretState(t);
  return {
    time: 0,
    accumulator: 0,
    previous: { ...vehicle },
    vehicle,
    alpha: 0,
    health: MAX_HEALTH,
    energy: MAX_ENERGY,
    lastDamageTime: -Infinity,
    fireCooldown: 0,
    burstShots: 0,
    grenadeCooldown: 0,
    bullets: [],
    turretBullets: [],
    grenades: [],
    shrapnel: [],
    turrets: states,
    warpCooldownUntil: {},
    hitEffects: [],
    explosions: [],
    damageNumbers: [],
    camera: { x, y, zoom: start.zoom, targetZoom: start.zoom, facing: START_ROTATION, zoomBeforeUltra: null },
    events: [],
  };
}

export function newTurretState(turret: Turret): TurretState {
  return { rotation: turret.rotation, targetRotation: turret.rotation, shotsLeft: 0, lastShotMs: -Infinity, cooldownEndMs: 0, lineOfSight: false, lastCheckMs: -Infinity, health: TURRET_HEALTH };
}

/** Centre of the vehicle's collision circle. */
export function collisionCentre(v: Pick<VehicleState, "x" | "y" | "radius">): Point {
  return { x: v.x, y: v.y + COLLISION_Y_OFFSET * v.radius };
}

export function collisionRadius(v: Pick<VehicleState, "radius">): number {
  return COLLISION_RADIUS_FACTOR * v.radius;
}

/** An angle brought into -pi..pi. */
export function wrapAngle(a: number): number {
  const turn = 2 * Math.PI;
  let r = a % turn;
  if (r > Math.PI) r -= turn;
  if (r < -Math.PI) r += turn;
  return r;
}
