// The utility AI: scores each action from the bot's situation and answers an intent record.
import { makeOrder, SELF_PRESERVE, type BotOrder } from "./orders";

export type CombatStyle = "aggressive" | "holdAngles" | "push";
export type Action = "engage" | "flee" | "reposition" | "hold" | "resupply" | "heal_ally" | "patrol";

export interface Intent {
  action: Action;
  confidence: number;
  /** -1 = none. */
  preferredRange: number;
  combatStyleOverride: CombatStyle | null;
  /** -1 = none. */
  preferredSlot: number;
  aggressionMod: number;
  /** -2 = none. */
  targetOverride: number;
  computedAt: number;
}

export const UTILITY_EVERY_MS = 300;
export const FLEE_ORDER_MS = 3000;

export interface SeenEnemy { idx: number; distance: number; hpFraction: number }

export interface UtilityInputs {
  now: number;
  hp: number;
  energy: number;
  ammo: number;
  recentDamage: boolean;
  medic: boolean;
  /** Seen enemies, nearest first. */
  enemies: readonly SeenEnemy[];
  alliesNear600: number;
  enemiesNear500: number;
  alliesNear300: number;
  wallNear: boolean;
  pickupNear: boolean;
  /** Distance to the nearest pickup (Infinity without one). */
  pickupDistance: number;
  alert: boolean;
  /** The best weapon: its slot, ideal and effective ranges; null without one. */
  weapon: { slot: number; idealRange: number; range: number; hasAmmo: boolean } | null;
  /** The most wounded ally a medic could heal. */
  woundedAlly: { idx: number; hpFraction: number; distance: number } | null;
  /** Enemies clustered within 100 px (for area weapons). */
  clustered?: boolean;
}

export const sigmoid = (x: number, m: number, k: number) => 1 / (1 + Math.exp(-k * (x - m)));
export const ramp = (x: number, a: number, b: number) => (x <= a ? 0 : x >= b ? 1 : (x - a) / (b - a));

export const WEIGHTS: Record<Action, number> = { engage: 1, flee: 1.4, reposition: 0.9, hold: 0.75, resupply: 0.85, heal_ally: 1.15, patrol: 0.4 };

export function advantageOf(i: UtilityInputs): number {
  return i.enemiesNear500 === 0 ? Infinity : (i.alliesNear300 + 1) / i.enemiesNear500;
}

/** Raw scores of every action (before weights). */
export function rawScores(i: UtilityInputs): Record<Action, number> {
  const enemy = i.enemies[0];
  const fighting = enemy !== undefined && i.weapon !== null;
  const ideal = i.weapon?.idealRange || 1;
  const off = fighting ? Math.abs(enemy.distance - ideal) / ideal : 0;
  const adv = advantageOf(i);
  const engage = fighting ? sigmoid(i.ammo, 0.15, 15) * sigmoid(i.hp, 0.2, 8) * Math.max(0, 1 - 0.6 * off) : 0;
  const flee = Math.min(1,
    (i.hp < 0.35 ? (1 - i.hp / 0.35) ** 2 : 0) + (i.enemiesNear500 > i.alliesNear300 + 1 ? 0.3 : 0) +
    (i.ammo < 0.05 ? 0.4 : 0) + (i.energy < 0.1 && i.recentDamage ? 0.2 : 0));
  const reposition = fighting ? Math.min(1, Math.min(1, 0.8 * off) + (i.hp < 0.5 && i.wallNear ? (1 - i.hp) * 0.4 : 0)) : 0;
  const fit = Math.max(0, 1 - off);
  const hold = fighting ? (fit * 0.5 + (i.wallNear ? 0.3 : 0) + (adv > 1.2 ? 0.2 : 0)) * Math.min(sigmoid(i.hp, 0.3, 10), sigmoid(i.ammo, 0.1, 12)) : 0;
  const resupply = i.pickupNear ? (1 - ramp(i.ammo, 0, 0.3)) * (i.pickupDistance > 200 || i.hp < 0.2 ? 1 : 0.4) : 0;
  const w = i.woundedAlly;
  const heal = i.medic && w ? (1 - ramp(w.hpFraction, 0, 0.8)) * (1 - ramp(w.distance, 0, 1200)) : 0;
  const patrol = i.enemies.length > 0 ? 0 : i.recentDamage ? 0.1 : i.alert ? 0.2 : 0.8;
  return { engage, flee, reposition, hold, resupply, heal_ally: heal, patrol };
}

