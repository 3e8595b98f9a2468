// One frame of the offline bots: scheduling and budgets, sight and team memory, target and aim, the
// utility AI, orders, combat and idle movement, separation and walls, the movement integration, bot
// weapons, NaN resets, and death and respawn.
import { datan2, dcos, dsin } from "../detTrig";
import type { RandomSource } from "../random";
import type { SimLevel, VisionType } from "../terrain";
import { createBotBrain, createNamePool, type NamePool } from "./botCreation";
import type { Behaviour, BotActor, BotBrain, BotSettings, BotVehicle, SwitchMode } from "./botTypes";
import { combatDirection, preferredRange } from "./combatMovement";
import { coastBot, faceAim, integrateBot, noMove, resetNonFinite, thrustFor, type MoveInput } from "./movement";
import { stepOrder, type OrderView } from "./orderSteps";
import { addOrder, currentOrder, pruneOrders, suppressesCombat, type BotOrder } from "./orders";
import type { NavGrid } from "../gridPath";
import {
  aimAt, chooseTarget, createTeamMemory, LOCAL_PLAYER, NO_TARGET, scanEnemies, separation, separationCells, targetState,
  woundedAlly, type PlayerView, type TeamMemory,
} from "./perception";
import { beginBotFrame, botTicks, brainRuns, checkHang, createBotScheduler, endBotFrame, takeLosScan, takePathSearch, type BotScheduler } from "./scheduler";
import { steerAngle, wallNear, wallRepulsion } from "./steering";
import { freshPatrol, patrolStep } from "./patrol";
import { coverTiles, tacticalStyle, type CombatStyle } from "./tactical";
import { createGrenadeState, maybeStartGrenades, startPeek, stepGrenades, stepPeek, type PeekMove } from "./tacticalCycles";
import { botLoadout, fireAllowed, stepFireCycle, switchSlot, wantedSlot, type BotSlot, type BotWeaponInfo } from "./botWeapons";
import { appliedIntent, evaluateUtility, UTILITY_EVERY_MS, type UtilityInputs } from "./utility";
import { carriesFlag, createObjectiveMemory, stepObjectives, type BotObjectiveWorld, type ObjectiveMemory } from "./objectiveStep";
import { OBJECTIVE_PRIORITY } from "./orders";

const LOS_EVERY_MS = 100;
const LOS_JITTER_MS = 20;
const RECENT_HIT_MS = 2000;
const HEAL_SCAN_MS = 200;
const RECOIL_MS = 200;

export interface BotSystem {
  scheduler: BotScheduler;
  memory: TeamMemory;
  names: NamePool;
  settings: BotSettings;
  objectives: ObjectiveMemory;
}

/** Bots steering to an objective turn to fight only enemies this close. */
const OBJECTIVE_FIGHT_PX = 200;
const OBJECTIVE_GOAL_WEIGHT = 1.5;

export function createBotSystem(settings: BotSettings): BotSystem {
  return { scheduler: createBotScheduler(), memory: createTeamMemory(), names: createNamePool(), settings, objectives: createObjectiveMemory() };
}

export interface BotShot { botIdx: number; itemId: number; angle: number; x: number; y: number }

export interface BotFrame {
  actors: BotActor[];
  player: PlayerView;
  level: SimLevel | null;
  vision: readonly VisionType[];
  grid: NavGrid | null;
  now: number;
  dtMs: number;
  speed: number;
  /** The section's own clock (ms) for the budgets; injected so tests run on fake time. */
  clock: () => number;
  random: RandomSource;
  mapWidthPx: number;
  mapHeightPx: number;
  spawn: { x: number; y: number };
  vehicleOf: (a: BotActor) => BotVehicle;
  weaponInfo: (itemId: number) => BotWeaponInfo | null;
  /** Where a bot revives (a warp field of its side, or near the map spawn). */
  respawnPoint: (a: BotActor, random: RandomSource) => { x: number; y: number };
  fire: (shot: BotShot) => void;
  log: (line: string) => void;
  /** The bot revived: re-equip it from its class (and buy its build). */
  onRespawn?: (a: BotActor, index: number) => void;
  /** Flags, teams and bases on maps with objectives; absent without map objects. */
  objectives?: BotObjectiveWorld;
}

