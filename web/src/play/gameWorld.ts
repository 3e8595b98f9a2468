// The live world of the game canvas and its per-frame step: the ordered sections, each timed by the
// section profiler. Sections that later work of the game fills in are hooks, no-ops until then.
import type { Camera } from "../game/camera";
import { encumbrance, type AimMode } from "../game/physics";
import type { ProjectileDef } from "../game/projectileDef";
import { createProjectileWorld, type ProjectileWorld } from "../game/projectiles";
import { updateProjectileWorld, type WorldUpdate } from "../game/projectileWorld";
import { mulberry32, type RandomSource } from "../game/random";
import { defaultVisionTable, TILE_PX, type SimLevel, type VisionType } from "../game/terrain";
import { resetNonFinite } from "../game/botAi/movement";
import { createWeaponState, reloadTimeMs, switchWeapon, type WeaponMemory, type WeaponState } from "../game/weapons";
import { beginSection, createSectionProfiler, endSection, type SectionProfiler } from "../render/sectionProfiler";
import { autoPickup, createPickupState, type GroundItem, type PickupState } from "./autoPickup";
import { createDummyList, type DummyList } from "./dummies";
import { createLocalPlayer, effectiveParams, noModifiers, stepLocalPlayer, vehicleMapFor, type LocalPlayer, type UtilityModifiers } from "./localPlayer";
import { createMoveOrder, createTargetLock, stepMoveOrder, stepTargetLock, straightSteer, type Interaction, type MoveOrder, type Steer, type TargetLock } from "./playerOrders";
import { aliasReader, emptyHud, emptyHudStatus, fillHud, fillPlayerList, PLAYER_LIST_EVERY_MS, updateVisibility, type HudData, type HudStatus, type PlayerListEntry } from "./snapshots";

/** The per-frame sections, in their order. */
export const SECTIONS = [
  "physics", "lio", "floor", "entCull", "chunkGen", "fow", "localFire", "sim", "hits", "botMove", "botObj", "botMisc",
  "botRender", "turretAI", "playerCombat", "botSpriteRender", "turretHpBars", "dmgNumbers", "renderHud", "sort",
] as const;
export type SectionName = (typeof SECTIONS)[number];
/** Sections whose work belongs to later sections of the game; each is a hook, a no-op by default. */
export const HOOK_SECTIONS: readonly SectionName[] = SECTIONS.filter((s) => s !== "physics" && s !== "sim");

export type SectionHook = (world: GameWorld, dt: number, dtLong: number) => void;

export interface GameConfig {
  speed: number;
  playgroundMode: boolean;
  spectator: boolean;
  aimMode: AimMode;
  rotateTimeMs: number;
  inputBlocked: boolean;
  godMode: boolean;
  noAmmo: boolean;
  itemPickupDistance: number;
  netConnected: boolean;
  warpDamageIgnoreTime: number;
  cfgWeightNormalMax: number;
  cfgWeightStopMax: number;
  cfgCombatAwarenessTime: number;
}

export const defaultGameConfig = (): GameConfig => ({
  speed: 1,
  playgroundMode: false,
  spectator: false,
  aimMode: "keyboard",
  rotateTimeMs: 250,
  inputBlocked: false,
  godMode: false,
  noAmmo: false,
  itemPickupDistance: 96,
  netConnected: false,
  warpDamageIgnoreTime: 100,
  cfgWeightNormalMax: 0,
  cfgWeightStopMax: 0,
  cfgCombatAwarenessTime: 0,
});

export interface PlayerStats {
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  kills: number;
  deaths: number;
  bounty: number;
  cash: number;
  experience: number;
  lastKilledName: string;
  lastKillerName: string;
  warpInvulnUntil: number;
  lastShotX: number;
  lastShotY: number;
}

export interface GameCallbacks {
  stopPrefireSound: () => void;
  /** The item switched to: its prefire picture is loaded ahead of its first prefire. */
  loadPrefireGraphic: (itemId: number) => void;
  playPickupSound: () => void;
  addToInventory: (itemId: number, quantity: number) => void;
  sendPickup: (dropId: number, quantity: number) => void;
  pickupAllowed: (item: GroundItem) => number;
  perform: (interaction: Interaction) => void;
  onHud: (hud: HudData) => void;
  onPlayerList: (list: PlayerListEntry[]) => void;
}

