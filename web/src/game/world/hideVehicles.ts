// Vehicles that stand on the map: turrets and parked vehicles spawned by hides with a negative hide id
// (offline; connected, the server's lists replace them), the turrets' aim and fire timing, and
// entering and leaving a parked vehicle.
import { turretRules, type TurretBody } from "../botAi/turretAi";
import type { HideSpawn, HideState, MapObjectSystem } from "./mapObjects";
import { COMPUTER_VEHICLE, type ParkedVehicle, type TurretRecord } from "./netTurrets";

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export const SPECTATOR_VEHICLE = 4;
/** Vehicles a player can drive: every kind except turrets (computer) and the spectator. */
export const isEnterableKind = (kind: number) => kind !== COMPUTER_VEHICLE && kind !== SPECTATOR_VEHICLE;
/** How far a turret looks for targets when its weapon gives no range. */
export const TURRET_RANGE_PX = 600;
const MAX_TURRET_RANGE_PX = 1600;

export interface SpawnRef { hide: number; index: number }

export interface TurretWeapon {
  itemId: number; fireIntervalMs: number; reloadMs: number; clip: number; range: number;
}

/** A turret standing on the map: the record shared with the server matching, plus its weapon state. */
export interface MapTurret extends TurretRecord, TurretBody {
  key: string; spawn: SpawnRef | null; maxHealth: number; energy: number; maxEnergy: number;
  weapon: TurretWeapon | null; ammo: number; lastShotAt: number; reloadUntil: number; rotation: number;
}

export interface HideVehicles {
  turrets: MapTurret[];
  parked: (ParkedVehicle & { spawn?: SpawnRef | null; removeUnoccupiedMs?: number })[];
}

export type ParkedRecord = HideVehicles["parked"][number];

export const emptyHideVehicles = (): HideVehicles => ({ turrets: [], parked: [] });

export interface VehicleCatalog {
  vehicle: (id: number) => Rec | undefined;
  item: (id: number) => Rec | undefined;
}

/**
 * The turret's weapon: the vehicle's first inventory item when it is a projectile, or the first
 * projectile child of a multi-use item. Fire interval max(10, (fireDelay or 50) × 10) ms, reload
 * max(100, (reloadDelayNormal or 100) × 10) ms, clip `ammoCapacity`.
 */
export function turretWeapon(vehicle: Rec, cat: VehicleCatalog): TurretWeapon | null {
  const inv = Array.isArray(vehicle.inventoryItems) ? (vehicle.inventoryItems as unknown[]).map((v) => n(v)) : [];
  const first = inv.find((id) => id > 0);
  const item = first !== undefined ? cat.item(first) : undefined;
  if (!item) return null;
  let shot: Rec | undefined = item;
  if (n(item.itemType) === 8) {
    const kids = Array.isArray(item.children) ? (item.children as Rec[]) : [];
    shot = kids.map((c) => cat.item(n(c?.itemID))).find((c) => c && n(c.itemType) === 6);
  } else if (n(item.itemType) !== 6) shot = undefined;
  if (!shot) return null;
  const speed = n(shot.muzzleVelocity) / 1000; // px per 10 ms tick
  const life = n(shot.aliveTime);
  const reach = speed * life;
  return {
    itemId: n(shot.id),
    fireIntervalMs: Math.max(10, (n(item.fireDelay) || 50) * 10),
    reloadMs: Math.max(100, (n(item.reloadDelayNormal) || 100) * 10),
    clip: Math.max(0, n(item.ammoCapacity)),
    range: reach > 0 ? Math.min(MAX_TURRET_RANGE_PX, reach) : TURRET_RANGE_PX,
  };
}

const spawnOf = (sys: MapObjectSystem, ref: SpawnRef | null | undefined): { hide: HideState; sp: HideSpawn } | null => {
  if (!ref) return null;
  const hide = sys.hides.find((h) => h.id === ref.hide);
  const sp = hide?.spawns[ref.index];
  return hide && sp ? { hide, sp } : null;
};