export const isLocalBot = (a: BotActor) => a.isBot === true && !a.isNetPlayer;

export function stepBots(sys: BotSystem, f: BotFrame): void {
  const s = sys.scheduler;
  beginBotFrame(s, f.clock());
  const ticks = botTicks(f.dtMs, f.speed);
  const cells = sys.settings.dbgDisableSeparation ? null : separationCells(f.actors);
  for (let i = 0; i < f.actors.length; i++) {
    const a = f.actors[i];
    if (!isLocalBot(a)) continue;
    pruneOrders(a.orderQueue, f.now);
    const brain = (a.brain ??= createBotBrain(f.random, sys.settings.aiAggressiveness, f.now, { x: a.body.x, y: a.body.y }, false));
    if (!a.alive) {
      deathStep(sys, f, a, i, brain);
      continue;
    }
    const v = f.vehicleOf(a);
    const radius = v.physicalRadius || 12;
    if (!s.aiEnabled || sys.settings.dbgDisableBotAI) coastBot(a.body, v.params, f.dtMs * f.speed, f.level, radius);
    else if (brainRuns(s, i, f.clock())) {
      const start = f.clock();
      think(sys, f, a, i, brain, v, ticks, cells);
      const hang = checkHang(s, i, start, f.clock(), "botMove");
      if (hang) f.log(hang);
    } else {
      const m = noMove();
      m.dx = brain._cachedThrustDx;
      m.dy = brain._cachedThrustDy;
      m.power = a.body.tickAntiThrust > f.now ? 0 : brain._cachedThrustPower;
      integrateBot(a.body, v.params, m, ticks, f.level, radius);
    }
    const reset = resetNonFinite(a.body, brain.homeX, brain.homeY, f.mapWidthPx, f.mapHeightPx);
    if (reset?.velocity) f.log(`[NaN BOT PRE-FRICTION] ${a.name}: velocity reset`);
    if (reset?.position) f.log(`[OOB BOT AI] ${a.name}: position reset to its spawn`);
  }
  // After the moves, so carried flags stand where their bots now are. "Stationary" bots keep their
  // flags but take no objective orders of their own.
  if (f.objectives && !sys.settings.dbgDisableLIO) {
    stepObjectives(sys.objectives, f.objectives, f.actors, isLocalBot, f.now, behaviourOf(sys.settings) !== "stationary");
  }
  for (const line of endBotFrame(s, f.clock(), f.now)) f.log(line);
}

function deathStep(sys: BotSystem, f: BotFrame, a: BotActor, index: number, brain: BotBrain): void {
  if (brain.deadSince < 0) brain.deadSince = f.now;
  if (f.now - brain.deadSince < sys.settings.respawnDelayMs) return;
  const at = f.respawnPoint(a, f.random);
  a.alive = true;
  a.hp = a.maxHp;
  a.energy = a.maxEnergy;
  a.body.x = a.body.prevX = at.x;
  a.body.y = a.body.prevY = at.y;
  a.body.vx = a.body.vy = 0;
  a.orderQueue.length = 0;
  a.brain = createBotBrain(f.random, sys.settings.aiAggressiveness, f.now, at, brain.role === "medic");
  a.brain.role = brain.role;
  f.onRespawn?.(a, index);
}

const behaviourOf = (s: BotSettings): Behaviour => (["chase", "strafe", "patrol"].includes(s.aiBehavior) ? (s.aiBehavior as Behaviour) : "stationary");
const switchModeOf = (s: BotSettings): SwitchMode => (["range", "cycle", "tactical"].includes(s.weaponSwitchMode) ? (s.weaponSwitchMode as SwitchMode) : "manual");

