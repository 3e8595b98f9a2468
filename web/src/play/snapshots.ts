// The read-outs of the game canvas: the HUD snapshot (every frame) and the player list (every
// 100 ms) with the line-of-sight visibility of each dummy.
import { VEL_SCALE } from "../game/physics";
import { TILE_PX, hasLineOfSight, type SimLevel, type VisionType } from "../game/terrain";
import type { WeaponState } from "../game/weapons";
import type { Dummy } from "./dummies";
import type { LocalPlayer } from "./localPlayer";

export const PLAYER_LIST_EVERY_MS = 100;
export const ALIAS_KEY = "playground-alias";

export interface HudData {
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  ivx: number;
  ivy: number;
  direction: number;
  aimAngle: number;
  speed: number;
  ammo: number;
  capacity: number;
  firePhase: string;
  reloadProgress: number;
  zoom: number;
  fps: number;
  /** Remaining ms of each anti-effect and of the warp invulnerability (0 when none). */
  antiFire: number;
  antiRotate: number;
  antiRecharge: number;
  antiThrust: number;
  warpInvuln: number;
  kills: number;
  deaths: number;
  bounty: number;
  cash: number;
  experience: number;
  lastKilledName: string;
  lastKillerName: string;
  alias: string;
  forward: boolean;
  backward: boolean;
  strafeLeft: boolean;
  strafeRight: boolean;
  fire: boolean;
  weaponItemId: number;
  lastShotMs: number;
  lastShotX: number;
  lastShotY: number;
  forwardThrust: number;
  backwardThrust: number;
  strafeThrust: number;
  cameraX: number;
  cameraY: number;
  weightCarried: number;
  /** The normal carrying limit (0 when the vehicle and zone set none). */
  weightMax: number;
  /** The limit at which the vehicle stops (0 when none). */
  weightStop: number;
}

/**
 * What the HUD shows beside the snapshot: written by the canvas sections (portal timer, flags,
 * team kills, the performance line) and by the client events (ping, net team kills, the
 * spectator's portal offer); read by the HUD panels.
 */
export interface HudStatus {
  perfOverlay: string;
  ping: number;
  playerTeamKills: number;
  enemyTeamKills: number;
  netPlayerTeamKills: number;
  netEnemyTeamKills: number;
  portalTimerRemaining: number;
  portalTimerTotal: number;
  portalTimerItemId: number;
  carriedFlags: number;
  playerTeamOwnedFlags: number;
  enemyTeamOwnedFlags: number;
  specPortalOffer: { itemId: number; remainingMs: number } | null;
}

export function emptyHudStatus(): HudStatus {
  return {
    perfOverlay: "",
    ping: 0,
    playerTeamKills: 0,
    enemyTeamKills: 0,
    netPlayerTeamKills: 0,
    netEnemyTeamKills: 0,
    portalTimerRemaining: 0,
    portalTimerTotal: 0,
    portalTimerItemId: 0,
    carriedFlags: 0,
    playerTeamOwnedFlags: 0,
    enemyTeamOwnedFlags: 0,
    specPortalOffer: null,
  };
}

export interface HudSources {
  player: LocalPlayer;
  weapon: WeaponState;
  weaponItemId: number;
  reloadMs: number;
  now: number;
  zoom: number;
  fps: number;
  cameraX: number;
  cameraY: number;
  stats: { hp: number; maxHp: number; energy: number; maxEnergy: number; kills: number; deaths: number; bounty: number; cash: number; experience: number; lastKilledName: string; lastKillerName: string; warpInvulnUntil: number; lastShotX: number; lastShotY: number };
  alias: string;
  weight: { carried: number; normal: number; stop: number };
}

const left = (until: number, now: number) => Math.max(0, until - now);

