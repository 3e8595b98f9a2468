// The chaos preset's brain: behaviours propose intents for the movement, aim, fire, use and chat
// channels, and the arbitration hands each channel to the best proposal. The personality scales
// its reach and decides when it breaks off a fight.
import type { RandomSource } from "../../game/random";
import type { Brain, Intent, Observation, ObservedPlayer } from "../brainSeam";
import { directionTo, keysToward, turnBetween } from "../directBrain";
import type { Personality } from "../personality";
import { arbitrate, freshArbiterChannels, type NamedProposal, type Proposal } from "./arbitration";
import { fireToleranceDeg } from "./aimModel";
import { targetsFor } from "./objectiveTargets";
import { followPath, freshFollower } from "./pathFollower";
import { personalityTuning, retreatReason, retreatRule } from "./personalityRules";
import { clearShot } from "./sightLines";
import { dodgeStep, freshDodge, freshMedic, freshThreat, medicStep, threatStep } from "./reactions";
import { pickStrafe, STRAFE_STYLES, strafeHoldMs, weaponClassOf, type StrafePick } from "./strafeArchetypes";
import { personalityTarget, type PersonalityTargetState } from "./zoneTargets";

const ENGAGE_RANGE_PX = 600;
const RETREAT_JUDGE_PX = 600;
const RETREAT_FROM_PX = 700;
const ALLY_JUDGE_PX = 520;
const RETREAT_MS = 1200;
const AIMS_AT_BOT = 25;
const UNSTICK_CIRCLE_PX = 100;
const UNSTICK_AFTER_MS = 2500;
const ARRIVE_PX = 120;

const distance = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);
const moving = (i: Intent) => !!(i.forward || i.backward || i.strafeLeft || i.strafeRight);

export interface ArbiterOptions {
  personality: Personality | null;
  aimSkill: number;
}

