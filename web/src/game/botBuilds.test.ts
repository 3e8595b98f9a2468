// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ItemType, createItem, type Item } from "../formats/itm";
import { createSkill, type Skill } from "../formats/rpg";
import { VehicleType, createVehicle, type Vehicle } from "../formats/veh";
import { indexItems } from "./inventory";
import {
  activeUtilitiesOfSetup,
  arsenalOf,
  buyableLists,
  classList,
  classSetup,
  equipmentSetups,
  primaryWeaponOf,
  smartShopBuild,
  uslMetaClass,
  uslMetaEntries,
  type BotZone,
  type BuyableLists,
  type PricedSpec,
} from "./botBuilds";
import {
  bestWeapon,
  canHurt,
  capUtilitySlots,
  damageAgainstArmour,
  drainThenFinishPair,
  drainThenFinishStep,
  fireCadenceOf,
  fireCadenceStep,
  newCadenceState,
  newDrainFinishState,
  optimalDistance,
  reachOf,
  scoreAtDistance,
  weaponSpec,
  type WeaponSpec,
} from "./weaponSpecs";

const item = (kind: number, id: number, fields: Partial<Item> = {}): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
const gun = (id: number, fields: Partial<Item> = {}) =>
  item(ItemType.Projectile, id, { muzzleVelocity: 3000, aliveTime: 100, damageKineticInner: 100, triggerMode: 2, fireDelay: 20, ...fields });

function spec(fields: Partial<WeaponSpec>): WeaponSpec {
  const base = weaponSpec(new Map([[1, gun(1)]]), 1)!;
  return { ...base, ...fields };
}

describe("weapon specs", () => {
  it.each([
    ["no friction", {}, 300],
    ["friction 5000", { horizontalFriction: 5000 }, 6],
    ["friction 10000 counts as none", { horizontalFriction: 10000 }, 300],
    ["a cap of 20000", { muzzleVelocity: 1_000_000 }, 20000],
    ["gravity with a 60° mean angle", { gravityAcceleration: 1, lowFireAngle: 50, highFireAngle: 70 }, 150],
    ["gravity with a small angle", { gravityAcceleration: -10, lowFireAngle: 0, highFireAngle: 10 }, 300],
  ])("reach with %s", (_, fields, expected) => {
    expect(reachOf(gun(1, fields as Partial<Item>))).toBeCloseTo(expected, 6);
  });

  it("reads damage, type, category and minimum range from the projectile a multi-use fires", () => {
    const children = Array.from({ length: 32 }, () => ({ itemID: 0, deltaX: 0, deltaY: 0, deltaZ: 0, deltaAngle: 0, linkMode: 0 }));
    children[0].itemID = 2;
    const items = indexItems([
      item(ItemType.MultiUse, 1, { children, fireDelay: 50, ammoID: 9 }),
      gun(2, { damageEnergyInner: 40, damageEnergyOuter: -5, damageExplosiveInner: 300, damageExplosiveRadius: 50, damagePsionicInner: 20, damagePsionicMode: 2, inactiveTime: 10 }),
    ]);
    const s = weaponSpec(items, 1)!;
    expect(s).toMatchObject({ itemId: 1, fireDelay: 50, useAmmoID: 9, muzzleVelocity: 3000, drain: 60, hp: 400, dmgType: "Explosive", category: "aoe", maxAoeRadius: 50, minRange: 46 });
  });

  it("decides who a weapon can hurt", () => {
    expect(canHurt(spec({ damageMode: 2 }), { friend: true })).toBe(false);
    expect(canHurt(spec({ damageMode: 3 }), { friend: false })).toBe(false);
    expect(canHurt(spec({ triggerMode: 1, maxAoeRadius: 0 }), { friend: false })).toBe(false);
    expect(canHurt(spec({ triggerMode: 1, maxAoeRadius: 10 }), { friend: false })).toBe(true);
    expect(canHurt(spec({ triggerWeight: 500 }), { friend: false, weight: 400 })).toBe(false);
    expect(canHurt(spec({ triggerWeight: -500 }), { friend: false, weight: 600 })).toBe(false);
    expect(canHurt(spec({ triggerWeight: -500 }), { friend: false, weight: null })).toBe(true);
  });

  it("scores 0 beyond 1.5 × a short reach and below the minimum range; no choice with one weapon", () => {
    const short = spec({ effectiveRange: 100 });
    const target = { friend: false };
    expect(scoreAtDistance(140, short, { target })).toBeGreaterThan(0);
    expect(scoreAtDistance(151, short, { target })).toBe(0);
    const mined = spec({ minRange: 200, effectiveRange: 600 });
    expect(scoreAtDistance(199, mined, { target })).toBe(0);
    expect(scoreAtDistance(optimalDistance(mined), mined, { target })).toBeGreaterThan(0);
    expect(bestWeapon(100, [short], { target })).toBeNull();
    expect(bestWeapon(100, [], { target })).toBeNull();
    const long = spec({ itemId: 2, effectiveRange: 600 });
    expect(bestWeapon(90, [short, long], { target, lastPick: 2 })?.itemId).toBe(1);
    expect(bestWeapon(400, [short, long], { target })?.itemId).toBe(2);
  });

  it("weighs damage against armour of the weapon's type", () => {
    const armours = Array.from({ length: 6 }, () => ({ selfIgnore: 0, selfReduction: 0 }));
    armours[0] = { selfIgnore: 20, selfReduction: 500 };
    expect(damageAgainstArmour(spec({}), armours)).toBe(40);
    expect(damageAgainstArmour(spec({ muzzleVelocity: 0 }), armours)).toBe(0);
  });
});

