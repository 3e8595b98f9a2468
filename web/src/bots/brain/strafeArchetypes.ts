// How a chaos bot moves in a duel: a strafe archetype drawn by its weapon's class and its
// personality's taste, with the hold times, range factor and flip habits of that archetype.
import type { RandomSource } from "../../game/random";
import type { ObservedWeapon } from "../brainSeam";
import type { StrafeArchetype } from "../personality";

export type WeaponClass = "melee" | "charge" | "lob" | "cqc" | "long" | "mid";

export interface StrafeStyle {
  holdMinMs: number;
  holdMaxMs: number;
  rangeFactor: number;
  pause: number;
  fake: number;
  jink: number;
  recommit: number;
  classWeights: Partial<Record<WeaponClass, number>>;
}

export const STRAFE_STYLES: Readonly<Record<StrafeArchetype, StrafeStyle>> = {
  rush: { holdMinMs: 200, holdMaxMs: 560, rangeFactor: 0.6, pause: 0, fake: 0.3, jink: 0.45, recommit: 0.18, classWeights: { melee: 0.7, cqc: 0.4, mid: 0.1 } },
  "burst-window": { holdMinMs: 300, holdMaxMs: 760, rangeFactor: 1, pause: 0.02, fake: 0.2, jink: 0.35, recommit: 0.16, classWeights: { cqc: 0.4, mid: 0.25, long: 0.1 } },
  "mid-orbit": { holdMinMs: 360, holdMaxMs: 950, rangeFactor: 1, pause: 0.03, fake: 0.18, jink: 0.3, recommit: 0.15, classWeights: { mid: 0.5, cqc: 0.2, long: 0.2, lob: 0.3 } },
  "long-poke": { holdMinMs: 800, holdMaxMs: 1900, rangeFactor: 1.5, pause: 0.06, fake: 0.1, jink: 0.15, recommit: 0.12, classWeights: { long: 0.6, charge: 0.5, lob: 0.5 } },
  feint: { holdMinMs: 180, holdMaxMs: 520, rangeFactor: 1, pause: 0.1, fake: 0.55, jink: 0.3, recommit: 0.25, classWeights: {} },
  erratic: { holdMinMs: 240, holdMaxMs: 880, rangeFactor: 1.1, pause: 0.06, fake: 0.45, jink: 0.45, recommit: 0.18, classWeights: {} },
};

const UNLISTED_WEIGHT = 0.15;

export function weaponClassOf(w: Pick<ObservedWeapon, "effectiveRange" | "prefireDelay" | "movementCancelsPrefire" | "isLob"> | null): WeaponClass {
  if (!w) return "mid";
  if (w.effectiveRange <= 120) return "melee";
  if (w.prefireDelay > 0 && w.movementCancelsPrefire) return "charge";
  if (w.isLob) return "lob";
  if (w.effectiveRange <= 320) return "cqc";
  if (w.effectiveRange >= 480) return "long";
  return "mid";
}

/** Draws an archetype: the class weight (0.15 when the class is not listed) times the personality's strafe weight. */
export function drawStrafeArchetype(weaponClass: WeaponClass, taste: Partial<Record<StrafeArchetype, number>>, random: RandomSource): StrafeArchetype {
  const names = Object.keys(STRAFE_STYLES) as StrafeArchetype[];
  const weights = names.map((n) => (STRAFE_STYLES[n].classWeights[weaponClass] ?? UNLISTED_WEIGHT) * (taste[n] ?? 1));
  const total = weights.reduce((s, w) => s + w, 0);
  let roll = random() * total;
  for (let i = 0; i < names.length; i++) {
    roll -= weights[i];
    if (roll < 0) return names[i];
  }
  return names[names.length - 1];
}

export interface StrafePick {
  archetype: StrafeArchetype | null;
  nextPickMs: number;
}

/** Every 2.5 to 5.5 s a new pick; half of the time the old archetype stays. */
export function pickStrafe(p: StrafePick, nowMs: number, weaponClass: WeaponClass, taste: Partial<Record<StrafeArchetype, number>>, random: RandomSource): StrafeArchetype {
  if (p.archetype && nowMs < p.nextPickMs) return p.archetype;
  p.nextPickMs = nowMs + 2500 + random() * 3000;
  if (!p.archetype || random() >= 0.5) p.archetype = drawStrafeArchetype(weaponClass, taste, random);
  return p.archetype;
}

/** A hold: log-normal around the geometric mean of the range (sigma 0.55), clamped to it, times the tempo. */
export function strafeHoldMs(style: StrafeStyle, tempo: number, random: RandomSource): number {
  const u1 = Math.max(1e-12, random());
  const u2 = random();
  const normal = Math.sqrt(-2 * Math.log(u1)) * Math.cos(2 * Math.PI * u2);
  const mean = Math.sqrt(style.holdMinMs * style.holdMaxMs);
  return Math.min(style.holdMaxMs, Math.max(style.holdMinMs, mean * Math.exp(0.55 * normal))) * tempo;
}