function updateSight(sys: BotSystem, f: BotFrame, a: BotActor, i: number, b: BotBrain, v: BotVehicle): void {
  if (f.now - b._lastLosCheck < LOS_EVERY_MS || !takeLosScan(sys.scheduler)) return;
  b._lastLosCheck = f.now + (f.random() * 2 - 1) * LOS_JITTER_MS;
  b.seen = scanEnemies(a, i, v, f.actors, f.player, { level: f.level, vision: f.vision, losOff: sys.settings.dbgDisableBotLOS }, sys.memory, f.now);
  const t = b.seen.length ? targetState(b.seen[0], f.actors, f.player) : null;
  b._losNearestDist = t ? Math.hypot(t.x - a.body.x, t.y - a.body.y) : Infinity;
  if (t) {
    b._losTargetX = t.x;
    b._losTargetY = t.y;
  }
}

function utilityStep(f: BotFrame, a: BotActor, i: number, b: BotBrain, slots: BotSlot[], grid: NavGrid | null): void {
  if (f.now - b._lastUtilityEval < UTILITY_EVERY_MS) return;
  b._lastUtilityEval = f.now;
  const me = a.body;
  const enemies = b.seen.map((id) => {
    const t = targetState(id, f.actors, f.player);
    const d = t ? Math.hypot(t.x - me.x, t.y - me.y) : Infinity;
    const hpFraction = id === LOCAL_PLAYER ? f.player.hp / Math.max(1, f.player.maxHp) : f.actors[id].hp / Math.max(1, f.actors[id].maxHp);
    return { idx: id, distance: d, hpFraction };
  }).filter((e) => Number.isFinite(e.distance));
  let alliesNear600 = 0, alliesNear300 = 0, enemiesNear500 = 0;
  f.actors.forEach((d, j) => {
    if (j === i || !d.alive) return;
    const dist = Math.hypot(d.body.x - me.x, d.body.y - me.y);
    if (d.team === a.team) {
      if (dist <= 600) alliesNear600++;
      if (dist <= 300) alliesNear300++;
    } else if (dist <= 500) enemiesNear500++;
  });
  if (a.team === "enemy" && f.player.alive && !f.player.spectating && Math.hypot(f.player.x - me.x, f.player.y - me.y) <= 500) enemiesNear500++;
  const clips = b.weapon.clips;
  const ammoFractions = slots.map((s, k) => (s.info.clip > 0 ? (clips[k] ?? s.info.clip) / s.info.clip : 1));
  // A bot without weapons has no ammunition to run short of.
  const ammo = ammoFractions.length ? ammoFractions.reduce((x, y) => x + y, 0) / ammoFractions.length : 1;
  const nearest = enemies[0]?.distance ?? Infinity;
  let best = -1;
  slots.forEach((s, k) => {
    if (ammoFractions[k] <= 0) return;
    const fit = (w: BotWeaponInfo) => Math.abs(nearest - idealOf(w));
    if (best < 0 || fit(s.info) < fit(slots[best].info)) best = k;
  });
  const inputs: UtilityInputs = {
    now: f.now, hp: a.hp / Math.max(1, a.maxHp), energy: a.maxEnergy > 0 ? a.energy / a.maxEnergy : 1, ammo,
    recentDamage: a.lastDamagedTime > 0 && f.now - a.lastDamagedTime < RECENT_HIT_MS, medic: b.role === "medic", enemies,
    alliesNear600, enemiesNear500, alliesNear300, wallNear: wallNear(grid, me.x, me.y), pickupNear: false, pickupDistance: Infinity,
    alert: b.alertState === "alert",
    weapon: best >= 0 ? { slot: best, idealRange: idealOf(slots[best].info), range: slots[best].info.range, hasAmmo: true } : null,
    woundedAlly: b.role === "medic" ? woundedAlly(a, i, f.actors, f.player) : null,
  };
  const answer = evaluateUtility(inputs);
  b._currentIntent = answer.intent;
  if (answer.order) addOrder(a.orderQueue, answer.order);
}

const idealOf = (w: BotWeaponInfo) => {
  switch (w.category) {
    case "melee": return 40;
    case "grenade": return Math.min(0.6 * w.range, 250);
    case "aoe": return Math.min(0.5 * w.range, 300);
    default: return Math.min(0.65 * w.range, 500);
  }
};

