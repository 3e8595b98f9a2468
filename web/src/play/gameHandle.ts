// The operation handle through which the playground, the network controller and the client event
// handling act on the live world. Every operation acts at once; none waits for a frame. Operations
// whose work belongs to sections not built yet are named no-ops (see LATER_OPERATIONS).
import { clampZoom } from "../game/camera";
import { createBody } from "../game/physics";
import { TILE_PX, terrainAt } from "../game/terrain";
import { addDummy, createDummy, dummyLabel, removeDummyAt, type Side } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { warpLocalPlayer } from "./localPlayer";
import { clearMoveOrder, toggleTargetLock } from "./playerOrders";
import { remoteOperations } from "./remoteOps";
import type { HudData } from "./snapshots";
import { mapObjectOperations } from "./mapObjectOps";
import { vehicleOperations } from "./vehicleOps";
import { warpOperations } from "./warpOps";
import { groundOperations } from "./groundOps";
import { canvasUi, setPlacementMode } from "./canvasMenus";
import { playgroundOperations } from "./playgroundOps";
import { structureOperations } from "./structureOps";
import { replayOperations } from "./replayOps";
import { botOperations } from "./botOps";
import { weaponOperations } from "./weaponOps";
import { produceOperations } from "./produceOps";
import { prewarmTeamTextures } from "./teamPrewarm";

/** Operations that are present but do nothing until their section exists. */
export const LATER_OPERATIONS = [
  // the dummies' utilities (bot panels)
  "getDummyUtilities",
] as const;

