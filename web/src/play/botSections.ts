// The offline bots in the live world: the "botMove" section runs the bot AI over the dummies, fires
// the bots' shots and revives dead bots; the record here holds the AI's state, its settings (the
// playground's dummy configuration) and its own seeded random stream.
import { dcos, dsin } from "../game/detTrig";
import type { Item } from "../formats/itm";
import { createBotSystem, isLocalBot, stepBots, type BotFrame, type BotShot, type BotSystem } from "../game/botAi/botBrain";
import { defaultBotSettings, type BotActor, type BotSettings, type BotVehicle } from "../game/botAi/botTypes";
import type { BotWeaponInfo } from "../game/botAi/botWeapons";
import type { NavGrid } from "../game/gridPath";
import { analyseWeapon } from "../game/botAi/weaponAnalysis";
import { portalJump, respawnPoint, sideTeamNumber, sideWarpFields } from "../game/botAi/botWarps";
import type { BotObjectiveWorld } from "../game/botAi/objectiveStep";
import { purchaseOnRespawn } from "../game/botAi/purchase";
import { usableWarpFields } from "../game/world/mapObjects";
import { fireProjectile } from "../game/projectiles";
import { mulberry32, type RandomSource } from "../game/random";
import { nearestWalkable, TILE_PX } from "../game/terrain";
import { combatOf } from "./combatSection";
import type { Dummy } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { effectiveParams, noModifiers } from "./localPlayer";
import { attachedOf } from "./mapObjectState";

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export interface BotAi {
  system: BotSystem;
  random: RandomSource;
  /** The clock of the frame budgets (performance time; tests inject their own). */
  clock: () => number;
  log: (line: string) => void;
  grid: NavGrid | null;
  gridOf: unknown;
  shots: number;
}

const worlds = new WeakMap<GameWorld, BotAi>();

const defaultClock = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

/** The bot AI of a world, created (with its section installed) on first use. */
export function botAiOf(w: GameWorld): BotAi {
  let ai = worlds.get(w);
  if (!ai) {
    ai = { system: createBotSystem(defaultBotSettings()), random: mulberry32(Date.now() >>> 0), clock: defaultClock, log: (l) => console.warn(l), grid: null, gridOf: null, shots: 0 };
    worlds.set(w, ai);
    const prev = w.hooks.botMove;
    const self = ai;
    w.hooks.botMove = (world, dt, dtLong) => {
      prev(world, dt, dtLong);
      botMoveSection(w, self, dt);
    };
  }
  return ai;
}

/** Settings from the playground's dummy configuration (only the fields the AI knows are taken). */
export function applyBotSettings(ai: BotAi, partial: Partial<BotSettings> & Record<string, unknown>): void {
  const s = ai.system.settings as unknown as Record<string, unknown>;
  for (const key of Object.keys(defaultBotSettings())) if (partial[key] !== undefined) s[key] = partial[key];
}

/** The navigation grid: the level's physics values, void floors as walls (rebuilt when the level changes). */
function gridFor(w: GameWorld, ai: BotAi): NavGrid | null {
  const level = w.level;
  if (!level) return null;
  if (ai.gridOf === level && ai.grid) return ai.grid;
  const tiles = new Uint8Array(level.physics);
  if (level.voidFloorIds && level.floorIds) for (let i = 0; i < tiles.length; i++) if (level.voidFloorIds[level.floorIds[i]]) tiles[i] = 31;
  ai.grid = { width: level.width, height: level.height, tiles };
  ai.gridOf = level;
  return ai.grid;
}

function vehicleRecord(w: GameWorld, d: BotActor): Rec | null {
  const a = attachedOf(w);
  return a?.catalog.vehicle(d.vehicleId) ?? combatOf(w).vehicles.get(d.vehicleId) ?? w.vehicle;
}

