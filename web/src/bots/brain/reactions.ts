// The quick reactions a bot shares between its brains: side-stepping shots and aimers, answering
// fire from someone it cannot see, and healing an ally with a ready heal item. Each keeps its own
// small state and answers what to do now (or null).
import type { RandomSource } from "../../game/random";
import type { Intent, Observation, ObservedPlayer, ObservedWeapon } from "../brainSeam";
import { directionTo, keysToward, turnBetween } from "../directBrain";
import { clearShot } from "./sightLines";

const d = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);
const between = (random: RandomSource, lo: number, hi: number) => lo + random() * (hi - lo);
const mix = (lo: number, hi: number, k: number) => lo + (hi - lo) * Math.min(1, Math.max(0, k));

export const sees = (o: Observation, p: { x: number; y: number }) =>
  !o.nav || clearShot({ width: o.nav.width, height: o.nav.height, tiles: o.nav.shotGrid }, o.self.x, o.self.y, p.x, p.y);

const AIMER_RANGE_PX = 900;
const AIMER_MIN_PX = 24;
const AIMER_CONE = 19;

/** The nearest live enemy within 900 px (not within 24) with a clear shot whose heading points at the bot. */
export function aimingThreat(o: Observation): ObservedPlayer | null {
  let best: ObservedPlayer | null = null;
  for (const e of o.enemies) {
    const dist = d(e, o.self);
    if (e.health <= 0 || dist > AIMER_RANGE_PX || dist <= AIMER_MIN_PX) continue;
    const heading = Number.isFinite(e.direction) ? Math.abs(turnBetween(e.direction, directionTo(e.x, e.y, o.self.x, o.self.y))) : 0;
    if (heading > AIMER_CONE || !sees(o, e)) continue;
    if (!best || dist < d(best, o.self)) best = e;
  }
  return best;
}

/** How long an aimer must hold the bot before it evades: 400 − 280 × aim skill ms. */
export const evadeAfterMs = (aimSkill: number) => 400 - 280 * aimSkill;

export interface DodgeState {
  aimerId: number | null;
  aimerSinceMs: number;
  shotSeenMs: number | null;
  stepUntilMs: number;
  stepDirection: number;
  side: 1 | -1;
  flipAtMs: number;
}

export const freshDodge = (): DodgeState => ({ aimerId: null, aimerSinceMs: 0, shotSeenMs: null, stepUntilMs: 0, stepDirection: 0, side: 1, flipAtMs: 0 });

export interface DodgeAnswer {
  keys: Intent;
  /** 0 for an aimer, up to 1 for a shot about to land. */
  urgency: number;
  evadingAimer: ObservedPlayer | null;
  debug: string;
}

const STREAM_SHOTS = 3;

/** Side-steps a shot that will pass close (after the reaction time), else strafes across an aimer's line. */
export function dodgeStep(s: DodgeState, o: Observation, aimSkill: number, random: RandomSource): DodgeAnswer | null {
  const close = o.incomingFire.filter((p) => p.missDistance < p.corridor);
  if (close.length === 0) s.shotSeenMs = null;
  else {
    s.shotSeenMs ??= o.nowMs;
    const first = close.reduce((a, b) => (b.timeToImpactMs < a.timeToImpactMs ? b : a));
    if (o.nowMs >= s.stepUntilMs && o.nowMs - s.shotSeenMs >= mix(330, 110, aimSkill)) {
      // Step across the shot's path, to the side the bot already stands on.
      const across = directionTo(0, 0, -first.vy, first.vx);
      const cross = first.vx * (o.self.y - first.y) - first.vy * (o.self.x - first.x);
      s.stepDirection = cross >= 0 ? across : (across + 120) % 240;
      s.stepUntilMs = o.nowMs + (close.length >= STREAM_SHOTS ? 500 : between(random, 160, 360));
    }
    if (o.nowMs < s.stepUntilMs) {
      const urgency = Math.min(1, Math.max(0, 1 - first.timeToImpactMs / 1000));
      return { keys: keysToward(o.self.direction, s.stepDirection), urgency, evadingAimer: null, debug: `dodge shot t=${Math.round(first.timeToImpactMs)}` };
    }
  }
  const aimer = aimingThreat(o);
  if (!aimer) {
    s.aimerId = null;
    return null;
  }
  if (s.aimerId !== aimer.id) Object.assign(s, { aimerId: aimer.id, aimerSinceMs: o.nowMs });
  if (o.nowMs - s.aimerSinceMs < evadeAfterMs(aimSkill)) return null;
  if (o.nowMs >= s.flipAtMs) {
    s.side = s.side === 1 ? -1 : 1;
    s.flipAtMs = o.nowMs + between(random, 300, 680);
  }
  const across = (directionTo(o.self.x, o.self.y, aimer.x, aimer.y) + 60 * s.side + 240) % 240;
  return { keys: keysToward(o.self.direction, across), urgency: 0, evadingAimer: aimer, debug: `evade p${aimer.id}` };
}

