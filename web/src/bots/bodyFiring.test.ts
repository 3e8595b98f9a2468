import { describe, expect, it } from "vitest";
import { createItem, ItemType, type Item } from "../formats/itm";
import { emptyLevel } from "../game/terrain";
import type { WeaponSpec } from "../game/weaponSpecs";
import { createTrigger, pullTrigger, weaponForShot, type TriggerMoment } from "./bodyFiring";
import { createFireClock } from "./botFiring";
import type { BotClass } from "./botLoadout";
import { inNoFireZone, weaponAgainstVehicle } from "./shotChoice";

const spec = (itemId: number, over: Partial<WeaponSpec> = {}) =>
  ({ itemId, name: `w${itemId}`, fireDelay: 10, fireDelayOther: 0, startAmmo: -1, useAmmoID: 0, ammoPerShot: 0, prefireDelay: 0, movementCancelsPrefire: false, energyCost: 0, minRange: 0, clip: 0, reloadDelay: 0, muzzleVelocity: 3000, effectiveRange: 600, hp: 100, drain: 0, dmgType: "Kinetic", ...over }) as WeaponSpec;
const rifle = spec(1);
const zapper = spec(2, { dmgType: "Electronic", hp: 60, effectiveRange: 900 });
const cannon = spec(3, { dmgType: "Explosive", hp: 200, effectiveRange: 300, startAmmo: 10, useAmmoID: 30, ammoPerShot: 1 });
const cls = { arsenal: [rifle, zapper, cannon], primary: rifle, setup: { botInventory: [1, 2, 3].map((itemId) => ({ itemId, quantity: 1 })) } } as unknown as BotClass;
const none = { selfIgnore: 0, selfReduction: 0 };
const proof = { selfIgnore: 0, selfReduction: 1000 };

const moment = (over: Partial<TriggerMoment> = {}): TriggerMoment => ({
  nowMs: 1000,
  intent: { fire: true },
  cls,
  inventory: new Map([[30, 5]]),
  energy: 100,
  antiFire: false,
  noFireZone: false,
  enemyDistances: [],
  moving: false,
  vehicleTarget: null,
  ...over,
});

describe("the weapon a bot fires", () => {
  it("is the class weapon unless the intent names one of the arsenal", () => {
    expect(weaponForShot(moment())?.itemId).toBe(1);
    expect(weaponForShot(moment({ intent: { fire: true, fireWeaponId: 2 } }))?.itemId).toBe(2);
    expect(weaponForShot(moment({ intent: { fire: true, fireWeaponId: 99 } }))?.itemId).toBe(1);
    expect(weaponForShot(moment({ intent: { fire: true, fireWeaponId: 3 }, inventory: new Map() }))?.itemId).toBe(1);
  });

  // armours by damage type: kinetic (w1), explosive (w3), electronic (w2)
  it.each<[string, (typeof none)[], number, number | null]>([
    ["the most effective within range × 1.15", [none, none, none], 340, 3],
    ["the next most effective when the best falls short", [none, none, none], 500, 1],
    ["the best one its armour lets through", [none, proof, none], 300, 1],
    ["the most effective when none reaches", [none, none, none], 5000, 3],
    ["the only one that hurts, out of reach or not", [proof, proof, none], 2000, 2],
    ["none when nothing hurts the armour", [proof, proof, proof], 100, null],
  ])("against a computer vehicle: %s", (_, armours, distance, expected) => {
    const chosen = weaponAgainstVehicle(cls.arsenal, { armours, weight: 0, distance }, () => true);
    expect(chosen?.itemId ?? null).toBe(expected);
  });
});

describe("pulling the trigger", () => {
  it("reloads a clip weapon for its reload delay after the clip's last shot", () => {
    const clip = spec(4, { clip: 2, reloadDelay: 50 });
    const trigger = createTrigger(createFireClock());
    const withClip = { ...cls, arsenal: [clip], primary: clip, setup: { botInventory: [{ itemId: 4, quantity: 1 }] } } as unknown as BotClass;
    const shots = [0, 100, 200, 550, 600].map((t) => pullTrigger(trigger, moment({ nowMs: t, cls: withClip }), () => {}, () => {}));
    expect(shots).toEqual([4, 4, 0, 0, 4]);
  });

  it("spends ammunition and energy, says once that a weapon ran dry, and holds in a no-fire zone", () => {
    const lines: string[] = [];
    const trigger = createTrigger(createFireClock());
    const inventory = new Map([[30, 1]]);
    let energy = 0;
    const fire = (t: number, over: Partial<TriggerMoment> = {}) =>
      pullTrigger(trigger, moment({ nowMs: t, intent: { fire: true, fireWeaponId: 3 }, inventory, ...over }), (e) => (energy += e), (l) => lines.push(l));
    expect(fire(0, { noFireZone: true })).toBe(0);
    expect(fire(0)).toBe(3);
    expect(inventory.get(30)).toBe(0);
    expect(fire(500)).toBe(1);
    expect(lines).toEqual(["w3 is spent — silent until the next life"]);
    expect(energy).toBe(0);
  });
});

describe("no-fire ground", () => {
  it("is a no-fire terrain, or one where none of the bot's projectile weapons may be used", () => {
    const level = emptyLevel(4, 1);
    level.floorIds = new Uint8Array([0, 1, 2, 3]);
    level.terrainIds = Int32Array.from([0, 1, 2, 3]);
    const gun = (blocked: number[]): Item => {
      const item = createItem(ItemType.Projectile, []);
      item.energyCostTerrain = Int32Array.from({ length: 16 }, (_, t) => (blocked.includes(t) ? -1 : 0));
      return item;
    };
    const noFire = [false, true, false, false];
    const at = (tile: number, guns: Item[]) => inNoFireZone(level, noFire, tile * 16 + 8, 8, guns);
    expect([0, 1, 2, 3].map((t) => at(t, [gun([2, 3]), gun([3])]))).toEqual([false, true, false, true]);
    expect(at(3, [])).toBe(false);
  });
});