function orderView(f: BotFrame, a: BotActor, i: number, b: BotBrain, o: BotOrder, range: number, sys: BotSystem): OrderView {
  const enemy = b.seen.length ? targetState(b.seen[0], f.actors, f.player) : null;
  let remembered: { x: number; y: number } | null = null;
  let bestAge = Infinity;
  for (const [, m] of sys.memory[a.team]) {
    const age = f.now - m.at;
    if (age < 8000 && age < bestAge) { bestAge = age; remembered = { x: m.x, y: m.y }; }
  }
  return {
    x: a.body.x, y: a.body.y, target: targetState(o.targetIdx, f.actors, f.player),
    enemyDistance: enemy ? Math.hypot(enemy.x - a.body.x, enemy.y - a.body.y) : Infinity, enemy, remembered, weaponRange: range,
    carriesFlag: carriesFlag(f.objectives, i),
  };
}

function think(sys: BotSystem, f: BotFrame, a: BotActor, i: number, b: BotBrain, v: BotVehicle, ticks: number, cells: Map<number, number[]> | null): void {
  const st = sys.settings;
  const me = a.body;
  const slots = botLoadout(st.loadout, st.bannedWeaponIds, f.weaponInfo);
  updateSight(sys, f, a, i, b, v);
  // Target: a medic's wounded ally, else the best enemy or remembered sighting.
  let aimPoint: { x: number; y: number; vx: number; vy: number } | null = null;
  if (b.role === "medic" && f.now - b._lastHealScan >= HEAL_SCAN_MS) {
    b._lastHealScan = f.now;
    b._healModeTarget = woundedAlly(a, i, f.actors, f.player)?.idx ?? NO_TARGET;
  }
  const pick = chooseTarget(a, i, f.actors, f.player, sys.memory, f.now);
  b.target = pick.id;
  const slot = slots[b.weapon.slot] ?? slots[0];
  const speed = slot?.info.speed ?? 0;
  const aimId = b.role === "medic" && b._healModeTarget !== NO_TARGET ? b._healModeTarget : b.seen[0] ?? NO_TARGET;
  const aimState = aimId !== NO_TARGET ? targetState(aimId, f.actors, f.player) : null;
  if (aimState) aimPoint = aimState;
  else if (pick.point) aimPoint = { ...pick.point, vx: 0, vy: 0 };
  utilityStep(f, a, i, b, slots, f.grid);
  const intent = b._currentIntent;
  const applied = appliedIntent(intent);
  const order = currentOrder(a.orderQueue, f.now);
  const behaviour = behaviourOf(st);
  const m = noMove();
  const thrustOff = me.tickAntiThrust > f.now;
  const steerCtx = { grid: f.grid, now: f.now, random: f.random, takeSearch: () => takePathSearch(sys.scheduler), pathfinding: !st.dbgDisableBotPathfinding };
  const range = slot?.info.range ?? 0;
  let holding = false;
  let peeked = false;
  let facePoint: { x: number; y: number } | null = null;
  if (order) {
    const om = stepOrder(order, orderView(f, a, i, b, order, range, sys));
    if (om.steer) {
      const ang = steerAngle(b, me.x, me.y, om.goalX, om.goalY, steerCtx);
      m.dx = dcos(ang);
      m.dy = dsin(ang);
      m.power = 1;
    }
    m.brake = om.brake;
    holding = om.brake < 1;
    if (om.face) facePoint = { x: om.faceX, y: om.faceY };
    // A tactical hold goes to the best cover near it and peeks from there.
    const threat = order.type === "hold" && switchModeOf(st) === "tactical" ? (b.seen.length ? targetState(b.seen[0], f.actors, f.player) : orderView(f, a, i, b, order, range, sys).remembered) : null;
    const pm = threat ? peekMove(f, a, b, threat) : null;
    peeked = pm !== null;
    if (pm) {
      steerPeek(b, m, pm, steerCtx, me.x, me.y);
      holding = pm.power === 0;
    }
    if (om.escort > 0) {
      const t = targetState(order.targetIdx, f.actors, f.player);
      if (t) {
        me.vx = me.vx * 0.8 + t.vx * 0.2;
        me.vy = me.vy * 0.8 + t.vy * 0.2;
      }
    }
  }
  const enemy = b.seen.length ? targetState(b.seen[0], f.actors, f.player) : null;
  // A bot on its way to an objective fights only enemies close by, still pulled toward its goal.
  const onObjective = order?.priority === OBJECTIVE_PRIORITY && m.power > 0;
  const goal = onObjective ? { x: m.dx, y: m.dy, weight: OBJECTIVE_GOAL_WEIGHT } : null;
  const fights = enemy && (!goal || Math.hypot(enemy.x - me.x, enemy.y - me.y) <= OBJECTIVE_FIGHT_PX);
  if (!suppressesCombat(order) && (!(order && m.power > 0) || (goal && fights)) && behaviour !== "stationary") {
    if (enemy) {
      const d = Math.hypot(enemy.x - me.x, enemy.y - me.y) || 1;
      const configured = st.aiCombatStyle === "holdAngles" || st.aiCombatStyle === "push" ? st.aiCombatStyle : null;
      const situational = switchModeOf(st) === "tactical" ? tacticalStyleOf(st, f, a, i, enemy) : null;
      const style = applied.style ?? (situational ? (situational === "aggressive" ? null : situational) : configured);
      const hit = a.lastDamagedTime > 0 && f.now - a.lastDamagedTime < RECENT_HIT_MS;
      const pm = style === "holdAngles" && switchModeOf(st) === "tactical" && hit ? peekMove(f, a, b, enemy) : null;
      peeked ||= pm !== null;
      if (pm) steerPeek(b, m, pm, steerCtx, me.x, me.y);
      else {
      const c = combatDirection(b, {
        now: f.now, ticks, dtMs: f.dtMs * f.speed, behaviour, style, aggression: applied.aggression ?? 1, distance: d,
        ux: (enemy.x - me.x) / d, uy: (enemy.y - me.y) / d, preferred: preferredRange(intent, range),
        goalX: goal?.x ?? 0, goalY: goal?.y ?? 0, goalWeight: goal?.weight ?? 0, random: f.random,
      });
      const ang = datan2(c.dy, c.dx);
      const steered = steerAngle({ pathCache: null }, me.x, me.y, me.x + dcos(ang) * 64, me.y + dsin(ang) * 64, { ...steerCtx, pathfinding: false });
      m.dx = dcos(steered);
      m.dy = dsin(steered);
      m.power = Math.hypot(c.dx, c.dy) > 0.05 ? 1 : 0;
      if (c.dodge) {
        const push = thrustFor(v.params, ticks) * 1.4;
        m.pushX += dcos(b.combatDodgeRad) * push;
        m.pushY += dsin(b.combatDodgeRad) * push;
      }
      }
    } else if (!order) idleMove(st, { ...f, memory: sys.memory }, a, b, m, steerCtx);
  }
  // A cycle not stepped this frame is over: the next one starts from the cover nearest then.
  if (!peeked) b.peek = null;
  if (stepGrenades((b.grenade ??= createGrenadeState()), f.now, 0).slow < 1) m.power *= GRENADE_SLOW;
  if (thrustOff) {
    m.power = 0;
    m.pushX = m.pushY = 0;
  } else if (behaviour !== "stationary" || order) {
    if (cells) {
      const sep = separation(i, f.actors, cells);
      const k = thrustFor(v.params, ticks) * 0.4;
      m.pushX += sep.x * k;
      m.pushY += sep.y * k;
    }
    if (!holding) {
      const rep = wallRepulsion(f.grid, me.x, me.y);
      const k = thrustFor(v.params, ticks) * 0.3;
      m.pushX += rep.x * k;
      m.pushY += rep.y * k;
    }
  }
  m.ignoreTopSpeed = f.now < b.recoilUntil;
  integrateBot(me, v.params, m, ticks, f.level, v.physicalRadius || 12);
  b._cachedThrustDx = m.dx;
  b._cachedThrustDy = m.dy;
  b._cachedThrustPower = m.power;
  // Aim and facing.
  const look = facePoint ? { ...facePoint, vx: 0, vy: 0 } : aimPoint;
  if (look) {
    b._cachedDist = Math.hypot(look.x - me.x, look.y - me.y);
    b._cachedAimRad = aimAt(me.x, me.y, look, speed, b.aimSkill, b.aimBias, f.random);
  } else if (m.power > 0) b._cachedAimRad = datan2(m.dy, m.dx);
  if (behaviour !== "patrol" || look) faceAim(me, v.params, b._cachedAimRad, ticks);
  if (st.aiFireEnabled && slots.length) fireStep(st, f, a, i, b, slots);
}

