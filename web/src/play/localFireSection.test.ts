import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { combatOf, setCombatItems } from "./combatSection";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";

function range(item: Record<string, unknown>) {
  const w = createGameWorld(() => 0, mulberry32(2));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), { id: 1, barrelLength: 10 });
  const full = { id: 10, itemType: ItemType.Projectile, muzzleVelocity: 600, aliveTime: 300, fireDelay: 20, ...item };
  w.defs.set(10, projectileDef(full));
  setCombatItems(w, [full]);
  w.itemId = 10;
  const h = createGameHandle(w);
  const sounds: string[] = [];
  const fired: number[] = [];
  const fire = combatOf(w).fire;
  fire.sound = (s) => sounds.push(s);
  fire.onShotFired = (_x, _y, id) => fired.push(id);
  let t = 1000;
  const frame = () => stepGame(w, 16, 16, (t += 16));
  frame();
  return { w, h, sounds, fired, fire, frame };
}

describe("local weapon use in the frame", () => {
  it("a fire request fires one shot from the barrel; nothing fires without a request", () => {
    const r = range({});
    r.frame();
    expect(r.fired).toEqual([]);
    r.h.fire();
    r.frame();
    expect(r.fired).toEqual([10]);
    expect(r.w.projectiles.projectiles.filter((p) => p.alive)).toHaveLength(1);
    r.frame();
    expect(r.fired).toEqual([10]);
  });

  it("single requests fire again once the fire delay has passed, not within it", () => {
    const r = range({ fireDelay: 50 });
    const request = () => {
      r.h.fire();
      r.frame();
    };
    request();
    for (let i = 0; i < 10; i++) r.frame(); // 160 ms of 500
    request();
    expect(r.fired).toHaveLength(1);
    for (let i = 0; i < 30; i++) r.frame();
    request();
    expect(r.fired).toHaveLength(2);
  });

  it("held fire with a missing ammunition item is refused with noAmmo; the noAmmo setting lets it fire", () => {
    const r = range({ ammoID: 50 });
    r.w.player.input.fire = true;
    for (let i = 0; i < 5; i++) r.frame();
    expect(r.fired).toEqual([]);
    expect(r.sounds).toEqual(["noAmmo"]);
    r.fire.inventory.set(50, 3);
    r.w.player.input.fire = false;
    r.frame();
    r.w.player.input.fire = true;
    r.frame();
    expect(r.fired).toEqual([10]);
    expect(r.fire.inventory.get(50)).toBe(2);
  });

  it.each([
    // connected, repair type, distance, repairSelf → zone use, self heal
    [true, 0, 0, undefined, true, true],
    [true, 1, 0, undefined, true, false],
    [true, 0, 100, undefined, true, false],
    [true, 0, -50, undefined, true, true],
    [true, 0, -50, false, true, false],
    [false, 1, 100, undefined, false, true],
  ])("a repair (connected %s, type %i, distance %i, self %s) goes to the zone: %s, heals the user: %s; it fires nothing",
    (connected, repairType, repairDistance, repairSelf, zone, heals) => {
      const r = range({ itemType: ItemType.Repair, repairType, repairDistance, repairSelf, repairPercent: 20, repairAmount: 5 });
      r.w.config.netConnected = connected;
      Object.assign(r.w.stats, { hp: 50, maxHp: 100 });
      const uses: number[][] = [];
      r.fire.onNetUseItem = (...a) => uses.push(a);
      r.h.fire();
      r.frame();
      expect(r.fired).toEqual([10]);
      expect(uses).toEqual(zone ? [[10, r.w.player.body.x, expect.any(Number), 0, -1]] : []);
      expect(r.w.stats.hp).toBe(heals ? 75 : 50);
      expect(r.w.projectiles.projectiles.some((p) => p.alive)).toBe(false);
    });

  it("a terrain cost of -1 refuses with cantFire", () => {
    const r = range({ energyCostTerrain: [-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1] });
    r.h.fire();
    r.frame();
    expect(r.fired).toEqual([]);
    expect(r.sounds).toEqual(["cantFire"]);
  });
});

describe("the charge-up sound", () => {
  it("plays the item's prefire sound once when the prefire starts and stops it when fire is let go before the shot", () => {
    const r = range({ prefireDelay: 50, prefireSound: { blobName: "weapons.blo", blobId: "charge.wav", maxSimultaneous: 0 } });
    const played: string[] = [];
    let stops = 0;
    r.fire.prefireSound = (ref) => played.push(`${ref.blobName}/${ref.blobId}`);
    r.w.callbacks.stopPrefireSound = () => void stops++;
    r.w.player.input.fire = true;
    r.frame();
    r.frame();
    expect(r.w.weapon.phase).toBe("prefiring");
    expect(played).toEqual(["weapons.blo/charge.wav"]);
    r.w.player.input.fire = false;
    r.frame();
    expect(r.w.weapon.phase).toBe("idle");
    expect(stops).toBeGreaterThan(0);
    expect(r.fired).toEqual([]);
  });

  it("an item without a prefire sound plays nothing", () => {
    const r = range({ prefireDelay: 50, prefireSound: { blobName: "None", blobId: "", maxSimultaneous: 0 } });
    const played: unknown[] = [];
    r.fire.prefireSound = (ref) => played.push(ref);
    r.w.player.input.fire = true;
    r.frame();
    expect(r.w.weapon.phase).toBe("prefiring");
    expect(played).toEqual([]);
  });
});