export interface GameWorld {
  config: GameConfig;
  level: SimLevel | null;
  vision: VisionType[];
  vehicle: Record<string, unknown> | null;
  utilities: UtilityModifiers;
  carriedWeight: number;
  player: LocalPlayer;
  stats: PlayerStats;
  dummies: DummyList;
  projectiles: ProjectileWorld;
  defs: Map<number, ProjectileDef>;
  worldUpdate: WorldUpdate;
  weapon: WeaponState;
  weaponMemory: Map<number, WeaponMemory>;
  itemId: number;
  prevItemId: number;
  moveOrder: MoveOrder;
  targetLock: TargetLock;
  pickup: PickupState;
  groundItems: GroundItem[];
  serverItems: GroundItem[];
  camera: Camera;
  fps: number;
  nowMs: number;
  hud: HudData;
  hudStatus: HudStatus;
  playerList: PlayerListEntry[];
  lastPlayerListMs: number;
  profiler: SectionProfiler;
  hooks: Record<SectionName, SectionHook>;
  steer: Steer;
  callbacks: GameCallbacks;
  readAlias: (now: number) => string;
}

const noop = () => {};

export function createGameWorld(now: () => number, random: RandomSource = mulberry32(Date.now() >>> 0)): GameWorld {
  const defs = new Map<number, ProjectileDef>();
  const hooks = Object.fromEntries(SECTIONS.map((s) => [s, noop])) as unknown as Record<SectionName, SectionHook>;
  const player = createLocalPlayer();
  return {
    config: defaultGameConfig(),
    level: null,
    vision: defaultVisionTable(),
    vehicle: null,
    utilities: noModifiers(),
    carriedWeight: 0,
    player,
    stats: { hp: 100, maxHp: 100, energy: 0, maxEnergy: 0, kills: 0, deaths: 0, bounty: 0, cash: 0, experience: 0, lastKilledName: "", lastKillerName: "", warpInvulnUntil: 0, lastShotX: 0, lastShotY: 0 },
    dummies: createDummyList(),
    projectiles: createProjectileWorld(random),
    defs,
    worldUpdate: { defs, defaultDef: null, level: null, targets: null, onTick: null },
    weapon: createWeaponState(),
    weaponMemory: new Map(),
    itemId: 0,
    prevItemId: 0,
    moveOrder: createMoveOrder(),
    targetLock: createTargetLock(),
    pickup: createPickupState(),
    groundItems: [],
    serverItems: [],
    camera: { x: player.body.x, y: player.body.y, zoom: 1, lastX: player.body.x, lastY: player.body.y },
    fps: 0,
    nowMs: 0,
    hud: emptyHud(),
    hudStatus: emptyHudStatus(),
    playerList: [],
    lastPlayerListMs: -Infinity,
    profiler: createSectionProfiler(now),
    hooks,
    steer: straightSteer,
    callbacks: {
      stopPrefireSound: noop,
      loadPrefireGraphic: noop,
      playPickupSound: noop,
      addToInventory: noop,
      sendPickup: noop,
      pickupAllowed: (g) => g.quantity,
      perform: noop,
      onHud: noop,
      onPlayerList: noop,
    },
    readAlias: aliasReader(() => (typeof localStorage === "undefined" ? null : localStorage)),
  };
}

/** Loads a level and the local vehicle: the vehicle's view of the map and its parameters. */
export function setLevel(w: GameWorld, level: SimLevel, vehicle: Record<string, unknown> | null): void {
  w.level = level;
  w.vehicle = vehicle;
  w.worldUpdate.level = level;
  w.player.map = vehicleMapFor(level, vehicle);
  refreshParams(w);
}

/** The carried weight and the limits in force: the vehicle's own, else the zone's. */
function weightLimits(w: GameWorld): { carried: number; normal: number; stop: number } {
  const v = w.vehicle;
  const limit = (x: unknown, fallback: number) => (typeof x === "number" && Number.isFinite(x) && x >= 0 ? x : fallback);
  return { carried: w.carriedWeight, normal: limit(v?.normalWeight, w.config.cfgWeightNormalMax), stop: limit(v?.stopWeight, w.config.cfgWeightStopMax) };
}

export function refreshParams(w: GameWorld): void {
  const v = w.vehicle;
  const num = (x: unknown) => (typeof x === "number" && Number.isFinite(x) ? x : -1);
  const e = encumbrance(w.carriedWeight, num(v?.normalWeight), num(v?.stopWeight), w.config.cfgWeightNormalMax, w.config.cfgWeightStopMax);
  const scale = e.status === "normal" && e.speedScale === 1 ? 1 : Math.max(0.0001, e.speedScale);
  w.player.params = effectiveParams(v, w.utilities, scale);
}

function itemSwitch(w: GameWorld): void {
  if (w.itemId === w.prevItemId) return;
  const incoming = w.defs.get(w.itemId);
  w.callbacks.stopPrefireSound();
  w.callbacks.loadPrefireGraphic(w.itemId);
  if (incoming) {
    switchWeapon(w.weapon, {
      memory: w.weaponMemory,
      outgoing: w.defs.get(w.prevItemId) ?? null,
      incoming,
      now: w.nowMs,
      ammoAvailable: true,
      incomingIsWarp: false,
      outgoingGrantTime: 0,
      incomingGrantTime: 0,
    });
  }
  w.prevItemId = w.itemId;
}

