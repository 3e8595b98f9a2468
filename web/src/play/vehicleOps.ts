// Vehicles on the map at run time: hide turrets and parked vehicles (offline), the turrets' fire,
// entering and leaving a parked vehicle, and the handle operations that take the server's vehicle
// and turret lists.
import { fireProjectile } from "../game/projectiles";
import {
  enterParked, exitParked, innateItems, tickHideVehicles, type MapTurret, type ParkedRecord,
} from "../game/world/hideVehicles";
import { stepTurretAi, type TurretTarget } from "../game/botAi/turretAi";
import { hasLineOfSight, TILE_PX } from "../game/terrain";
import { nearestEnterable } from "../game/world/interaction";
import { reEvalTurretTeams, spawnNetTurret, syncNetVehicles, type NetTurretNews, type NetVehicleNews } from "../game/world/netTurrets";
import { isEnterableKind } from "../game/world/hideVehicles";
import { attach, attachedOf, logicPasses, logTo, send, type Attached } from "./mapObjectState";
import { refreshParams, type GameWorld } from "./gameWorld";
import { vehicleMapFor } from "./localPlayer";
import { botAiOf } from "./botSections";
import { combatOf } from "./combatSection";

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);
/** An exit asked for this soon after an unconfirmed entry waits for the server's confirmation. */
const CONFIRM_WAIT_MS = 3000;

function drive(w: GameWorld, rec: Rec | null) {
  w.vehicle = rec;
  if (w.level) w.player.map = vehicleMapFor(w.level, rec);
  refreshParams(w);
}

/** Per frame, offline: keeps hide turrets and parked vehicles in step with their spawns. */
export function stepHideVehicles(w: GameWorld, a: Attached, dtMs: number) {
  if (a.hidesOff) return;
  tickHideVehicles(a.sys, a.hv, {
    dtMs, now: w.nowMs, myTeam: a.team, catalog: a.catalog, occupiedSpawn: a.driving?.spawn ?? null,
    hideTeam: (h) => h.assignFrequency ?? -1,
  });
}

/** The "turretAI" section: the map turrets' brains (offline), and connected turrets turning to the server's angle. */
export function turretSection(w: GameWorld, dtMs = 0) {
  const a = attachedOf(w);
  if (!a || !a.hv.turrets.length || w.config.spectator || botAiOf(w).system.settings.dbgDisableTurrets) return;
  const p = w.player;
  const weightOf = (v: Rec | null | undefined) => n(v?.weight);
  const targets: TurretTarget[] = [{ x: p.body.x, y: p.body.y, vx: p.body.vx, vy: p.body.vy, alive: p.alive, playerSide: true, weight: weightOf(w.vehicle) }];
  for (const d of w.dummies.list) {
    targets.push({ x: d.body.x, y: d.body.y, vx: d.body.vx, vy: d.body.vy, alive: d.alive, playerSide: d.team === "player", weight: weightOf(a.catalog.vehicle(d.vehicleId)) });
  }
  const level = w.level;
  const sees = (x0: number, y0: number, x1: number, y1: number) =>
    !level || hasLineOfSight(level, w.vision, Math.floor(x0 / TILE_PX), Math.floor(y0 / TILE_PX), Math.floor(x1 / TILE_PX), Math.floor(y1 / TILE_PX));
  const shots = stepTurretAi(a.hv.turrets, targets, { now: w.nowMs, dtMs, random: botAiOf(w).random, sees });
  for (const s of shots) {
    const def = w.defs.get(s.itemId);
    if (!def) continue;
    fireProjectile(w.projectiles, def, {
      x: s.turret.x, y: s.turret.y, owner: s.turret.playerSide ? "dummy_player" : "turret", ownerDummyIdx: -2, ownerNetTeamId: s.turret.netTeamId, aim: s.angle,
    });
  }
}

function completeEntry(w: GameWorld, a: Attached) {
  const d = a.driving!;
  const rec = a.catalog.vehicle(d.vehicleId) ?? null;
  a.ownVehicle = a.ownVehicle ?? w.vehicle;
  drive(w, rec);
  a.net.onVehicleChange?.(rec, innateItems(rec ?? undefined));
  w.callbacks.playPickupSound();
}

