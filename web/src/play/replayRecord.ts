// The replay record: a header, full snapshots every 60 ticks (keyframes), deltas for the ticks in
// between and the session's notable events. Snapshots are built from the live world with rounded
// numbers; a delta carries only what changed since the previous tick.

export const REPLAY_VERSION = 1;
export const REPLAY_TICK_RATE = 60;
/** Game time per replay tick; frames add up to ticks, so the refresh rate does not change the speed. */
export const REPLAY_TICK_MS = 16.666;
export const KEYFRAME_INTERVAL = 60;
/** The rolling window: about 10 minutes at 60 ticks per second. */
export const MAX_REPLAY_TICKS = 36000;
export const MAX_REPLAY_EVENTS = 20000;

export interface ReplayHeader {
  version: number;
  zoneName: string;
  mapName: string;
  startTime: number;
  tickRate: number;
  tickDurationMs: number;
  dummyCount: number;
  dummyNames: string[];
  dummyTeams: string[];
  dummyVehicleIds: number[];
  playerAlias: string;
  vehicleId: number;
  keyframeInterval: number;
  isSpectator: boolean;
  totalTicks?: number;
}

export interface DummySnapshot {
  x: number;
  y: number;
  dir: number;
  hp: number;
  energy: number;
  alive: boolean;
  deathAnimFrame: number;
  vx: number;
  vy: number;
}

export interface ProjectileSnapshot {
  x: number;
  y: number;
  z: number;
  itemId: number;
  rotation: number;
  alive: true;
  spawnZ: number;
}

export interface ExplosionSnapshot {
  x: number;
  y: number;
  z: number;
  itemId: number;
  frameIndex: number;
  alive: true;
}

export interface ReplaySnapshot {
  tick: number;
  px: number;
  py: number;
  pdir: number;
  /** The aim in direction units (240ths of a turn), like `pdir`. */
  paim: number;
  pvx: number;
  pvy: number;
  pHp: number;
  pEnergy: number;
  pAlive: boolean;
  pAnimFrame: number;
  camX?: number;
  camY?: number;
  camZoom?: number;
  dummies: DummySnapshot[];
  projectiles: ProjectileSnapshot[];
  explosions: ExplosionSnapshot[];
}

export interface ReplayDelta {
  tick: number;
  playerMask: number;
  playerFields: number[];
  dummies: (DummySnapshot | null)[];
  projectiles: ProjectileSnapshot[] | null;
  explosions: ExplosionSnapshot[] | null;
}

export type ReplayEventType = "chat" | "kill" | "flag" | "portal" | "itemUse" | "produce" | "buy" | "skill";

export interface ReplayEvent {
  type: ReplayEventType | string;
  tick: number;
  x?: number;
  y?: number;
  chatSender?: string;
  chatMessage?: string;
  chatChannel?: string;
  killerName?: string;
  victimName?: string;
  killerTeam?: string;
  victimTeam?: string;
  itemId?: number;
  action?: string;
  amount?: number;
  label?: string;
}

export interface ReplayRecord {
  header: ReplayHeader;
  keyframes: ReplaySnapshot[];
  deltas: ReplayDelta[];
  events: ReplayEvent[];
}

/** The player's fields of a delta, in mask-bit order (bit 1 << index). */
export const PLAYER_FIELDS = ["px", "py", "pdir", "paim", "pvx", "pvy", "pHp", "pEnergy", "pAlive", "camX", "camY", "camZoom"] as const;
type PlayerField = (typeof PLAYER_FIELDS)[number];

// ---- the live world as the recorder reads it -----------------------------------------------------

export interface RecordedBody {
  x: number;
  y: number;
  vx: number;
  vy: number;
  direction: number;
  aimAngle: number;
  animFrame: number;
}
export interface RecordedCombat {
  hp: number;
  energy: number;
  alive: boolean;
}
export interface RecordedDummy {
  body: { x: number; y: number; vx: number; vy: number; direction: number };
  hp: number;
  energy: number;
  alive: boolean;
  deathAnimFrame?: number;
}
export interface RecordedProjectiles {
  projectiles: readonly { x: number; y: number; z: number; itemId: number; rotation: number; alive: boolean; spawnZ: number }[];
  explosions: readonly { x: number; y: number; z?: number; itemId: number; frame: number }[];
}
export interface RecordedCamera {
  x: number;
  y: number;
  zoom: number;
}

const DIRECTIONS = 240;
const round = (v: number, step: number) => (Number.isFinite(v) ? Math.round(v / step) * step : 0);
// One decimal without the binary noise of 0.1 * n.
const tenth = (v: number) => (Number.isFinite(v) ? Math.round(v * 10) / 10 : 0);
const whole = (v: number) => (Number.isFinite(v) ? Math.round(v) : 0);
const hundredth = (v: number) => (Number.isFinite(v) ? Math.round(v * 100) / 100 : 0);

/** An aim angle (radians, 0 = east) in direction units (0 = north, clockwise). */
export const aimToDirection = (angle: number) => {
  const d = round(((angle + Math.PI / 2) / (2 * Math.PI)) * DIRECTIONS, 1);
  return ((d % DIRECTIONS) + DIRECTIONS) % DIRECTIONS;
};
export const directionToAim = (direction: number) => (direction / DIRECTIONS) * 2 * Math.PI - Math.PI / 2;

