// What a chaos bot's personality changes in its play: scaled ranges and margins, medic priority,
// regrouping, and when it breaks off a fight.
import type { Traits } from "../personality";

/** Below 0.5 moves from lo up to 1, above 0.5 from 1 on to hi. */
export function traitLerp(v: number, lo: number, hi: number): number {
  return v < 0.5 ? lo + (1 - lo) * 2 * v : 1 + (hi - 1) * (2 * v - 1);
}

const BASE_SWITCH_MARGIN = 0.7;
const BASE_FINISH_BIAS = 0.35;

export interface PersonalityTuning {
  engageRangeMul: number;
  chaseMul: number;
  switchMargin: number;
  finishBias: number;
  strafeOrbit: number;
  squadFocusMul: number;
  medicPriority: number;
  regroups: boolean;
}

export function personalityTuning(t: Traits): PersonalityTuning {
  return {
    engageRangeMul: traitLerp(t.aggression, 0.8, 1.25),
    chaseMul: traitLerp(t.aggression, 0.9, 1.2),
    switchMargin: Math.min(1, BASE_SWITCH_MARGIN * traitLerp(t.focus, 1.2, 0.6)),
    finishBias: Math.min(0.7, BASE_FINISH_BIAS * traitLerp(t.focus, 0.5, 1.6)),
    strafeOrbit: 1 - t.aggression,
    squadFocusMul: t.teamplay >= 0.5 ? 1 - 0.45 * (2 * t.teamplay - 1) : 1,
    medicPriority: 0.65 + 0.08 * (t.teamplay - 0.5),
    regroups: t.teamplay >= 0.35,
  };
}

export interface RetreatRule {
  healthFloor: number;
  outnumberLimit: number;
  bountyTimid: boolean;
}

/** Only a cautious enough personality ever retreats. */
export function retreatRule(t: Traits): RetreatRule | null {
  if (t.caution < 0.25) return null;
  return {
    healthFloor: 0.15 + (0.35 * (t.caution - 0.25)) / 0.75,
    outnumberLimit: t.caution >= 0.5 ? 2 : 3,
    bountyTimid: t.caution >= 0.55,
  };
}

export interface NearbyFoe {
  distance: number;
  health: number;
  /** The foe points within 25/240 of a turn of the bot. */
  aimsAtBot: boolean;
}

export interface RetreatSituation {
  healthFraction: number;
  health: number;
  bounty: number;
  /** Foes within 600 px. */
  foes: readonly NearbyFoe[];
  /** Allies within 520 px. */
  allies: number;
}

const PROTECT_BOUNTY = 5000;
const PROTECT_RANGE_PX = 320;

/** The reason to retreat now ("low-hp 12%", "outnumbered 3v1", "protect-bounty 6000"), or null. */
export function retreatReason(rule: RetreatRule | null, s: RetreatSituation): string | null {
  if (!rule) return null;
  const aimed = s.foes.some((f) => f.aimsAtBot);
  const floor = rule.healthFloor + (rule.bountyTimid ? Math.min(0.2, (s.bounty / 30000) * 0.2) : 0);
  if (s.healthFraction < floor && aimed) return `low-hp ${Math.round(s.healthFraction * 100)}%`;
  if (s.foes.length >= rule.outnumberLimit && s.foes.length > s.allies + 1) return `outnumbered ${s.foes.length}v${s.allies}`;
  if (rule.bountyTimid && s.bounty >= PROTECT_BOUNTY && s.foes.some((f) => f.distance <= PROTECT_RANGE_PX && f.health > s.health && f.aimsAtBot)) {
    return `protect-bounty ${s.bounty}`;
  }
  return null;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** How cautious the bot plays at this moment, from its health and the odds around it. */
export function currentCaution(caution: number, crownCaution: number, healthFraction: number, foesWithin700: number, alliesWithin520: number): number {
  const odds = clamp01((foesWithin700 - alliesWithin520 - 1) / 2);
  return Math.max(crownCaution, caution * Math.max(1 - healthFraction, odds));
}