describe("drain then finish", () => {
  const drainer = spec({ itemId: 1, drain: 300, hp: 0, effectiveRange: 500 });
  const finisher = spec({ itemId: 2, drain: 0, hp: 200, effectiveRange: 400 });
  const lob = spec({ itemId: 3, drain: 0, hp: 900, isLob: true, effectiveRange: 400 });

  it("pairs the most draining and the most damaging usable weapons", () => {
    expect(drainThenFinishPair([drainer, finisher, lob])).toEqual({ drainer, finisher });
    expect(drainThenFinishPair([drainer, lob])).toBeNull();
  });

  it("drains for the combo time within reach, then finishes, then starts again", () => {
    const pair = { drainer, finisher };
    const state = newDrainFinishState();
    const picks: number[] = [];
    for (let t = 0; t <= 3000; t += 250) picks.push(drainThenFinishStep(state, t, 300, 7, false, pair)!.itemId);
    expect(picks).toEqual([1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1]);
    expect(drainThenFinishStep(state, 3100, 900, 7, false, pair)).toBeNull();
  });

  it("takes the finisher at once when an ally with a lower id is near the foe, and restarts for a new foe", () => {
    const pair = { drainer, finisher };
    const state = newDrainFinishState();
    expect(drainThenFinishStep(state, 0, 300, 7, true, pair)?.itemId).toBe(2);
    expect(drainThenFinishStep(state, 250, 300, 7, false, pair)?.itemId).toBe(1);
    expect(drainThenFinishStep(state, 5000, 300, 7, false, pair)?.itemId).toBe(1); // steps count at most 250 ms
    expect(drainThenFinishStep(state, 5100, 300, 8, false, pair)?.itemId).toBe(1);
    expect(state.withinMs).toBe(0);
  });
});

describe("fire cadence and utility slots", () => {
  it("classifies cadence and alternates sustained fire", () => {
    expect(fireCadenceOf(spec({ prefireDelay: 10, movementCancelsPrefire: true }))).toBe("charge");
    expect(fireCadenceOf(spec({ startAmmo: 5, maxAoeRadius: 30, effectiveRange: 450 }))).toBe("sustained");
    expect(fireCadenceOf(spec({ startAmmo: 5, maxAoeRadius: 30, effectiveRange: 200 }))).toBe("scoot");
    expect(fireCadenceOf(spec({ startAmmo: -1, maxAoeRadius: 30, effectiveRange: 450 }))).toBe("standard");
    const s = spec({ startAmmo: 5, maxAoeRadius: 30, effectiveRange: 500, clip: 0 });
    const state = newCadenceState();
    expect([0, 2599, 2600, 3499, 3500].map((t) => fireCadenceStep(state, t, s))).toEqual([true, true, false, false, true]);
    expect(fireCadenceStep(newCadenceState(), 0, { ...s, clip: 5 }, true)).toBe(false);
  });

  it("keeps the strongest utilities per slotted category", () => {
    const u = (id: number, cat: number, slotted: number, reduction: number) =>
      item(ItemType.Utility, id, { maxSlottedCategoryCode: cat, maxSlotted: slotted, armorKineticSelfReduction: reduction });
    const kept = capUtilitySlots([u(1, 4, 1, 50), u(2, 4, 2, 10), u(3, 4, 0, 90), u(4, 0, 0, 1)]);
    expect(kept.map((k) => k.id)).toEqual([1, 3, 4]);
  });
});