const GRENADE_SLOW = 0.7;

/** A peek cycle step from the best cover near the bot, or null without cover. */
function peekMove(f: BotFrame, a: BotActor, b: BotBrain, threat: { x: number; y: number }): PeekMove | null {
  const me = a.body;
  if (!b.peek) {
    const cover = coverTiles(f.grid, me.x, me.y, threat)[0];
    if (!cover) return null;
    b.peek = startPeek(cover);
  }
  return stepPeek(b.peek, { now: f.now, x: me.x, y: me.y, threat, seesTarget: b.seen.length > 0, random: f.random });
}

function steerPeek(b: BotBrain, m: MoveInput, pm: PeekMove, steerCtx: Parameters<typeof steerAngle>[5], x: number, y: number): void {
  if (pm.power <= 0) {
    m.power = 0;
    m.brake = 0.92;
    return;
  }
  const ang = steerAngle(b, x, y, pm.goalX, pm.goalY, steerCtx);
  m.dx = dcos(ang);
  m.dy = dsin(ang);
  m.power = pm.power;
  m.brake = 1;
}

/** The style tactical mode takes from the bot's situation (null keeps the configured one). */
function tacticalStyleOf(st: BotSettings, f: BotFrame, a: BotActor, i: number, threat: { x: number; y: number }): CombatStyle | null {
  const me = a.body;
  let allies = 0, enemies = 0;
  f.actors.forEach((d, j) => {
    if (j === i || !d.alive) return;
    const dist = Math.hypot(d.body.x - me.x, d.body.y - me.y);
    if (d.team === a.team && dist <= 200) allies++;
    else if (d.team !== a.team && dist <= 500) enemies++;
  });
  if (a.team === "enemy" && f.player.alive && !f.player.spectating && Math.hypot(f.player.x - me.x, f.player.y - me.y) <= 500) enemies++;
  return tacticalStyle({
    alliesWithin200: allies, enemiesWithin500: enemies, hp: a.hp / Math.max(1, a.maxHp),
    damagedWithin2000: a.lastDamagedTime > 0 && f.now - a.lastDamagedTime < RECENT_HIT_MS,
    nearCover: coverTiles(f.grid, me.x, me.y, threat).length > 0, aggressiveness: st.aiAggressiveness,
  });
}

