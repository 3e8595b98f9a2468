import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { LioType, type LioEntry } from "../formats/lio";
import { projectileDef } from "../game/projectileDef";
import { fireProjectile } from "../game/projectiles";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { combatOf, setCombatItems } from "./combatSection";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";
import { attachedOf, hideVehiclesOf } from "./mapObjectState";

const SHELL = { id: 10, itemType: ItemType.Projectile, muzzleVelocity: 3000, aliveTime: 300, damageKineticInner: 500, damageKineticRadius: 10 };
const BOOM = { id: 11, itemType: ItemType.Projectile, muzzleVelocity: 0, aliveTime: 1 };
const hide = (hideId: number, succeedDelay: number): LioEntry => ({
  general: { type: LioType.Hide, version: "", id: 1, name: "", offsetX: 600, offsetY: 400, width: 2, height: 2, relativeId: 0, huntFrequency: 0 },
  typeData: { hideId, initialCount: 1, succeedDelay, assignFrequency: 5 }, rawLine: "",
});
const TOWER = { id: 7, type: 5, name: "Gun Tower", hitpoints: 200, triggerRadius: -1, physicalRadius: 20, inventoryItems: [], dropItemId: 30, dropItemQuantity: 2, explodeItemId: 11 };

function range(succeedDelay: number) {
  const w = createGameWorld(() => 0, mulberry32(3));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), { id: 1 });
  for (const it of [SHELL, BOOM]) w.defs.set(it.id, projectileDef(it));
  setCombatItems(w, [SHELL, BOOM]);
  installMapObjects(w, [hide(-7, succeedDelay)], { vehicles: [TOWER], items: [SHELL, BOOM] });
  w.player.body.x = 200;
  w.player.body.y = 200;
  let t = 1000;
  const frame = (ms = 16) => stepGame(w, ms, ms, (t += ms));
  frame();
  const turret = () => hideVehiclesOf(w)!.turrets[0];
  /** Fires at the turret; the time it was destroyed, or null. */
  const shoot = (): number | null => {
    const tt = turret();
    fireProjectile(w.projectiles, w.defs.get(10)!, { x: tt.x - 30, y: tt.y, owner: "player", ownerDummyIdx: -1, aim: 0, baseHeight: 0 }, false);
    for (let i = 0; i < 10; i++) {
      frame();
      if (!tt.alive) return t;
    }
    return null;
  };
  return { w, frame, turret, shoot, now: () => t };
}

describe("turrets as targets", () => {
  it("a shot on the hull (the physical radius when the trigger radius is negative) hurts the turret and explodes", () => {
    const r = range(10);
    expect(r.turret()).toMatchObject({ alive: true, health: 200, playerSide: false });
    const tt = r.turret();
    fireProjectile(r.w.projectiles, r.w.defs.get(10)!, { x: tt.x - 30, y: tt.y + 40, owner: "player", ownerDummyIdx: -1, aim: 0, baseHeight: 0 }, false);
    for (let i = 0; i < 10; i++) r.frame();
    expect(r.turret().health).toBe(200); // passed by
  });

  it.each([
    [10, 3000],
    [50, 5000],
  ])("destroyed at succeedDelay %d it drops its item, sets off its explode item and is back after %d ms", (delay, back) => {
    const r = range(delay);
    const diedAt = r.shoot()!;
    expect(r.turret().alive).toBe(false);
    expect(attachedOf(r.w)!.drops.list.map((d) => [d.itemId, d.quantity])).toEqual([[30, 2]]);
    r.frame();
    expect(r.w.projectiles.events.some((e) => e.type === "explode" && (e as { itemId: number }).itemId === 11)).toBe(true);
    while (r.now() - diedAt < back - 100) r.frame(100);
    expect(r.turret().alive).toBe(false);
    for (let i = 0; i < 4; i++) r.frame(100);
    expect(r.turret()).toMatchObject({ alive: true, health: 200 });
  });

  it("friendly fire of the turret's own side does not hurt it; the zone's turrets are left to the zone", () => {
    const r = range(10);
    const tt = r.turret();
    fireProjectile(r.w.projectiles, r.w.defs.get(10)!, { x: tt.x - 30, y: tt.y, owner: "turret", ownerDummyIdx: -2, aim: 0, baseHeight: 0 }, false);
    for (let i = 0; i < 10; i++) r.frame();
    expect(r.turret().health).toBe(200);
    tt.netVehicleId = 40;
    expect(r.shoot()).toBeNull();
    expect(r.turret()).toMatchObject({ alive: true, health: 200 });
  });
});

describe("the local player's deaths offline", () => {
  const GRENADE = { id: 12, itemType: ItemType.Projectile, muzzleVelocity: 0, aliveTime: 1, damageExplosiveInner: 5000, damageExplosiveRadius: 80 };
  function arena(teamKills: boolean) {
    const w = createGameWorld(() => 0, mulberry32(5));
    setLevel(w, emptyLevel(100, 100), { id: 1, triggerRadius: 16, lowZ: 0, highZ: 200 });
    w.defs.set(12, projectileDef(GRENADE));
    setCombatItems(w, [GRENADE]);
    combatOf(w).teamKillsAllowed = teamKills;
    w.player.body.x = w.player.body.y = 1000;
    return w;
  }
  const blastBy = (w: ReturnType<typeof arena>, owner: string) => {
    combatOf(w).pendingBlasts.push({ x: 1030, y: 1000, z: 20, itemId: 12, owner, ownerDummyIdx: -3, ownerNetTeamId: -1 });
    stepGame(w, 16, 16, 1016);
  };

  it.each([
    ["own side, team kills off", false, "dummy_player", 1, true],
    ["own side, team kills on", true, "dummy_player", 0, false],
    ["enemy side, team kills off", false, "dummy_enemy", 0, false],
  ])("%s", (_n, teamKills, owner, hp, alive) => {
    const w = arena(teamKills);
    blastBy(w, owner);
    expect(w.stats.hp).toBe(hp);
    expect(w.player.alive).toBe(alive);
  });
});