export interface ThreatState {
  burstUntilMs: number;
  coolUntilMs: number;
  side: 1 | -1;
  flipAtMs: number;
}

export const freshThreat = (): ThreatState => ({ burstUntilMs: 0, coolUntilMs: 0, side: 1, flipAtMs: 0 });

const UNSEEN_HIT_MS = 1500;

export interface ThreatTuning {
  burstMs: number;
  cooldownMs: number;
  flipLoMs: number;
  flipHiMs: number;
}

export const THREAT_TUNING: ThreatTuning = { burstMs: 1100, cooldownMs: 800, flipLoMs: 350, flipHiMs: 650 };

/** Hit lately by someone out of sight: strafe forward in bursts, aiming at the firer when its position is known. */
export function threatStep(s: ThreatState, o: Observation, random: RandomSource, t: ThreatTuning = THREAT_TUNING): { keys: Intent; aimAt: { x: number; y: number } | null } | null {
  const hit = o.lastHit;
  if (!hit || o.nowMs - hit.ms > UNSEEN_HIT_MS) return null;
  const firer = o.enemies.find((e) => e.id === hit.firerPlayerId) ?? null;
  if (firer && firer.health > 0 && sees(o, firer)) return null;
  if (o.nowMs >= s.burstUntilMs && o.nowMs < s.coolUntilMs) return null;
  if (o.nowMs >= s.coolUntilMs) {
    s.burstUntilMs = o.nowMs + t.burstMs;
    s.coolUntilMs = s.burstUntilMs + t.cooldownMs;
  }
  if (o.nowMs >= s.flipAtMs) {
    s.side = s.side === 1 ? -1 : 1;
    s.flipAtMs = o.nowMs + between(random, t.flipLoMs, t.flipHiMs);
  }
  const keys: Intent = { forward: true, ...(s.side === 1 ? { strafeRight: true } : { strafeLeft: true }) };
  return { keys, aimAt: firer ? { x: firer.x, y: firer.y } : null };
}

// ---- healing -----------------------------------------------------------------------------------

const HEAL_REACH = 0.9;
const MISSING_SHARE = 0.65;
const ENEMY_CLEAR_PX = 450;
const SETTLE_MS = 60;

/** The health a heal item restores in one use (its damage is negative for heals). */
export const healAmountOf = (item: ObservedWeapon) => Math.abs(item.hp) || 100;
const healRangeOf = (item: ObservedWeapon) => Math.max(item.effectiveRange, 40);

export function healItemReady(o: Observation, item: ObservedWeapon | null, lastUseMs: number): item is ObservedWeapon {
  if (!item || item.ammo === 0) return false;
  if (item.energyCost > 0 && o.self.energy < item.energyCost) return false;
  return o.nowMs - lastUseMs >= item.fireDelay * 10;
}

/** A patient the heal item can reach: an ally (or the bot itself, for a self-heal) missing 65 % of a heal. */
export function healPatient(o: Observation, item: ObservedWeapon): { id: number; x: number; y: number } | null {
  const reach = HEAL_REACH * healRangeOf(item);
  const want = MISSING_SHARE * healAmountOf(item);
  const missing = (p: { health: number; maxHealth: number }) => (p.maxHealth > 0 ? p.maxHealth : 100) - p.health;
  if (item.effectiveRange <= 0) return missing(o.self) >= want ? { id: o.self.playerId, x: o.self.x, y: o.self.y } : null;
  const allies = o.allies.filter((a) => a.health > 0 && d(a, o.self) <= reach && missing(a) >= want).sort((a, b) => d(a, o.self) - d(b, o.self));
  return allies[0] ? { id: allies[0].id, x: allies[0].x, y: allies[0].y } : null;
}

export interface MedicState {
  patientId: number | null;
  aimedSinceMs: number;
  lastUseMs: number;
}

export const freshMedic = (): MedicState => ({ patientId: null, aimedSinceMs: 0, lastUseMs: -Infinity });

/** Stand, aim at the patient, wait the prefire time plus 60 ms, then use the heal item. */
export function medicStep(s: MedicState, o: Observation, item: ObservedWeapon | null): Intent | null {
  if (!healItemReady(o, item, s.lastUseMs)) return null;
  if (o.enemies.some((e) => e.health > 0 && d(e, o.self) <= ENEMY_CLEAR_PX)) return null;
  const patient = healPatient(o, item);
  if (!patient) {
    s.patientId = null;
    return null;
  }
  if (s.patientId !== patient.id) Object.assign(s, { patientId: patient.id, aimedSinceMs: o.nowMs });
  const intent: Intent = { aimWorldX: patient.x, aimWorldY: patient.y, debug: `heal p${patient.id}` };
  if (o.nowMs - s.aimedSinceMs < item.prefireDelay * 10 + SETTLE_MS) return intent;
  s.lastUseMs = o.nowMs;
  s.aimedSinceMs = o.nowMs;
  return { ...intent, useItem: item.itemId };
}
