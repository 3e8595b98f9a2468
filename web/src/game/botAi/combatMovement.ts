// Combat movement: the preferred range, strafing with an eased side, approach or back-off by the
// behaviour and the aggression, and sideways dodge bursts.
import { datan2 } from "../detTrig";
import type { RandomSource } from "../random";
import type { BotBrain } from "./botTypes";
import type { CombatStyle, Intent } from "./utility";

export interface CombatMove { dx: number; dy: number; dodge: boolean }

/** The intent's range (above 0 with confidence above 0.4, at most 500), else min(0.7 × weapon range, 400), else 80. */
export function preferredRange(intent: Intent | null, weaponRange: number): number {
  if (intent && intent.preferredRange > 0 && intent.confidence > 0.4) return Math.min(500, intent.preferredRange);
  if (weaponRange > 0) return Math.min(0.7 * weaponRange, 400);
  return 80;
}

/** Approach weight (negative backs off) for distance / preferred range r. */
export function approachWeight(behaviour: string, style: CombatStyle | null, r: number, distance: number): number {
  if (style === "push") return distance > 60 ? 0.5 : 0;
  if (style === "aggressive" || behaviour === "chase" || behaviour === "patrol") {
    const [far, mid] = style === "aggressive" ? [0.7, 0.7] : [0.8, 0.5];
    const near = style === "aggressive" ? -0.4 : -0.3;
    if (r > 1) return far;
    if (r > 0.6) return ((r - 0.6) * mid) / 0.4;
    return near * (1 - r / 0.6);
  }
  if (style === "holdAngles") return distance < 120 ? -0.5 : 0;
  return r > 1 ? 0.5 : -0.2;
}

export function strafeWeight(behaviour: string, style: CombatStyle | null, withinRange: boolean): number {
  if (style === "push") return 0.9;
  if (style === "aggressive") return 0.6;
  if (style === "holdAngles") return 0.5 * 0.7;
  if (behaviour === "strafe") return 1.2;
  return withinRange ? 0.7 : 0.3;
}

export interface CombatInput {
  now: number;
  ticks: number;
  dtMs: number;
  behaviour: string;
  /** The style in force ("engaging" styles of patrols and tactical play); null = the behaviour's own curve. */
  style: CombatStyle | null;
  aggression: number;
  distance: number;
  /** Unit direction to the enemy. */
  ux: number;
  uy: number;
  preferred: number;
  /** Direction to a navigation goal and its weight (0 = none). */
  goalX: number;
  goalY: number;
  goalWeight: number;
  random: RandomSource;
}

/** The combat direction (unnormalised) of one brain frame; updates the strafe and dodge timers. */
export function combatDirection(b: BotBrain, c: CombatInput): CombatMove {
  b.combatStrafeTimer -= c.dtMs;
  if (b.combatStrafeTimer <= 0) {
    b.combatStrafeDirTarget = c.random() < 0.5 ? -1 : 1;
    b.combatStrafeTimer = 400 + c.random() * 1200;
  }
  b.combatStrafeDir += (b.combatStrafeDirTarget - b.combatStrafeDir) * Math.min(1, 0.05 * c.ticks);
  const r = c.distance / Math.max(1, c.preferred);
  const within = r <= 1;
  const strafe = strafeWeight(c.behaviour, c.style, within);
  const approach = approachWeight(c.behaviour, c.style, r, c.distance) * c.aggression;
  let dx = c.ux * approach + -c.uy * b.combatStrafeDir * strafe;
  let dy = c.uy * approach + c.ux * b.combatStrafeDir * strafe;
  let dodge = false;
  if (within) {
    b.combatDodgeTimer -= c.dtMs;
    if (b.combatDodgeDur > 0) {
      b.combatDodgeDur -= c.dtMs;
      dodge = true;
    } else if (b.combatDodgeTimer <= 0) {
      b.combatDodgeTimer = 1500 + c.random() * 3000;
      b.combatDodgeDur = 150 + c.random() * 200;
      b.combatDodgeRad = datan2(c.uy, c.ux) + (c.random() < 0.5 ? -Math.PI / 2 : Math.PI / 2);
      dodge = true;
    }
  }
  if (c.goalWeight > 0) {
    const gl = Math.hypot(c.goalX, c.goalY) || 1;
    dx += (c.goalX / gl) * c.goalWeight;
    dy += (c.goalY / gl) * c.goalWeight;
  }
  return { dx, dy, dodge };
}
