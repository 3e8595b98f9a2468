// Plays a replay record back into the world: advance by elapsed time at a speed, pause, seek, and
// apply each tick's snapshot (resolved from its keyframe and deltas) to the world's records.
import { KILL_FEED_SIZE, type KillFeedEntry } from "../game/combatRules";
import { VEL_SCALE } from "../game/physics";
import { applyDelta, directionToAim, KEYFRAME_INTERVAL, REPLAY_TICK_MS, type ReplayDelta, type ReplayEvent, type ReplayRecord, type ReplaySnapshot } from "./replayRecord";
import { replayEventLine } from "./replayEvents";

const POSITION_SCALE = 10000;
const CACHE_SIZE = 120;
const SPECTATOR_FOLLOW = 0.05;

export interface PlaybackBody {
  x: number; y: number; prevX: number; prevY: number; ix: number; iy: number;
  vx: number; vy: number; ivx: number; ivy: number;
  direction: number; irot: number; aimAngle: number; displayAimAngle: number;
}
export interface PlaybackDummy {
  body: { x: number; y: number; prevX: number; prevY: number; vx: number; vy: number; direction: number };
  hp: number;
  energy: number;
  alive: boolean;
  deathAnimFrame?: number;
}
export interface PlaybackProjectile { x: number; y: number; z: number; itemId: number; rotation: number; alive: boolean; spawnZ: number; owner: string }
export interface PlaybackExplosion { x: number; y: number; itemId: number; frame: number }

/** What playback writes into: the world's own records (from the canvas's `getPlaybackRefs`). */
export interface PlaybackRefs {
  vehicle: { body: PlaybackBody; drawX: number; drawY: number };
  combat: { hp: number; energy: number; alive: boolean };
  dummies: PlaybackDummy[];
  projectiles: { projectiles: PlaybackProjectile[]; explosions: PlaybackExplosion[]; trails: unknown[] };
  damageNumbers: unknown[];
  killFeed: KillFeedEntry[];
  addChatMessage: (text: string, channel: string) => void;
  newProjectile: () => PlaybackProjectile;
  newExplosion: () => PlaybackExplosion;
  now: () => number;
}

export interface CameraState {
  x: number;
  y: number;
  zoom: number;
}

export class ReplayPlayer {
  readonly replayData: ReplayRecord;
  playing = false;
  playbackSpeed = 1;
  private current: number;
  private fraction: number;
  private lastEventTick: number | null = null;
  private readonly firstTick: number;
  private readonly deltaByTick = new Map<number, ReplayDelta>();
  private readonly cache = new Map<number, ReplaySnapshot>();
  private readonly onTick: (tick: number) => void;
  private previousAlive: boolean[] = [];

  constructor(record: ReplayRecord, onTick: (tick: number) => void = () => {}) {
    this.replayData = record;
    this.onTick = onTick;
    this.firstTick = record.keyframes[0]?.tick ?? 0;
    this.current = this.firstTick;
    this.fraction = this.firstTick;
    for (const d of record.deltas) this.deltaByTick.set(d.tick, d);
  }

  get totalTicks(): number {
    const t = this.replayData.header.totalTicks;
    return typeof t === "number" && Number.isFinite(t) ? t : 0;
  }

  get tick(): number {
    return this.current;
  }

  play(): void {
    this.playing = true;
  }

  pause(): void {
    this.playing = false;
  }

  setSpeed(speed: number): void {
    if (Number.isFinite(speed) && speed > 0) this.playbackSpeed = speed;
  }

  private clamp(tick: number): number {
    return Math.max(this.firstTick, Math.min(this.totalTicks - 1, tick));
  }

  /** One frame of `elapsedMs` wall time. */
  tick_advance(elapsedMs: number, refs: PlaybackRefs): void {
    if (this.totalTicks <= 0) {
      this.playing = false;
      return;
    }
    if (!this.playing) {
      this.apply(this.current, refs);
      return;
    }
    const ms = Number.isFinite(elapsedMs) && elapsedMs > 0 ? elapsedMs : 0;
    this.fraction += (ms / REPLAY_TICK_MS) * this.playbackSpeed;
    const next = this.clamp(Math.floor(this.fraction));
    if (next !== this.current) {
      this.current = next;
      this.onTick(next);
    }
    if (next >= this.totalTicks - 1) this.playing = false;
    this.apply(next, refs);
  }

  seek(tick: number, refs: PlaybackRefs): void {
    if (this.totalTicks <= 0 || !Number.isFinite(tick)) return;
    this.current = this.clamp(Math.floor(tick));
    this.fraction = this.current;
    refs.projectiles.trails.length = 0;
    this.lastEventTick = null;
    this.onTick(this.current);
    this.apply(this.current, refs);
  }

  getEventsForRange(first: number, last: number): ReplayEvent[] {
    return this.replayData.events.filter((e) => e.tick >= first && e.tick <= last);
  }

  getCurrentCameraState(): CameraState | null {
    const s = this.snapshotAt(this.current);
    if (!s || s.camX === undefined || s.camY === undefined) return null;
    return { x: s.camX, y: s.camY, zoom: s.camZoom ?? 1 };
  }

