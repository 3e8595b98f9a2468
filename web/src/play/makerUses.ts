// What item-maker and vehicle-maker items make on the map: an item dropped at the nearest free spot
// of the muzzle, a turret of a computer vehicle (provisional while connected, until the zone's list
// names it), a parked vehicle for an enterable one.
import { nearestWalkable } from "../game/terrain";
import { isEnterableKind, turretOf } from "../game/world/hideVehicles";
import { COMPUTER_VEHICLE } from "../game/world/netTurrets";
import type { GameWorld } from "./gameWorld";
import { attachedOf } from "./mapObjectState";

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);
let made = 0;

/** The nearest walkable point to (x, y), or the point itself on an open map. */
function freeSpot(w: GameWorld, x: number, y: number): { x: number; y: number } | null {
  return w.level ? nearestWalkable(w.level, x, y) : { x, y };
}

/** Offline: `quantity` of an item lies at the nearest free spot of the muzzle. */
export function makeItem(w: GameWorld, itemId: number, quantity: number, x: number, y: number): boolean {
  const a = attachedOf(w);
  const at = freeSpot(w, x, y);
  if (!a || !at) return false;
  return a.drops.drop(itemId, quantity, at.x, at.y, w.nowMs) !== null;
}

/**
 * A vehicle made at the muzzle. A computer vehicle becomes a turret of the player's side marked as
 * the player's own (offline refused once the player has `maxTypeByPlayerRegardlessOfTeam` of the
 * type; connected it is provisional); offline an enterable vehicle becomes a parked vehicle and any
 * other a turret with neutral computer settings.
 */
export function makeVehicle(w: GameWorld, vehicle: Rec, x: number, y: number, connected: boolean): boolean {
  const a = attachedOf(w);
  const at = freeSpot(w, x, y);
  if (!a || !at) return false;
  const type = n(vehicle.id, -1);
  const kind = n(vehicle.type);
  const key = `made-${++made}`;
  if (kind === COMPUTER_VEHICLE) {
    const cap = n(vehicle.maxTypeByPlayerRegardlessOfTeam, -1);
    const mine = a.hv.turrets.filter((t) => t.alive && t.builtByMe && t.type === type).length;
    if (!connected && cap >= 0 && mine >= cap) return false;
    a.hv.turrets.push(turretOf(vehicle, a.catalog, { key, type, x: at.x, y: at.y, playerSide: true, netTeamId: a.team, hideId: -type, spawn: null, builtAt: w.nowMs }));
    return true;
  }
  if (connected) return false;
  if (isEnterableKind(kind)) {
    a.hv.parked.push({ id: key, vehicleId: type, team: "player", x: at.x, y: at.y, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0,
      spawn: null, removeUnoccupiedMs: Math.max(0, n(vehicle.removeUnoccupiedTimer)) * 1000 });
    return true;
  }
  const neutral = { ...vehicle, trackingRadius: 0, fireRadius: 0 };
  a.hv.turrets.push(turretOf(neutral, a.catalog, { key, type, x: at.x, y: at.y, playerSide: true, netTeamId: a.team, hideId: -type, spawn: null, builtAt: w.nowMs }));
  return true;
}
