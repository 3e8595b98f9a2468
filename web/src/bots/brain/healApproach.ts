// The heal approach of the target-directed brain: a bot with a heal item takes the nearest badly
// hurt ally as its patient, walks to it and stands in reach while the heal is worth it; it gives
// the patient up (and leaves it alone for a while) when it cannot go on.
import type { Observation, ObservedPlayer } from "../brainSeam";
import { healAmountOf } from "./reactions";

const PICK_PX = 900;
const KEEP_PX = 1125;
const KEEP_MS = 6000;
const SKIP_MS = 2000;
const MISSING_SHARE = 0.65;
const HOLD_SHARE = 0.7;
const ENEMY_NEAR_PX = 450;
const UNKNOWN_MAX_HEALTH = 100;

export interface HealApproachState {
  patientId: number | null;
  sinceMs: number;
  /** Patients given up on: player id -> skipped until (ms). */
  skipUntil: Map<number, number>;
}

export const freshHealApproach = (): HealApproachState => ({ patientId: null, sinceMs: 0, skipUntil: new Map() });

export type HealApproachStep = { kind: "hold" | "approach"; patient: ObservedPlayer; distance: number } | null;

const dist = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);
const maxOf = (p: ObservedPlayer) => (p.maxHealth > 0 ? p.maxHealth : UNKNOWN_MAX_HEALTH);

/** The step of this decision: hold and aim at the patient within 0.7 × the heal range, else walk to it; null without one. */
export function healApproachStep(s: HealApproachState, o: Observation): HealApproachStep {
  const item = o.healItem;
  const giveUp = () => {
    if (s.patientId !== null) s.skipUntil.set(s.patientId, o.nowMs + SKIP_MS);
    s.patientId = null;
    return null;
  };
  if (!item) return giveUp();
  const blocked = !o.self.alive || o.riding || o.carriedFlagId > 0 || item.ammo === 0 || o.enemies.some((e) => e.health > 0 && dist(e, o.self) <= ENEMY_NEAR_PX);
  if (blocked) return giveUp();
  const heal = healAmountOf(item);
  let patient = s.patientId === null ? undefined : o.allies.find((a) => a.id === s.patientId);
  if (patient) {
    const stillWorth = patient.health > 0 && maxOf(patient) - patient.health >= MISSING_SHARE * heal;
    if (!stillWorth || dist(patient, o.self) > KEEP_PX || o.nowMs - s.sinceMs > KEEP_MS) {
      giveUp();
      patient = undefined;
    }
  } else if (s.patientId !== null) giveUp();
  if (!patient) {
    const skipped = (id: number) => (s.skipUntil.get(id) ?? -Infinity) > o.nowMs;
    patient = o.allies
      .filter((a) => a.id !== o.self.playerId && a.health > 0 && a.health <= maxOf(a) / 2 && dist(a, o.self) <= PICK_PX && !skipped(a.id))
      .sort((a, b) => dist(a, o.self) - dist(b, o.self))[0];
    if (!patient) return null;
    s.patientId = patient.id;
    s.sinceMs = o.nowMs;
  }
  const d = dist(patient, o.self);
  return { kind: d <= HOLD_SHARE * Math.max(item.effectiveRange, 40) ? "hold" : "approach", patient, distance: d };
}