export function buildSnapshot(
  tick: number,
  body: RecordedBody,
  combat: RecordedCombat,
  dummies: readonly RecordedDummy[],
  world: RecordedProjectiles,
  camera: RecordedCamera | null,
): ReplaySnapshot {
  const snap: ReplaySnapshot = {
    tick,
    px: tenth(body.x),
    py: tenth(body.y),
    pdir: whole(body.direction),
    paim: aimToDirection(body.aimAngle),
    pvx: tenth(body.vx),
    pvy: tenth(body.vy),
    pHp: whole(combat.hp),
    pEnergy: tenth(combat.energy),
    pAlive: Boolean(combat.alive),
    pAnimFrame: whole(body.animFrame),
    dummies: dummies.map((d) => ({
      x: tenth(d.body.x),
      y: tenth(d.body.y),
      dir: whole(d.body.direction),
      hp: whole(d.hp),
      energy: tenth(d.energy),
      alive: Boolean(d.alive),
      deathAnimFrame: whole(d.deathAnimFrame ?? 0),
      vx: tenth(d.body.vx),
      vy: tenth(d.body.vy),
    })),
    projectiles: [],
    explosions: [],
  };
  if (camera) {
    snap.camX = tenth(camera.x);
    snap.camY = tenth(camera.y);
    snap.camZoom = hundredth(camera.zoom);
  }
  for (const p of world.projectiles)
    if (p.alive) snap.projectiles.push({ x: tenth(p.x), y: tenth(p.y), z: tenth(p.z), itemId: p.itemId, rotation: whole(p.rotation), alive: true, spawnZ: tenth(p.spawnZ) });
  for (const e of world.explosions) snap.explosions.push({ x: tenth(e.x), y: tenth(e.y), z: tenth(e.z ?? 0), itemId: e.itemId, frameIndex: whole(e.frame), alive: true });
  return snap;
}

/** A mask field's stored number: alive as 1 or 0, a missing camera value as 0 (zoom 1). */
function fieldValue(s: ReplaySnapshot, f: PlayerField): number {
  if (f === "pAlive") return s.pAlive ? 1 : 0;
  if (f === "camZoom") return s.camZoom ?? 1;
  return s[f] ?? 0;
}

const sameDummy = (a: DummySnapshot, b: DummySnapshot | undefined) =>
  !!b && a.x === b.x && a.y === b.y && a.dir === b.dir && a.hp === b.hp && a.energy === b.energy && a.alive === b.alive &&
  a.deathAnimFrame === b.deathAnimFrame && a.vx === b.vx && a.vy === b.vy;

function sameProjectiles(a: readonly ProjectileSnapshot[], b: readonly ProjectileSnapshot[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const p = a[i];
    const q = b[i];
    if (p.x !== q.x || p.y !== q.y || p.z !== q.z || p.itemId !== q.itemId) return false;
  }
  return true;
}

function sameExplosions(a: readonly ExplosionSnapshot[], b: readonly ExplosionSnapshot[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].x !== b[i].x || a[i].y !== b[i].y || a[i].frameIndex !== b[i].frameIndex) return false;
  return true;
}

/** The delta that turns `prev` into `cur`. */
export function makeDelta(prev: ReplaySnapshot, cur: ReplaySnapshot): ReplayDelta {
  let playerMask = 0;
  const playerFields: number[] = [];
  PLAYER_FIELDS.forEach((f, i) => {
    const v = fieldValue(cur, f);
    if (v !== fieldValue(prev, f)) {
      playerMask |= 1 << i;
      playerFields.push(v);
    }
  });
  return {
    tick: cur.tick,
    playerMask,
    playerFields,
    dummies: cur.dummies.map((d, i) => (sameDummy(d, prev.dummies[i]) ? null : d)),
    projectiles: sameProjectiles(cur.projectiles, prev.projectiles) ? null : cur.projectiles,
    explosions: sameExplosions(cur.explosions, prev.explosions) ? null : cur.explosions,
  };
}

/** `base` moved on by one delta; `base` is left as it was. */
export function applyDelta(base: ReplaySnapshot, delta: ReplayDelta): ReplaySnapshot {
  const out: ReplaySnapshot = { ...base, tick: delta.tick };
  let k = 0;
  PLAYER_FIELDS.forEach((f, i) => {
    if (!(delta.playerMask & (1 << i))) return;
    const v = Number(delta.playerFields[k++]);
    if (f === "pAlive") out.pAlive = v !== 0;
    else out[f] = v;
  });
  const dummies = Array.isArray(delta.dummies) ? delta.dummies : [];
  out.dummies = dummies.map((d, i) => (d ? { ...base.dummies[i], ...d } : base.dummies[i])).filter((d): d is DummySnapshot => !!d);
  if (Array.isArray(delta.projectiles)) out.projectiles = delta.projectiles;
  if (Array.isArray(delta.explosions)) out.explosions = delta.explosions;
  return out;
}
