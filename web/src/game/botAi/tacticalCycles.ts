// Tactical play's timed cycles: peeking from cover (wait behind it, lean out toward the threat, fall
// back) and the grenade sequence (prepare, throw up to two, recover).
import type { RandomSource } from "../random";

export type PeekPhase = "to_cover" | "behind_cover" | "peeking" | "retreating";

export interface PeekState {
  phase: PeekPhase;
  until: number;
  /** The cover tile the cycle works from. */
  originX: number;
  originY: number;
  /** When the peeking bot first saw its target (-1 not yet). */
  sawAt: number;
  /** The first wait behind cover is the shorter one. */
  waitedOnce: boolean;
}

const COVER_REACHED_PX = 12;
const PEEK_SEEN_END_MS = 150;
const PEEK_POWER = 0.4;
const RETREAT_POWER = 0.8;

const between = (random: RandomSource, lo: number, hi: number) => lo + random() * (hi - lo);

export const startPeek = (cover: { x: number; y: number }): PeekState => ({ phase: "to_cover", until: 0, originX: cover.x, originY: cover.y, sawAt: -1, waitedOnce: false });

export interface PeekInput {
  now: number;
  x: number;
  y: number;
  threat: { x: number; y: number };
  seesTarget: boolean;
  random: RandomSource;
}

export interface PeekMove {
  goalX: number;
  goalY: number;
  /** Thrust share (0 = stand). */
  power: number;
  mayFire: boolean;
}

/** One brain frame of the peek cycle. */
export function stepPeek(s: PeekState, i: PeekInput): PeekMove {
  const atOrigin = Math.hypot(i.x - s.originX, i.y - s.originY) <= COVER_REACHED_PX;
  const wait = () => {
    s.phase = "behind_cover";
    s.until = i.now + (s.waitedOnce ? between(i.random, 1000, 2500) : between(i.random, 800, 2000));
    s.waitedOnce = true;
  };
  if (s.phase === "to_cover" && atOrigin) wait();
  else if (s.phase === "behind_cover" && i.now >= s.until) {
    s.phase = "peeking";
    s.until = i.now + between(i.random, 350, 600);
    s.sawAt = -1;
  } else if (s.phase === "peeking") {
    if (i.seesTarget && s.sawAt < 0) s.sawAt = i.now;
    if (i.now >= s.until || (s.sawAt >= 0 && i.now - s.sawAt >= PEEK_SEEN_END_MS)) {
      s.phase = "retreating";
      s.until = i.now + between(i.random, 200, 400);
    }
  } else if (s.phase === "retreating" && i.now >= s.until) wait();
  switch (s.phase) {
    case "to_cover":
      return { goalX: s.originX, goalY: s.originY, power: 1, mayFire: true };
    case "behind_cover":
      return { goalX: s.originX, goalY: s.originY, power: atOrigin ? 0 : 0.5, mayFire: true };
    case "peeking":
      return { goalX: i.threat.x, goalY: i.threat.y, power: PEEK_POWER, mayFire: true };
    case "retreating":
      return { goalX: s.originX, goalY: s.originY, power: RETREAT_POWER, mayFire: false };
  }
}

export type GrenadePhase = "none" | "grenade_prep" | "grenade_firing" | "grenade_recovery";

export interface GrenadeState {
  phase: GrenadePhase;
  until: number;
  thrown: number;
  cooldownUntil: number;
  /** The throw's angle offset (rad), toward the strafe side. */
  offset: number;
}

export const GRENADE_COOLDOWN_MS = 8000;
const GRENADE_CHANCE = 0.3;
const GRENADE_SLOW = 0.7;
const MAX_GRENADES = 2;

export const createGrenadeState = (): GrenadeState => ({ phase: "none", until: 0, thrown: 0, cooldownUntil: 0, offset: 0 });

/** At a sharp corner in tactical mode: a 30 % chance to start the sequence, at most every 8 s. */
export function maybeStartGrenades(s: GrenadeState, now: number, strafeSide: number, random: RandomSource): boolean {
  if (s.phase !== "none" || now < s.cooldownUntil || random() >= GRENADE_CHANCE) return false;
  const deg = between(random, 15, 25);
  Object.assign(s, { phase: "grenade_prep", until: now + 300, thrown: 0, cooldownUntil: now + GRENADE_COOLDOWN_MS, offset: ((strafeSide < 0 ? -1 : 1) * deg * Math.PI) / 180 });
  return true;
}

export interface GrenadeStep {
  /** Velocity factor while the sequence runs (1 = none). */
  slow: number;
  /** The grenade slot is wanted and may fire. */
  throwing: boolean;
}

/** Advances the sequence; `shots` are the grenades thrown this frame. */
export function stepGrenades(s: GrenadeState, now: number, shots: number): GrenadeStep {
  if (s.phase === "grenade_firing") s.thrown += shots;
  if (s.phase === "grenade_prep" && now >= s.until) Object.assign(s, { phase: "grenade_firing", until: now + 600 });
  else if (s.phase === "grenade_firing" && (now >= s.until || s.thrown >= MAX_GRENADES)) Object.assign(s, { phase: "grenade_recovery", until: now + 200 });
  else if (s.phase === "grenade_recovery" && now >= s.until) s.phase = "none";
  return { slow: s.phase === "none" ? 1 : GRENADE_SLOW, throwing: s.phase === "grenade_firing" };
}