function botVehicle(w: GameWorld, d: BotActor): BotVehicle {
  const v = vehicleRecord(w, d);
  return {
    params: effectiveParams(v, noModifiers(), 1), losDistance: n(v?.losDistance, 256), losAngle: n(v?.losAngle), losXRay: Boolean(v?.losXRay),
    physicalRadius: n(v?.physicalRadius, 12),
  };
}

function weaponInfo(w: GameWorld, itemId: number): BotWeaponInfo | null {
  const def = w.defs.get(itemId);
  if (!def) return null;
  const items = combatOf(w).items as unknown as ReadonlyMap<number, Item>;
  const rec = items.get(itemId);
  const a = rec ? analyseWeapon(rec, items) : null;
  const speed = def.muzzleVelocity / 1000;
  return {
    itemId, fireDelay: def.fireDelay, prefireDelay: def.prefireDelay, clip: def.ammoCapacity,
    reloadMs: Math.max(100, (def.reloadDelayNormal || 10) * 10), speed, range: a?.range ?? speed * Math.abs(def.aliveTime),
    category: a?.category ?? "direct", movementCancelsPrefire: Boolean(rec?.movementCancelsPrefire),
  };
}

function fireShot(w: GameWorld, d: Dummy, s: BotShot): void {
  const def = w.defs.get(s.itemId);
  if (!def) return;
  const rec = combatOf(w).items.get(s.itemId);
  const barrel = n(rec?.barrelLength) || 20;
  const b = d.body;
  fireProjectile(w.projectiles, def, {
    x: s.x + dcos(s.angle) * barrel, y: s.y + dsin(s.angle) * barrel, baseHeight: n(rec?.fireHeight, 28) || 28,
    owner: d.team === "player" ? "dummy_player" : "dummy_enemy", ownerDummyIdx: s.botIdx, aim: s.angle,
    shooterVx: b.vx / 1500, shooterVy: b.vy / 1500,
  });
  // Firing breaks cloak and stealth.
  d.cloakBreakTimer = w.nowMs;
  d.stealthBreakTimer = w.nowMs;
}

const sideTeam = (w: GameWorld, d: BotActor) => {
  const a = attachedOf(w);
  return a ? sideTeamNumber(d.team, a.team, a.sys.warpFields) : -1;
};

/** A warp field of the bot's side, else 200 px from the map spawn (moved out of walls). */
function respawnAt(w: GameWorld, d: BotActor, random: RandomSource): { x: number; y: number } {
  const p = w.player;
  const at = respawnPoint(attachedOf(w)?.sys.warpFields ?? [], sideTeam(w, d), { x: p.spawnX, y: p.spawnY }, random);
  if (at.field) return at;
  return (w.level && nearestWalkable(w.level, at.x, at.y)) || { x: at.x, y: at.y };
}

/** Bots that walk into a portal open to their side jump to a usable field of its destination group, with their flags. */
function portalJumps(w: GameWorld, ai: BotAi): void {
  const a = attachedOf(w);
  if (!a || a.sys.portals.length === 0) return;
  const list = w.dummies.list;
  const living = 1 + list.filter((d) => d.alive).length;
  list.forEach((d, i) => {
    const brain = d.brain;
    if (!brain || !d.alive || !isLocalBot(d)) return;
    const team = sideTeam(w, d);
    const fieldsOf = (group: number) => usableWarpFields(a.sys, group, team, living);
    const bot = { x: d.body.x, y: d.body.y, ageMs: w.nowMs - brain._spawnTime, wasInside: brain.wasInsidePortal };
    const { jump, inside } = portalJump(bot, a.sys.portals, team, fieldsOf, ai.random);
    brain.wasInsidePortal = inside;
    if (!jump) return;
    d.body.x = d.body.prevX = jump.x;
    d.body.y = d.body.prevY = jump.y;
    brain.pathCache = null;
    for (const f of a.sys.flags) {
      if (f.isCarried && f.carriedByBotIdx === i) Object.assign(f, { x: jump.x, y: jump.y });
    }
  });
}