function idleMove(st: BotSettings, f: BotFrame & { memory: TeamMemory }, a: BotActor, b: BotBrain, m: MoveInput, steerCtx: Parameters<typeof steerAngle>[5]): void {
  const me = a.body;
  const points = st.patrolWaypoints[a.team] ?? [];
  if (st.aiBehavior === "patrol" && points.length) {
    let remembered: { x: number; y: number } | null = null;
    let nearest = Infinity;
    for (const [, mem] of f.memory[a.team]) {
      const dist = Math.hypot(mem.x - me.x, mem.y - me.y);
      if (f.now - mem.at < 4000 && dist < nearest) [remembered, nearest] = [{ x: mem.x, y: mem.y }, dist];
    }
    const move = patrolStep((b.patrol ??= freshPatrol()), {
      nowMs: f.now, dtMs: f.dtMs * f.speed, x: me.x, y: me.y, facing: me.aimAngle, points, caution: b.cautionLevel,
      aggressiveness: st.aiAggressiveness, wallNear: wallNear(f.grid, me.x, me.y), remembered, seen: null, random: f.random,
    });
    b.patrolState = move.debug === "patrol: engaging" ? "engaging" : b.patrol.mode === "scanning" ? "scanning" : "traveling";
    if (move.faceAngle !== null) b._cachedAimRad = move.faceAngle;
    m.brake = move.brake;
    const corner = b.patrol.cornerNodeId;
    if (move.debug === "patrol: corner pause" && switchModeOf(st) === "tactical" && b.grenadeCornerId !== corner) {
      b.grenadeCornerId = corner;
      maybeStartGrenades((b.grenade ??= createGrenadeState()), f.now, b.combatStrafeDir, f.random);
    }
    if (!move.goal || move.power <= 0) return;
    const ang = steerAngle(b, me.x, me.y, move.goal.x, move.goal.y, steerCtx);
    m.dx = dcos(ang);
    m.dy = dsin(ang);
    m.power = move.power;
    return;
  }
  a.orbitAngle += 0.001 * st.aiAggressiveness * f.dtMs * f.speed;
  const tx = b.homeX + dcos(a.orbitAngle) * 100, ty = b.homeY + dsin(2 * a.orbitAngle) * 60;
  m.dx = tx - me.x;
  m.dy = ty - me.y;
  m.power = Math.hypot(m.dx, m.dy) > 4 ? 0.5 : 0;
}