/** Enters the nearest free parked vehicle within 48 px. Connected, the server is asked (and confirms). */
export function enterVehicle(w: GameWorld): ParkedRecord | null {
  const a = attachedOf(w);
  if (!a || a.driving || !w.player.alive || w.config.spectator) return null;
  const b = w.player.body;
  const v = nearestEnterable(a.hv.parked, b.x, b.y, (p) => logicPasses(a, a.catalog.vehicle(p.vehicleId)?.skillLogic, false)) as ParkedRecord | null;
  if (!v) return null;
  const connected = w.config.netConnected;
  if (connected) {
    if (!(v.serverVehicleId >= 0)) {
      logTo(a, `[Vehicle] entry refused: ${v.id} has no server vehicle id`);
      return null;
    }
    send(a, "sendPlayerJoin", a.net.sendPlayerJoin && (() => a.net.sendPlayerJoin!(v.serverVehicleId)));
  }
  a.driving = enterParked(a.sys, a.hv, v, w.nowMs, !connected);
  a.exitPending = false;
  completeEntry(w, a);
  return v;
}

/** Leaves the driven vehicle: it stays where the player is, alive and free; the own vehicle and items return. */
export function exitVehicle(w: GameWorld): boolean {
  const a = attachedOf(w);
  if (!a?.driving) return false;
  const d = a.driving;
  if (w.config.netConnected && !d.confirmed && w.nowMs - d.enteredAt < CONFIRM_WAIT_MS) {
    a.exitPending = true;
    return false;
  }
  const b = w.player.body;
  const rec = a.catalog.vehicle(d.vehicleId);
  exitParked(a.sys, a.hv, d, b.x, b.y, b.displayAimAngle, Math.max(0, n(rec?.removeUnoccupiedTimer)) * 1000);
  a.driving = null;
  a.exitPending = false;
  drive(w, a.ownVehicle);
  a.ownVehicle = null;
  a.net.onVehicleChange?.(null, null);
  if (w.config.netConnected && d.confirmed) a.net.onNetVehicleExit?.();
  return true;
}

const turretInfo = (t: MapTurret) => ({
  type: t.type, x: t.x, y: t.y, health: t.health, maxHealth: t.maxHealth, alive: t.alive, playerSide: t.playerSide, netVehicleId: t.netVehicleId,
});

/** A parked vehicle as the session reports it. */
export interface NetVehicleRecord { vehicleId: number; typeId: number; posX: number; posY: number; ownerId?: number; yaw?: number }