/**
 * A team's base: the home of a flag it owns, else the middle of its side's warp fields, else the map
 * spawn. No switch guards it: the map gives no objective configuration of its own.
 */
function baseOf(w: GameWorld, team: number): { x: number; y: number; closedSwitch: null } {
  const sys = attachedOf(w)?.sys;
  const own = sys?.flags.find((f) => f.carriable && f.ownerTeam === team);
  if (own) return { x: own.homeX, y: own.homeY, closedSwitch: null };
  const fields = sys ? sideWarpFields(sys.warpFields, team) : [];
  if (fields.length) {
    const x = fields.reduce((s, f) => s + f.area.x, 0) / fields.length;
    const y = fields.reduce((s, f) => s + f.area.y, 0) / fields.length;
    return { x, y, closedSwitch: null };
  }
  return { x: w.player.spawnX, y: w.player.spawnY, closedSwitch: null };
}

function objectiveWorld(w: GameWorld): BotObjectiveWorld | undefined {
  const a = attachedOf(w);
  if (!a || a.sys.flags.length === 0) return undefined;
  return { flags: a.sys.flags, teamOf: (d) => sideTeam(w, d), baseOf: (team) => baseOf(w, team) };
}

export function botFrame(w: GameWorld, ai: BotAi, dtMs: number): BotFrame {
  const p = w.player;
  const level = w.level;
  return {
    actors: w.dummies.list,
    player: { x: p.body.x, y: p.body.y, vx: p.body.vx, vy: p.body.vy, alive: p.alive, spectating: w.config.spectator, hp: w.stats.hp, maxHp: w.stats.maxHp },
    level, vision: w.vision, grid: gridFor(w, ai), now: w.nowMs, dtMs, speed: w.config.speed, clock: ai.clock, random: ai.random,
    mapWidthPx: (level?.width ?? 0) * TILE_PX, mapHeightPx: (level?.height ?? 0) * TILE_PX, spawn: { x: p.spawnX, y: p.spawnY },
    vehicleOf: (d) => botVehicle(w, d),
    weaponInfo: (id) => weaponInfo(w, id),
    respawnPoint: (d, random) => respawnAt(w, d, random),
    fire: (s) => {
      ai.shots++;
      fireShot(w, w.dummies.list[s.botIdx], s);
    },
    log: ai.log,
    onRespawn: (d) => buyForBot(w, ai, d as Dummy, false),
    objectives: objectiveWorld(w),
  };
}

/** Buys the bot's build from the zone's store on a revive (or its first life) when bot purchasing is on. */
function buyForBot(w: GameWorld, ai: BotAi, d: Dummy, firstLife: boolean): void {
  const items = combatOf(w).items as unknown as ReadonlyMap<number, Item>;
  const store = [...items.values()].map((it) => ({ id: it.id, name: String(it.name ?? ""), buyPrice: n(it.buyPrice), maxAllowed: n(it.maxAllowed) }));
  const slots = (d.weaponSlots ??= []);
  const result = purchaseOnRespawn(ai.system.settings.purchase, { cash: d.cash, vehicleId: d.vehicleId, classId: d.classId, slots }, store, firstLife, (id) => n(items.get(id)?.ammoID, id) || id);
  if (!result) return;
  d.cash = result.cash;
  for (const line of result.skipped) ai.log(`[BOT BUY] ${d.name}: ${line}`);
}

function botMoveSection(w: GameWorld, ai: BotAi, dtMs: number): void {
  if (w.config.netConnected || !w.dummies.list.some((d) => d.isBot && !d.isNetPlayer)) return;
  for (const d of w.dummies.list) if (isLocalBot(d) && !d.brain) buyForBot(w, ai, d, true);
  stepBots(ai.system, botFrame(w, ai, dtMs));
  if (!ai.system.settings.dbgDisableLIO) portalJumps(w, ai);
}
