// What a bot sees and whom it aims at: vision distance, cone and sight lines; the per-side team memory
// of enemy sightings; the target choice (medics pick wounded allies); and the lead of its aim.
import { datan2, dcos, dsin } from "../detTrig";
import type { RandomSource } from "../random";
import { hasLineOfSight, TILE_PX, type SimLevel, type VisionType } from "../terrain";
import type { BotActor, BotSide, BotVehicle } from "./botTypes";

export const MEMORY_MS = 4000;
export const RECENT_DAMAGE_MS = 3000;
const MAX_LEAD_TICKS = 60;
export const PLAYER_KEY = "p";
export const LOCAL_PLAYER = -1;
export const NO_TARGET = -2;

export interface Sighting { x: number; y: number; at: number }
export type TeamMemory = Record<BotSide, Map<string, Sighting>>;
export const createTeamMemory = (): TeamMemory => ({ player: new Map(), enemy: new Map() });
export const keyOf = (idx: number) => (idx === LOCAL_PLAYER ? PLAYER_KEY : `d${idx}`);

/** The local player as the bots see it. */
export interface PlayerView { x: number; y: number; vx: number; vy: number; alive: boolean; spectating: boolean; hp: number; maxHp: number }

export interface SightWorld {
  level: SimLevel | null;
  vision: readonly VisionType[];
  /** Sight lines off: everything within distance and cone counts as seen. */
  losOff: boolean;
}

export function sees(bot: BotActor, v: BotVehicle, tx: number, ty: number, w: SightWorld): boolean {
  const b = bot.body;
  const range = (v.losDistance > 0 ? v.losDistance : 256) * TILE_PX;
  const dx = tx - b.x, dy = ty - b.y;
  if (Math.hypot(dx, dy) > range) return false;
  if (v.losAngle > 0 && v.losAngle < 360) {
    const off = Math.abs(datan2(dsin(datan2(dy, dx) - b.aimAngle), dcos(datan2(dy, dx) - b.aimAngle)));
    if (off > ((v.losAngle / 2) * Math.PI) / 180) return false;
  }
  if (v.losXRay || w.losOff || !w.level) return true;
  return hasLineOfSight(w.level, w.vision, Math.floor(b.x / TILE_PX), Math.floor(b.y / TILE_PX), Math.floor(tx / TILE_PX), Math.floor(ty / TILE_PX));
}

/** Position and velocity of a target id (-1 the player), or null when it is gone or dead. */
export function targetState(id: number, actors: readonly BotActor[], player: PlayerView): { x: number; y: number; vx: number; vy: number } | null {
  if (id === LOCAL_PLAYER) return player.alive && !player.spectating ? player : null;
  const d = actors[id];
  return d && d.alive ? { x: d.body.x, y: d.body.y, vx: d.body.vx, vy: d.body.vy } : null;
}

/** The enemies of a bot: the local player (for enemy bots, when alive and not spectating), then every living dummy of the other side. */
export function enemiesOf(bot: BotActor, selfIdx: number, actors: readonly BotActor[], player: PlayerView): number[] {
  const out: number[] = [];
  if (bot.team === "enemy" && player.alive && !player.spectating) out.push(LOCAL_PLAYER);
  actors.forEach((d, i) => {
    if (i !== selfIdx && d.alive && d.team !== bot.team) out.push(i);
  });
  return out;
}

/** A sight scan: the enemies seen, nearest first; each enters the side's memory. */
export function scanEnemies(bot: BotActor, selfIdx: number, v: BotVehicle, actors: readonly BotActor[], player: PlayerView, w: SightWorld, memory: TeamMemory, now: number): number[] {
  const b = bot.body;
  const seen: { id: number; d: number }[] = [];
  for (const id of enemiesOf(bot, selfIdx, actors, player)) {
    const t = targetState(id, actors, player)!;
    if (!sees(bot, v, t.x, t.y, w)) continue;
    seen.push({ id, d: Math.hypot(t.x - b.x, t.y - b.y) });
    memory[bot.team].set(keyOf(id), { x: t.x, y: t.y, at: now });
  }
  seen.sort((a, c) => a.d - c.d || a.id - c.id);
  return seen.map((s) => s.id);
}

/**
 * The bot's target: the enemy with the best -distance (+500 when it hurt the bot within 3000 ms), else
 * the freshest remembered position (-distance - 200) as a point. Returns the id or NO_TARGET, and the
 * remembered point when the target is one.
 */