/** Fills `out` in place (the HUD reads it every frame). */
export function fillHud(out: HudData, s: HudSources): HudData {
  const b = s.player.body;
  const st = s.stats;
  out.hp = st.hp;
  out.maxHp = st.maxHp;
  out.energy = st.energy;
  out.maxEnergy = st.maxEnergy;
  out.x = b.x;
  out.y = b.y;
  out.vx = b.vx;
  out.vy = b.vy;
  out.ivx = b.ivx;
  out.ivy = b.ivy;
  out.direction = b.direction;
  out.aimAngle = b.aimAngle;
  out.speed = Math.hypot(b.ivx, b.ivy) / VEL_SCALE;
  out.ammo = s.weapon.ammo;
  out.capacity = s.weapon.capacity;
  out.firePhase = s.weapon.phase;
  out.reloadProgress = s.weapon.phase === "reloading" && s.reloadMs > 0 ? Math.min(1, s.weapon.timer / s.reloadMs) : 0;
  out.zoom = s.zoom;
  out.fps = s.fps;
  out.antiFire = left(b.tickAntiFire, s.now);
  out.antiRotate = left(b.tickAntiRotate, s.now);
  out.antiRecharge = left(b.tickAntiRecharge, s.now);
  out.antiThrust = left(b.tickAntiThrust, s.now);
  out.warpInvuln = left(st.warpInvulnUntil, s.now);
  out.kills = st.kills;
  out.deaths = st.deaths;
  out.bounty = st.bounty;
  out.cash = st.cash;
  out.experience = st.experience;
  out.lastKilledName = st.lastKilledName;
  out.lastKillerName = st.lastKillerName;
  out.alias = s.alias;
  const input = s.player.input;
  out.forward = input.forward;
  out.backward = input.backward;
  out.strafeLeft = input.strafeLeft;
  out.strafeRight = input.strafeRight;
  out.fire = input.fire;
  out.weaponItemId = s.weaponItemId;
  out.lastShotMs = s.weapon.lastShotMs;
  out.lastShotX = st.lastShotX;
  out.lastShotY = st.lastShotY;
  out.forwardThrust = s.player.params.rollThrust;
  out.backwardThrust = s.player.params.backwardThrust;
  out.strafeThrust = s.player.params.strafeThrust;
  out.cameraX = s.cameraX;
  out.cameraY = s.cameraY;
  out.weightCarried = s.weight.carried;
  out.weightMax = Math.max(0, s.weight.normal);
  out.weightStop = Math.max(0, s.weight.stop);
  return out;
}

export const emptyHud = (): HudData => ({}) as HudData;

/** The alias from local storage ("Player" by default), read at most once a second. */
export function aliasReader(storage: () => Storage | null): (now: number) => string {
  let value = "Player";
  let readAt = -Infinity;
  return (now) => {
    if (now - readAt >= 1000) {
      readAt = now;
      try {
        value = storage()?.getItem(ALIAS_KEY) || "Player";
      } catch {
        value = "Player";
      }
    }
    return value;
  };
}

export interface PlayerListEntry {
  name: string;
  team: string;
  alive: boolean;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  skillName: string;
  x: number;
  y: number;
  cloakDist: number;
  cloakBroken: boolean;
  stealthDist: number;
  stealthBroken: boolean;
  direction: number;
  netTeamId: number;
  netId: number;
  losVisible: boolean;
  radarFriendly: number;
  radarEnemy: number;
  cfgRadarColor: number;
}

export interface Observer {
  x: number;
  y: number;
  facing: number;
}

export interface VisionRules {
  level: SimLevel | null;
  table: readonly VisionType[];
  /** Vision distance in tiles (at least 10). */
  distanceTiles: number;
  /** Cone in degrees to each side; only 0 < cone < 180 restricts. */
  coneDeg: number;
  xray: boolean;
  /** How long a dummy seen once stays visible, in ms. */
  awarenessMs: number;
}

export const NEAR_PX = 32;

