// Remote players: reconciliation of the server's position updates (stale drop, respawn wait, snap or
// steer), dead reckoning between updates, remote shots (duplicate guard, fire age, shared spread seed)
// and the attribution of hit-point drops to the local player. Pure over the injected clock and sinks.
import { ItemType } from "../formats/itm";
import { angleOfDirection, DIRECTIONS } from "./physics";
import { mulberry32, type RandomSource } from "./random";

type Fields = Record<string, unknown>;
const num = (v: unknown, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export const MAX_NET_PLAYERS = 100;
export const DEFAULT_NET_HP = 600;
export const STALE_WINDOW_MS = 2000;
export const RESPAWN_WAIT_MS = 1000;
export const SNAP_DISTANCE_PX = 64;
export const STEER_GAIN = 20;
export const DUP_WALL_MS = 1000;
export const MAX_FIRE_AGE_TICKS = 80;
export const UNKNOWN_FIRE_AGE_TICKS = 30;
export const HIT_CREDIT_MS = 1500;
export const NEAR_ORDNANCE_MS = 600;
export const MAX_HIT_CREDITS = 12;
export const MAX_PENDING_DROPS = 8;
const MAX_LOGS_PER_KIND = 3;
const MAX_CHILD_DEPTH = 5;

/** The remote part of a dummy; the canvas's dummy record carries these fields. */
export interface NetPlayer {
  netPlayerId: number;
  name: string;
  team: "player" | "enemy";
  _netTeamId: number;
  vehicleId: number;
  isNetPlayer: boolean;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  alive: boolean;
  deaths: number;
  deathTimer: number;
  body: { x: number; y: number; vx: number; vy: number; direction: number };
  cloaked: boolean;
  _pktX: number;
  _pktY: number;
  _pktVx: number;
  _pktVy: number;
  _pktPerf: number;
  _netLastUpdate: number;
  _netLastTick: number;
  _netLastTickWall: number;
  _netTargetDir: number;
  _netMoveDir: number;
  _netFriction: number;
  _netTopSpeedI: number;
  _netTerrainFriction: number[];
  _netIvx: number;
  _netIvy: number;
  _curVx: number;
  _curVy: number;
  _interpAcc: number;
  _renderX: number;
  _renderY: number;
  _collX: number;
  _collY: number;
  _netWireSpeedI: number;
  _netSeenHealthy: boolean;
  _deathStartTime: number;
  _deathPredicted: boolean;
  _pendingReviveHealth: number;
  _pendingReviveX: number;
  _pendingReviveY: number;
  _energyZeroSince: number;
  _myHitCredits: number[];
  _pendingDrops: { hp: number; at: number }[];
  _myNearMs: number;
  _allyNearMs: number;
  _chatText: string;
  _chatStartMs: number;
}

export interface ClockState {
  offset: number;
  validUntil: number;
  minOneWay: number;
}

export interface RemoteEnv {
  now(): number;
  log(line: string): void;
  sound(name: string, volume: number): void;
  vehicle(id: number): Fields | undefined;
  item(id: number): Fields | undefined;
  replayPlaying(): boolean;
  respawnDelayMs: number;
  /** Terrain friction of the tile under a point, or -1 when the terrain has none. */
  terrainFrictionAt?(x: number, y: number): number;
  /** Fires one expanded remote projectile; the canvas fast-forwards it by `ageTicks` steps. */
  spawnProjectile?(shot: RemoteShot): void;
  listener?(): { x: number; y: number };
  /** A drop of a remote player's hit points credited to the local player (for the damage numbers). */
  onCreditedDamage?(p: NetPlayer, hp: number): void;
  /** Whether the local player is spectating. */
  spectating?(): boolean;
  /** Whether a noted repair use explains a rise of this player's hit points. */
  repairRiseExplained?(p: NetPlayer): boolean;
  /** A rise of a teammate's (or, spectating, anyone's) hit points explained by a repair. */
  onRepairRise?(p: NetPlayer, hp: number): void;
  /** The side of a server turret by its net vehicle id, when the canvas knows it. */
  turretSide?(turretId: number): "player" | "enemy" | undefined;
}

export interface RemoteShot {
  itemId: number;
  owner: "net" | "net_player";
  ownerDummyIdx: number;
  ownerNetTeamId: number;
  x: number;
  y: number;
  z: number;
  direction: number;
  inheritVx: number;
  inheritVy: number;
  ageTicks: number;
  random: RandomSource;
}

export interface RemoteState {
  players: NetPlayer[];
  index: Map<number, number>;
  clock: ClockState;
  recentShots: Map<string, { wall: number; stamp: number }>;
  logCounts: Map<string, number>;
  localSide: "player" | "enemy";
}

export const createRemoteState = (players: NetPlayer[] = []): RemoteState => ({
  players,
  index: new Map(),
  clock: { offset: 0, validUntil: -Infinity, minOneWay: Infinity },
  recentShots: new Map(),
  logCounts: new Map(),
  localSide: "player",
});

function logLimited(rs: RemoteState, env: RemoteEnv, kind: string, line: string): void {
  const n = rs.logCounts.get(kind) ?? 0;
  if (n >= MAX_LOGS_PER_KIND) return;
  rs.logCounts.set(kind, n + 1);
  env.log(line);
}

export function findNetPlayer(rs: RemoteState, netId: number): NetPlayer | undefined {
  const hit = rs.index.get(netId);
  if (hit !== undefined && rs.players[hit]?.netPlayerId === netId) return rs.players[hit];
  rs.index.clear();
  rs.players.forEach((p, i) => p.isNetPlayer && rs.index.set(p.netPlayerId, i));
  const i = rs.index.get(netId);
  return i === undefined ? undefined : rs.players[i];
}

// ---- clock --------------------------------------------------------------------------------

export function noteClockSync(rs: RemoteState, serverNowMs: number, localNow: number): void {
  if (!Number.isFinite(serverNowMs)) return;
  const sample = localNow - serverNowMs;
  rs.clock.offset = localNow <= rs.clock.validUntil ? rs.clock.offset * 0.85 + sample * 0.15 : sample;
  rs.clock.validUntil = localNow + 60000;
}

/** The 16-bit stamp extended by the multiple of 65536 nearest to the server's now. */
export function extendStamp(rs: RemoteState, raw: number, localNow: number): number {
  const low = raw & 0xffff;
  if (localNow > rs.clock.validUntil) return low;
  const serverNow = localNow - rs.clock.offset;
  return low + Math.round((serverNow - low) / 65536) * 65536;
}

// ---- hostile input ------------------------------------------------------------------------

const inRange = (v: unknown, lo: number, hi: number) => typeof v === "number" && Number.isFinite(v) && v >= lo && v <= hi;
const isId = (v: unknown) => Number.isInteger(v) && inRange(v, 0, 0xffffffff);
const COORD = 1e6;
const SPEED = 1e5;
const HP = 1e7;

// ---- players ------------------------------------------------------------------------------

export function createNetFields(): Omit<NetPlayer, "netPlayerId" | "name" | "team" | "_netTeamId" | "vehicleId" | "body" | "isNetPlayer" | "hp" | "maxHp" | "energy" | "maxEnergy" | "alive" | "deaths" | "deathTimer"> {
  return {
    cloaked: false,
    _pktX: 0, _pktY: 0, _pktVx: 0, _pktVy: 0, _pktPerf: 0,
    _netLastUpdate: 0, _netLastTick: -Infinity, _netLastTickWall: -Infinity,
    _netTargetDir: 0, _netMoveDir: 0, _netFriction: 0, _netTopSpeedI: 0, _netTerrainFriction: [],
    _netIvx: 0, _netIvy: 0, _curVx: 0, _curVy: 0, _interpAcc: 0,
    _renderX: 0, _renderY: 0, _collX: 0, _collY: 0, _netWireSpeedI: 0,
    _netSeenHealthy: false, _deathStartTime: 0, _deathPredicted: false,
    _pendingReviveHealth: 0, _pendingReviveX: 0, _pendingReviveY: 0, _energyZeroSince: -1,
    _myHitCredits: [], _pendingDrops: [], _myNearMs: -Infinity, _allyNearMs: -Infinity,
    _chatText: "", _chatStartMs: 0,
  };
}

function takeVehicle(p: NetPlayer, veh: Fields | undefined): void {
  p.maxHp = num(veh?.hitpoints, DEFAULT_NET_HP) || DEFAULT_NET_HP;
  p.hp = p.maxHp;
  p.maxEnergy = num(veh?.energyMax);
  p.energy = p.maxEnergy;
  p._netFriction = num(veh?.rollFriction ?? veh?.friction);
  p._netTopSpeedI = num(veh?.rollTopSpeed ?? veh?.topSpeed);
  p._netTerrainFriction = Array.isArray(veh?.terrainFriction) ? (veh!.terrainFriction as number[]) : [];
}

/** Adds a remote player or updates the existing one; -1 while a replay plays, at the cap or for bad input. */
export function spawnNetPlayer(
  rs: RemoteState, env: RemoteEnv, netId: number, name: string, team: "player" | "enemy", teamId: number, vehicleId: number,
): number {
  if (env.replayPlaying()) return -1;
  if (!isId(netId) || !Number.isInteger(teamId) || !Number.isInteger(vehicleId) || typeof name !== "string") {
    env.log(`[SYNC] bad spawn dropped pid=${String(netId)}`);
    return -1;
  }
  const side = team === "player" ? "player" : "enemy";
  const existing = findNetPlayer(rs, netId);
  if (existing) {
    existing.name = name;
    existing.team = side;
    existing._netTeamId = teamId;
    if (existing.vehicleId !== vehicleId) {
      existing.vehicleId = vehicleId;
      takeVehicle(existing, env.vehicle(vehicleId));
    }
    return rs.players.indexOf(existing);
  }
  if (rs.players.length >= MAX_NET_PLAYERS) return -1;
  const p: NetPlayer = {
    ...createNetFields(),
    netPlayerId: netId, name, team: side, _netTeamId: teamId, vehicleId, isNetPlayer: true,
    hp: DEFAULT_NET_HP, maxHp: DEFAULT_NET_HP, energy: 0, maxEnergy: 0, alive: true, deaths: 0, deathTimer: 0,
    body: { x: 0, y: 0, vx: 0, vy: 0, direction: 0 },
  };
  takeVehicle(p, env.vehicle(vehicleId));
  rs.players.push(p);
  rs.index.set(netId, rs.players.length - 1);
  return rs.players.length - 1;
}

export function removeNetPlayer(rs: RemoteState, netId: number): void {
  const p = findNetPlayer(rs, netId);
  if (!p) return;
  rs.players.splice(rs.players.indexOf(p), 1);
  rs.index.clear();
}

export interface NetUpdate {
  netId: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  heading: number;
  health: number;
  energy?: number;
  stamp?: number;
  moveInput?: number;
  cloaked?: boolean;
}

export type UpdateOutcome = "snapped" | "steered" | "stale" | "waiting" | "ignored" | "dropped";

function validUpdate(u: NetUpdate): string | null {
  if (!isId(u.netId)) return "id";
  if (!inRange(u.x, -COORD, COORD) || !inRange(u.y, -COORD, COORD)) return "position";
  if (!inRange(u.vx, -SPEED, SPEED) || !inRange(u.vy, -SPEED, SPEED)) return "velocity";
  if (!Number.isInteger(u.heading) || !inRange(u.heading, 0, 0xffff)) return "heading";
  if (!inRange(u.health, 0, HP)) return "health";
  if (u.energy !== undefined && !inRange(u.energy, 0, HP)) return "energy";
  if (u.stamp !== undefined && !isId(u.stamp)) return "stamp";
  if (u.moveInput !== undefined && !(Number.isInteger(u.moveInput) && inRange(u.moveInput, -0x8000, 0xffff))) return "move input";
  return null;
}

function resetMotion(p: NetPlayer, x: number, y: number, vx: number, vy: number, now: number): void {
  p.body.x = p._renderX = x;
  p.body.y = p._renderY = y;
  p.body.vx = vx;
  p.body.vy = vy;
  p._netIvx = Math.trunc(vx * 10);
  p._netIvy = Math.trunc(vy * 10);
  p._curVx = vx;
  p._curVy = vy;
  p._interpAcc = 0;
  p._netLastUpdate = now;
}

/** Reconciles one position update of a remote player. */
export function updateNetPlayer(rs: RemoteState, env: RemoteEnv, u: NetUpdate): UpdateOutcome {
  const bad = validUpdate(u);
  if (bad) {
    env.log(`[SYNC] corrupt update dropped pid=${String(u.netId)} field=${bad}`);
    return "dropped";
  }
  if (env.replayPlaying()) return "ignored";
  const p = findNetPlayer(rs, u.netId);
  if (!p) return "ignored";
  const now = env.now();
  if (u.cloaked !== undefined) p.cloaked = u.cloaked;

  if (u.stamp !== undefined) {
    const tick = extendStamp(rs, u.stamp, now);
    if (tick < p._netLastTick && now - p._netLastTickWall < STALE_WINDOW_MS) {
      logLimited(rs, env, "stale", `[SYNC] stale update dropped pid=${u.netId} stamp=${tick} last=${p._netLastTick}`);
      return "stale";
    }
    p._netLastTick = tick;
    p._netLastTickWall = now;
    if (now <= rs.clock.validUntil) rs.clock.minOneWay = Math.min(rs.clock.minOneWay, now - tick);
  }

  if (!p.alive) {
    if (u.health <= 0) {
      p.body.x = p._renderX = u.x;
      p.body.y = p._renderY = u.y;
      p._netLastUpdate = now;
      return "snapped";
    }
    if (now - p._deathStartTime < RESPAWN_WAIT_MS) {
      p._pendingReviveHealth = u.health;
      p._pendingReviveX = u.x;
      p._pendingReviveY = u.y;
      return "waiting";
    }
    revive(p, u.health, u.x, u.y, now);
  } else if (u.health <= 0 && !p._netSeenHealthy && p._netLastUpdate === 0) {
    // First seen already dead.
    p.alive = false;
    p.hp = 0;
    p._deathStartTime = now - RESPAWN_WAIT_MS;
  }

  p.body.vx = u.vx;
  p.body.vy = u.vy;
  p._netWireSpeedI = Math.trunc(Math.hypot(u.vx, u.vy) * 10);
  p._netTargetDir = u.heading % DIRECTIONS;
  if (u.moveInput !== undefined) p._netMoveDir = u.moveInput & 0xffff;

  const first = p._netLastUpdate === 0;
  const far = Math.abs(u.x - p.body.x) > SNAP_DISTANCE_PX || Math.abs(u.y - p.body.y) > SNAP_DISTANCE_PX;
  let outcome: UpdateOutcome;
  if (first || now - p._netLastUpdate > STALE_WINDOW_MS || far) {
    resetMotion(p, u.x, u.y, u.vx, u.vy, now);
    outcome = "snapped";
  } else {
    const axis = (wire: number, pkt: number, cur: number) => (wire === 0 ? 0 : wire + STEER_GAIN * (pkt - cur));
    if (u.vx === 0) p.body.x = p._renderX = u.x;
    if (u.vy === 0) p.body.y = p._renderY = u.y;
    const vx = axis(u.vx, u.x, p.body.x);
    const vy = axis(u.vy, u.y, p.body.y);
    p._netIvx = Math.trunc(vx * 10);
    p._netIvy = Math.trunc(vy * 10);
    p._curVx = p._netIvx / 10;
    p._curVy = p._netIvy / 10;
    p._netLastUpdate = now;
    outcome = "steered";
  }

  p._pktX = u.x;
  p._pktY = u.y;
  p._pktVx = u.vx;
  p._pktVy = u.vy;
  p._pktPerf = now;
  const keep = 1 - (p._netFriction * (800 / 255)) / 10000;
  p._collX = u.x + (u.vx * keep) / 1000;
  p._collY = u.y + (u.vy * keep * 0.7) / 1000;

  if (p.alive) {
    if (u.health < p.hp && attributeDrop(p, p.hp - u.health, now, true)) env.onCreditedDamage?.(p, p.hp - u.health);
    if (u.health > p.hp + 1 && !first && (env.spectating?.() || p.team === rs.localSide) && env.repairRiseExplained?.(p)) env.onRepairRise?.(p, u.health - p.hp);
    p.hp = u.health;
    if (first || u.health > p.maxHp) p.maxHp = Math.max(p.maxHp, u.health);
    if (u.health > 0) p._netSeenHealthy = true;
    else if (p._netSeenHealthy) {
      killNetPlayerDummy(rs, env, p.netPlayerId);
      p._deathPredicted = true;
    }
  }
  if (u.energy !== undefined) {
    p.energy = u.energy;
    if (u.energy > p.maxEnergy) p.maxEnergy = u.energy;
    if (u.energy > 0) p._energyZeroSince = -1;
    else if (p._energyZeroSince < 0) p._energyZeroSince = now;
    else if (now - p._energyZeroSince >= 3000) p.maxEnergy = 0;
  }
  return outcome;
}

function revive(p: NetPlayer, health: number, x: number, y: number, now: number): void {
  p.alive = true;
  p.deathTimer = 0;
  p._deathPredicted = false;
  p._pendingReviveHealth = 0;
  p._myHitCredits = [];
  p._pendingDrops = [];
  p.hp = health;
  p.maxHp = health;
  p._netSeenHealthy = true;
  resetMotion(p, x, y, 0, 0, now);
}

/** A remote player dies; a death already predicted from a health-0 update only clears the prediction. */
export function killNetPlayerDummy(rs: RemoteState, env: RemoteEnv, netId: number): boolean {
  if (env.replayPlaying()) return false;
  const p = findNetPlayer(rs, netId);
  if (!p) return false;
  if (p._deathPredicted) {
    p._deathPredicted = false;
    return false;
  }
  if (!p.alive) return false;
  const now = env.now();
  p.alive = false;
  p.hp = 0;
  p.deathTimer = env.respawnDelayMs;
  p._deathStartTime = now;
  p.deaths++;
  const l = env.listener?.();
  const d = l ? Math.hypot(p.body.x - l.x, p.body.y - l.y) : 0;
  env.sound(`vehicle:${p.vehicleId}:death`, Math.max(0, 1 - d / 800) * 0.6);
  return true;
}

/** Per frame: waiting revivals go ahead once the death animation has run long enough. */
export function runPendingRevives(rs: RemoteState, env: RemoteEnv): void {
  const now = env.now();
  for (const p of rs.players)
    if (p.isNetPlayer && !p.alive && p._pendingReviveHealth > 0 && now - p._deathStartTime >= RESPAWN_WAIT_MS)
      revive(p, p._pendingReviveHealth, p._pendingReviveX, p._pendingReviveY, now);
}

// ---- dead reckoning ---------------------------------------------------------------------

const signedByte = (v: number) => ((v & 0xff) << 24) >> 24;

/**
 * Moves every living remote player by `dtMs` x `speed` with the integer vehicle physics. With
 * `snapToPacket` (a debug switch) they are drawn exactly at their last packet position instead.
 */
export function deadReckon(rs: RemoteState, env: RemoteEnv, dtMs: number, speed = 1, rollRotate = (p: NetPlayer) => num(env.vehicle(p.vehicleId)?.rollRotate), snapToPacket = false): void {
  const now = env.now();
  const dt = Math.min(500, Math.max(0, dtMs)) * speed;
  for (const p of rs.players) {
    if (!p.isNetPlayer || !p.alive) continue;
    const turn = rollRotate(p) * Math.min((Math.min(dt, 100) * speed) / 10, 3.3);
    let diff = (((p._netTargetDir - p.body.direction) % DIRECTIONS) + DIRECTIONS * 1.5) % DIRECTIONS - DIRECTIONS / 2;
    if (Math.abs(diff) > turn) diff = Math.sign(diff) * turn;
    p.body.direction = (((p.body.direction + diff) % DIRECTIONS) + DIRECTIONS) % DIRECTIONS;

    const thrusting = now - p._netLastUpdate <= STALE_WINDOW_MS;
    const fwd = thrusting ? signedByte(p._netMoveDir) : 0;
    const side = thrusting ? signedByte(p._netMoveDir >> 8) : 0;
    p._interpAcc += Math.min(dt, 500);
    while (p._interpAcc >= 10) {
      p._interpAcc -= 10;
      stepOnce(p, env, fwd, side);
    }
    const frac = p._interpAcc / 10;
    p._renderX = p.body.x + (p._netIvx / 1000) * frac;
    p._renderY = p.body.y + (p._netIvy / 1000) * 0.7 * frac;
    if (snapToPacket && p._netLastUpdate > 0) {
      p._renderX = p._pktX;
      p._renderY = p._pktY;
    }
    p._curVx = p._netIvx / 10;
    p._curVy = p._netIvy / 10;
  }
}

/**
 * A blast's push on a remote player's drawn body: the server owns where it really is, so only the
 * dead-reckoned velocity changes until the next update corrects it. The push is in the local body's
 * integer velocity units (1/10000 px per step); the remote velocity counts 1/1000 px per step.
 */
export function pushRemoteBody(p: NetPlayer, push: { vx: number; vy: number; absolute: boolean }): void {
  if (!p.alive) return;
  p._netIvx = Math.trunc((push.absolute ? 0 : p._netIvx) + push.vx / 10);
  p._netIvy = Math.trunc((push.absolute ? 0 : p._netIvy) + push.vy / 10);
  p._curVx = p._netIvx / 10;
  p._curVy = p._netIvy / 10;
}

/** Where an actor is drawn: a living remote player at its dead-reckoned drawn position, anyone else at its body. */
export function drawnAt(d: { isNetPlayer: boolean; alive: boolean; body: { x: number; y: number } }): { x: number; y: number } {
  const p = d as Partial<Pick<NetPlayer, "_renderX" | "_renderY" | "_netLastUpdate">>;
  if (d.isNetPlayer && d.alive && (p._netLastUpdate ?? 0) > 0 && Number.isFinite(p._renderX) && Number.isFinite(p._renderY))
    return { x: p._renderX as number, y: p._renderY as number };
  return d.body;
}

/** How far beyond a blast's reach a remote player still counts as near the ordnance. */
export const NEAR_ORDNANCE_PX = 150;

/**
 * An explosion of the player's side near a remote player: stamps when the local player's own (`mine`)
 * or an ally's ordnance last came near it, for the damage attribution's fallback.
 */
export function stampNearOrdnance(p: NetPlayer, mine: boolean, now: number): void {
  if (mine) p._myNearMs = now;
  else p._allyNearMs = now;
}

function stepOnce(p: NetPlayer, env: RemoteEnv, fwd: number, side: number): void {
  const tf = env.terrainFrictionAt?.(p.body.x, p.body.y) ?? -1;
  const d = Math.trunc((tf >= 0 ? tf : p._netFriction) * (800 / 255));
  const h = angleOfDirection(p.body.direction);
  const vdir = Math.atan2(p._netIvy, p._netIvx);
  const s = p._netIvx === 0 && p._netIvy === 0 ? 0 : Math.trunc((Math.abs(Math.sin(h - vdir)) * d) / 2);
  const keep = Math.max(0, 10000 - s - d) / 10000;
  p._netIvx = Math.trunc(p._netIvx * keep);
  p._netIvy = Math.trunc(p._netIvy * keep);
  if (fwd !== 0 || side !== 0) {
    p._netIvx += Math.trunc((fwd * Math.cos(h) - side * Math.sin(h)) * (480 / 127));
    p._netIvy += Math.trunc((fwd * Math.sin(h) + side * Math.cos(h)) * (480 / 127));
    const cap = Math.max(p._netTopSpeedI * 10, p._netWireSpeedI);
    const v = Math.hypot(p._netIvx, p._netIvy);
    if (cap > 0 && v > cap) {
      p._netIvx = Math.trunc((p._netIvx * cap) / v);
      p._netIvy = Math.trunc((p._netIvy * cap) / v);
    }
  }
  p.body.x += p._netIvx / 1000;
  p.body.y += Math.trunc((p._netIvy * 0.7)) / 1000;
}

// ---- remote shots -----------------------------------------------------------------------

/** The stamp window (ms) of the duplicate guard for a fire delay in ticks; null: no check at all. */
export function dupWindowMs(fireDelayTicks: number): number | null {
  const ms = fireDelayTicks * 10;
  if (ms <= 0) return 1;
  if (ms >= 120) return 60;
  if (ms >= 40) return 30;
  return null;
}

/** The fire age in 10 ms ticks, capped; 30 when negative, above 2000 ms or unknown. */
export function fireAgeTicks(clock: ClockState, localNow: number, stamp: number | undefined): number {
  if (stamp === undefined || localNow > clock.validUntil) return UNKNOWN_FIRE_AGE_TICKS;
  const offset = Math.min(clock.offset, clock.minOneWay);
  const ageMs = localNow - offset - stamp;
  if (!Number.isFinite(ageMs) || ageMs < 0 || ageMs > 2000) return UNKNOWN_FIRE_AGE_TICKS;
  return Math.min(MAX_FIRE_AGE_TICKS, Math.round(ageMs / 10));
}

/** The seed every client derives from the same shot. */
export function shotSeed(firerId: number, rawStamp: number, itemId: number): number {
  let h = 2166136261;
  for (const v of [firerId, rawStamp, itemId]) {
    for (let i = 0; i < 4; i++) {
      h ^= (v >>> (i * 8)) & 0xff;
      h = Math.imul(h, 16777619);
    }
  }
  return h >>> 0;
}

interface Expanded {
  itemId: number;
  dx: number;
  dy: number;
  dz: number;
  dAngle: number;
}

/** A projectile item is itself; a multi-use item yields its children recursively with summed offsets. */
export function expandShot(itemId: number, item: (id: number) => Fields | undefined, depth = 0, base: Expanded = { itemId, dx: 0, dy: 0, dz: 0, dAngle: 0 }): Expanded[] {
  const it = item(itemId);
  if (!it) return [];
  if (it.itemType === ItemType.Projectile) return [{ ...base, itemId }];
  if (it.itemType !== ItemType.MultiUse || depth >= MAX_CHILD_DEPTH) return [];
  const children = Array.isArray(it.children) ? (it.children as Fields[]) : [];
  return children.flatMap((c) => {
    const id = num(c.itemID);
    if (id <= 0) return [];
    return expandShot(id, item, depth + 1, {
      itemId: id,
      dx: base.dx + num(c.deltaX),
      dy: base.dy + num(c.deltaY),
      dz: base.dz + num(c.deltaZ),
      dAngle: base.dAngle + num(c.deltaAngle),
    });
  });
}

/** The duplicate guard: the same shooter and item within 1000 ms of wall time and the item's stamp window. */
function duplicateShot(rs: RemoteState, env: RemoteEnv, key: string, it: Fields, stamp: number | undefined, now: number): boolean {
  const window = dupWindowMs(num(it.fireDelay));
  if (window === null || stamp === undefined) return false;
  const prev = rs.recentShots.get(key);
  if (prev && now - prev.wall < DUP_WALL_MS && Math.abs(stamp - prev.stamp) < window) {
    logLimited(rs, env, "dup", `[NETFIRE] dup delivery dropped key=${key} stamp=${stamp}`);
    return true;
  }
  rs.recentShots.set(key, { wall: now, stamp });
  return false;
}

/** A remote player's shot; returns the number of projectiles spawned. */
export function spawnNetProjectile(
  rs: RemoteState, env: RemoteEnv, firerId: number, itemId: number, heading: number, stamp: number | undefined, x?: number, y?: number,
): number {
  if (!isId(firerId) || !isId(itemId) || !inRange(heading, 0, 255) ||
      (stamp !== undefined && !isId(stamp)) ||
      (x !== undefined && !inRange(x, -COORD, COORD)) || (y !== undefined && !inRange(y, -COORD, COORD))) {
    env.log(`[NETFIRE] corrupt shot dropped pid=${String(firerId)}`);
    return 0;
  }
  const p = findNetPlayer(rs, firerId);
  if (!p || (!p.alive && p._pendingReviveHealth <= 0)) return 0;
  const it = env.item(itemId);
  if (!it) return 0;
  const now = env.now();

  if (duplicateShot(rs, env, `${firerId}:${itemId}`, it, stamp, now)) return 0;

  const veh = env.vehicle(p.vehicleId);
  const dir = (heading % DIRECTIONS);
  const a = angleOfDirection(dir);
  const barrel = num(veh?.barrelLength);
  const mx = (x ?? p._pktX) + Math.cos(a) * barrel;
  const my = (y ?? p._pktY) + Math.sin(a) * barrel * 0.7;
  const z = num(veh?.fireHeight, 28) || 28;
  const ageTicks = fireAgeTicks(rs.clock, now, stamp === undefined ? undefined : extendStamp(rs, stamp, now));
  const random = mulberry32(shotSeed(firerId, stamp ?? 0, itemId));
  const shots = expandShot(itemId, env.item);
  const owner = p.team === rs.localSide ? "net_player" : "net";
  const idx = rs.players.indexOf(p);
  for (const s of shots)
    env.spawnProjectile?.({
      itemId: s.itemId, owner, ownerDummyIdx: idx, ownerNetTeamId: p._netTeamId,
      x: mx + s.dx, y: my + s.dy, z: z + s.dz, direction: (dir + s.dAngle + DIRECTIONS) % DIRECTIONS,
      inheritVx: p.body.vx * 1.5, inheritVy: p.body.vy * 1.5, ageTicks, random,
    });
  p.cloaked = false;
  env.sound(`item:${itemId}:fire`, 0.5);
  return shots.length;
}

/** A shot the server created at a point (no fire age); owner side from the owning player when known. */
export function spawnServerProjectile(
  rs: RemoteState, env: RemoteEnv, x: number, y: number, z: number, itemId: number, heading: number, ownerId: number,
): number {
  if (!inRange(x, -COORD, COORD) || !inRange(y, -COORD, COORD) || !inRange(z, -COORD, COORD) || !isId(itemId) || !inRange(heading, 0, 0xffff)) {
    env.log(`[NETFIRE] corrupt server shot dropped item=${String(itemId)}`);
    return 0;
  }
  if (env.replayPlaying() || !env.item(itemId)) return 0;
  const owner = findNetPlayer(rs, ownerId);
  const side = owner ? (owner.team === rs.localSide ? "net_player" : "net") : "net";
  const shots = expandShot(itemId, env.item);
  const dir = Math.trunc(heading) % DIRECTIONS;
  for (const s of shots)
    env.spawnProjectile?.({
      itemId: s.itemId, owner: side, ownerDummyIdx: owner ? rs.players.indexOf(owner) : -1, ownerNetTeamId: owner?._netTeamId ?? -1,
      x: x + s.dx, y: y + s.dy, z: z + s.dz, direction: (dir + s.dAngle + DIRECTIONS) % DIRECTIONS,
      inheritVx: 0, inheritVy: 0, ageTicks: 0, random: mulberry32(shotSeed(ownerId >>> 0, 0, itemId)),
    });
  return shots.length;
}

/**
 * A server turret's shot: like a remote player's, from the turret's vehicle record (barrel, fire height) and
 * without inherited velocity; the duplicate guard is keyed by the turret's net vehicle id.
 */
export function spawnComputerProjectile(
  rs: RemoteState, env: RemoteEnv, x: number, y: number, z: number, itemId: number, heading: number, vehicleTypeId: number,
  turretId: number, stamp: number | undefined,
): number {
  if (!inRange(x, -COORD, COORD) || !inRange(y, -COORD, COORD) || !inRange(z, -COORD, COORD) || !isId(itemId) || !inRange(heading, 0, 255) ||
      !isId(vehicleTypeId) || !isId(turretId) || (stamp !== undefined && !isId(stamp))) {
    env.log(`[NETFIRE] corrupt turret shot dropped turret=${String(turretId)}`);
    return 0;
  }
  if (env.replayPlaying()) return 0;
  const it = env.item(itemId);
  if (!it) return 0;
  const now = env.now();
  if (duplicateShot(rs, env, `t${turretId}:${itemId}`, it, stamp, now)) return 0;
  const veh = env.vehicle(vehicleTypeId);
  const dir = heading % DIRECTIONS;
  const a = angleOfDirection(dir);
  const barrel = num(veh?.barrelLength);
  const mx = x + Math.cos(a) * barrel;
  const my = y + Math.sin(a) * barrel * 0.7;
  const mz = z > 0 ? z : num(veh?.fireHeight, 28) || 28;
  const ageTicks = fireAgeTicks(rs.clock, now, stamp === undefined ? undefined : extendStamp(rs, stamp, now));
  const random = mulberry32(shotSeed(turretId, stamp ?? 0, itemId));
  const owner = env.turretSide?.(turretId) === rs.localSide ? "net_player" : "net";
  const shots = expandShot(itemId, env.item);
  for (const s of shots)
    env.spawnProjectile?.({
      itemId: s.itemId, owner, ownerDummyIdx: -1, ownerNetTeamId: -1,
      x: mx + s.dx, y: my + s.dy, z: mz + s.dz, direction: (dir + s.dAngle + DIRECTIONS) % DIRECTIONS,
      inheritVx: 0, inheritVy: 0, ageTicks, random,
    });
  env.sound(`item:${itemId}:fire`, 0.5);
  return shots.length;
}

// ---- damage attribution -----------------------------------------------------------------

/** A local hit on a remote player: first consumes a parked drop (credited), else stores a credit. */
export function recordLocalHit(p: NetPlayer, now: number): number {
  p._pendingDrops = p._pendingDrops.filter((d) => now - d.at <= HIT_CREDIT_MS);
  const parked = p._pendingDrops.shift();
  if (parked) return parked.hp;
  p._myHitCredits.push(now);
  if (p._myHitCredits.length > MAX_HIT_CREDITS) p._myHitCredits.shift();
  return 0;
}

/** A drop of hit points of a living remote player: credited to the local player (returns true) or parked. */
export function attributeDrop(p: NetPlayer, hp: number, now: number, visible: boolean): boolean {
  p._myHitCredits = p._myHitCredits.filter((t) => now - t <= HIT_CREDIT_MS);
  if (p._myHitCredits.length > 0) {
    p._myHitCredits.shift();
    return true;
  }
  if (now - p._myNearMs <= NEAR_ORDNANCE_MS && !(now - p._allyNearMs <= NEAR_ORDNANCE_MS) && visible) return true;
  p._pendingDrops = p._pendingDrops.filter((d) => now - d.at <= HIT_CREDIT_MS);
  p._pendingDrops.push({ hp, at: now });
  if (p._pendingDrops.length > MAX_PENDING_DROPS) p._pendingDrops.shift();
  return false;
}

/** Chat bubble text: cut to 47 characters plus an ellipsis when longer than 48. */
export const chatBubbleText = (text: string) => (text.length > 48 ? `${text.slice(0, 47)}…` : text);
