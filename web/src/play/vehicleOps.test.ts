import { describe, expect, it } from "vitest";
import { LioType, type LioEntry } from "../formats/lio";
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { installMapObjects, interactWithMapObject } from "./mapObjectOps";
import { hideVehiclesOf, type MapObjectNet } from "./mapObjectState";

const hide = (id: number, hideId: number, x: number, y: number, extra: Record<string, unknown> = {}): LioEntry => ({
  general: { type: LioType.Hide, version: "", id, name: "", offsetX: x, offsetY: y, width: 2, height: 2, relativeId: 0, huntFrequency: 0 },
  typeData: { hideId, initialCount: 1, ...extra }, rawLine: "",
});
const vehicles = [
  { id: 7, type: 5, name: "Gun Tower", hitpoints: 200, inventoryItems: [20] },
  { id: 8, type: 2, name: "Buggy", hitpoints: 100, inventoryItems: [30, 31], rollTopSpeed: 1234 },
];
const items = [{ id: 20, itemType: 6, fireDelay: 10, ammoCapacity: 0, muzzleVelocity: 3000, aliveTime: 200 }];

function setup(net: MapObjectNet = {}) {
  const w = createGameWorld(() => 0, mulberry32(9));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), { name: "Own" });
  const changes: string[] = [];
  installMapObjects(w, [hide(1, -8, 400, 400), hide(2, -7, 800, 800, { assignFrequency: 3 })], {
    vehicles, items, onVehicleChange: (v, innate) => changes.push(`${v ? v.name : "own"} ${innate ? [...innate.keys()].join("+") : "-"}`), ...net,
  });
  w.player.body.x = 410;
  w.player.body.y = 400;
  return { w, h: createGameHandle(w), changes };
}

describe("parked vehicles from hides", () => {
  it("Space enters the parked vehicle with its innate items; leaving parks it where the player stands", () => {
    const { w, h, changes } = setup();
    stepGame(w, 16, 16, 16);
    expect(hideVehiclesOf(w)!.parked.map((p) => p.id)).toEqual(["unoccupied-1-0"]);
    expect(h.getNearbyEnterableVehicle()).toMatchObject({ name: "Buggy" });
    expect(interactWithMapObject(w)).toBe("vehicle:unoccupied-1-0");
    expect(w.vehicle).toMatchObject({ name: "Buggy" });
    expect(hideVehiclesOf(w)!.parked).toEqual([]);
    stepGame(w, 16, 16, 32);
    expect(hideVehiclesOf(w)!.parked).toEqual([]);
    w.player.body.x = 600;
    expect(h.exitVehicle()).toBe(true);
    expect(w.vehicle).toMatchObject({ name: "Own" });
    expect(hideVehiclesOf(w)!.parked[0]).toMatchObject({ x: 600, alive: true, occupied: false });
    expect(changes).toEqual(["Buggy 30+31", "own -"]);
  });

  it("connected: entry asks the server; an early exit waits for the confirmation, then reports the exit", () => {
    const sent: string[] = [];
    const { w, h } = setup({ sendPlayerJoin: (id) => sent.push(`join ${id}`), onNetVehicleExit: () => sent.push("exit"), log: (m) => sent.push(m) });
    w.config.netConnected = true;
    expect(h.syncNetVehicles([{ vehicleId: 55, typeId: 8, posX: 420, posY: 400, yaw: 0, ownerId: 0 }])).toBe(true);
    // the server owns the hides now: the local hide vehicles are gone, the server's one is parked
    expect(hideVehiclesOf(w)!.parked.map((p) => p.id)).toEqual(["net-vehicle-55"]);
    expect(h.enterVehicle()).toBe("net-vehicle-55");
    expect(sent).toEqual(["join 55"]);
    expect(h.exitVehicle()).toBe(false);
    h.enterNetVehicle(55);
    expect(w.vehicle).toMatchObject({ name: "Own" });
    expect(sent).toEqual(["join 55", "exit"]);
    h.destroyNetVehicle(55);
    expect(h.getNearbyEnterableVehicle()).toBeNull();
  });

  it("the server puts the player in a parked vehicle and back in its own", () => {
    const { w, h, changes } = setup();
    w.config.netConnected = true;
    h.syncNetVehicles([{ vehicleId: 56, typeId: 8, posX: 420, posY: 400, yaw: 0, ownerId: 0 }]);
    h.enterNetVehicle(56);
    expect(w.vehicle).toMatchObject({ name: "Buggy" });
    w.player.body.x = 500;
    h.exitNetVehicle();
    expect(w.vehicle).toMatchObject({ name: "Own" });
    expect(hideVehiclesOf(w)!.parked[0]).toMatchObject({ id: "net-vehicle-56", x: 500, alive: true });
    expect(changes).toEqual(["Buggy 30+31", "own -"]);
  });
});

describe("map turrets", () => {
  it("a turret of the other side fires at the player in range; the handle finds and re-sides it", () => {
    const { w, h } = setup();
    w.defs.set(20, projectileDef(items[0] as never));
    w.player.body.x = 800;
    w.player.body.y = 700;
    stepGame(w, 16, 16, 1000);
    expect(w.projectiles.projectiles.length).toBe(1);
    expect(h.getTurretInfoAt(800, 800)).toMatchObject({ type: 7, alive: true, playerSide: false, health: 200 });
    h.reEvalTurretTeams(3);
    expect(h.getTurretInfoAt(800, 800)).toMatchObject({ playerSide: true });
    h.clearNetTurrets();
    expect(h.getTurretInfoAt(800, 800)).toBeNull();
    // a server turret as the session reports it: id, type, position, team, health, angle, height
    expect(h.spawnNetTurret(90, 7, 300, 300, 3, 150, 120, 0)).toBe("created");
    expect(h.getTurretInfoAt(300, 300)).toMatchObject({ netVehicleId: 90, health: 150, alive: true, playerSide: true });
    expect(h.getNetVehicleName(90)).toBe("Gun Tower");
    // or as one record
    expect(h.spawnNetTurret({ vehicleId: 91, type: 7, x: 600, y: 300, z: 0, health: 10, angle: 60, team: -1 })).toBe("created");
    expect(h.getTurretInfoAt(600, 300)).toMatchObject({ netVehicleId: 91, health: 10 });
  });
});
