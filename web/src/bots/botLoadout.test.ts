// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ItemType, createItem, type Item } from "../formats/itm";
import { createSkill } from "../formats/rpg";
import { VehicleType, createVehicle, type Vehicle } from "../formats/veh";
import { buyableLists, type BotZone } from "../game/botBuilds";
import { botClassOf, planLoadout, randomShopBuild, shopBudget, type LoadoutInputs } from "./botLoadout";

const item = (kind: number, id: number, fields: Partial<Item>): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
const gun = (id: number, name: string, buyPrice: number, fields: Partial<Item> = {}) =>
  item(ItemType.Projectile, id, { name, buyPrice, muzzleVelocity: 3000, aliveTime: 100, damageKineticInner: 100, triggerMode: 2, fireDelay: 20, ...fields });

const SIDEARM = 1;
const AMMO = 50;
const HEAL = 60;

function zone(className = "Marine"): BotZone {
  const items = [
    gun(SIDEARM, "Sidearm", 0, { keyPreference: 1 }),
    gun(11, "Carbine", 100, { ammoID: AMMO, ammoUsedPerShot: 1, weight: 5 }),
    gun(12, "Rifle", 400, { ammoID: AMMO, ammoUsedPerShot: 1, weight: 8 }),
    gun(13, "Shotgun", 300, { weight: 6 }),
    gun(14, "Launcher", 900, { weight: 20, sellPrice: 450 }),
    gun(15, "Cannon", 5000, { weight: 30 }),
    item(ItemType.Ammo, AMMO, { name: "Rounds", maxAllowed: -300, weight: 0.1, buyPrice: 1 }),
    item(ItemType.Repair, HEAL, { name: "Medkit", buyPrice: 50, repairAmount: 200, repairSelf: 1 }),
  ];
  const car: Vehicle = { ...createVehicle(VehicleType.Car, []), id: 2, name: "Trooper", classId: 2, hitpoints: 900, energyMax: 500 };
  (car.inventoryItems as number[])[0] = SIDEARM;
  const skill = { ...createSkill([]), skillId: 2, name: className, defaultVehicleId: 2, category: "Equipment" };
  return { items: new Map(items.map((i) => [i.id, i])), skills: [skill], vehicles: new Map([[2, car]]) };
}

function inputs(z: BotZone, fields: Partial<LoadoutInputs> = {}): LoadoutInputs {
  const cls = botClassOf(z, z.skills[0].name, false)!;
  return { zone: z, cls, held: new Map(), cash: 0, startCash: 1000, build: "random", globalSeat: 3, energy: null, previousShopGuns: [], normalWeight: 0, stopWeight: 0, ...fields };
}

const ids = (buys: { itemId: number }[]) => buys.map((b) => b.itemId).sort((a, b) => a - b);

describe("the shop budget", () => {
  it.each([
    ["0.8 × the start cash", 1000, 20000, 16000],
    ["25000 without a start cash", 1000, null, 25000],
    ["0.8 × the cash, rounded down, when larger", 100001, 20000, 80000],
    ["no less than the build budget with debts", -500, 10, 8],
  ])("%s", (_, cash, start, budget) => expect(shopBudget(cash, start)).toBe(budget));
});

describe("the random build", () => {
  const guns = buyableLists(zone(), "Marine").guns;

  it("takes the cheapest gun whatever the budget, and nothing more when it spent it", () => {
    expect(randomShopBuild(guns, 10, 3).map((g) => g.name)).toEqual(["Carbine"]);
  });

  it("takes at most four guns within the budget, the same for a seat every time", () => {
    const build = randomShopBuild(guns, 100000, 3).map((g) => g.name);
    expect(build).toHaveLength(4);
    expect(build[0]).toBe("Carbine");
    expect(randomShopBuild(guns, 100000, 3).map((g) => g.name)).toEqual(build);
    const spent = randomShopBuild(guns, 1400, 5).reduce((sum, g) => sum + g.buyPrice, 0);
    expect(spent).toBeLessThanOrEqual(1400);
  });
});

