// The target-directed brain of the hunt, league, triple-threat and offense/defense bots: it picks a
// foe in reach and duels it at its combat range, and otherwise walks its path (through portals
// where the warp graph says so) toward the first of its targets.
import type { RandomSource } from "../../game/random";
import type { Brain, Intent, Observation, ObservedPlayer } from "../brainSeam";
import { directionTo, keysToward, turnBetween } from "../directBrain";
import { aimProfile, fireToleranceDeg, leadPoint } from "./aimModel";
import { aimingThreat, evadeAfterMs, freshMedic, medicStep, sees } from "./reactions";
import { newDrainFinishState } from "../../game/weaponSpecs";
import { chooseWeapon, weaponRoleOf, type WeaponChoiceState, type WeaponRole } from "./weaponChoice";
import { followPath, freshFollower } from "./pathFollower";
import { clearShot } from "./sightLines";
import { targetsFor, type TargetKind } from "./objectiveTargets";
import { flagDepth, labelRegions, planWarps, regionOf, type FlagDepth, type WarpGraph } from "./warpGraph";
import { freshBrainZone, updateBrainZone } from "./brainZone";
import type { ZoneContext } from "./zoneTargets";
import { freshHealApproach, healApproachStep } from "./healApproach";
import { DUEL_RANGE_HOLD_PX, duelDistance, freshDuelStrafe, stepDuelStrafe, type DuelStrafe } from "./duelPatterns";
import { optimalDistance } from "../../game/weaponSpecs";
import { freshRoute, rallyStep, rotationOffset, routeStep, type RallyState, type RouteOptions } from "./routePlanner";

export interface TargetDirectedOptions {
  targets: TargetKind;
  engageRange?: number;
  combatRange?: number;
  aimSkill?: number;
  useWarps?: boolean;
  /** Both sides defend rooms (a roster above 10). */
  mirror?: boolean;
  tacticalWeaponSwitch?: boolean;
  groupPush?: boolean;
  soloPush?: boolean;
  soloEligible?: boolean;
  squads?: number;
  laneNavigation?: boolean;
  arriveRadius?: number;
  /** The bot's class name, for its weapon role. */
  className?: string;
}

/** Movement keys are set: the evasion leaves such an intent alone. */
const moves = (i: Intent) => !!(i.forward || i.backward || i.strafeLeft || i.strafeRight);
const EVADE_DRIFT_PX = 130;
const DEFAULT_ARRIVE_PX = 48;
const UNREACHABLE_GOAL_MS = 20000;
const EVADE_DRIFT_WEIGHT = 0.65;
const WALL_PROBE_PX = 40;
const TRACK_MS = 1000;
const SPLASH_CROWD_PX = 180;

interface Sample {
  ms: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
}

const DEFAULT_ENGAGE_PX = 600;
const KEEP_ENGAGED = 1.15;
const SEPARATION_PX = 64;
const DEFENDER_LEASH_PX = 1100;

interface Duel {
  foeId: number;
  strafe: DuelStrafe;
}

const distance = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);

function moveToward(o: Observation, point: { x: number; y: number }): Intent {
  return keysToward(o.self.direction, directionTo(o.self.x, o.self.y, point.x, point.y));
}