  /** The full snapshot of a tick, or null before the first keyframe or beyond the stored ones. */
  snapshotAt(tick: number): ReplaySnapshot | null {
    const hit = this.cache.get(tick);
    if (hit) return hit;
    if (tick < this.firstTick) return null;
    const keyframes = this.replayData.keyframes;
    const index = Math.floor((tick - this.firstTick) / KEYFRAME_INTERVAL);
    if (index >= keyframes.length) return null;
    const key = keyframes[index].tick <= tick ? keyframes[index] : lastKeyframeAtOrBefore(keyframes, tick);
    if (!key) return null;
    // Sequential playback continues from the nearest resolved tick after the keyframe.
    let from = key.tick;
    let snap: ReplaySnapshot | undefined;
    for (let t = tick - 1; t >= key.tick && !snap; t--) {
      snap = this.cache.get(t);
      if (snap) from = t;
    }
    snap ??= structuredClone(key);
    for (let t = from + 1; t <= tick; t++) {
      const d = this.deltaByTick.get(t);
      snap = d ? applyDelta(snap, d) : { ...snap, tick: t };
    }
    this.cache.set(tick, snap);
    if (this.cache.size > CACHE_SIZE) this.cache.delete(this.cache.keys().next().value as number);
    return snap;
  }

  private apply(tick: number, refs: PlaybackRefs): void {
    const s = this.snapshotAt(tick);
    if (!s) return;
    if (this.replayData.header.isSpectator) followLivingDummies(refs, s);
    else placeVehicle(refs, s);
    refs.combat.hp = s.pHp;
    refs.combat.energy = s.pEnergy;
    refs.combat.alive = s.pAlive;
    const n = Math.min(refs.dummies.length, s.dummies.length);
    for (let i = 0; i < n; i++) {
      const d = refs.dummies[i];
      const r = s.dummies[i];
      d.body.x = d.body.prevX = r.x;
      d.body.y = d.body.prevY = r.y;
      d.body.direction = r.dir;
      d.body.vx = r.vx;
      d.body.vy = r.vy;
      d.hp = r.hp;
      d.energy = r.energy;
      if (!r.alive && (this.previousAlive[i] ?? true)) d.deathAnimFrame = 0;
      else if (r.alive) d.deathAnimFrame = undefined;
      d.alive = r.alive;
      this.previousAlive[i] = r.alive;
    }
    placeShots(refs, s);
    if (this.lastEventTick !== tick) {
      const from = this.lastEventTick !== null && this.lastEventTick < tick ? this.lastEventTick + 1 : tick;
      this.lastEventTick = tick;
      for (const e of this.getEventsForRange(from, tick)) showEvent(refs, e);
    }
  }
}

function lastKeyframeAtOrBefore(keyframes: readonly ReplaySnapshot[], tick: number): ReplaySnapshot | undefined {
  let found: ReplaySnapshot | undefined;
  for (const k of keyframes) if (k.tick <= tick) found = k;
  return found;
}

function placeVehicle(refs: PlaybackRefs, s: ReplaySnapshot): void {
  const b = refs.vehicle.body;
  b.x = b.prevX = refs.vehicle.drawX = s.px;
  b.y = b.prevY = refs.vehicle.drawY = s.py;
  b.ix = Math.trunc(s.px * POSITION_SCALE);
  b.iy = Math.trunc(s.py * POSITION_SCALE);
  b.vx = s.pvx;
  b.vy = s.pvy;
  b.ivx = Math.trunc(s.pvx * VEL_SCALE);
  b.ivy = Math.trunc(s.pvy * VEL_SCALE);
  b.direction = s.pdir;
  b.irot = Math.trunc(s.pdir * 1000);
  b.aimAngle = b.displayAimAngle = directionToAim(s.paim);
}

/** A spectator's recording: the camera body drifts towards the centre of the living dummies. */
function followLivingDummies(refs: PlaybackRefs, s: ReplaySnapshot): void {
  const living = s.dummies.filter((d) => d.alive);
  const b = refs.vehicle.body;
  b.vx = b.vy = b.ivx = b.ivy = 0;
  if (living.length === 0) return;
  const cx = living.reduce((a, d) => a + d.x, 0) / living.length;
  const cy = living.reduce((a, d) => a + d.y, 0) / living.length;
  b.x = b.prevX = refs.vehicle.drawX = b.x + (cx - b.x) * SPECTATOR_FOLLOW;
  b.y = b.prevY = refs.vehicle.drawY = b.y + (cy - b.y) * SPECTATOR_FOLLOW;
  b.ix = Math.trunc(b.x * POSITION_SCALE);
  b.iy = Math.trunc(b.y * POSITION_SCALE);
}

function placeShots(refs: PlaybackRefs, s: ReplaySnapshot): void {
  const world = refs.projectiles;
  while (world.projectiles.length < s.projectiles.length) world.projectiles.push(refs.newProjectile());
  world.projectiles.forEach((p, i) => {
    const r = s.projectiles[i];
    if (!r) {
      p.alive = false;
      return;
    }
    p.x = r.x;
    p.y = r.y;
    p.z = r.z;
    p.itemId = r.itemId;
    p.rotation = r.rotation;
    p.spawnZ = r.spawnZ;
    p.alive = true;
  });
  // Explosions have no alive flag: the list holds exactly the live ones.
  while (world.explosions.length < s.explosions.length) world.explosions.push(refs.newExplosion());
  world.explosions.length = s.explosions.length;
  world.explosions.forEach((e, i) => {
    const r = s.explosions[i];
    e.x = r.x;
    e.y = r.y;
    e.itemId = r.itemId;
    e.frame = r.frameIndex;
  });
  world.trails.length = 0;
}

function showEvent(refs: PlaybackRefs, e: ReplayEvent): void {
  if (e.type === "kill") {
    refs.killFeed.push({
      killer: e.killerName || "unknown",
      victim: e.victimName || "unknown",
      killerTeam: e.killerTeam || "enemy",
      victimTeam: e.victimTeam || "player",
      isSelfKill: false,
      timestamp: refs.now(),
    });
    if (refs.killFeed.length > KILL_FEED_SIZE) refs.killFeed.splice(0, refs.killFeed.length - KILL_FEED_SIZE);
    return;
  }
  const line = replayEventLine(e);
  if (line) refs.addChatMessage(line.text, line.channel);
}