export function arbiterBrain(name: string, options: ArbiterOptions, random: RandomSource): Brain {
  const owners = freshArbiterChannels();
  const follower = freshFollower();
  const tuning = options.personality ? personalityTuning(options.personality) : null;
  const rule = options.personality ? retreatRule(options.personality) : null;
  const caution = options.personality?.caution ?? 0.35;
  let retreatUntilMs = 0;
  let side: 1 | -1 = 1;
  let flipAtMs = 0;
  let circle = { x: NaN, y: NaN, ms: 0 };
  let unstickUntilMs = 0;
  let wander: { x: number; y: number; untilMs: number } | null = null;
  const life: PersonalityTargetState & { alive: boolean } = { homeSpawn: null, ambush: null, alive: false };

  const sees = (o: Observation, p: ObservedPlayer) => !o.nav || clearShot({ width: o.nav.width, height: o.nav.height, tiles: o.nav.shotGrid }, o.self.x, o.self.y, p.x, p.y);
  const aimsAtBot = (o: Observation, p: ObservedPlayer) => Math.abs(turnBetween(p.direction, directionTo(p.x, p.y, o.self.x, o.self.y))) <= AIMS_AT_BOT;

  function retreat(o: Observation): Proposal | null {
    const foes = o.enemies.filter((e) => e.health > 0 && distance(o.self, e) <= RETREAT_JUDGE_PX);
    if (o.nowMs >= retreatUntilMs) {
      const reason = retreatReason(rule, {
        healthFraction: o.self.maxHealth > 0 ? o.self.health / o.self.maxHealth : 1,
        health: o.self.health,
        bounty: o.self.bounty,
        foes: foes.map((f) => ({ distance: distance(o.self, f), health: f.health, aimsAtBot: aimsAtBot(o, f) })),
        allies: o.allies.filter((a) => a.health > 0 && distance(o.self, a) <= ALLY_JUDGE_PX).length,
      });
      if (!reason) return null;
      retreatUntilMs = o.nowMs + RETREAT_MS;
    }
    const near = o.enemies.filter((e) => e.health > 0 && distance(o.self, e) <= RETREAT_FROM_PX);
    if (near.length === 0) return null;
    const cx = near.reduce((s, e) => s + e.x, 0) / near.length;
    const cy = near.reduce((s, e) => s + e.y, 0) / near.length;
    const away = directionTo(cx, cy, o.self.x, o.self.y);
    return { score: 0.9, channels: ["movement"], intent: keysToward(o.self.direction, away), commitMs: RETREAT_MS, commitKey: "retreat", debug: "RETREAT" };
  }

  function engage(o: Observation): Proposal | null {
    const range = ENGAGE_RANGE_PX * (tuning?.engageRangeMul ?? 1) * (1 - caution / 2);
    const foe = o.enemies
      .filter((e) => e.health > 0 && distance(o.self, e) <= range && sees(o, e))
      .sort((a, b) => distance(o.self, a) - distance(o.self, b))[0];
    if (!foe) return null;
    const d = distance(o.self, foe);
    const weapon = o.weapon;
    const style = STRAFE_STYLES[pickStrafe(strafe, o.nowMs, weaponClassOf(weapon), options.personality?.strafeWeights ?? {}, random)];
    if (o.nowMs >= flipAtMs) {
      side = side === 1 ? -1 : 1;
      flipAtMs = o.nowMs + strafeHoldMs(style, 1, random);
    }
    const toFoe = directionTo(o.self.x, o.self.y, foe.x, foe.y);
    const preferred = (weapon ? Math.max(80, weapon.effectiveRange * 0.8) : 300) * style.rangeFactor;
    let keys = keysToward(o.self.direction, (toFoe + 60 * side + 240) % 240);
    if (d > preferred * 1.25) keys = keysToward(o.self.direction, toFoe);
    else if (d < preferred * 0.75) keys = { ...keys, forward: false, backward: true };
    const aimErrorDeg = Math.abs(turnBetween(o.self.direction, toFoe)) * 1.5;
    const reach = weapon ? 1.15 * weapon.effectiveRange + weapon.maxAoeRadius : 0;
    const fire = !!weapon && !o.noFire && d <= reach && aimErrorDeg < fireToleranceDeg(d, null);
    return {
      score: Math.min(0.88, 0.65 + 0.2 * (1 - d / range)),
      channels: ["aim", "fire", "movement"],
      intent: { ...keys, aimWorldX: foe.x, aimWorldY: foe.y, fire, ...(fire && weapon ? { fireWeaponId: weapon.itemId } : {}) },
      commitMs: 2000,
      commitKey: `foe:${foe.id}`,
      debug: `engage p${foe.id} d=${Math.round(d)}`,
    };
  }

  function walkTo(o: Observation, goal: { x: number; y: number }): Intent {
    if (!o.nav) return { ...keysToward(o.self.direction, directionTo(o.self.x, o.self.y, goal.x, goal.y)), aimWorldX: goal.x, aimWorldY: goal.y };
    const step = followPath(follower, { width: o.nav.width, height: o.nav.height, tiles: o.nav.grid }, o.self, goal, o.nowMs);
    if (step.unstick) return { backward: true, rotateRight: true };
    const to = step.steerTo ?? goal;
    return { ...keysToward(o.self.direction, directionTo(o.self.x, o.self.y, to.x, to.y)), aimWorldX: to.x, aimWorldY: to.y };
  }

  function objective(o: Observation): Proposal | null {
    const target = (options.personality && personalityTarget(o, options.personality, life)) || targetsFor("objective", o)[0];
    if (!target) return null;
    if (distance(o.self, target) <= ARRIVE_PX) return { score: 0.15, channels: ["movement"], intent: {}, debug: `guard ${target.label}` };
    return { score: 0.5, channels: ["movement", "aim"], weights: { aim: 0.25 }, intent: walkTo(o, target), debug: `objective ${target.label}` };
  }

  function unstick(o: Observation, lastIntentMoved: boolean): Proposal | null {
    if (distance(o.self, circle) > UNSTICK_CIRCLE_PX || !(circle.x === circle.x)) circle = { x: o.self.x, y: o.self.y, ms: o.nowMs };
    else if (lastIntentMoved && o.nowMs - circle.ms >= UNSTICK_AFTER_MS && o.nowMs >= unstickUntilMs) {
      unstickUntilMs = o.nowMs + 900;
      circle = { x: o.self.x, y: o.self.y, ms: o.nowMs + 900 + 1600 };
    }
    if (o.nowMs >= unstickUntilMs) return null;
    return { score: 0.85, channels: ["movement"], intent: { backward: true, ...(side === 1 ? { strafeLeft: true } : { strafeRight: true }) }, debug: "unstick" };
  }

  function wanderOn(o: Observation): Proposal {
    if (!wander || o.nowMs >= wander.untilMs || distance(o.self, wander) < 40) {
      const angle = random() * 2 * Math.PI;
      const reach = 300 + random() * 700;
      wander = { x: o.self.x + Math.cos(angle) * reach, y: o.self.y + Math.sin(angle) * reach, untilMs: o.nowMs + 4000 + random() * 4000 };
    }
    return { score: 0.08, channels: ["movement", "aim"], weights: { aim: 0.05 }, intent: walkTo(o, wander), debug: "wander" };
  }

  const strafe: StrafePick = { archetype: null, nextPickMs: 0 };
  const dodgeState = freshDodge();
  const threatState = freshThreat();
  const medicState = freshMedic();

  function dodge(o: Observation): Proposal | null {
    const answer = dodgeStep(dodgeState, o, options.aimSkill, random);
    if (!answer) return null;
    const aimer = answer.evadingAimer;
    if (aimer) {
      return { score: 0.75, channels: ["movement", "aim"], weights: { aim: 0.4 }, intent: { ...answer.keys, aimWorldX: aimer.x, aimWorldY: aimer.y }, debug: answer.debug };
    }
    return { score: 0.82 + 0.08 * answer.urgency, channels: ["movement"], intent: answer.keys, debug: answer.debug };
  }

  function threat(o: Observation): Proposal | null {
    const answer = threatStep(threatState, o, random);
    if (!answer) return null;
    const aim = answer.aimAt ? { aimWorldX: answer.aimAt.x, aimWorldY: answer.aimAt.y } : {};
    return { score: 0.8, channels: answer.aimAt ? ["movement", "aim"] : ["movement"], weights: { aim: 0.5 }, intent: { ...answer.keys, ...aim }, debug: "threat (unseen firer)" };
  }

  function medic(o: Observation): Proposal | null {
    const intent = medicStep(medicState, o, o.healItem);
    if (!intent) return null;
    return { score: tuning?.medicPriority ?? 0.65, channels: ["movement", "aim", "fire", "use"], intent: { ...intent, fire: false }, debug: intent.debug };
  }

  let lastMoved = false;
  return {
    name,
    decide(o: Observation): Intent {
      if (o.self.alive && !life.alive) Object.assign(life, { homeSpawn: { x: o.self.x, y: o.self.y }, ambush: null });
      life.alive = o.self.alive;
      const proposals: NamedProposal[] = [];
      const add = (behaviour: string, proposal: Proposal | null) => proposal && proposals.push({ behaviour, proposal });
      if (!o.self.alive) add("spawn", { score: 1, channels: ["use"], intent: { spawn: true }, debug: "dead — spawn" });
      else {
        add("unstick", unstick(o, lastMoved));
        add("retreat", retreat(o));
        add("dodge", dodge(o));
        add("engage", engage(o));
        add("threat", threat(o));
        add("medic", medic(o));
        add("objective", objective(o));
        add("wander", wanderOn(o));
      }
      const { intent, debug } = arbitrate(owners, proposals, o.nowMs);
      lastMoved = moving(intent);
      return { ...intent, debug };
    },
  };
}
