import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { combatOf, setCombatItems } from "./combatSection";
import { setCombatZone } from "./combatZone";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import type { ZoneAssets } from "./zoneAssets";

const ITEMS = [
  { id: 20, itemType: ItemType.Repair, repairPercent: 10, repairAmount: 5, repairType: 0 },          // 10 % + 5
  { id: 21, itemType: ItemType.Repair, repairPercent: 250, repairAmount: 0, repairType: 0, repairTime: 100 }, // 25 % over 1 s
  { id: 22, itemType: ItemType.Repair, repairPercent: 50, repairType: 2 },                             // energy
  { id: 23, itemType: ItemType.Multi, healthReward: 15 },
  { id: 30, itemType: ItemType.Projectile, muzzleVelocity: 1000, aliveTime: 100, fireDelay: 20, damageKineticInner: 40, damageKineticRadius: 50 },
];

function arena() {
  const w = createGameWorld(() => 0, mulberry32(3));
  setLevel(w, emptyLevel(100, 100), { id: 1, triggerRadius: 16, lowZ: 0, highZ: 200 });
  for (const it of ITEMS) w.defs.set(it.id, projectileDef(it));
  setCombatItems(w, ITEMS);
  const zone = { settings: {}, vehicles: { vehicles: [{ id: 4, hitpoints: 900, energyMax: 300 }, { id: 5, hitpoints: 250 }] } } as unknown as ZoneAssets;
  setCombatZone(w, zone);
  const h = createGameHandle(w);
  w.player.body.x = w.player.body.y = 800;
  Object.assign(w.stats, { hp: 100, maxHp: 200, energy: 0, maxEnergy: 400 });
  let t = 1000;
  const frame = (ms = 16) => stepGame(w, ms, ms, (t += ms));
  frame();
  return { w, h, frame };
}

describe("repairs and heals of the local player from the zone", () => {
  it("applies percent (thousandths above 100) plus amount, at once or over the repair time, capped at the maximum", () => {
    const { w, h, frame } = arena();
    h.applyNetRepairItem(20);
    expect(w.stats.hp).toBe(125); // 10 % of 200 + 5
    h.applyNetRepairItem(22);
    expect(w.stats.energy).toBe(200); // half of 400
    h.applyMultiItemHeal(23, 0);
    h.applyMultiItemHeal(23, 2);
    expect(w.stats.hp).toBe(125 + 15 + 30);
    h.applyNetRepairItem(21); // 25 % of 200 = 50 over 1000 ms, 30 of them fit
    expect(w.stats.hp).toBe(170);
    for (let i = 0; i < 60; i++) frame(20);
    expect(w.stats.hp).toBe(200);
    expect(combatOf(w).heals).toEqual([]);
    h.applyNetRepairItem(99);
    expect(combatOf(w).numbers.filter((n) => n.target === -1).map((n) => n.healed)).toEqual([25 + 15 + 30 + 50]);
  });

  it("a heal over time runs linearly and stops with the player's death", () => {
    const { w, h, frame } = arena();
    w.stats.hp = 50;
    h.applyNetRepairItem(21);
    for (let i = 0; i < 25; i++) frame(20); // half of 1000 ms
    expect(w.stats.hp).toBeCloseTo(75, 0);
    h.killVehicle();
    frame(20);
    expect(combatOf(w).heals).toEqual([]);
  });
});

