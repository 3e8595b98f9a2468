import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { combatOf, setCombatItems } from "./combatSection";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";
import { hideVehiclesOf, attach } from "./mapObjectState";
import { turretOf } from "../game/world/hideVehicles";

type Rec = Record<string, unknown>;
const TOWER = { id: 7, type: 5, name: "Gun Tower", hitpoints: 200, inventoryItems: [], frequencyMaxType: 5, maxTypeByPlayerRegardlessOfTeam: -1,
  frequencyMaxActive: -1, frequencyDensityMaxActive: -1, frequencyDensityMaxType: -1 };

function range(itemList: Rec[], vehicles: Rec[] = [TOWER]) {
  const w = createGameWorld(() => 0, mulberry32(2));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), { id: 1, barrelLength: 10 });
  const all: Rec[] = itemList.map((it) => ({ muzzleVelocity: 600, aliveTime: 300, fireDelay: 20, ...it }));
  for (const it of all) w.defs.set(it.id as number, projectileDef(it));
  setCombatItems(w, all);
  installMapObjects(w, [], { vehicles, items: all });
  w.itemId = all[0].id as number;
  w.player.body.x = 400;
  w.player.body.y = 400;
  const h = createGameHandle(w);
  const sounds: string[] = [];
  const messages: string[] = [];
  const fired: number[] = [];
  const fire = combatOf(w).fire;
  fire.sound = (s) => sounds.push(s);
  fire.message = (m) => messages.push(m);
  fire.onShotFired = (_x, _y, id) => fired.push(id);
  let t = 1000;
  const frame = () => stepGame(w, 16, 16, (t += 16));
  frame();
  return { w, h, sounds, messages, fired, fire, frame };
}

const friendlyTowers = (w: ReturnType<typeof range>["w"], count: number) => {
  const a = attach(w);
  for (let i = 0; i < count; i++)
    a.hv.turrets.push(turretOf(TOWER, a.catalog, { key: `t${i}`, type: 7, x: 100 + i * 40, y: 100, playerSide: true, netTeamId: 0, hideId: -7, spawn: null }));
};

describe("terrain energy cost through the handle", () => {
  const costs = (entry: number) => ({ id: 10, itemType: ItemType.Projectile, energyCostTerrain: [entry, ...new Array(15).fill(0)] });

  it("a cost of -2 needs the full maximum: one energy short refuses and spends nothing; at full it spends all", () => {
    const r = range([costs(-2)]);
    r.w.stats.maxEnergy = 100;
    r.w.stats.energy = 99;
    expect(r.h.checkEnergyCost(10)).toBe(false);
    expect(r.h.deductEnergy(10)).toBe(false);
    expect(r.w.stats.energy).toBe(99);
    r.w.stats.energy = 100;
    expect(r.h.checkEnergyCost(10)).toBe(true);
    expect(r.h.deductEnergy(10)).toBe(true);
    expect(r.w.stats.energy).toBe(0);
  });

  it.each([
    [-1, 100, false],
    [-3, 0, true],
    [30000, 29, false],
    [30000, 30, true],
    [0, 0, true],
  ])("entry %d with energy %d: payable %s", (entry, energy, ok) => {
    const r = range([costs(entry)]);
    r.w.stats.maxEnergy = 100;
    r.w.stats.energy = energy;
    expect(r.h.checkEnergyCost(10)).toBe(ok);
  });
});

describe("vehicle-maker items", () => {
  const maker = { id: 11, itemType: ItemType.VehicleMaker, vehicleID: 7, fireDelay: 1 };

  it("the sixth vehicle of a type with frequencyMaxType 5 on the player's side is refused with its message", () => {
    const r = range([maker]);
    friendlyTowers(r.w, 5);
    r.h.fire();
    r.frame();
    expect(r.messages).toEqual(["Your team already has the maximum allowed computer vehicles of this type"]);
    expect(r.sounds).toEqual(["cantFire"]);
    expect(r.fired).toEqual([]);
    expect(hideVehiclesOf(r.w)!.turrets).toHaveLength(5);
  });

  it("offline, the fifth is built at the muzzle as the player's own turret", () => {
    const r = range([maker]);
    friendlyTowers(r.w, 4);
    r.h.fire();
    r.frame();
    expect(r.messages).toEqual([]);
    expect(r.fired).toEqual([11]);
    const made = hideVehiclesOf(r.w)!.turrets[4];
    expect(made).toMatchObject({ type: 7, playerSide: true, builtByMe: true, alive: true });
    expect(Math.hypot(made.x - 410, made.y - 400)).toBeLessThan(16);
  });
});

