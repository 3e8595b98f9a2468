// A bot's picture of the arena, kept from its client's events before the brain sees them:
// players, computer and player vehicles, flags, ground items and crowned players.
import type { BotEvent } from "../net/zoneLink";
import type { FlagRecord, VehicleRecord } from "../net/clientEvents";

export interface WorldPlayer {
  id: number;
  alias: string;
  team: number;
  teamName: string;
  vehicleTypeId: number;
  vehicleId: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  health: number;
  direction: number;
  bounty: number;
  /** The active utilities its last update reported. */
  equip: number[];
  /** Arrival time of the last position; 0 before any. */
  seenAtMs: number;
}

export interface WorldVehicle {
  id: number;
  typeId: number;
  kind: VehicleRecord["vehicle_type"];
  ownerId: number;
  team: number;
  x: number;
  y: number;
  health: number;
}

export interface GroundItem {
  dropId: number;
  itemId: number;
  x: number;
  y: number;
  quantity: number;
}

export interface WorldModel {
  players: Map<number, WorldPlayer>;
  vehicles: Map<number, WorldVehicle>;
  flags: Map<number, FlagRecord>;
  items: Map<number, GroundItem>;
  crowns: Set<number>;
}

export const createWorldModel = (): WorldModel => ({ players: new Map(), vehicles: new Map(), flags: new Map(), items: new Map(), crowns: new Set() });

function playerOf(world: WorldModel, id: number): WorldPlayer {
  let player = world.players.get(id);
  if (!player) {
    player = { id, alias: "", team: -1, teamName: "", vehicleTypeId: 0, vehicleId: 0, x: 0, y: 0, vx: 0, vy: 0, health: 0, direction: 0, bounty: 0, equip: [], seenAtMs: 0 };
    world.players.set(id, player);
  }
  return player;
}

const num = (v: unknown, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

function vehicleFromRecord(record: VehicleRecord): WorldVehicle {
  return {
    id: record.vehicle_id,
    typeId: record.type_id,
    kind: record.vehicle_type,
    ownerId: record.owner_id,
    team: num(record.team_id, -1),
    x: num(record.pos_x),
    y: num(record.pos_y),
    health: num(record.health),
  };
}

/** Applies one client event to the world model; `nowMs` is its arrival time. */
export function applyWorldEvent(world: WorldModel, event: BotEvent, nowMs: number): void {
  const e = event as Record<string, unknown> & { type: string };
  switch (e.type) {
    case "PlayerEnter": {
      const p = playerOf(world, num(e.player_id));
      p.alias = String(e.alias ?? "");
      p.team = num(e.team_id, -1);
      p.teamName = String(e.team_name ?? "");
      if (num(e.vehicle_type_id) !== 0) p.vehicleTypeId = num(e.vehicle_type_id);
      return;
    }
    case "PlayerLeave":
      world.players.delete(num(e.player_id));
      world.crowns.delete(num(e.player_id));
      return;
    case "PlayerUpdate":
    case "PlayerTeamUpdate": {
      const p = playerOf(world, num(e.player_id));
      p.x = num(e.position_x);
      p.y = num(e.position_y);
      p.vx = num(e.velocity_x);
      p.vy = num(e.velocity_y);
      p.health = num(e.health);
      p.vehicleId = num(e.vehicle_id);
      p.direction = num(e.direction);
      if (Array.isArray(e.active_equip)) p.equip = (e.active_equip as unknown[]).map((id) => num(id)).filter((id) => id > 0);
      p.seenAtMs = nowMs;
      return;
    }
    case "ChangeTeam": {
      const p = playerOf(world, num(e.player_id));
      p.team = num(e.team_id, -1);
      p.teamName = String(e.team_name ?? "");
      return;
    }
    case "SetBounty":
      playerOf(world, num(e.player_id)).bounty = num(e.bounty);
      return;
    case "FlagUpdate":
      if (e.disable_all) world.flags.clear();
      for (const flag of (e.flags as FlagRecord[] | undefined) ?? []) world.flags.set(flag.flag_id, { ...flag });
      return;
    case "ItemsUpdate":
      for (const item of (e.items as { pos_x: number; pos_y: number; drop_id: number; item_id: number; quantity: number }[] | undefined) ?? []) {
        world.items.set(item.drop_id, { dropId: item.drop_id, itemId: item.item_id, x: item.pos_x, y: item.pos_y, quantity: item.quantity });
      }
      return;
    case "ItemDrop": {
      const id = num(e.drop_id);
      const quantity = num(e.quantity);
      const item = world.items.get(id);
      if (quantity <= 0) world.items.delete(id);
      else if (item) item.quantity = quantity;
      return;
    }
    case "VehiclesUpdate":
      world.vehicles.clear();
      for (const record of (e.vehicles as VehicleRecord[] | undefined) ?? []) {
        if (record.pos_x === undefined || record.pos_y === undefined) continue;
        world.vehicles.set(record.vehicle_id, vehicleFromRecord(record));
      }
      return;
    case "ComputerStateUpdate": {
      const vehicle = world.vehicles.get(num(e.vehicle_id));
      if (!vehicle) return;
      vehicle.health = num(e.health);
      vehicle.team = num(e.team_id, vehicle.team);
      if (e.position_x !== undefined) vehicle.x = num(e.position_x);
      if (e.position_y !== undefined) vehicle.y = num(e.position_y);
      return;
    }
    case "VehicleDestroy":
      world.vehicles.delete(num(e.vehicle_id));
      return;
    case "VehicleDeath": {
      world.vehicles.delete(num(e.vehicle_id));
      const p = world.players.get(num(e.player_id));
      if (p) {
        p.health = 0;
        p.vx = 0;
        p.vy = 0;
      }
      return;
    }
    case "BindVehicle": {
      const owner = num(e.inhabitant_id);
      for (const id of [num(e.vehicle_id), num(e.vehicle2_id)]) {
        const vehicle = world.vehicles.get(id);
        if (vehicle) vehicle.ownerId = owner;
      }
      return;
    }
    case "SetCrowns":
      for (const id of (e.player_ids as number[] | undefined) ?? []) {
        if (e.crown) world.crowns.add(id);
        else world.crowns.delete(id);
      }
      return;
    case "GameReset":
      world.flags.clear();
      world.items.clear();
      world.crowns.clear();
      return;
  }
}

/** Players seen within `withinMs` of `nowMs`, the bot itself left out. */
export function recentPlayers(world: WorldModel, selfId: number, nowMs: number, withinMs: number): WorldPlayer[] {
  const out: WorldPlayer[] = [];
  for (const p of world.players.values()) if (p.id !== selfId && p.seenAtMs > 0 && nowMs - p.seenAtMs <= withinMs) out.push(p);
  return out;
}
