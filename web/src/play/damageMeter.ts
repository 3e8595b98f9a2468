// The damage meter of the weapon test: the local player's shots and hits on the first dummy, per clip,
// with the shots and time it took to destroy it.
import type { DamageResult } from "../game/combatRules";

export interface DamageMeter {
  firstHitMs: number | null;
  lastHitMs: number | null;
  hp: number;
  energy: number;
  /** Kinetic, explosive, electronic, psionic, bypass, energy. */
  perType: number[];
  shots: number;
  clip: number;
  clipShots: number;
  clipDamage: number;
  shotsToKill: number | null;
  timeToKillMs: number | null;
}

export const createDamageMeter = (): DamageMeter => ({
  firstHitMs: null, lastHitMs: null, hp: 0, energy: 0, perType: [0, 0, 0, 0, 0, 0], shots: 0, clip: 1, clipShots: 0, clipDamage: 0,
  shotsToKill: null, timeToKillMs: null,
});

/** A shot left; after a kill the next shot starts a new count. */
export function meterShot(m: DamageMeter): void {
  if (m.shotsToKill !== null) Object.assign(m, createDamageMeter(), { clip: m.clip });
  m.shots++;
  m.clipShots++;
}

/** The weapon went from firing to reloading. */
export function meterNewClip(m: DamageMeter): void {
  m.clip++;
  m.clipShots = 0;
  m.clipDamage = 0;
}

export function meterHit(m: DamageMeter, r: DamageResult, now: number): void {
  if (m.shotsToKill !== null) return;
  m.firstHitMs ??= now;
  m.lastHitMs = now;
  m.hp += r.hpDamage;
  m.energy += r.energyDamage;
  r.perType.forEach((v, i) => (m.perType[i] += v));
  m.clipDamage += r.hpDamage + r.energyDamage;
  if (r.killed) {
    m.shotsToKill = m.shots;
    m.timeToKillMs = now - m.firstHitMs;
  }
}