/** Handle operations of the vehicles and turrets on the map. */
export function vehicleOperations(w: GameWorld) {
  combatOf(w).leaveVehicle = () => void exitVehicle(w);
  const nearestTurret = (x: number, y: number, within = 32) => {
    const a = attachedOf(w);
    let best: MapTurret | null = null, bestD = within;
    for (const t of a?.hv.turrets ?? []) {
      const d = Math.hypot(t.x - x, t.y - y);
      if (d <= bestD) { best = t; bestD = d; }
    }
    return best;
  };
  const parkedByServerId = (id: number) => attachedOf(w)?.hv.parked.find((p) => p.serverVehicleId === id);
  return {
    enterVehicle: () => enterVehicle(w)?.id ?? null,
    exitVehicle: () => exitVehicle(w),
    getNearbyEnterableVehicle() {
      const a = attachedOf(w);
      if (!a || a.driving) return null;
      const v = nearestEnterable(a.hv.parked, w.player.body.x, w.player.body.y);
      return v ? { id: v.id, vehicleId: v.vehicleId, name: String(a.catalog.vehicle(v.vehicleId)?.name ?? `Vehicle #${v.vehicleId}`) } : null;
    },
    /** The server's parked vehicles ({ vehicleId, typeId, posX, posY, ownerId, yaw }); true when a map-object system took them. */
    syncNetVehicles(records: readonly NetVehicleRecord[]) {
      const a = attachedOf(w);
      if (!a || !Array.isArray(records)) return false;
      const list: NetVehicleNews[] = records.map((r) => ({ id: r.vehicleId, type: r.typeId, x: r.posX, y: r.posY, yaw: r.yaw ?? 0, owner: r.ownerId ?? 0 }));
      if (!a.hidesOff) {
        // the server owns item and vehicle hides from now on
        a.hidesOff = true;
        for (const h of a.sys.hides) {
          h.spawns = [];
          h.probability = 0;
        }
        a.hv.parked = a.hv.parked.filter((p) => p.serverVehicleId >= 0);
        a.hv.turrets = a.hv.turrets.filter((t) => t.netVehicleId >= 0);
      }
      syncNetVehicles(a.hv.parked, list, (type) => isEnterableKind(n(a.catalog.vehicle(type)?.type, -1)));
      return true;
    },
    clearNetVehicles() {
      const a = attachedOf(w);
      if (a) a.hv.parked = [];
    },
    destroyNetVehicle(vehicleId: number) {
      const a = attachedOf(w);
      if (a) a.hv.parked = a.hv.parked.filter((p) => p.serverVehicleId !== vehicleId);
    },
    reviveNetVehicle(vehicleId: number, x?: number, y?: number) {
      const p = parkedByServerId(vehicleId);
      if (!p) return;
      p.alive = true;
      p.occupied = false;
      if (Number.isFinite(x) && Number.isFinite(y)) { p.x = x!; p.y = y!; }
    },
    /** The server put the local player in a vehicle: a pending entry is confirmed, else the player enters that parked vehicle. */
    enterNetVehicle(vehicleId: number) {
      const a = attachedOf(w);
      if (!a) return;
      const d = a.driving;
      if (d && d.serverVehicleId === vehicleId) {
        d.confirmed = true;
        if (a.exitPending) exitVehicle(w);
        return;
      }
      const p = parkedByServerId(vehicleId);
      if (!p || d) return;
      a.driving = enterParked(a.sys, a.hv, p, w.nowMs, true);
      completeEntry(w, a);
    },
    /** The server put the local player back in its own vehicle: the driven one is left where the player is. */
    exitNetVehicle() {
      const a = attachedOf(w);
      if (!a?.driving) return;
      a.driving.confirmed = false; // the server already knows
      a.exitPending = false;
      const d = a.driving;
      const b = w.player.body;
      exitParked(a.sys, a.hv, d, b.x, b.y, b.displayAimAngle);
      a.driving = null;
      drive(w, a.ownVehicle);
      a.ownVehicle = null;
      a.net.onVehicleChange?.(null, null);
    },
    /** A server turret: (vehicle id, type, position, team, health, server angle or null, height) as the session sends it, or one record. */
    spawnNetTurret(vehicleId: number | NetTurretNews, typeId = 0, x = NaN, y = NaN, team = -1, health = 0, angle: number | null = null, z = 0) {
      const news: NetTurretNews = typeof vehicleId === "object" && vehicleId !== null
        ? vehicleId
        : { vehicleId, type: typeId, x, y, z: Number.isFinite(z) ? z : 0, health, angle: angle ?? 60, team };
      const a = attach(w);
      const out = spawnNetTurret(a.hv.turrets, news, {
        now: w.nowMs, myTeam: a.team, vehicleType: (type) => { const v = a.catalog.vehicle(type); return v ? n(v.type) : undefined; },
        hideAt: (hideId, x, y, within) => a.sys.hides.find((h) => h.hideId === hideId && Math.hypot(h.area.x - x, h.area.y - y) <= within)?.hideId ?? null,
      });
      if (out.kind === "created") {
        const t = out.turret as MapTurret;
        Object.assign(t, { key: `net-turret-${news.vehicleId}`, spawn: null, maxHealth: Math.max(1, n(a.catalog.vehicle(news.type)?.hitpoints, t.health)),
          energy: 0, maxEnergy: 0, weapon: null, ammo: 0, lastShotAt: -Infinity, reloadUntil: 0, rotation: t.fireAngle });
      }
      return out.kind;
    },
    pruneAbsentNetTurrets(present: readonly number[]) {
      const a = attachedOf(w);
      if (!a || !Array.isArray(present)) return;
      const keep = new Set(present);
      a.hv.turrets = a.hv.turrets.filter((t) => t.netVehicleId < 0 || keep.has(t.netVehicleId));
    },
    clearNetTurrets() {
      const a = attachedOf(w);
      if (a) a.hv.turrets = [];
    },
    reEvalTurretTeams(team: number) {
      const a = attach(w);
      if (Number.isFinite(team)) a.team = team;
      reEvalTurretTeams(a.hv.turrets, a.team);
    },
    getNetVehicleIdForTurret(x: number, y: number) {
      return nearestTurret(x, y)?.netVehicleId ?? -1;
    },
    getNetVehicleName(vehicleId: number) {
      const a = attachedOf(w);
      const t = a?.hv.turrets.find((x) => x.netVehicleId === vehicleId);
      const type = t?.type ?? parkedByServerId(vehicleId)?.vehicleId;
      const rec = type !== undefined ? a?.catalog.vehicle(type) : undefined;
      return rec ? String(rec.name ?? "") : null;
    },
    getTurretInfoAt(x: number, y: number) {
      const t = nearestTurret(x, y);
      return t ? turretInfo(t) : null;
    },
    /** Debug probe of the map objects: logs what is under the player each time it is turned on. */
    toggleObjProbe() {
      const a = attach(w);
      a.probe = !a.probe;
      logTo(a, `[LIO] object probe ${a.probe ? "on" : "off"}: ${a.sys.doors.length} doors, ${a.sys.switches.length} switches, ` +
        `${a.sys.hides.length} hides, ${a.hv.turrets.length} turrets, ${a.hv.parked.length} parked vehicles`);
      return a.probe;
    },
  };
}
