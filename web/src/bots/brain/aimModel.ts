// How well a bot aims, by its aim skill from 0 to 1: how late it reacts, how far its aim wanders
// and how it leads a moving target. A skill of 1 aims exactly.
import type { RandomSource } from "../../game/random";

const mix = (lo: number, hi: number, k: number) => lo * (1 - k) + hi * k;
const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

export interface AimProfile {
  reactionMs: number;
  /** Radians. */
  sigma: number;
  jitter: number;
  acquisitionError: number;
  acquisitionFadeMs: number;
  biasHoldMinMs: number;
  biasHoldMaxMs: number;
  exact: boolean;
}

export function aimProfile(skill: number): AimProfile {
  const k = clamp01(skill);
  return {
    reactionMs: mix(330, 110, k),
    sigma: mix(0.13, 0.018, k),
    jitter: mix(0.04, 0.008, k),
    acquisitionError: mix(0.22, 0.05, k),
    acquisitionFadeMs: mix(520, 200, k),
    biasHoldMinMs: mix(240, 420, k),
    biasHoldMaxMs: mix(680, 1100, k),
    exact: k >= 1,
  };
}

export interface Moving {
  x: number;
  y: number;
  vx: number;
  vy: number;
}

/**
 * The point to aim at so a shot of `muzzleSpeed` (plus `inherit` of the shooter's own velocity)
 * meets the target; the target itself when no interception exists. Speeds in px per second.
 */
export function leadPoint(shooter: Moving, target: Moving, muzzleSpeed: number, inherit: number): { x: number; y: number } {
  const rx = target.x - shooter.x;
  const ry = target.y - shooter.y;
  const vx = target.vx - shooter.vx * inherit;
  const vy = target.vy - shooter.vy * inherit;
  const a = vx * vx + vy * vy - muzzleSpeed * muzzleSpeed;
  const b = 2 * (rx * vx + ry * vy);
  const c = rx * rx + ry * ry;
  let t: number;
  if (Math.abs(a) < 1e-9) {
    t = b < 0 ? -c / b : -1;
  } else {
    const disc = b * b - 4 * a * c;
    if (disc < 0) return { x: target.x, y: target.y };
    const root = Math.sqrt(disc);
    const t1 = (-b - root) / (2 * a);
    const t2 = (-b + root) / (2 * a);
    t = Math.min(t1, t2) > 0 ? Math.min(t1, t2) : Math.max(t1, t2);
  }
  if (!(t > 0) || !Number.isFinite(t)) return { x: target.x, y: target.y };
  return { x: target.x + vx * t, y: target.y + vy * t };
}

/** The largest aim error (degrees) at which a bot releases fire at a foe `distance` px away. */
export function fireToleranceDeg(distance: number, meleeRange: number | null): number {
  if (meleeRange !== null && distance <= 1.5 * meleeRange) return 45;
  const deg = (Math.asin(Math.min(0.95, 26 / Math.max(distance, 1e-6))) * 180) / Math.PI;
  return Math.min(16, Math.max(4, deg));
}

/** The slowly wandering part of a bot's aim error. */
export interface AimBias {
  bias: number;
  holdUntilMs: number;
}

/** At each hold's end the bias moves 15 % toward a new random value within ± sigma. */
export function stepAimBias(state: AimBias, profile: AimProfile, nowMs: number, random: RandomSource): AimBias {
  if (profile.exact) return { bias: 0, holdUntilMs: nowMs };
  if (nowMs < state.holdUntilMs) return state;
  const goal = (random() * 2 - 1) * profile.sigma;
  const hold = profile.biasHoldMinMs + random() * (profile.biasHoldMaxMs - profile.biasHoldMinMs);
  return { bias: state.bias + (goal - state.bias) * 0.15, holdUntilMs: nowMs + hold };
}

/** The error (radians) added to the aim angle now: bias, jitter, and the fading error of a new target. */
export function aimError(bias: AimBias, profile: AimProfile, msSinceNewTarget: number, random: RandomSource): number {
  if (profile.exact) return 0;
  const fade = clamp01(1 - msSinceNewTarget / profile.acquisitionFadeMs);
  return bias.bias + (random() * 2 - 1) * profile.jitter + (random() * 2 - 1) * profile.acquisitionError * fade;
}