function newTurret(h: HideState, index: number, sp: HideSpawn, v: Rec, cat: VehicleCatalog, myTeam: number, team: number): MapTurret {
  return turretOf(v, cat, {
    key: `hide-turret-${h.id}-${index}`, type: -h.hideId, x: sp.x, y: sp.y, playerSide: team < 0 || team === myTeam, netTeamId: team,
    hideId: h.hideId, spawn: { hide: h.id, index },
  });
}

export interface TurretPlace {
  key: string; type: number; x: number; y: number; playerSide: boolean; netTeamId: number; hideId: number; spawn: SpawnRef | null;
  /** Made by the player's own vehicle-maker item (at this time). */
  builtAt?: number;
}

/** A living turret of vehicle record `v` at full hit points and energy with a full clip. */
export function turretOf(v: Rec, cat: VehicleCatalog, at: TurretPlace): MapTurret {
  const weapon = turretWeapon(v, cat);
  const hp = Math.max(1, n(v.hitpoints, 100));
  const en = Math.max(0, n(v.energyMax));
  const built = at.builtAt !== undefined;
  return {
    key: at.key, type: at.type, x: at.x, y: at.y, z: 0, health: hp, maxHealth: hp, energy: en, maxEnergy: en,
    alive: true, fireAngle: 0, rotation: 0, playerSide: at.playerSide, netVehicleId: -1, netTeamId: at.netTeamId, builtByMe: built,
    optimisticMakerAt: built ? at.builtAt! : -Infinity, hideId: at.hideId, spawn: at.spawn, weapon, ammo: weapon?.clip ?? 0, lastShotAt: -Infinity, reloadUntil: 0,
    rules: turretRules(v, n(weapon ? cat.item(weapon.itemId)?.muzzleVelocity : 0)),
  };
}

/** A destroyed turret leaves the map; its spawn dies and comes back after max(`succeedDelay` × 100, 3000) ms. */
export function destroyTurret(sys: MapObjectSystem, t: MapTurret): void {
  t.alive = false;
  t.health = 0;
  const s = spawnOf(sys, t.spawn);
  if (s && s.sp.alive) {
    s.sp.alive = false;
    s.sp.respawnTimer = Math.max(s.hide.succeedDelay * 100, 3000);
  }
}

function revive(t: MapTurret, sp: HideSpawn) {
  t.alive = true;
  t.health = t.maxHealth;
  t.energy = t.maxEnergy;
  t.ammo = t.weapon?.clip ?? 0;
  t.reloadUntil = 0;
  t.brain = undefined;
  t.x = sp.x;
  t.y = sp.y;
}

export interface HideVehicleContext {
  dtMs: number; now: number; myTeam: number; catalog: VehicleCatalog;
  /** The hide's side: its `assignFrequency` (-1 = none). */
  hideTeam?: (h: HideState) => number;
  /** Spawn currently driven by the player (kept dead). */
  occupiedSpawn?: SpawnRef | null;
}

/**
 * Keeps the hide vehicles in step with their spawns: a living spawn of a computer vehicle has a turret
 * (revived with full values when the spawn revives; a dead turret kills its spawn), a living spawn of an
 * enterable vehicle has a parked vehicle "unoccupied-<hide>-<spawn>"; a free parked vehicle whose
 * `removeUnoccupiedTimer` (s) runs out is removed (its spawn dies with the hide's respawn time, one
 * without a spawn just goes). Returns the keys of removed parked vehicles.
 */