export function targetDirectedBrain(name: string, options: TargetDirectedOptions, random: RandomSource): Brain {
  const follower = freshFollower();
  let duel: Duel | null = null;
  const zone = freshBrainZone();
  let zoneContext: ZoneContext = { analysis: null, graph: null, spawnPoint: null, mirror: false };
  let depth: { flag: { x: number; y: number }; graph: WarpGraph; depth: FlagDepth } | null = null;
  const engageRange = options.engageRange ?? DEFAULT_ENGAGE_PX;
  const aimSkill = options.aimSkill ?? 0.6;
  const aim = aimProfile(aimSkill);
  const role: WeaponRole = options.className ? weaponRoleOf(options.className) : "default";
  const weaponState: WeaponChoiceState = { lastPickId: null, combo: newDrainFinishState() };
  const medic = freshMedic();
  const healWalk = freshHealApproach();
  const route = freshRoute(random());
  const rallyState: RallyState = { sinceMs: null };
  const routeOptions: RouteOptions = {
    squads: Math.max(1, options.squads ?? 1),
    soloEligible: options.soloEligible === true,
    laneNavigation: options.laneNavigation === true,
    arriveRadius: options.arriveRadius ?? DEFAULT_ARRIVE_PX,
  };
  const tracks = new Map<number, Sample[]>();
  let evasion: { threatId: number; sinceMs: number; side: 1 | -1; flipAtMs: number; origin: { x: number; y: number } } | null = null;

  /** Where a foe was one reaction time ago (the latest sample at or before then). */
  function seenAsOf(foe: ObservedPlayer, nowMs: number): Sample {
    const track = tracks.get(foe.id) ?? [];
    track.push({ ms: nowMs, x: foe.x, y: foe.y, vx: foe.vx, vy: foe.vy });
    while (track.length > 1 && nowMs - track[0].ms > TRACK_MS) track.shift();
    tracks.set(foe.id, track);
    const past = nowMs - aim.reactionMs;
    let chosen = track[0];
    for (const sample of track) if (sample.ms <= past) chosen = sample;
    return chosen;
  }

  /** The aim point: the foe led by the weapon's muzzle speed, from where it was a reaction ago. */
  function aimPointFor(o: Observation, foe: ObservedPlayer, weapon: Observation["weapon"]): { x: number; y: number } {
    const seen = seenAsOf(foe, o.nowMs);
    if (!weapon || weapon.muzzleVelocity <= 0) return { x: seen.x, y: seen.y };
    // Wire velocities move velocity / 1500 px per 10 ms tick; muzzle speeds move / 1000 px per tick.
    const shooter = { x: o.self.x, y: o.self.y, vx: o.self.vx / 15, vy: o.self.vy / 15 };
    const target = { x: seen.x, y: seen.y, vx: seen.vx / 15, vy: seen.vy / 15 };
    return leadPoint(shooter, target, weapon.muzzleVelocity / 10, (weapon.inheritedSpeed || 0) / 1000);
  }

  function weaponFor(o: Observation, foe: ObservedPlayer): Observation["weapon"] {
    if (!options.tacticalWeaponSwitch || o.arsenal.length === 0) return o.weapon;
    const picked = chooseWeapon(weaponState, {
      nowMs: o.nowMs,
      arsenal: o.arsenal,
      distance: distance(o.self, foe),
      foeId: foe.id,
      foeIsVehicle: false,
      targetWeight: o.self.weight,
      role,
      enemiesNearFoe: o.enemies.filter((e) => e.health > 0 && distance(e, foe) <= SPLASH_CROWD_PX).length,
      allyCloser: o.allies.some((a) => a.health > 0 && a.id < o.self.playerId && distance(a, foe) <= 450),
      clipLeft: (id) => o.arsenal.find((w) => w.itemId === id)?.ammo ?? 0,
      reloading: () => false,
    });
    return picked ?? o.arsenal.find((w) => w.itemId === weaponState.lastPickId) ?? o.weapon;
  }

  function visible(o: Observation, p: ObservedPlayer): boolean {
    if (!o.nav) return true;
    return clearShot({ width: o.nav.width, height: o.nav.height, tiles: o.nav.shotGrid }, o.self.x, o.self.y, p.x, p.y);
  }

  let regionsGrid: Uint8Array | null = null;
  let regions: Pick<WarpGraph, "width" | "height" | "regions"> | null = null;
  function regionsOf(nav: NonNullable<Observation["nav"]>) {
    if (regionsGrid !== nav.grid) {
      regionsGrid = nav.grid;
      regions = { width: nav.width, height: nav.height, regions: labelRegions({ width: nav.width, height: nav.height, tiles: nav.grid }).regions };
    }
    return regions!;
  }

  /** Walking distance over the warp graph to the flag, else the straight distance. */
  function toFlag(flag: { x: number; y: number }, p: { x: number; y: number }): number {
    const graph = zoneContext.graph;
    if (!graph) return distance(flag, p);
    if (!depth || depth.graph !== graph || depth.flag.x !== flag.x || depth.flag.y !== flag.y) depth = { flag: { x: flag.x, y: flag.y }, graph, depth: flagDepth(graph, flag) };
    const walk = depth.depth.walkDistance(p);
    return Number.isFinite(walk) ? walk : distance(flag, p);
  }

  /** A defender fights only near its flag: within the leash, and in the flag's own region. */
  function defends(o: Observation, foe: ObservedPlayer): boolean {
    if (options.targets !== "defense") return true;
    const flag = o.flags.find((f) => f.team === o.teamId);
    if (!flag) return true;
    if (toFlag(flag, o.self) > DEFENDER_LEASH_PX || toFlag(flag, foe) > DEFENDER_LEASH_PX) return false;
    if (!o.nav) return true;
    const r = regionsOf(o.nav);
    return regionOf(r, foe) === regionOf(r, flag);
  }

  function chooseFoe(o: Observation): ObservedPlayer | null {
    const live = o.enemies.filter((e) => e.health > 0 && defends(o, e));
    const current = duel ? live.find((e) => e.id === duel!.foeId) : undefined;
    const inReach = live.filter((e) => distance(o.self, e) <= engageRange && visible(o, e)).sort((a, b) => distance(o.self, a) - distance(o.self, b));
    const nearest = inReach[0];
    if (current && visible(o, current) && distance(o.self, current) <= engageRange * KEEP_ENGAGED) {
      const d = distance(o.self, current);
      if (!nearest || (distance(o.self, nearest) >= 0.65 * d && nearest.health > current.health / 2)) return current;
    }
    if (!nearest) return null;
    const d0 = distance(o.self, nearest);
    const weakest = inReach.filter((e) => distance(o.self, e) <= 1.35 * d0 + 60).sort((a, b) => a.health - b.health)[0];
    return weakest.health <= 0.75 * nearest.health ? weakest : nearest;
  }

  function engage(o: Observation, foe: ObservedPlayer): Intent {
    if (!duel || duel.foeId !== foe.id) duel = { foeId: foe.id, strafe: freshDuelStrafe(o.nowMs, random) };
    const d = distance(o.self, foe);
    const weapon = weaponFor(o, foe);
    const combatRange = options.combatRange ?? (weapon ? Math.max(80, weapon.effectiveRange * 0.8) : 300);
    let keys: Intent;
    if (o.nav && d > 2.6 * combatRange) {
      const step = followPath(follower, { width: o.nav.width, height: o.nav.height, tiles: o.nav.grid }, o.self, foe, o.nowMs);
      keys = step.unstick ? { backward: true, rotateRight: true } : moveToward(o, step.steerTo ?? foe);
    } else {
      const toFoe = directionTo(o.self.x, o.self.y, foe.x, foe.y);
      const across = (side: 1 | -1) => (toFoe + 60 * side + 240) % 240;
      const strafe = stepDuelStrafe(duel.strafe, o.nowMs, random, (side) => wallOnSide(o, across(side)));
      const base = options.tacticalWeaponSwitch && weapon ? optimalDistance(weapon) : combatRange;
      const preferred = duelDistance(base, duel.strafe.pattern, duel.strafe.jitter);
      // In (-1) or out (1): to get back within the held distance, else as the hold's jink says.
      const radial = d > preferred + DUEL_RANGE_HOLD_PX ? -1 : d < preferred - DUEL_RANGE_HOLD_PX ? 1 : strafe.jink;
      if (strafe.side !== 0) keys = keysToward(o.self.direction, (toFoe + strafe.side * (60 + radial * 30) + 240) % 240);
      else keys = radial === 0 ? {} : keysToward(o.self.direction, radial < 0 ? toFoe : (toFoe + 120) % 240);
    }
    const wanted = directionTo(o.self.x, o.self.y, foe.x, foe.y);
    const aimErrorDeg = Math.abs(turnBetween(o.self.direction, wanted)) * 1.5;
    const reach = weapon ? 1.15 * weapon.effectiveRange + weapon.maxAoeRadius : 0;
    const fire = !!weapon && !o.noFire && d <= reach && aimErrorDeg < fireToleranceDeg(d, null);
    const spread = aim.exact ? 0 : (random() * 2 - 1) * aim.jitter * d;
    const point = aimPointFor(o, foe, weapon);
    return {
      ...keys,
      aimWorldX: point.x + spread,
      aimWorldY: point.y - spread,
      fire,
      ...(fire && weapon ? { fireWeaponId: weapon.itemId } : {}),
      debug: `engage p${foe.id} d=${Math.round(d)}`,
    };
  }

  function travel(o: Observation): Intent {
    const targets = targetsFor(options.targets, o, zoneContext);
    if (!o.nav) {
      const target = targets[0];
      if (!target) return { debug: "no objective targets" };
      return { ...moveToward(o, target), aimWorldX: target.x, aimWorldY: target.y, debug: `direct (${Math.round(target.x)},${Math.round(target.y)})` };
    }
    const grid = { width: o.nav.width, height: o.nav.height, tiles: o.nav.grid };
    const answer = routeStep(route, o, targets, zoneContext.graph, grid, routeOptions);
    if (answer.usePortal !== null) return { usePortal: answer.usePortal, debug: answer.debug };
    const goal = answer.goal;
    if (!answer.walkTo || !goal) return { debug: answer.debug };
    if (options.groupPush && !soloing(o)) {
      const mates = o.allies.filter((a) => a.id % routeOptions.squads === o.self.playerId % routeOptions.squads).map((a) => a.id);
      const lastStep = route.steps.length > 0 ? route.steps[route.steps.length - 1].at : null;
      const rally = rallyStep(rallyState, o, goal, lastStep, engageRange, mates);
      if (rally === "wait") return { aimWorldX: goal.x, aimWorldY: goal.y, debug: `${answer.debug} +RALLY` };
      if (rally === "push") answer.debug += " +RALLY→PUSH";
    }
    const followed = followPath(follower, grid, o.self, answer.walkTo, o.nowMs);
    if (followed.unstick) return { backward: true, rotateRight: true, debug: followed.debug };
    if (followed.closestApproach && !answer.step) {
      route.goalBlacklist.set(goal.label, o.nowMs + UNREACHABLE_GOAL_MS);
      route.replanAtMs = o.nowMs;
      return { debug: "objective unreachable on foot — blacklist + re-target" };
    }
    const to = followed.steerTo ?? answer.walkTo;
    return { ...moveToward(o, to), aimWorldX: to.x, aimWorldY: to.y, debug: `${answer.debug} ${followed.debug}` };
  }

  /** A solo-eligible bot of a big team with the lowest id pushes alone. */
  function soloing(o: Observation): boolean {
    if (options.soloPush) return true;
    return rotationOffset(2, o, routeOptions, 0) === 1 && options.soloEligible === true;
  }

  function separate(o: Observation, intent: Intent): Intent {
    if (intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight) return intent;
    const close = o.allies.filter((a) => a.health > 0 && distance(o.self, a) < SEPARATION_PX);
    if (close.length === 0) return intent;
    const cx = close.reduce((s, a) => s + a.x, 0) / close.length;
    const cy = close.reduce((s, a) => s + a.y, 0) / close.length;
    const away = cx === o.self.x && cy === o.self.y ? random() * 240 : directionTo(cx, cy, o.self.x, o.self.y);
    return { ...intent, ...keysToward(o.self.direction, away) };
  }

  /** Goes to a badly hurt ally with the heal item: stands and aims in reach, else walks there. */
  function healApproach(o: Observation): Intent | null {
    const step = healApproachStep(healWalk, o);
    if (!step) return null;
    const { patient } = step;
    const label = `p${patient.id} d=${Math.round(step.distance)}`;
    if (step.kind === "hold") return { aimWorldX: patient.x, aimWorldY: patient.y, debug: `HEAL→HOLD ${label}` };
    if (!o.nav) return { ...moveToward(o, patient), aimWorldX: patient.x, aimWorldY: patient.y, debug: `HEAL→APPROACH ${label}` };
    const followed = followPath(follower, { width: o.nav.width, height: o.nav.height, tiles: o.nav.grid }, o.self, patient, o.nowMs);
    if (followed.unstick) return { backward: true, rotateRight: true, debug: `HEAL→APPROACH ${label} ${followed.debug}` };
    const to = followed.steerTo ?? patient;
    return { ...moveToward(o, to), aimWorldX: to.x, aimWorldY: to.y, debug: `HEAL→APPROACH ${label}` };
  }

  /** Heals a patient in reach when the heal item is ready and no enemy is close. */
  function healAdjust(o: Observation, intent: Intent): Intent {
    const heal = medicStep(medic, o, o.healItem);
    if (!heal) return intent;
    return { ...intent, forward: false, backward: false, strafeLeft: false, strafeRight: false, ...heal, fire: false, debug: `${intent.debug ?? ""} +${heal.debug}` };
  }

  function wallOnSide(o: Observation, direction: number): boolean {
    if (!o.nav) return false;
    const a = (direction / 240) * 2 * Math.PI - Math.PI / 2;
    return !sees(o, { x: o.self.x + Math.cos(a) * WALL_PROBE_PX, y: o.self.y + Math.sin(a) * WALL_PROBE_PX * 0.7 });
  }

  /** Side-steps an enemy aiming at the bot while the intent stands still, drifting back toward where it began. */
  function evade(o: Observation, intent: Intent): Intent {
    if (moves(intent)) return intent;
    const threat = aimingThreat(o);
    if (!threat) {
      evasion = null;
      return intent;
    }
    if (!evasion || evasion.threatId !== threat.id) evasion = { threatId: threat.id, sinceMs: o.nowMs, side: random() < 0.5 ? 1 : -1, flipAtMs: 0, origin: { x: o.self.x, y: o.self.y } };
    if (o.nowMs - evasion.sinceMs < evadeAfterMs(aimSkill)) return intent;
    const toThreat = directionTo(o.self.x, o.self.y, threat.x, threat.y);
    let across = (toThreat + 60 * evasion.side + 240) % 240;
    if (o.nowMs >= evasion.flipAtMs || wallOnSide(o, across)) {
      if (evasion.flipAtMs !== 0) evasion.side = evasion.side === 1 ? -1 : 1;
      evasion.flipAtMs = o.nowMs + 300 + random() * 380;
      across = (toThreat + 60 * evasion.side + 240) % 240;
    }
    let wanted = across;
    const away = distance(o.self, evasion.origin);
    if (away > EVADE_DRIFT_PX) {
      const a = ((across / 240) * 2 - 0.5) * Math.PI;
      const back = ((directionTo(o.self.x, o.self.y, evasion.origin.x, evasion.origin.y) / 240) * 2 - 0.5) * Math.PI;
      const x = Math.cos(a) * (1 - EVADE_DRIFT_WEIGHT) + Math.cos(back) * EVADE_DRIFT_WEIGHT;
      const y = Math.sin(a) * (1 - EVADE_DRIFT_WEIGHT) + Math.sin(back) * EVADE_DRIFT_WEIGHT;
      wanted = directionTo(0, 0, x, y * 0.7);
    }
    const aimFields = intent.aimWorldX === undefined ? { aimWorldX: threat.x, aimWorldY: threat.y } : {};
    return { ...intent, ...keysToward(o.self.direction, wanted), ...aimFields, debug: `${intent.debug ?? ""} +EVADE p${threat.id} d=${Math.round(distance(o.self, threat))}` };
  }

  return {
    name,
    decide(o: Observation): Intent {
      zoneContext = updateBrainZone(zone, o, { useWarps: options.useWarps === true, mirror: options.mirror === true });
      if (!o.self.alive) {
        duel = null;
        return { spawn: true, debug: "dead — spawn" };
      }
      const walk = healApproach(o);
      const foe = walk ? null : chooseFoe(o);
      const intent = walk ?? (foe ? engage(o, foe) : ((duel = null), travel(o)));
      return evade(o, separate(o, healAdjust(o, intent)));
    },
  };
}
