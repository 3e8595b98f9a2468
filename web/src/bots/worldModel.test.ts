import { describe, expect, it } from "vitest";
import { applyWorldEvent, createWorldModel, recentPlayers } from "./worldModel";
import type { BotEvent } from "../net/zoneLink";

const update = (player_id: number, x: number, y: number, health = 100) =>
  ({ type: "PlayerUpdate", player_id, vehicle_id: 9, position_x: x, position_y: y, position_z: 0, velocity_x: 5, velocity_y: -5, velocity_z: 0, direction: 60, health, yaw: 0, item_id: 0, tick_update: 0, cloaked: false }) as BotEvent;

describe("world model", () => {
  it("keeps players from enter, update, team, bounty and leave", () => {
    const w = createWorldModel();
    applyWorldEvent(w, { type: "PlayerEnter", player_id: 4, alias: "Ann", team_name: "Red", squad_name: "", vehicle_type_id: 12, team_id: 1 }, 0);
    applyWorldEvent(w, { type: "PlayerEnter", player_id: 4, alias: "Ann", team_name: "Red", squad_name: "", vehicle_type_id: 0, team_id: 1 }, 0);
    expect(w.players.get(4)?.vehicleTypeId).toBe(12);
    applyWorldEvent(w, update(4, 100, 200, 80), 500);
    applyWorldEvent(w, { type: "ChangeTeam", player_id: 4, team_id: 2, team_name: "Blue" }, 600);
    applyWorldEvent(w, { type: "SetBounty", player_id: 4, bounty: 300 }, 600);
    expect(w.players.get(4)).toMatchObject({ x: 100, y: 200, vx: 5, vy: -5, health: 80, vehicleId: 9, direction: 60, team: 2, bounty: 300, seenAtMs: 500 });
    expect(recentPlayers(w, 1, 3500, 3000).map((p) => p.id)).toEqual([4]);
    expect(recentPlayers(w, 1, 3501, 3000)).toEqual([]);
    expect(recentPlayers(w, 4, 600, 3000)).toEqual([]);
    applyWorldEvent(w, { type: "PlayerLeave", player_id: 4 }, 700);
    expect(w.players.size).toBe(0);
  });

  it("replaces vehicles wholesale, skipping records without a position, and follows deaths and binds", () => {
    const w = createWorldModel();
    applyWorldEvent(w, update(7, 0, 0), 0);
    applyWorldEvent(w, {
      type: "VehiclesUpdate",
      vehicles: [
        { vehicle_type: "Computer", vehicle_id: 30, type_id: 5, owner_id: 0, pos_x: 10, pos_y: 20, health: 400, team_id: 2 },
        { vehicle_type: "Car", vehicle_id: 31, type_id: 6, owner_id: 0, pos_x: 50, pos_y: 60, health: 90 },
        { vehicle_type: "Dependent", vehicle_id: 32, type_id: 7, owner_id: 0 },
      ],
    }, 0);
    expect([...w.vehicles.keys()]).toEqual([30, 31]);
    applyWorldEvent(w, { type: "ComputerStateUpdate", vehicle_id: 30, health: 150, team_id: 3, position_x: 11 }, 0);
    expect(w.vehicles.get(30)).toMatchObject({ health: 150, team: 3, x: 11, y: 20 });
    applyWorldEvent(w, { type: "BindVehicle", vehicle_id: 31, vehicle2_id: 0, inhabitant_id: 7, is_spectator_vehicle: false }, 0);
    expect(w.vehicles.get(31)?.ownerId).toBe(7);
    applyWorldEvent(w, { type: "VehicleDeath", kill_type: 0, player_id: 7, vehicle_id: 31, killer_id: 2, points: 0, personal_points: 0, personal_exp: 0, personal_cash: 0, pos_x: 0, pos_y: 0, pos_z: 0, yaw: 0 }, 0);
    expect(w.vehicles.has(31)).toBe(false);
    expect(w.players.get(7)).toMatchObject({ health: 0, vx: 0, vy: 0 });
    applyWorldEvent(w, { type: "VehicleDestroy", vehicle_id: 30 }, 0);
    expect(w.vehicles.size).toBe(0);
    applyWorldEvent(w, { type: "VehiclesUpdate", vehicles: [] }, 0);
    expect(w.vehicles.size).toBe(0);
  });

  it("tracks flags, ground items and crowns, and a game reset empties flags, items and crowns", () => {
    const w = createWorldModel();
    applyWorldEvent(w, { type: "FlagUpdate", flags: [{ flag_id: 1, carrier_id: 0, pos_x: 5, pos_y: 6, team_id: 1 }], disable_all: false }, 0);
    applyWorldEvent(w, { type: "ItemsUpdate", items: [{ drop_id: 3, item_id: 2005, pos_x: 1, pos_y: 2, quantity: 10 }, { drop_id: 4, item_id: 9, pos_x: 1, pos_y: 2, quantity: 1 }] }, 0);
    applyWorldEvent(w, { type: "ItemDrop", drop_id: 3, quantity: 4 }, 0);
    applyWorldEvent(w, { type: "ItemDrop", drop_id: 4, quantity: 0 }, 0);
    applyWorldEvent(w, { type: "SetCrowns", crown: true, player_ids: [8, 9] }, 0);
    applyWorldEvent(w, { type: "SetCrowns", crown: false, player_ids: [9] }, 0);
    expect(w.items.get(3)?.quantity).toBe(4);
    expect(w.items.has(4)).toBe(false);
    expect([...w.crowns]).toEqual([8]);
    applyWorldEvent(w, { type: "FlagUpdate", flags: [], disable_all: true }, 0);
    expect(w.flags.size).toBe(0);
    applyWorldEvent(w, { type: "FlagUpdate", flags: [{ flag_id: 2, carrier_id: 4, pos_x: 5, pos_y: 6, team_id: 1 }], disable_all: false }, 0);
    applyWorldEvent(w, { type: "GameReset" }, 0);
    expect([w.flags.size, w.items.size, w.crowns.size]).toEqual([0, 0, 0]);
  });
});