export function tickHideVehicles(sys: MapObjectSystem, hv: HideVehicles, c: HideVehicleContext): string[] {
  const removed: string[] = [];
  const respawn = (h: HideState) => Math.max(h.succeedDelay * 100, 3000);
  for (const h of sys.hides) {
    if (h.hideId >= 0) continue;
    const v = c.catalog.vehicle(-h.hideId);
    if (!v) continue;
    const kind = n(v.type);
    h.spawns.forEach((sp, index) => {
      if (kind === COMPUTER_VEHICLE) {
        let t = hv.turrets.find((x) => x.spawn?.hide === h.id && x.spawn.index === index);
        if (!t) {
          if (!sp.alive) return;
          hv.turrets.push((t = newTurret(h, index, sp, v, c.catalog, c.myTeam, c.hideTeam ? c.hideTeam(h) : -1)));
        }
        if (t.netVehicleId >= 0) return;
        if (t.alive && !(t.health > 0) && t.rules?.destroyable !== false) {
          t.alive = false;
          if (sp.alive) {
            sp.alive = false;
            sp.respawnTimer = respawn(h);
          }
        } else if (!t.alive && sp.alive) revive(t, sp);
        return;
      }
      if (!isEnterableKind(kind)) return;
      const own = c.occupiedSpawn && c.occupiedSpawn.hide === h.id && c.occupiedSpawn.index === index;
      if (own) {
        sp.alive = false;
        sp.respawnTimer = Infinity;
        return;
      }
      const key = `unoccupied-${h.id}-${index}`;
      if (sp.alive && !hv.parked.some((p) => p.id === key))
        hv.parked.push({
          id: key, vehicleId: -h.hideId, team: "enemy", x: sp.x, y: sp.y, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0,
          spawn: { hide: h.id, index }, removeUnoccupiedMs: Math.max(0, n(v.removeUnoccupiedTimer)) * 1000,
        });
    });
  }
  hv.parked = hv.parked.filter((p) => {
    if (p.serverVehicleId >= 0 || p.occupied || !p.alive || !(p.removeUnoccupiedMs! > 0)) return true;
    p.unoccupiedAge += c.dtMs;
    if (p.unoccupiedAge < p.removeUnoccupiedMs!) return true;
    removed.push(p.id);
    const s = spawnOf(sys, p.spawn);
    if (s) {
      s.sp.alive = false;
      s.sp.respawnTimer = respawn(s.hide);
    }
    return false;
  });
  return removed;
}

/** The items a vehicle carries of its own (its `inventoryItems`), as item id → quantity. */
export function innateItems(vehicle: Rec | undefined): Map<number, number> {
  const out = new Map<number, number>();
  const inv = Array.isArray(vehicle?.inventoryItems) ? (vehicle!.inventoryItems as unknown[]) : [];
  for (const v of inv) {
    const id = n(v);
    if (id > 0) out.set(id, (out.get(id) ?? 0) + 1);
  }
  return out;
}

/** What the player drives: its own vehicle, or a parked one it entered (with the spawn it came from). */
export interface Driving { parkedId: string; vehicleId: number; spawn: SpawnRef | null; serverVehicleId: number; enteredAt: number; confirmed: boolean }

/** Entering: the vehicle leaves the parked list and its spawn (which never respawns while driven). */
export function enterParked(sys: MapObjectSystem, hv: HideVehicles, p: ParkedRecord, now: number, confirmed: boolean): Driving {
  const i = hv.parked.indexOf(p);
  if (i >= 0) hv.parked.splice(i, 1);
  const s = spawnOf(sys, p.spawn);
  if (s) {
    s.sp.alive = false;
    s.sp.respawnTimer = Infinity;
  }
  return { parkedId: p.id, vehicleId: p.vehicleId, spawn: p.spawn ?? null, serverVehicleId: p.serverVehicleId, enteredAt: now, confirmed };
}

/** Leaving: the vehicle stays at the player's position, alive and free, and its spawn revives there. */
export function exitParked(sys: MapObjectSystem, hv: HideVehicles, d: Driving, x: number, y: number, yaw: number, removeUnoccupiedMs = 0): ParkedRecord {
  const s = spawnOf(sys, d.spawn);
  if (s) {
    s.sp.alive = true;
    s.sp.respawnTimer = 0;
    s.sp.x = x;
    s.sp.y = y;
  }
  const p: ParkedRecord = {
    id: d.parkedId, vehicleId: d.vehicleId, team: "player", x, y, yaw, alive: true, occupied: false, serverVehicleId: d.serverVehicleId,
    unoccupiedAge: 0, spawn: d.spawn, removeUnoccupiedMs,
  };
  hv.parked.push(p);
  return p;
}
