import { describe, expect, it } from "vitest";
import { emptyHideVehicles, enterParked, exitParked, innateItems, tickHideVehicles, turretWeapon, type VehicleCatalog } from "./hideVehicles";
import { stepTurretAi } from "../botAi/turretAi";
import { mulberry32 } from "../random";
import { emptyMapObjects, tickMapObjects, type HideState, type MapObjectSystem } from "./mapObjects";

const vehicles: Record<number, Record<string, unknown>> = {
  7: { id: 7, type: 5, hitpoints: 300, energyMax: 50, inventoryItems: [20, 0] },
  8: { id: 8, type: 2, hitpoints: 100, inventoryItems: [30, 30, 31], removeUnoccupiedTimer: 2 },
};
const items: Record<number, Record<string, unknown>> = {
  20: { id: 20, itemType: 6, fireDelay: 0, reloadDelayNormal: 0, ammoCapacity: 2, muzzleVelocity: 5000, aliveTime: 100 },
  21: { id: 21, itemType: 8, fireDelay: 3, reloadDelayNormal: 40, ammoCapacity: 0, children: [{ itemID: 99 }, { itemID: 20 }] },
  22: { id: 22, itemType: 13 },
};
const cat: VehicleCatalog = { vehicle: (id) => vehicles[id], item: (id) => items[id] };

function hideWorld(hideId: number, spawns = 1): MapObjectSystem {
  const sys = emptyMapObjects();
  const h: HideState = {
    id: 3, hideId, area: { x: 100, y: 100, hw: 10, hh: 10 }, succeedDelay: 0, attemptDelay: 0, probability: 0, pollElapsed: 0, hadSuccess: false,
    minPlayerDistance: 0, maxPlayerDistance: 99999, maxTypeInArea: -1, maxTypeInLevel: -1, hideQuantity: 1,
    spawns: Array.from({ length: spawns }, (_, i) => ({ x: 100 + i * 5, y: 100, alive: true, respawnTimer: 0 })),
  };
  sys.hides.push(h);
  return sys;
}
const tick = (sys: MapObjectSystem, hv = emptyHideVehicles(), dtMs = 16, occupiedSpawn = null as null | { hide: number; index: number }) =>
  ({ hv, removed: tickHideVehicles(sys, hv, { dtMs, now: 0, myTeam: 0, catalog: cat, occupiedSpawn }) });

describe("turret weapons", () => {
  it.each([
    ["projectile item, zero delays take the defaults", 20, { itemId: 20, fireIntervalMs: 500, reloadMs: 1000, clip: 2, range: 500 }],
    ["multi-use item fires its first projectile child", 21, { itemId: 20, fireIntervalMs: 30, reloadMs: 400, clip: 0, range: 500 }],
    ["a utility is no weapon", 22, null],
    ["an unknown item is no weapon", 404, null],
  ])("%s", (_, first, want) => {
    expect(turretWeapon({ inventoryItems: [0, first] }, cat)).toEqual(want);
  });
});

describe("hide vehicles", () => {
  it("a computer vehicle hide makes a turret that dies with its spawn's respawn and revives with full values", () => {
    const sys = hideWorld(-7);
    const { hv } = tick(sys);
    expect(hv.turrets).toHaveLength(1);
    const t = hv.turrets[0];
    expect(t).toMatchObject({ key: "hide-turret-3-0", type: 7, health: 300, energy: 50, alive: true, ammo: 2 });
    t.health = 0;
    t.ammo = 0;
    tick(sys, hv);
    expect(t.alive).toBe(false);
    expect(sys.hides[0].spawns[0]).toMatchObject({ alive: false, respawnTimer: 3000 });
    tickMapObjects(sys, 3000, { x: 0, y: 0, team: 0, passive: false, random: () => 0.5 });
    tick(sys, hv);
    expect(t).toMatchObject({ alive: true, health: 300, energy: 50, ammo: 2 });
  });

  it("an enterable vehicle hide parks one vehicle per living spawn; an unused one is removed after its timer", () => {
    const sys = hideWorld(-8, 2);
    const { hv } = tick(sys, undefined, 0);
    expect(hv.parked.map((p) => p.id)).toEqual(["unoccupied-3-0", "unoccupied-3-1"]);
    expect(tick(sys, hv, 1999).removed).toEqual([]);
    expect(tick(sys, hv, 2).removed).toEqual(["unoccupied-3-0", "unoccupied-3-1"]);
    expect(sys.hides[0].spawns[0]).toMatchObject({ alive: false, respawnTimer: 3000 });
    // a parked vehicle without a spawn simply disappears
    hv.parked.push({ id: "made", vehicleId: 8, team: "player", x: 0, y: 0, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0, spawn: null, removeUnoccupiedMs: 10 });
    expect(tick(sys, hv, 20).removed).toEqual(["made"]);
  });

  it("entering takes the vehicle off its spawn for good; leaving parks it where the player stands and revives the spawn there", () => {
    const sys = hideWorld(-8);
    const { hv } = tick(sys);
    const d = enterParked(sys, hv, hv.parked[0], 50, true);
    expect(hv.parked).toEqual([]);
    tick(sys, hv, 100000, d.spawn);
    expect(hv.parked).toEqual([]);
    expect(sys.hides[0].spawns[0].alive).toBe(false);
    const p = exitParked(sys, hv, d, 400, 420, 1);
    expect(p).toMatchObject({ id: "unoccupied-3-0", x: 400, y: 420, alive: true, occupied: false });
    expect(sys.hides[0].spawns[0]).toMatchObject({ x: 400, y: 420, alive: true });
    tick(sys, hv, 16);
    expect(hv.parked).toHaveLength(1);
  });

  it("innate items count each listed item", () => {
    expect([...innateItems(vehicles[8])]).toEqual([[30, 2], [31, 1]]);
    expect(innateItems(undefined).size).toBe(0);
  });
});

describe("turret fire", () => {
  it("a map turret's brain faces the nearest enemy in range, keeps the fire interval and reloads an emptied clip", () => {
    const sys = hideWorld(-7);
    const { hv } = tick(sys);
    const t = hv.turrets[0];
    t.playerSide = false;
    t.netTeamId = 1; // a spawn without a side (-1) keeps its turret asleep
    const at = (x: number, y: number, playerSide: boolean) => ({ x, y, vx: 0, vy: 0, alive: true, playerSide, weight: 0 });
    const targets = [at(100, 700, true) /* out of range */, at(100, 300, true), at(100, 150, false) /* own side */];
    const times = [0, 100, 500, 1000, 1500, 2000];
    const step = (now: number) => stepTurretAi(hv.turrets, targets, { now, dtMs: 16, random: mulberry32(1) });
    const fired = times.filter((now) => step(now).length > 0);
    // two shots empty the clip at 500; reload 1000 ms → next at 1500
    expect(fired).toEqual([0, 500, 1500, 2000]);
    expect(t.fireAngle).toBeCloseTo(Math.PI / 2);
    t.alive = false;
    expect(step(5000)).toEqual([]);
  });
});