describe("remote players in the zone's news", () => {
  it("a vehicle change takes the zone's record; repair glow and banner; repair uses remembered in both argument forms", () => {
    const { w, h } = arena();
    const i = h.spawnNetPlayer(7, "Ann", "enemy", 1, 4);
    expect(w.dummies.list[i]).toMatchObject({ maxHp: 900, hp: 900, maxEnergy: 300 });
    h.changeNetPlayerVehicle(7, 5);
    expect(w.dummies.list[i]).toMatchObject({ vehicleId: 5, maxHp: 250, hp: 250 });
    h.applyNetRepairToTarget(7, 21);
    h.setNetPlayerBanner(7, "net_banner_7");
    expect(w.dummies.list[i]).toMatchObject({ _repairGlowUntil: w.nowMs + 2000, bannerKey: "net_banner_7" });
    h.noteNetRepairUse(7, 21);
    h.noteNetRepairUse(7, 8, 20);
    expect(h.getNetRepairUses()).toEqual([
      { user: 7, target: -1, itemId: 21, untilMs: w.nowMs + 1000 + 1200 },
      { user: 7, target: 8, itemId: 20, untilMs: w.nowMs + 1200 },
    ]);
    for (let k = 0; k < 40; k++) h.noteNetRepairUse(k, 20);
    expect(h.getNetRepairUses()).toHaveLength(32);
  });

  it("a teammate's rise of hit points after a noted repair shows green numbers, and glows above 10 % of its maximum", () => {
    const { w, h } = arena();
    const mate = h.spawnNetPlayer(7, "Mate", "player", 0, 4); // 900 hit points
    const foe = h.spawnNetPlayer(8, "Foe", "enemy", 1, 4);
    const medic = h.spawnNetPlayer(9, "Medic", "player", 0, 4);
    for (const [id, x] of [[7, 400], [8, 420], [9, 460]]) h.updateNetPlayer(id, x, 400, 0, 0, 0, 500);
    const numbers = () => combatOf(w).numbers.map((n) => [n.target, n.healed]);
    h.updateNetPlayer(7, 400, 400, 0, 0, 0, 600); // no repair noted: no number
    expect(numbers()).toEqual([]);
    h.noteNetRepairUse(9, 20); // 20 has no repair distance: only the user itself is explained
    h.updateNetPlayer(7, 400, 400, 0, 0, 0, 650);
    h.updateNetPlayer(9, 460, 400, 0, 0, 0, 510);
    expect(numbers()).toEqual([[medic, 10]]);
    h.noteNetRepairUse(9, 7, 20); // now aimed at the teammate
    h.updateNetPlayer(7, 400, 400, 0, 0, 0, 750);
    h.updateNetPlayer(8, 420, 400, 0, 0, 0, 700); // an enemy's rise is never shown
    expect(numbers()).toEqual([[medic, 10], [mate, 100]]);
    expect((w.dummies.list[mate] as unknown as { _repairGlowUntil?: number })._repairGlowUntil).toBe(w.nowMs + 2000);
    expect((w.dummies.list[foe] as unknown as { _repairGlowUntil?: number })._repairGlowUntil).toBeUndefined();
  });

  it("a turret's shot spawns once per delivery window, keyed by the turret, without the shooter's velocity", () => {
    const { w, h } = arena();
    expect(h.spawnComputerProjectile(300, 300, 0, 30, 60, 4, 501, 1000)).toBe(1);
    expect(h.spawnComputerProjectile(300, 300, 0, 30, 60, 4, 501, 1010)).toBe(0); // same turret, inside the window
    expect(h.spawnComputerProjectile(300, 300, 0, 30, 60, 4, 502, 1010)).toBe(1); // another turret
    expect(h.spawnComputerProjectile(NaN, 300, 0, 30, 60, 4, 503, 1010)).toBe(0);
    const shots = w.projectiles.projectiles.filter((p) => p.alive);
    expect(shots).toHaveLength(2);
    expect(shots[0]).toMatchObject({ owner: "net", z: 28 });
  });

  it("an explosion at a point hurts the local player nearby; without an item nothing happens", () => {
    const { w, h, frame } = arena();
    h.spawnNetExplosion(800, 800, 0);
    frame();
    expect(w.stats.hp).toBe(100);
    h.spawnNetExplosion(810, 800, 0, 30, 99);
    frame();
    expect(w.stats.hp).toBeLessThan(100);
  });
});