function physicsSection(w: GameWorld, dt: number, dtLong: number): void {
  itemSwitch(w);
  const p = w.player;
  const c = w.config;
  const active = c.playgroundMode && p.alive && !c.spectator;
  if (active) {
    const driving = stepMoveOrder(w.moveOrder, p.body, dt, {
      dummies: w.dummies.list,
      params: p.params,
      thrustDisabled: w.nowMs > 0 && w.nowMs < p.body.tickAntiThrust,
      steer: w.steer,
      perform: w.callbacks.perform,
    });
    stepLocalPlayer(p, dtLong, c.speed, w.nowMs, driving ? "keyboard" : c.aimMode, c.rotateTimeMs);
    const def = w.defs.get(w.itemId);
    stepTargetLock(w.targetLock, p.body, w.dummies.list, {
      mouseAim: c.aimMode === "mouse",
      rotateLeft: p.input.rotateLeft,
      rotateRight: p.input.rotateRight,
      muzzleVelocity: def?.muzzleVelocity ?? 0,
      inheritedSpeed: def?.inheritedSpeed ?? 0,
      rollRotate: p.params.rollRotate,
    });
    autoPickup(w.pickup, w.groundItems, w.serverItems, {
      now: w.nowMs,
      x: p.body.x,
      y: p.body.y,
      alive: p.alive,
      spectating: c.spectator,
      connected: c.netConnected,
      distance: c.itemPickupDistance,
      allowed: w.callbacks.pickupAllowed,
      addToInventory: w.callbacks.addToInventory,
      playPickupSound: w.callbacks.playPickupSound,
      sendPickup: w.callbacks.sendPickup,
    });
  } else if (!p.alive) {
    stepLocalPlayer(p, dtLong, c.speed, w.nowMs, c.aimMode, c.rotateTimeMs);
    w.moveOrder.active = false;
  }
  if (!c.spectator) {
    w.camera.x = p.drawX;
    w.camera.y = p.drawY;
  }
  fillHud(w.hud, {
    player: p,
    weapon: w.weapon,
    weaponItemId: w.itemId,
    reloadMs: reloadTimeMs(w.defs.get(w.itemId) ?? { reloadDelayNormal: 0, reloadDelayAsync: 0, reloadDelayPartial: 0, reloadDelayAsyncPartial: 0 }),
    now: w.nowMs,
    zoom: w.camera.zoom,
    fps: w.fps,
    cameraX: w.camera.x,
    cameraY: w.camera.y,
    stats: w.stats,
    alias: w.readAlias(w.nowMs),
    weight: weightLimits(w),
  });
  w.callbacks.onHud(w.hud);
  if (w.nowMs - w.lastPlayerListMs >= PLAYER_LIST_EVERY_MS) {
    w.lastPlayerListMs = w.nowMs;
    const v = w.vehicle;
    const n = (x: unknown, d: number) => (typeof x === "number" && Number.isFinite(x) && x > 0 ? x : d);
    updateVisibility(w.dummies.list, [{ x: p.body.x, y: p.body.y, facing: p.body.aimAngle }], {
      level: w.level,
      table: w.vision,
      distanceTiles: n(v?.losDistance, 256),
      coneDeg: n(v?.losAngle, 100),
      xray: Boolean(v?.losXRay),
      awarenessMs: n(v?.combatAwarenessTime, w.config.cfgCombatAwarenessTime) * 10,
    }, w.nowMs);
    fillPlayerList(w.playerList, w.dummies.list, () => null, () => 0);
    w.callbacks.onPlayerList(w.playerList);
  }
}

/**
 * After the dummies moved: a local dummy whose motion went non-finite, or that stands more than 1000 px
 * outside the map, goes back to the map spawn.
 */
export function guardDummies(w: GameWorld, log: (line: string) => void = (l) => console.warn(l)): void {
  const lv = w.level;
  const mapW = lv ? lv.width * TILE_PX : Infinity;
  const mapH = lv ? lv.height * TILE_PX : Infinity;
  for (const d of w.dummies.list) {
    if (d.isNetPlayer) continue;
    const reset = resetNonFinite(d.body, w.player.spawnX, w.player.spawnY, mapW, mapH);
    if (reset?.position) log(`[OOB BOT] ${d.name}: reset to the map spawn`);
  }
}

/** One frame: every section in order. `dt` is capped at 100 ms, `dtLong` at 500 ms. */
export function stepGame(w: GameWorld, dt: number, dtLong: number, now: number): void {
  if (Number.isFinite(now)) w.nowMs = now;
  const prof = w.profiler;
  for (const name of SECTIONS) {
    beginSection(prof, name);
    if (name === "physics") physicsSection(w, dt, dtLong);
    else if (name === "sim") updateProjectileWorld(w.projectiles, dt, w.config.speed, w.worldUpdate);
    w.hooks[name](w, dt, dtLong);
    if (name === "botMove") guardDummies(w);
  }
  endSection(prof);
}