function fireStep(st: BotSettings, f: BotFrame, a: BotActor, i: number, b: BotBrain, slots: BotSlot[]): void {
  const me = a.body;
  // No fire while falling back from a peek.
  if (me.tickAntiFire > f.now || b.peek?.phase === "retreating") return;
  const w = b.weapon;
  const throwing = b.grenade?.phase === "grenade_firing";
  if (w.slot >= slots.length) w.slot = 0;
  // The target of fire: the nearest seen enemy, else (enemy bots) the local player.
  let id = b.seen[0] ?? NO_TARGET;
  if (id === NO_TARGET && a.team === "enemy" && f.player.alive && !f.player.spectating) id = LOCAL_PLAYER;
  const t = id !== NO_TARGET ? targetState(id, f.actors, f.player) : null;
  const d = t ? Math.hypot(t.x - me.x, t.y - me.y) : Infinity;
  const mode = switchModeOf(st);
  const cur = slots[w.slot];
  const limit = Math.max(2000, 2 * cur.info.range);
  const target = t && d <= limit && d <= 2.5 * Math.max(cur.info.range, 1) ? t : null;
  const intentSlot = appliedIntent(b._currentIntent).slot;
  const want = intentSlot >= 0 && intentSlot < slots.length && !throwing ? intentSlot : wantedSlot(mode, slots, w, target ? d : Infinity, throwing);
  switchSlot(w, want, f.now);
  const slot = slots[w.slot];
  const off = target ? datan2(dsin(datan2(target.y - me.y, target.x - me.x) - me.aimAngle), dcos(datan2(target.y - me.y, target.x - me.x) - me.aimAngle)) : Math.PI;
  const grenade = slot.info.category === "grenade";
  const clear = id === b.seen[0] || id === LOCAL_PLAYER && b.seen.includes(LOCAL_PLAYER);
  // A grenade sequence throws around the corner whether or not a target is in sight.
  const lobbing = throwing && grenade;
  const canFire = lobbing || (target !== null && fireAllowed(d, slot.info.range, off, clear, grenade));
  const shots = stepFireCycle(w, slot, { now: f.now, canFire, enemyDistance: b._losNearestDist, mode, slotCount: slots.length });
  if (slot.info.movementCancelsPrefire && (w.cycle === "prefiring" || w.cycle === "idle")) {
    me.vx *= 0.05;
    me.vy *= 0.05;
  }
  if (lobbing && b.grenade) b.grenade.thrown += shots;
  const angle = b._cachedAimRad + (lobbing && b.grenade ? b.grenade.offset : 0);
  for (let k = 0; k < shots; k++) {
    f.fire({ botIdx: i, itemId: slot.info.itemId, angle, x: me.x, y: me.y });
    b.recoilUntil = f.now + RECOIL_MS;
  }
}