export interface UtilityAnswer {
  intent: Intent;
  scores: Record<Action, number>;
  /** A "flee" order of priority 90 when fleeing with confidence above 0.6. */
  order: BotOrder | null;
}

const ORDER_OF_ACTIONS: readonly Action[] = ["engage", "flee", "reposition", "hold", "resupply", "heal_ally", "patrol"];

export function evaluateUtility(i: UtilityInputs): UtilityAnswer {
  const raw = rawScores(i);
  const scores = Object.fromEntries(ORDER_OF_ACTIONS.map((a) => [a, raw[a] * WEIGHTS[a]])) as Record<Action, number>;
  // Ties (all zero included) stay with patrol.
  let action: Action = "patrol";
  let best = scores.patrol;
  for (const a of ORDER_OF_ACTIONS) if (scores[a] > best) { best = scores[a]; action = a; }
  const intent: Intent = {
    action, confidence: Math.min(1, best), preferredRange: -1, combatStyleOverride: null, preferredSlot: -1,
    aggressionMod: 1, targetOverride: -2, computedAt: i.now,
  };
  const adv = advantageOf(i);
  let order: BotOrder | null = null;
  switch (action) {
    case "engage": {
      const wpn = i.weapon!;
      intent.preferredSlot = wpn.slot;
      const nearest = i.enemies[0];
      let weakest = nearest;
      for (const e of i.enemies) if (e.hpFraction < weakest.hpFraction) weakest = e;
      if (weakest !== nearest && weakest.hpFraction < 0.7 * nearest.hpFraction && weakest.distance <= 1.2 * wpn.range) intent.targetOverride = weakest.idx;
      intent.aggressionMod = Math.min(2, (adv > 1.5 ? 1.4 : adv > 1 ? 1 : 0.6) * (i.hp > 0.6 ? 1 : i.hp > 0.3 ? 0.7 : 0.4));
      if (adv > 1.5 && i.hp > 0.5) intent.combatStyleOverride = "push";
      else if (i.wallNear && (i.hp < 0.5 || adv < 1)) intent.combatStyleOverride = "holdAngles";
      break;
    }
    case "flee":
      intent.aggressionMod = 0;
      intent.combatStyleOverride = "holdAngles";
      intent.preferredRange = 9999;
      if (intent.confidence > 0.6) order = makeOrder("flee", SELF_PRESERVE, i.now, { expiresAt: i.now + FLEE_ORDER_MS });
      break;
    case "reposition":
      intent.preferredRange = i.weapon ? i.weapon.idealRange : 200;
      intent.aggressionMod = 0.4;
      break;
    case "hold":
      intent.aggressionMod = 0.2;
      intent.combatStyleOverride = "holdAngles";
      break;
    case "resupply":
      intent.aggressionMod = 0.3;
      break;
    case "heal_ally":
      intent.targetOverride = i.woundedAlly?.idx ?? -2;
      intent.aggressionMod = 0.5;
      break;
    case "patrol":
      intent.aggressionMod = 1;
      break;
  }
  return { intent, scores, order };
}

/** What of the intent applies: aggression from confidence 0.4, style and slot from 0.5. */
export function appliedIntent(intent: Intent | null): { aggression: number | null; style: CombatStyle | null; slot: number } {
  if (!intent) return { aggression: null, style: null, slot: -1 };
  return {
    aggression: intent.confidence >= 0.4 ? intent.aggressionMod : null,
    style: intent.confidence >= 0.5 ? intent.combatStyleOverride : null,
    slot: intent.confidence >= 0.5 ? intent.preferredSlot : -1,
  };
}