describe("classes and builds", () => {
  function zone(): BotZone {
    const vehicle = (id: number, classId: number, ...items: number[]): Vehicle => {
      const v: Vehicle = { ...createVehicle(VehicleType.Car, []), id, classId, hitpoints: 900, energyMax: 500, weight: 100 };
      items.forEach((it, i) => ((v.inventoryItems as number[])[i] = it));
      return v;
    };
    const skill = (skillId: number, name: string, defaultVehicleId: number, category = "Classes", logic = ""): Skill => ({
      ...createSkill([]),
      skillId,
      name,
      defaultVehicleId,
      category,
      logic,
    });
    const setupSkill = skill(50, "Long rifle setup", 0, "Equipment Setup", "2");
    setupSkill.inventoryMutators[0] = { itemId: 12, quantity: 1 };
    return {
      items: indexItems([
        gun(10, { name: "Medic pistol", muzzleVelocity: 2000, keyPreference: 2 }),
        gun(11, { name: "Rifle", muzzleVelocity: 4000, keyPreference: 1, ammoID: 20 }),
        gun(12, { name: "Long rifle", muzzleVelocity: 6000 }),
        item(ItemType.Ammo, 20, { name: "Bullets", maxAllowed: -90 }),
        item(ItemType.Utility, 30, { name: "Vest", armorKineticSelfReduction: 100 }),
        item(ItemType.Repair, 31, { name: "Medkit", repairAmount: 40, repairSelf: true }),
      ]),
      skills: [skill(1, "Medic", 1), skill(2, "Marine", 2), skill(3, "Sniper", 3, "Attributes"), skill(4, "Locked", 2, "Classes", "%7"), setupSkill],
      vehicles: new Map([
        [1, vehicle(1, 1, 10, 31)],
        [2, vehicle(2, 2, 11, 30)],
        [3, vehicle(3, 3)],
      ]),
      exitSpectatorMode: "addinv=bullets:30",
    };
  }

  it("computes what a class brings: inventory, exit-spectator items, arsenal, primary, ammunition, utilities", () => {
    const z = zone();
    const setup = classSetup(z, "MARINE")!;
    expect(setup).toMatchObject({ vehicleId: 2, classId: 2, skillName: "Marine", combat: { maxHp: 900, hp: 900, maxEnergy: 500, energy: 500 } });
    expect(setup.botSkills).toEqual([2, 4]);
    expect(setup.botInventory).toEqual([
      { itemId: 11, quantity: 1 },
      { itemId: 30, quantity: 1 },
      { itemId: 20, quantity: 30 },
    ]);
    const arsenal = arsenalOf(z, setup);
    expect(arsenal.map((s) => [s.itemId, s.startAmmo])).toEqual([[11, 30]]);
    expect(primaryWeaponOf(z, setup)?.itemId).toBe(11);
    expect(activeUtilitiesOfSetup(z, setup)).toEqual([30]);
    const medic = classSetup(z, "medic")!;
    expect(arsenalOf(z, medic).map((s) => s.itemId)).toEqual([10]); // the medkit heals: not a weapon
    expect(classSetup(z, "nobody")).toBeNull();
  });

  it("lists shop classes whose entry passes and whose primary has speed", () => {
    const z = zone();
    expect(classList(z)).toEqual({ names: ["Medic", "Marine"], shopZone: false });
    expect(classList({ ...z, exitSpectatorLogic: "%2" }).names).toEqual(["Marine"]);
  });

  it("orders equipment setups by their primary's muzzle speed", () => {
    expect(equipmentSetups(zone(), "Marine").map((s) => s.name)).toEqual(["Long rifle setup"]);
    expect(classSetup(zone(), "Marine", "Long rifle setup")?.botInventory.map((r) => r.itemId)).toContain(12);
  });

  it("composes a team: medics first, then marines, then other roles", () => {
    const names = ["Medic", "Marine", "Sniper", "Light Machinegunner", "Grenadier"];
    const entries = uslMetaEntries(names, 6);
    expect(entries.slice(0, 4)).toEqual(["Medic", "Medic", "Marine", "Marine"]);
    expect(entries).toHaveLength(6);
    expect(new Set(entries.slice(4)).size).toBe(2);
    expect(uslMetaEntries(names, 6)).toEqual(entries);
    expect(uslMetaClass(zone(), 4, 0)).toBe("Medic");
    expect(uslMetaClass(zone(), 4, 3)).toBe("Medic");
  });

  it("lists what a class can buy", () => {
    const z = zone();
    for (const [id, price] of [[12, 300], [30, 50], [31, 20], [20, 5]] as const) (z.items.get(id) as Item).buyPrice = price;
    const lists = buyableLists(z, "Marine");
    expect(lists.guns.map((g) => g.itemId)).toEqual([12]);
    expect(lists.armor).toEqual([{ itemId: 30, name: "Vest", buyPrice: 50, score: 100, cat: 0, energy: false }]);
    expect(lists.heal.map((h) => h.itemId)).toEqual([31]);
    expect(lists.misc.map((m) => m.itemId)).toEqual([20]);
  });
});