export type LaterOperation = (typeof LATER_OPERATIONS)[number];

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function createGameHandle(w: GameWorld) {
  const p = w.player;
  const dummyAt = (i: number) => (Number.isInteger(i) ? w.dummies.list[i] : undefined);
  const ops = {
    // local input
    setFireHeld(held: boolean) {
      p.input.fire = Boolean(held);
    },
    isAutoMoveActive: () => w.moveOrder.active,
    setMoveInput(forward: boolean, backward: boolean, strafeLeft: boolean, strafeRight: boolean) {
      if (w.config.inputBlocked) return;
      p.input.forward = Boolean(forward);
      p.input.backward = Boolean(backward);
      p.input.strafeLeft = Boolean(strafeLeft);
      p.input.strafeRight = Boolean(strafeRight);
    },
    setAimDir(angle: number) {
      if (!finite(angle)) return;
      p.input.mouseWorldX = p.body.x + Math.cos(angle) * 600;
      p.input.mouseWorldY = p.body.y + Math.sin(angle) * 600;
    },
    setItem(itemId: number) {
      if (finite(itemId)) w.itemId = itemId;
    },
    setZoom(zoom: number) {
      w.camera.zoom = clampZoom(zoom);
    },
    /** The round-trip time to the zone, for the HUD. */
    setNetPing(ms: number) {
      if (finite(ms) && ms >= 0) w.hudStatus.ping = ms;
    },
    /** Bakes the team textures of these vehicles before players in them are first drawn. */
    prewarmTeamTextures: (vehicleIds: readonly number[]) => prewarmTeamTextures(w, Array.isArray(vehicleIds) ? vehicleIds : []),
    toggleTargetLock() {
      toggleTargetLock(w.targetLock, p.alive, p.body, "player", w.dummies.list);
    },
    // read-outs
    getHudData: (): HudData => ({ ...w.hud }),
    /** The shared HUD status record itself: sections and client events write into it. */
    getHudStatus: () => w.hudStatus,
    getDummyNames: () => w.dummies.list.map(dummyLabel),
    getDummyInfo: (i: number) => {
      const d = dummyAt(i);
      return d ? { name: d.name, team: d.team, hp: d.hp, maxHp: d.maxHp, alive: d.alive, x: d.body.x, y: d.body.y } : null;
    },
    getDummyPositions: () => w.dummies.list.map((d) => ({ x: d.body.x, y: d.body.y, alive: d.alive, team: d.team })),
    getDummyFullState: (i: number) => dummyAt(i) ?? null,
    getDummyCount: () => w.dummies.list.length,
    getCurrentTerrain: () => {
      const level = w.level;
      if (!level) return -1;
      const tx = Math.floor(p.body.x / TILE_PX);
      const ty = Math.floor(p.body.y / TILE_PX);
      if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) return -1;
      return terrainAt(level, ty * level.width + tx);
    },
    // local player
    respawn(x?: number, y?: number) {
      p.alive = true;
      p.body = createBody(finite(x) ? x : p.spawnX, finite(y) ? y : p.spawnY);
      p.accumulator = 0;
      w.stats.hp = w.stats.maxHp;
    },
    killVehicle() {
      p.alive = false;
      w.stats.hp = 0;
      clearMoveOrder(w.moveOrder);
    },
    warpToPosition(x: number, y: number) {
      if (!w.level) return false;
      const ok = warpLocalPlayer(p, x, y);
      if (ok) w.stats.warpInvulnUntil = w.nowMs + w.config.warpDamageIgnoreTime * 10;
      return ok;
    },
    /** The zone moves the local player; a dead player comes back with full hit points and energy. */
    warpToPositionNet(x: number, y: number, zeroVelocity?: boolean) {
      if (!finite(x) || !finite(y)) return false;
      if (!p.alive) {
        ops.respawn(x, y);
        w.stats.energy = w.stats.maxEnergy;
      }
      const ok = ops.warpToPosition(x, y);
      if (zeroVelocity) ops.resetPlayerVelocity();
      return ok;
    },
    healPlayer(amount: number) {
      if (finite(amount) && p.alive) w.stats.hp = Math.min(w.stats.maxHp, w.stats.hp + amount);
    },
    reviveIfDead() {
      if (!p.alive) ops.respawn(p.body.x, p.body.y);
    },
    resetPlayerHealth() {
      w.stats.hp = w.stats.maxHp;
    },
    resetPlayerVelocity() {
      p.body.vx = p.body.vy = p.body.ivx = p.body.ivy = 0;
    },
    setPlayerBounty(v: number) {
      if (finite(v)) w.stats.bounty = v;
    },
    setPlayerExperience(v: number) {
      if (finite(v)) w.stats.experience = v;
    },
    addExperience(v: number) {
      if (finite(v)) w.stats.experience += v;
    },
    setPlayerEnergy(v: number) {
      if (finite(v)) w.stats.energy = Math.max(0, Math.min(w.stats.maxEnergy, v));
    },
    addEnergy(v: number) {
      if (finite(v)) w.stats.energy = Math.max(0, Math.min(w.stats.maxEnergy, w.stats.energy + v));
    },
    resetPlayerEnergy() {
      w.stats.energy = w.stats.maxEnergy;
    },
    // dummies
    spawnDummy(name: string, x: number, y: number, team: Side = "enemy") {
      if (!finite(x) || !finite(y)) return -1;
      return addDummy(w.dummies, createDummy(String(name), x, y, team === "player" ? "player" : "enemy"));
    },
    removeDummy(i: number) {
      removeDummyAt(w.dummies, i);
    },
    removeAllDummies() {
      w.dummies.list.length = 0;
      w.dummies.byNetId.clear();
    },
    killDummy(i: number) {
      const d = dummyAt(i);
      if (d) {
        d.alive = false;
        d.hp = 0;
      }
    },
    healDummy(i: number, amount: number) {
      const d = dummyAt(i);
      if (d && finite(amount)) d.hp = Math.min(d.maxHp, d.hp + amount);
    },
    setDummyName(i: number, name: string) {
      const d = dummyAt(i);
      if (d) d.name = String(name);
    },
    setDummyHp(i: number, hp: number) {
      const d = dummyAt(i);
      if (d && finite(hp)) d.hp = hp;
    },
    setDummyEnergy(i: number, energy: number) {
      const d = dummyAt(i);
      if (d && finite(energy)) d.energy = energy;
    },
    setDummyPosition(i: number, x: number, y: number) {
      const d = dummyAt(i);
      if (d && finite(x) && finite(y)) {
        d.body.x = x;
        d.body.y = y;
      }
    },
    setDummyTeam(i: number, team: Side) {
      const d = dummyAt(i);
      if (d) d.team = team === "player" ? "player" : "enemy";
    },
  };
  const later = Object.fromEntries(LATER_OPERATIONS.map((name) => [name, () => undefined])) as Record<LaterOperation, (...args: unknown[]) => undefined>;
  const placement = {
    /** Placement mode of the bot panels ("route", "flag", "patrol") or the warp tool ("warp"); null ends it. */
    setPlacementMode: (mode: "route" | "flag" | "patrol" | "warp" | null, wait = false) => setPlacementMode(w, mode, wait),
    getPlacement: () => canvasUi(w).placement,
  };
  const handle = { ...later, ...ops, ...mapObjectOperations(w), ...vehicleOperations(w), ...warpOperations(w), ...groundOperations(w), ...remoteOperations(w), ...placement, ...playgroundOperations(w), ...structureOperations(w), ...replayOperations(w), ...botOperations(w), ...weaponOperations(w), ...produceOperations(w) };
  worlds.set(handle, w);
  return handle;
}

const worlds = new WeakMap<object, GameWorld>();
/** The world behind a handle (for test mounts and debugging tools). */
export const worldOfHandle = (h: object): GameWorld | undefined => worlds.get(h);

export type GameHandle = ReturnType<typeof createGameHandle>;