export function chooseTarget(bot: BotActor, selfIdx: number, actors: readonly BotActor[], player: PlayerView, memory: TeamMemory, now: number): { id: number; point: { x: number; y: number } | null } {
  const b = bot.body;
  let best = NO_TARGET, bestScore = -Infinity;
  for (const id of enemiesOf(bot, selfIdx, actors, player)) {
    const t = targetState(id, actors, player)!;
    let score = -Math.hypot(t.x - b.x, t.y - b.y);
    if (bot.lastDamagedByIdx === id && now - bot.lastDamagedTime < RECENT_DAMAGE_MS) score += 500;
    if (score > bestScore) { bestScore = score; best = id; }
  }
  let point: { x: number; y: number } | null = null;
  for (const [, s] of memory[bot.team]) {
    if (now - s.at >= MEMORY_MS) continue;
    const score = -Math.hypot(s.x - b.x, s.y - b.y) - 200;
    if (score > bestScore) { bestScore = score; best = NO_TARGET; point = { x: s.x, y: s.y }; }
  }
  return { id: best, point };
}

/** A medic's ally to heal: the best (1 - hp fraction) × 2 - distance/600 among wounded allies within 600 px. */
export function woundedAlly(bot: BotActor, selfIdx: number, actors: readonly BotActor[], player: PlayerView): { idx: number; hpFraction: number; distance: number } | null {
  const b = bot.body;
  let best: { idx: number; hpFraction: number; distance: number } | null = null, bestScore = -Infinity;
  const consider = (idx: number, x: number, y: number, hp: number, max: number) => {
    const frac = max > 0 ? hp / max : 1;
    const d = Math.hypot(x - b.x, y - b.y);
    if (frac >= 1 || d > 600) return;
    const score = (1 - frac) * 2 - d / 600;
    if (score > bestScore) { bestScore = score; best = { idx, hpFraction: frac, distance: d }; }
  };
  if (bot.team === "player" && player.alive && !player.spectating) consider(LOCAL_PLAYER, player.x, player.y, player.hp, player.maxHp);
  actors.forEach((d, i) => {
    if (i !== selfIdx && d.alive && d.team === bot.team) consider(i, d.body.x, d.body.y, d.hp, d.maxHp);
  });
  return best;
}

/**
 * The aim at a target: with a projectile speed (px per tick), lead by its velocity over min(d/speed, 60)
 * ticks; the final angle is direct + (lead - direct) × aimSkill + the bot's bias + an error within ±(1 - aimSkill) × 0.25.
 */
export function aimAt(fromX: number, fromY: number, t: { x: number; y: number; vx: number; vy: number }, speed: number, aimSkill: number, aimBias: number, random: RandomSource): number {
  const direct = datan2(t.y - fromY, t.x - fromX);
  let lead = direct;
  if (speed > 0) {
    const flight = Math.min(Math.hypot(t.x - fromX, t.y - fromY) / speed, MAX_LEAD_TICKS);
    lead = datan2(t.y + (t.vy / 1500) * flight - fromY, t.x + (t.vx / 1500) * flight - fromX);
  }
  const diff = datan2(dsin(lead - direct), dcos(lead - direct));
  return direct + diff * aimSkill + aimBias + (random() * 2 - 1) * (1 - aimSkill) * 0.25;
}

/** Separation: every other living dummy within 80 px pushes with weight 1 - d/80 (neighbours found on a 96 px grid). */
export function separation(selfIdx: number, actors: readonly BotActor[], cells: Map<number, number[]>): { x: number; y: number } {
  const me = actors[selfIdx].body;
  const out = { x: 0, y: 0 };
  const cx = Math.floor(me.x / 96), cy = Math.floor(me.y / 96);
  for (let gy = cy - 1; gy <= cy + 1; gy++)
    for (let gx = cx - 1; gx <= cx + 1; gx++) {
      for (const j of cells.get(cellKey(gx, gy)) ?? []) {
        if (j === selfIdx) continue;
        const o = actors[j].body;
        const d = Math.hypot(me.x - o.x, me.y - o.y);
        if (d >= 80 || d === 0) continue;
        const w = 1 - d / 80;
        out.x += ((me.x - o.x) / d) * w;
        out.y += ((me.y - o.y) / d) * w;
      }
    }
  return out;
}

const cellKey = (gx: number, gy: number) => (gx + 32768) * 65536 + (gy + 32768);

export function separationCells(actors: readonly BotActor[]): Map<number, number[]> {
  const cells = new Map<number, number[]>();
  actors.forEach((d, i) => {
    if (!d.alive) return;
    const k = cellKey(Math.floor(d.body.x / 96), Math.floor(d.body.y / 96));
    const list = cells.get(k);
    if (list) list.push(i);
    else cells.set(k, [i]);
  });
  return cells;
}