describe("fire operations", () => {
  it("setFiringWeapon selects the item and holds fire; letting go stops", () => {
    const r = range([{ id: 10, itemType: ItemType.Projectile }, { id: 12, itemType: ItemType.Projectile }]);
    r.h.setFiringWeapon(12);
    r.frame();
    expect(r.w.itemId).toBe(12);
    expect(r.fired).toEqual([12]);
    r.h.setFiringWeapon(12, false);
    for (let i = 0; i < 20; i++) r.frame();
    expect(r.fired).toEqual([12]);
  });

  it("a prefire given up before its shot selects the item chosen before the temporary switch", () => {
    const r = range([{ id: 10, itemType: ItemType.Projectile }, { id: 12, itemType: ItemType.Projectile, prefireDelay: 50 }]);
    r.h.setFiringWeapon(12);
    r.frame();
    r.frame();
    expect(r.w.weapon.phase).toBe("prefiring");
    r.h.setFiringWeapon(12, false);
    r.frame();
    expect(r.w.weapon.phase).toBe("idle");
    expect(r.w.itemId).toBe(10);
  });

  it("the inventory's fire key fires while held; the ball refuses items not made for it", () => {
    const r = range([{ id: 10, itemType: ItemType.Projectile }]);
    r.h.setLocalCarryingBall(true);
    r.h.setInventoryFiring(true);
    r.frame();
    expect(r.fired).toEqual([]);
    expect(r.sounds).toEqual(["cantFire"]);
    r.h.setLocalCarryingBall(false);
    r.frame();
    expect(r.fired).toEqual([10]);
    r.h.setInventoryFiring(false);
    for (let i = 0; i < 20; i++) r.frame();
    expect(r.fired).toEqual([10]);
  });

  it("refillAmmo fills the clip and ends a reload; spectating stops the fire", () => {
    const r = range([{ id: 10, itemType: ItemType.Projectile, ammoCapacity: 3, fireDelay: 1, reloadDelayNormal: 500 }]);
    r.w.player.input.fire = true;
    for (let i = 0; i < 5; i++) r.frame();
    expect(r.w.weapon.ammo).toBe(0);
    r.h.refillAmmo();
    expect(r.w.weapon).toMatchObject({ ammo: 3, reloadEndMs: 0 });
    expect(r.w.weapon.phase).not.toBe("reloading");
    r.h.enterSpectatorMode();
    const before = r.fired.length;
    for (let i = 0; i < 5; i++) r.frame();
    expect(r.fired.length).toBe(before);
    expect(r.w.config.spectator).toBe(true);
  });

  it("switchVehicle drives another vehicle of the zone with its hit points and energy", () => {
    const r = range([{ id: 10, itemType: ItemType.Projectile }], [TOWER, { id: 8, type: 2, name: "Buggy", hitpoints: 350, energyMax: 90, rollTopSpeed: 1234 }]);
    expect(r.h.switchVehicle(8)).toBe(true);
    expect(r.w.vehicle?.name).toBe("Buggy");
    expect(r.w.stats).toMatchObject({ hp: 350, maxHp: 350, energy: 90, maxEnergy: 90 });
    expect(r.w.player.params.rollTopSpeed).toBe(1234);
    expect(r.h.switchVehicle(99)).toBe(false);
  });

  it("setNetPing goes to the HUD status", () => {
    const r = range([{ id: 10, itemType: ItemType.Projectile }]);
    r.h.setNetPing(87);
    expect(r.h.getHudStatus().ping).toBe(87);
    expect(r.h.prewarmTeamTextures([7])).toBe(false);
  });
});

describe("connected vehicle repair", () => {
  const wrench = { id: 13, itemType: ItemType.Repair, repairType: 1, repairDistance: 150, repairAmount: 50, fireDelay: 1 };

  it("two friendly vehicles in front: the picker is offered and nothing fires until one is chosen", () => {
    const r = range([wrench]);
    r.w.config.netConnected = true;
    const a = attach(r.w);
    for (const [key, x, id] of [["a", 480, 5], ["b", 500, 6]] as const) {
      const t = turretOf(TOWER, a.catalog, { key, type: 7, x, y: 400, playerSide: true, netTeamId: 0, hideId: -7, spawn: null });
      t.netVehicleId = id;
      a.hv.turrets.push(t);
    }
    const uses: number[] = [];
    r.fire.onNetUseItem = (_i, _x, _y, _d, target) => uses.push(target);
    const offered: number[] = [];
    r.h.setRepairPickerCallback((c) => offered.push(c.length));
    expect(r.h.getRepairCandidateCount()).toBe(2);
    r.h.fire();
    r.frame();
    expect(offered).toEqual([2]);
    expect(uses).toEqual([]);
    expect(r.h.selectRepairTarget(1)).toBe(true);
    r.h.fire();
    r.frame();
    expect(uses).toEqual([6]);
    a.hv.turrets.length = 0;
    r.h.fire();
    r.frame();
    expect(r.sounds).toContain("cantFire");
    expect(uses).toEqual([6]);
  });
});