describe("smart shop build", () => {
  const priced = (itemId: number, name: string, buyPrice: number, fields: Partial<WeaponSpec> = {}): PricedSpec => ({
    ...spec({ itemId, name, effectiveRange: 500, ...fields }),
    buyPrice,
  });
  const lists = (guns: PricedSpec[], extra: Partial<BuyableLists> = {}): BuyableLists => ({ guns, stun: [], heal: [], armor: [], misc: [], ...extra });

  it("fills the heavy-weapons slots by name, counting an owned rpg as filled", () => {
    const offer = lists(
      [priced(1, "RPG Launcher", 100), priced(2, "LMG Mk2", 100), priced(3, "Frag Grenades", 50, { effectiveRange: 200 }), priced(4, "Sniper Rifle", 60)],
      { misc: [{ itemId: 9, name: "Demo Pack", buyPrice: 10 }] },
    );
    const build = smartShopBuild(offer, 1000, 4, 500, "Heavy Weapons", ["rpg launcher"]);
    expect(build.weapons.map((w) => w.itemId)).toEqual([2, 3]);
    expect(build.extras).toEqual([{ itemId: 9, qty: 2 }]);
    expect(build.spent).toBe(170);
    const unowned = smartShopBuild(offer, 1000, 4, 500, "HW gunner");
    expect(unowned.weapons.map((w) => w.itemId)).toEqual([1, 2, 3]);
  });

  it("buys armour within half the budget, then long guns of both bands, a short gun and heals", () => {
    const offer = lists(
      [priced(1, "Carbine", 100, { effectiveRange: 300 }), priced(2, "Sniper", 150, { effectiveRange: 900 }), priced(3, "Knife", 10, { effectiveRange: 40 })],
      {
        armor: [
          { itemId: 20, name: "Vest", buyPrice: 200, score: 50, cat: 1, energy: false },
          { itemId: 21, name: "Plate", buyPrice: 600, score: 90, cat: 1, energy: false },
          { itemId: 22, name: "Battery", buyPrice: 100, score: 5, cat: 2, energy: true },
        ],
        heal: [
          { itemId: 30, name: "Big kit", buyPrice: 50, amount: 100 },
          { itemId: 31, name: "Small kit", buyPrice: 20, amount: 30 },
        ],
      },
    );
    const build = smartShopBuild(offer, 1000, 4, null, "Marine");
    expect(build.armorIds.sort()).toEqual([20, 22]);
    expect(build.weapons.map((w) => w.itemId)).toEqual([1, 2, 3]);
    expect(build.healIds).toEqual([30, 31]);
    expect(build.spent).toBe(300 + 260 + 70);
  });
});