describe("one life's loadout", () => {
  it("buys the class's weapons, the build's guns and their ammunition, leaving out what is held", () => {
    const z = zone();
    const plan = planLoadout(inputs(z, { startCash: 125 }));
    expect(plan.shopGuns).toEqual([11]);
    expect(plan.buys).toEqual(expect.arrayContaining([{ itemId: SIDEARM, quantity: 1 }, { itemId: 11, quantity: 1 }, { itemId: AMMO, quantity: 300 }]));
    expect(plan.arsenal.map((w) => w.itemId)).toEqual([SIDEARM, 11]);
    const held = planLoadout(inputs(z, { startCash: 125, held: new Map([[SIDEARM, 1], [AMMO, 100]]) }));
    expect(held.buys).toEqual([{ itemId: 11, quantity: 1 }, { itemId: AMMO, quantity: 200 }]);
  });

  it("prunes and sells the guns of an earlier build this one no longer holds; a pruned primary gives way to the new first gun", () => {
    const z = zone();
    const base = inputs(z, { startCash: 125 });
    const earlier = { ...base.cls, arsenal: [...base.cls.arsenal], primary: base.cls.primary };
    const launcherSpec = buyableLists(z, "Marine").guns.find((g) => g.itemId === 14)!;
    earlier.arsenal.push(launcherSpec);
    earlier.primary = launcherSpec;
    const plan = planLoadout({ ...base, cls: earlier, previousShopGuns: [14], held: new Map([[14, 1]]) });
    expect(plan.pruned).toEqual(["Launcher"]);
    expect(plan.sells).toEqual([{ itemId: 14, quantity: 1 }]);
    expect(plan.arsenal.map((w) => w.itemId)).not.toContain(14);
    expect(ids(plan.buys)).not.toContain(14);
    expect(plan.primary?.itemId).toBe(11);
  });

  it("keeps no build with builds off, but a medic still buys its heal item", () => {
    expect(planLoadout(inputs(zone(), { build: "none", startCash: 100000 })).buys).toEqual([{ itemId: SIDEARM, quantity: 1 }]);
    const medic = planLoadout(inputs(zone("Field Medic"), { build: "none" }));
    expect(medic.buys).toEqual([{ itemId: SIDEARM, quantity: 1 }, { itemId: HEAL, quantity: 1 }]);
  });

  it("trims to the vehicle's weight: the heaviest entry to 50 first, then the last shop guns with their ammunition", () => {
    // normal 10, stop 60: the list must fit 15
    const rich = inputs(zone(), { startCash: 1_000_000 });
    expect(planLoadout(rich).shopGuns).toEqual([11, 12, 14, 15]);
    const plan = planLoadout({ ...rich, normalWeight: 10, stopWeight: 60 });
    expect(plan.buys).toEqual([{ itemId: SIDEARM, quantity: 1 }, { itemId: 11, quantity: 1 }, { itemId: AMMO, quantity: 50 }]);
    expect(plan.arsenal.map((w) => w.itemId)).toEqual([SIDEARM, 11]);
    // what the bot already carries counts against the limit
    const loaded = planLoadout({ ...rich, normalWeight: 10, stopWeight: 60, held: new Map([[15, 1]]) });
    expect(ids(loaded.buys)).toEqual([SIDEARM]);
    expect(loaded.arsenal.map((w) => w.itemId)).toEqual([SIDEARM, 15]);
  });

  it("makes the smart build with armour, heals and guns for offense/defense bots", () => {
    const z = zone();
    const plan = planLoadout(inputs(z, { build: "smart", startCash: 100000, energy: 500 }));
    expect(plan.shopGuns.length).toBeGreaterThan(0);
    expect(ids(plan.buys)).toContain(HEAL);
  });
});
