// A bot's body: it connects, logs in, enters the arena, asks to play, buys its class and
// loadout, runs its vehicle on its own copy of the zone every 10 ms, asks its brain every
// decision and turns the intent into game packets, and recovers from deaths, spectator moves
// and lost confirmations. The client, the clock, the random source and the brain are handed in.
import type { BotEvent } from "../net/zoneLink";
import { createBody, createInput, movementStep, stepOptions, type PhysicsBody } from "../game/physics";
import { nearestWalkable } from "../game/terrain";
import type { RandomSource } from "../game/random";
import { errorText } from "../lib/errorText";
import type { BotConfig } from "./botConfig";
import { applyCombatEffects, combatTick, createCombatModel, takeIncomingShot, type CombatModel } from "./combatModel";
import { createCombatState } from "../game/combatRules";
import { createEquipment, enterVehicle, exitVehicle, rideBind, shedWeight } from "./bodyEquipment";
import { shedderNewLife } from "./weightShedding";
import { createFireClock, resetFireClock } from "./botFiring";
import { ammoOf, createTrigger, pullTrigger, weaponForShot } from "./bodyFiring";
import { inNoFireZone, type VehicleTarget } from "./shotChoice";
import { createFireWatch, incomingFire } from "./incomingFire";
import { createNarrator, narrate } from "./narration";
import { ownershipLine, slowPumpLine, type OwnershipWatch } from "./bodyDiagnostics";
import { driveProfileLine, driveProfileOf, inputOfIntent, predictStates } from "./driveProfile";
import type { VehicleParams } from "../game/physics";
import { ItemType, type Item } from "../formats/itm";
import type { Armour } from "../game/weaponSpecs";
import { classList } from "../game/botBuilds";
import { carryOutBodyUse, createActionClock } from "./bodyActions";
import { bodyUpkeep, createUpkeepClock } from "./bodyUpkeep";
import { botClassOf, classNameFor, planLoadout, weightLimits, type BotClass } from "./botLoadout";
import { inspectionOf, statusOf, type BotReportState } from "./botStatus";
import type { Brain, BrainFactory, DriveProfile, Intent, Observation } from "./brainSeam";
import { applyZoneSwitches, copyZoneFor, loadZoneShared, NO_ZONE_ASSETS_TEXT, vehicleParamsOf, type BotZoneCopy, type ZoneShared } from "./botZoneCopy";
import { loginRefusal } from "./loginRetry";
import { applyServerNotice } from "./serverNotices";
import { createPositionKeeper, sentPosition, sentVelocity, updateDue, type SentUpdate } from "./updateCadence";
import type { BotContext, LogLevel, WorkerBot } from "./workerRuntime";
import { decisionOffset, swarmLevelOfDetail } from "./bodyTiming";
import { createRoundHost, roundHostStep, type RoundHost } from "./roundHost";
import { createRecovery, ghostResyncDue, noteEjection, rideDeathResyncDue } from "./bodyRecovery";
import { setRiding } from "./vehicleEntry";
import type { BodyClient } from "./bodyClient";
export type { BodyClient };
import { applyWorldEvent, createWorldModel, recentPlayers } from "./worldModel";
import { buildObservation, observedSelf } from "./bodyObservation";
import { createBodyState, type BodyState } from "./bodyState";
import { carriedFlagId, carryFlag, createObjectUse, openNearSwitches, pickUpNearFlags } from "./flagAndSwitchUse";
import type { PortalCache } from "./zoneObjectView";

export interface BodyDeps extends BotContext {
  client: BodyClient;
  random: RandomSource;
  brainFactory: BrainFactory;
}

export const TICK_MS = 10;
const ACCUMULATOR_CAP_MS = 200;
const ENTRY_SUPPRESS_MS = 200;
const UNSPEC_MIN_AFTER_ENTRY_MS = 220;
const UNSPEC_GAP_MS = 6000;
const UNSPEC_SLOW_GAP_MS = 30000;
const UNSPEC_CONFIRM_WINDOW_MS = 8000;
const CLASS_SETTLE_MS = 4000;
const CLASS_RESEND_MS = 3000;
const SPAWN_WARP_WAIT_MS = 4000;
const SPECTATOR_UPDATE_MS = 150;
const DEAD_UPDATE_MS = 300;
const DEAD_REJOIN_MS = 12000;
const HEALTHY_PENDING = 6;
const LOD_EVAL_MS = 500;
const SEEN_MS = 3000;
const WARP_HOLD_MS = 600;
const SELF_WARP_MS = 1000;
const DEFAULT_WARP_RADIUS = 48;
const PING_LOG_MS = 30000;
const MIN_RANGE_SEEN_MS = 4000;
const SEATED_SEEN_MS = 5000;
const MAX_REROLLS = 3;