/** Whether any observer sees the point. */
export function observersSee(observers: readonly Observer[], x: number, y: number, v: VisionRules): boolean {
  const maxPx = Math.max(10, v.distanceTiles) * TILE_PX;
  for (const o of observers) {
    const dx = x - o.x;
    const dy = y - o.y;
    const dist = Math.hypot(dx, dy);
    if (dist > maxPx) continue;
    if (v.coneDeg > 0 && v.coneDeg < 180 && dist > NEAR_PX) {
      const diff = Math.atan2(Math.sin(Math.atan2(dy, dx) - o.facing), Math.cos(Math.atan2(dy, dx) - o.facing));
      if (Math.abs(diff) > (v.coneDeg * Math.PI) / 180) continue;
    }
    if (v.xray || v.level === null) return true;
    if (hasLineOfSight(v.level, v.table, Math.floor(o.x / TILE_PX), Math.floor(o.y / TILE_PX), Math.floor(x / TILE_PX), Math.floor(y / TILE_PX))) return true;
  }
  return false;
}

/** Refreshes each dummy's `losVisible`: teammates and the dead are visible; others when seen lately. */
export function updateVisibility(dummies: readonly Dummy[], observers: readonly Observer[], v: VisionRules, now: number): void {
  for (const d of dummies) {
    if (d.team === "player" || !d.alive) {
      d.losVisible = true;
      continue;
    }
    if (observersSee(observers, d.body.x, d.body.y, v)) d._losLastSeen = now;
    d.losVisible = now - d._losLastSeen <= v.awarenessMs;
  }
}

export interface RadarInfo {
  displayOnFriendlyRadar?: unknown;
  friendlyRadarColor?: unknown;
  displayOnEnemyRadar?: unknown;
  enemyRadarColor?: unknown;
}

const radarColour = (show: unknown, colour: unknown) => (show === 0 ? -2 : typeof colour === "number" && Number.isFinite(colour) ? colour : -1);

/** Rewrites `out` with one entry per dummy, reusing its records. */
export function fillPlayerList(out: PlayerListEntry[], dummies: readonly Dummy[], radar: (d: Dummy) => RadarInfo | null, teamRadarColour: (d: Dummy) => number): PlayerListEntry[] {
  out.length = dummies.length;
  dummies.forEach((d, i) => {
    const r = radar(d);
    const e = (out[i] ??= {} as PlayerListEntry);
    e.name = d.name;
    e.team = d.team;
    e.alive = d.alive;
    e.hp = d.hp;
    e.maxHp = d.maxHp;
    e.energy = d.energy;
    e.maxEnergy = d.maxEnergy;
    e.skillName = d.skillName;
    e.x = d.body.x;
    e.y = d.body.y;
    e.cloakDist = d.cloakDist;
    e.cloakBroken = d.cloakBreakTimer > 0;
    e.stealthDist = d.stealthDist;
    e.stealthBroken = d.stealthBreakTimer > 0;
    e.direction = d.body.direction;
    e.netTeamId = d._netTeamId;
    e.netId = d.netPlayerId;
    e.losVisible = d.losVisible;
    e.radarFriendly = radarColour(r?.displayOnFriendlyRadar, r?.friendlyRadarColor);
    e.radarEnemy = radarColour(r?.displayOnEnemyRadar, r?.enemyRadarColor);
    e.cfgRadarColor = teamRadarColour(d);
  });
  return out;
}

// ---- fight summary ---------------------------------------------------------------------------

export const FIGHT_SUMMARY_AFTER_MS = 7000;

export interface FightRecord {
  name: string;
  volleysSeen: number;
  confirmed: number;
  creditedDamage: number;
  firstMs: number;
  lastMs: number;
}

/**
 * The chat line summing up a fight 7 s after its last exchange (3 or more volleys seen or
 * confirmed), or null. Damage is left out while shields hide enemy energy from a player.
 */
export function fightSummary(f: FightRecord, now: number, hideDamage: boolean): string | null {
  if (now - f.lastMs < FIGHT_SUMMARY_AFTER_MS) return null;
  if (f.volleysSeen < 3 && f.confirmed < 3) return null;
  const seconds = (Math.max(0, f.lastMs - f.firstMs) / 1000).toFixed(1);
  const head = `⚔ ${f.name}: ${f.volleysSeen} volleys seen → ${f.confirmed} confirmed`;
  return hideDamage ? `${head} over ${seconds}s` : `${head}, ${Math.round(f.creditedDamage)} dmg over ${seconds}s`;
}
