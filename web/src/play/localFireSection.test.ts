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
    // connected, repair type, distance, repairSelf → zone use (its target: -1 none, 7 the selected teammate), self heal
    [true, 0, 0, undefined, -1, true],
    [true, 1, 0, undefined, -1, false],
    [true, 0, 100, undefined, 7, false],
    [true, 0, -50, undefined, -1, true],
    [true, 0, -50, false, 7, false],
    [false, 1, 100, undefined, null, true],
  ])("a repair (connected %s, type %i, distance %i, self %s) goes to the zone for target %s, heals the user: %s; it fires nothing",
    (connected, repairType, repairDistance, repairSelf, target, heals) => {
      const r = range({ itemType: ItemType.Repair, repairType, repairDistance, repairSelf, repairPercent: 20, repairAmount: 5 });
      r.w.config.netConnected = connected;
      r.h.spawnNetPlayer(7, "Mate", "player", 1, 1);
      r.h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 600);
      r.fire.selectedNetPlayerId = () => 7;
      Object.assign(r.w.stats, { hp: 50, maxHp: 100 });
      const uses: number[][] = [];
      r.fire.onNetUseItem = (...a) => uses.push(a);
      r.h.fire();
      r.frame();
      expect(r.fired).toEqual([10]);
      expect(uses).toEqual(target === null ? [] : [[10, r.w.player.body.x, expect.any(Number), 0, target]]);
      expect(r.w.stats.hp).toBe(heals ? 75 : 50);
      expect(r.w.projectiles.projectiles.some((p) => p.alive)).toBe(false);
    });

  it.each([
    ["no player is selected", null, "player", 600],
    ["the selected player is dead", 7, "player", 0],
    ["the selected player is an enemy", 7, "enemy", 600],
  ])("connected, a repair at a distance of another type than 1 refuses with cantFire when %s", (_why, selected, team, health) => {
    const r = range({ itemType: ItemType.Repair, repairType: 0, repairDistance: 100, repairPercent: 20 });
    r.w.config.netConnected = true;
    r.h.spawnNetPlayer(7, "Other", team as "player" | "enemy", 1, 1);
    r.h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, health);
    r.fire.selectedNetPlayerId = () => selected;
    const uses: number[][] = [];
    r.fire.onNetUseItem = (...a) => uses.push(a);
    r.h.fire();
    r.frame();
    expect(uses).toEqual([]);
    expect(r.fired).toEqual([]);
    expect(r.sounds).toEqual(["cantFire"]);
  });

  it("a repair at once makes the allies within its reach glow for 2000 ms, one over time for its repair time; enemies never", () => {
    const r = range({ itemType: ItemType.Repair, repairType: 0, repairDistance: -200, repairPercent: 20 });
    const near = r.h.spawnDummy("Near", r.w.player.body.x + 50, r.w.player.body.y, "player");
    const far = r.h.spawnDummy("Far", r.w.player.body.x + 400, r.w.player.body.y, "player");
    const foe = r.h.spawnDummy("Foe", r.w.player.body.x + 50, r.w.player.body.y + 20, "enemy");
    r.h.fire();
    r.frame();
    const glow = (i: number) => r.w.dummies.list[i]._repairGlowUntil;
    expect(glow(near)).toBe(r.w.nowMs + 2000);
    expect(glow(far)).toBeUndefined();
    expect(glow(foe)).toBeUndefined();
    const slow = range({ itemType: ItemType.Repair, repairType: 0, repairDistance: -200, repairPercent: 20, repairTime: 500 });
    const mate = slow.h.spawnDummy("Mate", slow.w.player.body.x + 50, slow.w.player.body.y, "player");
    slow.h.fire();
    slow.frame();
    expect(slow.w.dummies.list[mate]._repairGlowUntil).toBe(slow.w.nowMs + 5000);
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

describe("when a use is wanted, reloads and what a shot does", () => {
  it("a jam keeps the round spent and holds the next shot for reliabilityFireDelay x 10 ms", () => {
    const r = range({ reliability: 1000, reliabilityFireDelay: 30, fireDelay: 1 });
    const jams: number[] = [];
    r.fire.log = (l) => l.includes("jam") && jams.push(r.w.nowMs);
    r.w.player.input.fire = true;
    for (let i = 0; i < 40; i++) r.frame();
    expect(r.fired).toEqual([]);
    // Jams come 300 ms apart (the lock), not every frame.
    expect(jams.length).toBeGreaterThanOrEqual(2);
    expect(jams[1] - jams[0]).toBeGreaterThanOrEqual(300);
    expect(jams[1] - jams[0]).toBeLessThan(300 + 2 * 16 + 1);
  });

  it("another item waits min(the last item's fireDelayOther, its own maxFireDelay) after the last shot", () => {
    const r = range({ fireDelayOther: 50 });
    const other = { id: 11, itemType: ItemType.Projectile, muzzleVelocity: 600, aliveTime: 300, fireDelay: 1, maxFireDelay: -1 };
    r.w.defs.set(11, projectileDef(other));
    setCombatItems(r.w, [{ id: 10, itemType: ItemType.Projectile, muzzleVelocity: 600, aliveTime: 300, fireDelay: 20, fireDelayOther: 50 }, other]);
    r.h.fire();
    r.frame();
    r.w.itemId = 11;
    r.w.player.input.fire = true;
    const fromShot = r.w.nowMs;
    while (r.fired.length < 2 && r.w.nowMs - fromShot < 1000) r.frame();
    expect(r.fired).toEqual([10, 11]);
    expect(r.w.nowMs - fromShot).toBeGreaterThanOrEqual(500);
    expect(r.w.nowMs - fromShot).toBeLessThan(540);
  });

  it("an emptied clip reloads when fire is let go, and an idle partly used clip refills after the partial reload time", () => {
    const r = range({ ammoCapacity: 2, fireDelay: 1, reloadDelayNormal: 30, reloadDelayPartial: 50 });
    r.w.player.input.fire = true;
    for (let i = 0; i < 3; i++) r.frame();
    r.w.player.input.fire = false;
    r.frame();
    expect(r.w.weapon).toMatchObject({ ammo: 0, phase: "reloading" });
    for (let i = 0; i < 20; i++) r.frame();
    expect(r.w.weapon).toMatchObject({ ammo: 2, phase: "idle" });
    r.h.fire();
    r.frame();
    expect(r.w.weapon.ammo).toBe(1);
    for (let i = 0; i < 25; i++) r.frame(); // 400 ms of 500
    expect(r.w.weapon.ammo).toBe(1);
    for (let i = 0; i < 10; i++) r.frame();
    expect(r.w.weapon.ammo).toBe(2);
  });

  it("recoil pushes the vehicle back along the aim and sideways", () => {
    const r = range({ recoilHorizontal: 3000, recoilVertical: 1000 });
    // Aiming up (direction 0): back is down, sideways is to the left.
    r.h.fire();
    r.frame();
    expect(r.w.player.body.ivx).toBe(-1000);
    expect(r.w.player.body.ivy).toBe(3000);
  });

  it("offline, an item maker adds to the inventory for a negative quantity and else drops the item at the muzzle", () => {
    const added: [number, number][] = [];
    const r = range({ itemType: ItemType.ItemMaker, itemMakerItemID: 40, itemMakerQuantity: -3 });
    r.w.callbacks.addToInventory = (id, q) => added.push([id, q]);
    r.h.fire();
    r.frame();
    expect(added).toEqual([[40, 3]]);
  });
});

describe("offline repairs at once", () => {
  it("mend the player's own bots within the repair distance of the muzzle, not enemies or those beyond", () => {
    const r = range({ itemType: ItemType.Repair, repairType: 0, repairDistance: -100, repairAmount: 30 });
    const near = r.h.spawnDummy("near", r.w.player.body.x + 40, r.w.player.body.y, "player");
    const far = r.h.spawnDummy("far", r.w.player.body.x + 400, r.w.player.body.y, "player");
    const foe = r.h.spawnDummy("foe", r.w.player.body.x + 40, r.w.player.body.y + 10, "enemy");
    for (const i of [near, far, foe]) r.h.setDummyHp(i, 10);
    r.h.fire();
    r.frame();
    expect([near, far, foe].map((i) => r.h.getDummyInfo(i)?.hp)).toEqual([40, 10, 10]);
  });
});

describe("the weapon-test strip", () => {
  function strip(item: Record<string, unknown>) {
    const r = range(item);
    r.w.config.playgroundMode = false;
    r.w.player.body.x = 240;
    r.w.player.body.y = 128;
    r.w.player.body.aimAngle = 0;
    const shots: [number, number, number][] = [];
    r.fire.onShotFired = (x, y, _id, t) => shots.push([x, y, t]);
    return { ...r, shots };
  }

  it("fire runs the item's prefire, then one shot leaves from (240 + barrel, 128)", () => {
    const r = strip({ prefireDelay: 30, fireDelay: 5 });
    const start = r.w.nowMs;
    r.h.fire();
    for (let i = 0; i < 40; i++) r.frame();
    expect(r.shots).toHaveLength(1);
    const [x, y, t] = r.shots[0];
    expect([x, y]).toEqual([250, 128]);
    expect(t - start).toBeGreaterThanOrEqual(300);
    expect(t - start).toBeLessThan(300 + 3 * 16);
  });

  it("autoFire keeps firing at the item's cadence without any request", () => {
    const r = strip({ fireDelay: 10 });
    r.fire.autoFire = true;
    for (let i = 0; i < 60; i++) r.frame();
    expect(r.shots.length).toBeGreaterThan(5);
  });

  it("outside the strip, nothing fires without fire held or a request", () => {
    const r = strip({ fireDelay: 10 });
    for (let i = 0; i < 30; i++) r.frame();
    expect(r.shots).toEqual([]);
  });
});