export function createBotBody(config: BotConfig, deps: BodyDeps): WorkerBot & { state: () => BodyState; pump: () => void; observe: () => Observation } {
  const { client, timers } = deps;
  const log = (level: LogLevel, text: string) => deps.log(level, text);
  const info = (text: string) => log("info", text);
  const world = createWorldModel();
  const fireClock = createFireClock();
  const trigger = createTrigger(fireClock);
  const recovery = createRecovery();
  const fireWatch = createFireWatch();
  let profile: { params: VehicleParams; profile: DriveProfile } | null = null;
  const equipment = createEquipment();
  let savedDriver: { hp: number; energy: number } | null = null;
  const positionKeeper = createPositionKeeper();
  const objectUse = createObjectUse();
  const actionClock = createActionClock();
  const upkeepClock = createUpkeepClock();
  let home: { x: number; y: number } | null = null; // where this life spawned
  let holdStill = false; // winding up a charge item
  const portalCache: PortalCache = new Map();
  const offset = decisionOffset(config.id);
  let brain: Brain = deps.brainFactory(config.brain, { alias: config.alias, globalSeat: config.globalSeat, random: deps.random, log: info });
  let shared: ZoneShared | null = null;
  let copy: BotZoneCopy | null = null;
  let cls: BotClass | null = null;
  let shopGuns: number[] = []; // added by earlier lives' shop builds, pruned when a new build drops them
  let shopZone: boolean | undefined;
  let combat: CombatModel | null = null;
  let body: PhysicsBody | null = null;
  let intent: Intent = {};
  let lastSent: SentUpdate | null = null;
  let loopTimer: unknown = null;
  let lastPumpMs = 0;
  let lastPingLogMs = 0;
  let loopStartedMs = 0;
  let roundHost: RoundHost | null = null;
  const deniedClasses = new Set<string>();
  const narrator = createNarrator();
  const ownership: OwnershipWatch = { missingKey: null };
  let accumulator = 0;
  let unsubscribe: (() => void) | null = null;
  let stopped = false;
  const s: BodyState = createBodyState(config, brain.name);

  const now = () => timers.now();
  const healthy = () => client.pendingReliableCount() <= HEALTHY_PENDING;
  const suppressed = () => now() < s.suppressUntilMs;
  const suppress = (ms: number) => (s.suppressUntilMs = Math.max(s.suppressUntilMs, now() + ms));

  // ---- zone and class ---------------------------------------------------------------------

  const loadZone = () => {
    try {
      shared = loadZoneShared(deps.files, config.serverPath);
    } catch (err) {
      const text = errorText(err);
      if (/ENOENT|not found|names no/i.test(text) && !deps.files.exists(config.serverPath)) log("warn", NO_ZONE_ASSETS_TEXT);
      else log("warn", `physics load failed (${text}) — using DEFAULT_PHYSICS, no walls`);
      shared = null;
      return;
    }
    adoptClass(shared, classNameFor(config, shared.zone));
    combat = createCombatModel(shared.zone.items, deps.random, s.maxHealth, s.maxEnergy);
  };

  const adoptClass = (zone: ZoneShared, className: string | null) => {
    cls = className ? botClassOf(zone.zone, className, config.dynamicSkill) : null;
    if (className && !cls) info(`class "${className}" not found in the zone's skill file — keeping the default vehicle`);
    const vehicle = (cls && zone.zone.vehicles.get(cls.setup.vehicleId)) ?? zone.startVehicle;
    copy = copyZoneFor(zone, vehicle ?? null, () => {});
    s.zoneDefaultVehicleId = zone.startVehicle?.id ?? 0;
    s.skill = cls?.resolvedSkill.name ?? s.skill;
    s.primary = cls?.primary ? { name: cls.primary.name, fireDelay: cls.primary.fireDelay, drain: cls.primary.drain } : null;
    s.arsenal = cls?.arsenal.map((w) => ({ id: w.itemId, name: w.name })) ?? [];
    applyVehicleStats((vehicle ?? null) as Record<string, unknown> | null);
  };

  const invulnerableFor = () => (shared && shared.rules.warpDamageIgnoreTime > 0 ? shared.rules.warpDamageIgnoreTime * 10 : 1000);

  const incoming = (firerPlayerId: number, firerVehicleId: number, team: number, itemId: number, x: number, y: number, direction: number, vx: number, vy: number, stamp?: number) => {
    if (!combat || s.phase !== "spawned" || itemId <= 0) return;
    takeIncomingShot(combat, { firerPlayerId, firerVehicleId, team, itemId, x, y, direction, vx, vy, stamp }, { x: s.x, y: s.y }, now(), copy?.level ?? null);
  };

  const onFireEvent = (e: Record<string, unknown> & { type: string }) => {
    if (e.type === "PlayerUpdate" && !isSelf(Number(e.player_id))) {
      const p = world.players.get(Number(e.player_id));
      incoming(Number(e.player_id), 0, p?.team ?? -1, Number(e.item_id), Number(e.position_x), Number(e.position_y), Number(e.yaw), Number(e.velocity_x), Number(e.velocity_y), Number(e.tick_update));
    } else if (e.type === "Projectile" && !isSelf(Number(e.player_id))) {
      const p = world.players.get(Number(e.player_id));
      incoming(Number(e.player_id), 0, p?.team ?? -1, Number(e.projectile_id), Number(e.position_x), Number(e.position_y), Number(e.yaw), 0, 0);
    } else if (e.type === "ComputerFire") {
      const v = world.vehicles.get(Number(e.vehicle_id));
      incoming(0, Number(e.vehicle_id), v?.team ?? -1, Number(e.item_id), Number(e.position_x), Number(e.position_y), Number(e.fire_angle), 0, 0, Number(e.tick_update));
    }
  };

  const combatStep = (t: number) => {
    if (!combat) return;
    const vehicle = (shared?.zone.vehicles.get(cls?.setup.vehicleId ?? -1) ?? shared?.startVehicle ?? null) as Record<string, unknown> | null;
    const utilities = (cls?.activeUtilities ?? []).map((id) => shared?.zone.items.get(id)).filter((i) => i !== undefined);
    const others = recentPlayers(world, s.playerId, t, MIN_RANGE_SEEN_MS).filter((p) => p.health > 0);
    const result = combatTick(combat, { x: s.x, y: s.y, team: s.team, playerId: s.playerId, vehicle, utilities, safeZone: false, energyShield: (shared?.rules.energyShieldMode ?? 0) !== 0, others }, t, copy?.level ?? null);
    if (body) applyCombatEffects(combat, body, t);
    for (const e of combat.ownExplosions.splice(0)) if (healthy() && s.phase === "spawned") client.sendExplosion(Math.trunc(e.x), Math.trunc(e.y), Math.trunc(e.z), e.itemId);
    if (!result) return;
    s.hp = combat.state.hp;
    s.energy = Math.min(s.energy, combat.state.energy);
    if (result.killed) die(t);
  };

  const die = (t: number) => {
    const hit = combat?.lastHit;
    const killType = hit?.firerPlayerId ? 0 : hit?.firerVehicleId ? 1 : 2;
    const killer = hit?.firerPlayerId || hit?.firerVehicleId || s.playerId;
    const killerText = killType === 0 ? `p${killer}` : killType === 1 ? `turret#${killer}` : `p${s.playerId}`;
    info(`DIED (hp=0, killer=${killerText}) → CS_PlayerDeath killType=${killType}; awaiting respawn`);
    lastSent = null;
    client.sendPlayerDeath(killType, killer, s.vehicleId, Math.max(0, Math.trunc(s.x)), Math.max(0, Math.trunc(s.y)));
    s.phase = "dead";
    s.alive = false;
    s.hp = 0;
    s.deadSinceMs = t;
    s.deaths++;
  };

  const applyVehicleStats = (vehicle: Record<string, unknown> | null) => {
    const hp = Number(vehicle?.hitpoints);
    s.maxHealth = Number.isFinite(hp) && hp > 0 ? hp : 100;
    const energy = Number(vehicle?.energyMax);
    s.maxEnergy = Number.isFinite(energy) && energy > 0 ? energy : (shared?.rules.energyDefaultMax ?? 0);
  };

  // ---- requests to play -------------------------------------------------------------------

  const classSettled = () => !cls || s.classConfirmed || (s.classSentAtMs >= 0 && now() - s.classSentAtMs >= CLASS_SETTLE_MS);

  const requestToPlay = () => {
    const t = now();
    if (s.playerId <= 0 || t - s.enteredArenaAtMs < UNSPEC_MIN_AFTER_ENTRY_MS || !s.spectating || !healthy()) return;
    if (cls && s.classSentAtMs < 0) {
      client.sendShopSkill(cls.resolvedSkill.skillId);
      s.classSentAtMs = t;
      s.classSends = 1;
      return;
    }
    if (!classSettled()) return;
    const gap = s.unspecAttempts >= 5 ? UNSPEC_SLOW_GAP_MS : UNSPEC_GAP_MS;
    if (t - s.lastUnspecMs < gap) return;
    s.unspecAttempts++;
    s.lastUnspecMs = t;
    if (s.unspecAttempts === 5) info("unspec refused 5× (arena playing cap?) — backing off to 30s retries");
    if (s.unspecAttempts >= 3 && s.unspecAttempts % 3 === 0) {
      info(`unspec unanswered ${s.unspecAttempts - 1}× — forcing spec resync (CS_PlayerJoin -1) first`);
      client.sendPlayerJoin(-1);
      return;
    }
    client.sendPlayerJoin(s.playerId);
    suppress(1500);
  };

  const resendClassIfDue = () => {
    if (!cls || s.classConfirmed || s.classSentAtMs < 0) return;
    const limit = s.spawnCount > 0 ? 2 : 4;
    if (s.classSends > limit || now() - s.classSentAtMs < CLASS_RESEND_MS * s.classSends) return;
    if (s.classSends === limit) {
      s.classSends++;
      info(`class "${cls.resolvedSkill.name}" never confirmed — running the zone's default vehicle`);
      if (!cls.rerollable || !shared || deniedClasses.size >= MAX_REROLLS) return;
      deniedClasses.add(cls.resolvedSkill.name.toLowerCase());
      const next = classNameFor({ ...config, skill: null }, shared.zone, deniedClasses);
      if (!next || deniedClasses.has(next.toLowerCase())) return;
      info(`class re-roll ${deniedClasses.size}/${MAX_REROLLS}: "${cls.resolvedSkill.name}" → "${next}"`);
      adoptClass(shared, next);
      s.classSentAtMs = -1;
      s.classSends = 0;
      return;
    }
    s.classSends++;
    client.sendShopSkill(cls.resolvedSkill.skillId);
  };

  const unconfirm = (text: string | null) => {
    if (text) log("warn", text);
    s.confirmed = false;
    s.unspecAttempts = 0;
    s.lastUnspecMs = -Infinity;
    suppress(ENTRY_SUPPRESS_MS);
  };

  // ---- events -----------------------------------------------------------------------------

  const isSelf = (id: number) => s.playerId > 0 && id === s.playerId;

  const onWarp = (flags: number, x: number, y: number, radius: number, yaw: number | null, box: boolean) => {
    const t = now();
    let px = x;
    let py = y;
    if (copy) {
      const free = nearestWalkable(copy.level, x, y, Math.max(1, Math.ceil((box ? 4 : radius || DEFAULT_WARP_RADIUS) / 16)));
      if (free) ({ x: px, y: py } = free);
    }
    const isSpawn = (flags & 0x04) !== 0 || s.phase === "dead" || body === null;
    if (!body) body = createBody(px, py);
    body.x = px;
    body.y = py;
    if ((flags & 0x10) !== 0) body.vx = body.vy = 0;
    if (yaw !== null) body.direction = ((yaw % 240) + 240) % 240;
    if (isSpawn) {
      home = { x: px, y: py };
      s.spawnCount++;
      s.phase = "spawned";
      s.alive = true;
      s.hp = s.maxHealth;
      s.energy = s.maxEnergy;
      s.loadoutBought = false;
      resetFireClock(fireClock);
      trigger.spent.clear();
      shedderNewLife(equipment.shedder);
      if (combat) {
        combat.state = createCombatState(s.maxHealth, s.maxEnergy);
        combat.world.projectiles.length = 0;
      }
      info(`spawned at (${Math.round(px)},${Math.round(py)}) life ${s.spawnCount}`);
    } else if (t - s.lastSelfWarpMs > SELF_WARP_MS) {
      body.vx = body.vy = 0;
      s.holdUntilMs = t + WARP_HOLD_MS;
    }
    if (combat) combat.invulnerableUntilMs = t + invulnerableFor();
    s.x = px;
    s.y = py;
  };

  const onEvent = (event: BotEvent) => {
    if (stopped) return;
    applyWorldEvent(world, event, now());
    brain.onEvent?.(event);
    const e = event as Record<string, unknown> & { type: string };
    onFireEvent(e);
    switch (e.type) {
      case "Connected":
        s.phase = "connected";
        client.login(config.alias, "");
        return;
      case "LoginResult":
        if (e.success) {
          s.phase = "logging_in";
          return;
        }
        return onLoginRefused(String(e.message ?? ""));
      case "AssetReady":
        info("asset check done (0 downloaded — headless)");
        client.joinArena(config.arena);
        return;
      case "ArenaEntered":
        s.phase = "in_zone";
        s.enteredArenaAtMs = now();
        suppress(ENTRY_SUPPRESS_MS);
        s.spectating = true;
        client.sendAllowSpectator(true, 0);
        startLoop();
        return;
      case "PlayerUpdate":
        if (isSelf(Number(e.player_id)) && (s.phase === "dead" || s.ghost)) {
          s.x = Number(e.position_x);
          s.y = Number(e.position_y);
          if (body) {
            body.x = s.x;
            body.y = s.y;
          }
        }
        return;
      case "PlayerEnter":
        if (String(e.alias).toLowerCase() === config.alias.toLowerCase()) {
          s.playerId = Number(e.player_id);
          s.team = Number(e.team_id);
          s.teamName = String(e.team_name ?? "");
        }
        return;
      case "ChangeTeam":
        if (isSelf(Number(e.player_id))) {
          s.team = Number(e.team_id);
          s.teamName = String(e.team_name ?? "");
          if (/^(spec|spectator|np)$/i.test(s.teamName.trim()) && s.confirmed) demote("team change to spectators");
        }
        return;
      case "BindVehicle":
        return onBind(Number(e.vehicle_id), Number(e.inhabitant_id), Boolean(e.is_spectator_vehicle));
      case "VehiclesUpdate":
        for (const v of (e.vehicles as { owner_id: number; type_id: number; vehicle_id: number; vehicle_type: string }[]) ?? []) {
          if ((isSelf(v.owner_id) || v.vehicle_id === s.vehicleId) && v.vehicle_type !== "Spectator" && s.vehicleId === v.vehicle_id) s.vehicleTypeId = v.type_id;
        }
        return;
      case "PlayerWarp":
        return onWarp(Number(e.warp_flags), (Number(e.top_x) + Number(e.bottom_x)) / 2, (Number(e.top_y) + Number(e.bottom_y)) / 2, 0, null, true);
      case "PlayerWarpEx":
        return onWarp(Number(e.warp_flags), Number(e.position_x), Number(e.position_y), Number(e.warp_radius), Number(e.yaw), false);
      case "PlayerState":
        s.inventoryHeld = new Map((e.inventory as [number, number][]) ?? []);
        if (cls) {
          const line = ownershipLine(ownership, cls.arsenal, s.inventoryHeld);
          if (line) info(line);
        }
        for (const id of trigger.spent) if ((s.inventoryHeld.get(cls?.arsenal.find((w) => w.itemId === id)?.useAmmoID || id) ?? 0) > 0) trigger.spent.delete(id);
        s.cash = Number(e.cash);
        if (Number(e.experience) > 0 || Number(e.experience_remaining) > 0) s.exp = Number(e.experience);
        return;
      case "Skills":
        if (cls && ((e.skill_ids as number[]) ?? []).includes(cls.resolvedSkill.skillId) && !s.classConfirmed) {
          s.classConfirmed = true;
          info(`server confirms we own skill ${cls.resolvedSkill.skillId} (owned: [${((e.skill_ids as number[]) ?? []).join(", ")}])`);
        }
        return;
      case "VehicleDeath":
        if (equipment.ride.ridingId !== 0 && Number(e.vehicle_id) === equipment.ride.ridingId) {
          noteEjection(recovery, equipment.ride.ridingId, now());
          setRiding(equipment.ride, 0, now());
          endRide();
          info("ride destroyed under us — ejected on foot");
        } else if (isSelf(Number(e.player_id)) && s.phase === "spawned") {
          s.phase = "dead";
          s.alive = false;
          s.deadSinceMs = now();
          s.deaths++;
        }
        if (s.playerId > 0 && (Number(e.killer_id) & 0xffff) === s.playerId && !isSelf(Number(e.player_id))) s.kills++;
        return;
      case "ReliableGapSkipped":
        if (Number(e.stream) === 0 && s.spawnCount > 0) demote("reliable gap skipped");
        return;
      case "Chat":
      case "ArenaMessage":
        return applyServerNotice(s, String(e.message ?? ""), shared?.zone.items.values() ?? [], now());
      case "LioUpdate":
        if (copy) applyZoneSwitches(copy, (e.updates as { switch_id: number; open: boolean }[]) ?? [], now(), info);
        return;
      case "Disconnected":
        log("error", `disconnected: ${String(e.reason ?? "")}`);
        stop();
        return;
    }
  };

  const onLoginRefused = (message: string) => {
    const refusal = loginRefusal(message, s.loginRetries, deps.random);
    if (refusal.kind === "reject") {
      log("error", refusal.text);
      stop();
      return;
    }
    s.loginRetries = refusal.attempt;
    info(refusal.text);
    timers.setTimeout(() => {
      if (!stopped && s.phase === "connected") client.login(config.alias, "");
    }, refusal.delayMs);
  };

  const onBind = (vehicleId: number, inhabitant: number, spectator: boolean) => {
    if (!isSelf(inhabitant)) return;
    if (s.baseVehicleId === 0 && !spectator) s.baseVehicleId = vehicleId;
    s.vehicleId = vehicleId;
    if (spectator) {
      const wasConfirmed = s.confirmed;
      s.spectating = true;
      if (wasConfirmed) demote("spectator bind while confirmed");
      return;
    }
    s.spectating = false;
    const ride = rideBind(equipment, vehicleId, s.baseVehicleId, now());
    if (ride === "started") {
      savedDriver = { hp: s.hp, energy: s.energy };
      s.hp = world.vehicles.get(vehicleId)?.health ?? s.hp;
      info(`riding vehicle ${vehicleId}`);
    } else if (ride === "ended") endRide();
    if (!s.confirmed && now() - s.lastUnspecMs <= UNSPEC_CONFIRM_WINDOW_MS) {
      s.confirmed = true;
      s.confirmedAtMs = now();
      s.unspecAttempts = 0;
    }
  };

  const endRide = () => {
    if (savedDriver) {
      s.hp = Math.min(savedDriver.hp, s.maxHealth);
      s.energy = Math.min(savedDriver.energy, s.maxEnergy);
    }
    savedDriver = null;
  };

  const demote = (why: string) => {
    info(`${why} — demoted to dead, rejoining`);
    s.phase = "dead";
    s.alive = false;
    s.deadSinceMs = now();
    unconfirm(null);
  };

  // ---- the loop ---------------------------------------------------------------------------

  const startLoop = () => {
    if (loopTimer !== null) return;
    lastPumpMs = now();
    loopStartedMs = lastPumpMs;
    lastPingLogMs = lastPumpMs;
    loopTimer = timers.setInterval(pump, TICK_MS);
  };

  function pump() {
    if (stopped) return;
    const t = now();
    accumulator = Math.min(ACCUMULATOR_CAP_MS, accumulator + t - lastPumpMs);
    lastPumpMs = t;
    let ticks = 0;
    for (; accumulator >= TICK_MS; ticks++) {
      accumulator -= TICK_MS;
      tick();
    }
    const slow = slowPumpLine(now() - t, t - loopStartedMs, ticks);
    if (slow) log("warn", slow);
    if (t - lastPingLogMs >= PING_LOG_MS) {
      lastPingLogMs = t;
      const ping = client.pingMs();
      info(`[ping] last=${Math.round(ping.last)}ms avg=${Math.round(ping.avg)}ms lod=${s.lod}`);
    }
  }

  const tick = () => {
    s.tick++;
    const t = now();
    resendClassIfDue();
    if (!s.confirmed) {
      requestToPlay();
      streamSpectator(t);
      return;
    }
    if (s.phase !== "spawned" && s.phase !== "dead" && t - s.confirmedAtMs >= SPAWN_WARP_WAIT_MS) {
      unconfirm("unspec confirmed but no spawn warp within 4s (server spawn failed?) — reverting to spectator stream + retrying");
      return;
    }
    hostRound(t);
    if (s.phase === "dead") return deadTick(t);
    recoveryChecks(t);
    if (s.phase !== "spawned" || !body) return;
    if (!s.loadoutBought && healthy()) buyLoadout();
    if (t - s.lodAtMs >= LOD_EVAL_MS) evaluateLod(t);
    const every = TICK_MS * s.lod;
    if ((s.tick + offset) % (every / TICK_MS) === 0) decide();
    if (s.confirmed && healthy() && copy) useZoneObjects(t, copy);
    step(t);
    combatStep(t);
    if (s.phase === "spawned") sendUpdate(t);
  };

  const useZoneObjects = (t: number, zoneCopy: BotZoneCopy) => {
    const teamVehicles = [...world.vehicles.values()].filter((v) => v.kind === "Computer" && v.health > 0 && s.team >= 0 && v.team === s.team);
    const moment = { nowMs: t, x: s.x, y: s.y, playerId: s.playerId, team: s.team, flags: world.flags, teamVehicles, defendedRoom: null };
    openNearSwitches(objectUse, zoneCopy, moment, client, info);
    pickUpNearFlags(objectUse, zoneCopy.shared.objects, moment, client, info);
    carryFlag(objectUse, zoneCopy.shared.objects, moment, client, info);
  };

  const recoveryChecks = (t: number) => {
    if (rideDeathResyncDue(recovery, t, (id) => (world.vehicles.get(id)?.health ?? 0) > 0)) {
      info("ride-death eject: ride still alive server-side after 700ms — sent resync join to base");
      client.sendPlayerJoin(s.baseVehicleId);
    }
    const seenType = world.players.get(s.playerId)?.vehicleTypeId ?? 0;
    const simulated = Number(copy?.vehicle?.id ?? 0);
    const warning = s.phase === "spawned" ? ghostResyncDue(recovery, t, seenType, String(shared?.zone.vehicles.get(seenType)?.name ?? ""), simulated) : null;
    if (!warning) return;
    log("warn", warning);
    client.sendPlayerJoin(s.baseVehicleId);
    suppress(300);
  };

  const streamSpectator = (t: number) => {
    if (!s.spectating || s.unspecAttempts >= 5 || suppressed() || t - s.lastSpectatorUpdateMs < SPECTATOR_UPDATE_MS) return;
    s.lastSpectatorUpdateMs = t;
    client.sendSpectatorUpdate(Math.max(0, Math.trunc(s.x)), Math.max(0, Math.trunc(s.y)), 0);
  };

  const deadTick = (t: number) => {
    if (t - s.deadSinceMs >= DEAD_REJOIN_MS) {
      unconfirm(null);
      s.deadSinceMs = t;
      return;
    }
    if (t - s.lastDeadUpdateMs < DEAD_UPDATE_MS || s.vehicleId === 0 || suppressed()) return;
    s.lastDeadUpdateMs = t;
    const pos = sentPosition(positionKeeper, s.x, s.y, t, false);
    client.sendPlayerUpdate({ energy: 0, itemId: 0, health: 0, velocityX: 0, velocityY: 0, velocityZ: 0, positionX: pos.x, positionY: pos.y, positionZ: 0, yaw: yawOf(), direction: 0 });
  };

  const buyLoadout = () => {
    s.loadoutBought = true;
    if (!shared || !cls) return;
    shopZone ??= classList(shared.zone).shopZone;
    const build = config.randomBuilds ? "random" : config.ovd && shopZone ? "smart" : "none";
    const plan = planLoadout({
      ...{ zone: shared.zone, cls, held: s.inventoryHeld, cash: s.cash, startCash: shared.rules.startCash, build, globalSeat: config.globalSeat },
      ...{ energy: s.maxEnergy > 0 ? s.maxEnergy : null, previousShopGuns: shopGuns, ...weightLimits(shared, cls) },
    });
    if (plan.pruned.length > 0) info(`[chaos] kit re-comp: pruned ${plan.pruned.join(", ")}`);
    [shopGuns, cls.arsenal, cls.primary] = [plan.shopGuns, plan.arsenal, plan.primary];
    s.arsenal = plan.arsenal.map((w) => ({ id: w.itemId, name: w.name }));
    s.primary = plan.primary ? { name: plan.primary.name, fireDelay: plan.primary.fireDelay, drain: plan.primary.drain } : null;
    const { buys } = plan;
    equipment.lastBuyList = new Set(buys.map((b) => b.itemId));
    for (const sale of plan.sells) client.sendShop(sale.itemId, -sale.quantity);
    const delay = s.spawnCount > 1 ? (config.globalSeat % 12) * 300 : 0;
    const send = () => {
      if (!stopped) for (const b of buys) client.sendShop(b.itemId, b.quantity);
    };
    if (delay > 0) timers.setTimeout(send, delay);
    else send();
  };

  const evaluateLod = (t: number) => {
    s.lodAtMs = t;
    s.lod = config.serverCommands ? 1 : swarmLevelOfDetail(recentPlayers(world, s.playerId, t, SEEN_MS), config.alias, s.x, s.y, s.team);
  };

  const hostRound = (t: number) => {
    if (!config.serverCommands || s.spawnCount === 0) return;
    roundHost ??= createRoundHost(config.serverCommands);
    const seated = recentPlayers(world, s.playerId, t, SEATED_SEEN_MS).length + 1;
    const moment = { nowMs: t, rosterSize: config.rosterSize, seated, lastRoundMs: s.lastRoundMs, seriesDoneMs: s.seriesDoneMs };
    roundHostStep(roundHost, moment, (command) => client.sendChat(0, command), info);
  };

  const decide = () => {
    try {
      intent = brain.decide(observe());
    } catch (err) {
      log("warn", `brain ${brain.name} failed (${errorText(err)})`);
      intent = {};
    }
    if (s.lod >= 2 && Math.floor(s.tick / (10 * s.lod)) % 2 === 1) intent = { ...intent, fire: false };
    if (intent.chat?.text) client.sendChat(intent.chat.chatType ?? 2, intent.chat.text, intent.chat.recipient ?? "", intent.chat.bong ?? 0);
    carryOut();
    if (config.sayThoughts && s.phase === "spawned" && cls) {
      const weapon = weaponForShot({ intent, cls, inventory: s.inventoryHeld, vehicleTarget: null });
      const moving = !!(intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight);
      const line = narrate(narrator, now(), weapon && { id: weapon.itemId, name: weapon.name }, intent.debug ?? "", !!intent.fire, moving);
      if (line) client.sendChat(0, line);
    }
  };

  const flush = () => {
    lastSent = null;
    sendUpdate(now());
  };

  const carryOut = () => {
    const t = now();
    const ready = s.phase === "spawned" && s.confirmed;
    if (ready && shared && cls) {
      const vehicle = (shared.zone.vehicles.get(cls.setup.vehicleId) ?? shared.startVehicle) as Record<string, unknown> | null;
      const weapon = (weaponForShot({ intent, cls, inventory: s.inventoryHeld, vehicleTarget: null }) ?? cls.primary)?.itemId ?? 0;
      const shed = { nowMs: t, inventory: s.inventoryHeld, items: shared.zone.items, arsenal: cls.arsenal.map((w) => w.itemId), currentWeaponId: weapon };
      const place = { activeUtilities: cls.activeUtilities, vehicleName: String(vehicle?.name ?? ""), ...weightLimits(shared, cls), x: s.x, y: s.y };
      const gone = shedWeight(equipment, { ...shed, ...place }, client, flush, info);
      if (gone !== null) cls.arsenal = cls.arsenal.filter((w) => w.itemId !== gone);
      const leavingOrCarrying = noFireHere() || carriedFlagId(world.flags, s.playerId) !== 0;
      const upkeep = { world, cls, items: shared.zone.items, vehicle, home, teamplay: config.personality?.teamplay ?? null, lastHitMs: combat?.lastHit?.ms ?? null };
      const regroup = bodyUpkeep(upkeepClock, t, { state: s, ...upkeep, leavingOrCarrying, log: info });
      const parts = { world, client, cls, zone: shared, level: copy?.level ?? null, vehicle, direction: yawOf(), antiFire: !!body && t < body.tickAntiFire };
      holdStill = carryOutBodyUse(regroup ? { ...intent, useWarpItem: regroup } : intent, actionClock, t, { state: s, ...parts, healthy: healthy(), flush, log: info });
    }
    if (intent.enterVehicle !== undefined) enterVehicle(equipment, world, intent.enterVehicle, ready, s.x, s.y, t, client, flush, info);
    if (intent.exitVehicle && exitVehicle(equipment, world, s.playerId, s.baseVehicleId, s.phase === "spawned", t, client, info)) endRide();
  };

  const step = (t: number) => {
    if (!body) return;
    const input = inputOf(t);
    const aimed = intent.aimWorldX !== undefined && intent.aimWorldY !== undefined && t >= s.holdUntilMs;
    const params = copy?.params ?? vehicleParamsOf(null);
    movementStep(body, input, params, stepOptions({ map: copy?.map ?? null, nowMs: t, mode: aimed ? "mouse" : "keyboard" }));
    s.x = body.x;
    s.y = body.y;
  };

  const inputOf = (t: number) => {
    return t < s.holdUntilMs || holdStill ? createInput() : inputOfIntent(intent);
  };

  const yawOf = () => (body ? ((Math.round(body.direction) % 240) + 240) % 240 : 0);
  const moveKeys = () => ["forward", "backward", "strafeLeft", "strafeRight"].filter((k) => intent[k as keyof Intent]).join("+") || "none";

  const noFireHere = () => {
    if (!shared || !copy) return false;
    const zone = shared.zone;
    const weapons = (cls?.arsenal ?? []).map((w) => zone.items.get(w.itemId)).filter((i): i is Item => i?.itemType === ItemType.Projectile);
    return inNoFireZone(copy.level, shared.rules.noFireTerrains, s.x, s.y, weapons);
  };

  const vehicleTargetOf = (): VehicleTarget | null => {
    const v = intent.fireTargetVehicleId ? world.vehicles.get(intent.fireTargetVehicleId) : undefined;
    if (!v || v.kind !== "Computer") return null;
    const type = shared?.zone.vehicles.get(v.typeId) as Record<string, unknown> | undefined;
    return { armours: (type?.armours as Armour[] | undefined) ?? [], weight: Number(type?.weight) || 0, distance: Math.hypot(v.x - s.x, v.y - s.y) };
  };

  const tryFire = (t: number): number => {
    if (!cls) return 0;
    const enemyDistances = recentPlayers(world, s.playerId, t, MIN_RANGE_SEEN_MS)
      .filter((p) => s.team >= 0 && p.team >= 0 && p.team !== s.team && p.health > 0)
      .map((p) => Math.hypot(p.x - s.x, p.y - s.y));
    const moving = !!(intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight);
    const gates = { antiFire: !!body && t < body.tickAntiFire, noFireZone: noFireHere(), enemyDistances, moving, vehicleTarget: vehicleTargetOf() };
    const moment = { nowMs: t, intent, cls, inventory: s.inventoryHeld, energy: s.energy, ...gates };
    return pullTrigger(trigger, moment, (amount) => (s.energy = Math.max(0, s.energy - amount)), info);
  };

  const sendUpdate = (t: number) => {
    if (!body || suppressed() || s.spectating || !healthy()) return;
    const itemId = tryFire(t);
    const topSpeed = copy?.params.rollTopSpeed ?? 2400;
    const vx = sentVelocity(body.ivx, topSpeed, false);
    const vy = sentVelocity(body.ivy, topSpeed, false);
    const moment = { nowMs: t, firing: itemId > 0, health: Math.round(s.hp), moveDirection: moveKeys(), vx, vy, lod: s.lod, ghost: s.ghost };
    if (!updateDue(lastSent, moment)) return;
    const pos = sentPosition(positionKeeper, body.x, body.y, t, true);
    client.sendPlayerUpdate({
      energy: Math.floor(s.energy),
      itemId,
      health: Math.round(s.hp),
      velocityX: vx,
      velocityY: vy,
      velocityZ: 0,
      positionX: pos.x,
      positionY: pos.y,
      positionZ: 0,
      yaw: yawOf(),
      direction: 0,
      activeEquip: cls?.activeUtilities ?? [],
    });
    lastSent = { atMs: t, health: moment.health, moveDirection: moment.moveDirection, vx, vy };
    // the own shot flies here too, so its explosion can be reported where it happens
    if (itemId > 0 && combat) takeIncomingShot(combat, { firerPlayerId: s.playerId, firerVehicleId: 0, team: s.team, itemId, x: pos.x, y: pos.y, direction: yawOf(), vx, vy }, s, t, copy?.level ?? null);
  };

  // ---- what the brain sees -----------------------------------------------------------------

  const driveProfile = () => {
    const params = copy?.params ?? vehicleParamsOf(null);
    if (profile?.params !== params) {
      profile = { params, profile: driveProfileOf(params) };
      info(driveProfileLine(profile.profile));
    }
    return profile.profile;
  };

  const fireWarnings = () => {
    if (!combat || !shared) return [];
    const self = { x: s.x, y: s.y, playerId: s.playerId, triggerRadius: Math.max(1, Number(copy?.vehicle?.triggerRadius) || 8) };
    return incomingFire(fireWatch, combat.world.projectiles, shared.zone.items, combat.defs, self, copy?.level ?? null);
  };

  function observe(): Observation {
    return buildObservation({
      nowMs: now(),
      self: observedSelf(s, body, copy),
      team: s.team,
      world,
      zone: shared?.zone ?? null,
      copy,
      arsenal: cls?.arsenal ?? [],
      primary: cls?.primary ?? null,
      ammoOf: (w) => ammoOf(w, s.inventoryHeld),
      inventory: s.inventoryHeld,
      riding: equipment.ride.ridingId !== 0,
      incomingFire: fireWarnings(),
      noFire: noFireHere(),
      driveProfile: driveProfile(),
      predict: (wanted, ticks) => (body ? predictStates(body, wanted, ticks, copy?.params ?? vehicleParamsOf(null), copy?.map ?? null, now()) : []),
      classId: Number(copy?.vehicle?.classId ?? 0) || 0,
      portalCache,
      carriedFlagId: carriedFlagId(world.flags, s.playerId),
    });
  }

  // ---- lifecycle --------------------------------------------------------------------------

  const start = () => {
    loadZone();
    s.phase = "connecting";
    unsubscribe = client.on(onEvent);
    client.connect(config.proxyUrl, config.addr, config.bindAddr);
  };

  function stop() {
    if (stopped) return;
    stopped = true;
    if (loopTimer !== null) timers.clearInterval(loopTimer);
    loopTimer = null;
    unsubscribe?.();
    client.disconnect();
  }

  const report = (): BotReportState => {
    const t = now();
    s.players = recentPlayers(world, s.playerId, t, SEEN_MS).map((p) => ({ id: p.id, team: p.team, x: p.x, y: p.y, hp: p.health, seenAtMs: p.seenAtMs }));
    s.brain = brain.name;
    return s;
  };

  return {
    start,
    stop,
    status: () => statusOf(report()),
    inspect: (nowMs) => inspectionOf(report(), nowMs),
    state: () => s,
    pump,
    observe,
  };
}
