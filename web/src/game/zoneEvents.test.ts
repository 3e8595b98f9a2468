// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ItemType, createItem, type Item } from "../formats/itm";
import { createSkill, type Skill } from "../formats/rpg";
import { VehicleType, createVehicle, type Vehicle } from "../formats/veh";
import { grantItem, indexItems, removeFromInventory, type Holder } from "./inventory";
import { evaluateSkillLogic } from "./skillLogic";
import {
  activeUtilitiesOf,
  addBounty,
  applyActionToBody,
  applyEventEntries,
  bountyAfterDeath,
  buySkillsForLocalBot,
  expandEventString,
  newStats,
  parseEventString,
  setUpLocalBotClass,
  spectatorExitOfLocalBot,
  weaponListOfInventory,
  type LocalBot,
  type ZoneFiles,
} from "./zoneEvents";

const item = (kind: number, id: number, fields: Partial<Item> = {}): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
const holder = (fields: Partial<Holder> = {}): Holder => ({ inventory: [], activeUtilities: [], classId: 0, skills: null, ...fields });
const run = (text: string) => {
  const stats = newStats();
  return { action: applyEventEntries(parseEventString(text), stats), stats };
};

describe("skill logic evaluation", () => {
  it.each([
    ["%3&12", 3, [12], true],
    ["%3&12", 4, [12], false],
    ["!5", 0, [], true],
    ["!5", 0, null, false],
    ["onlyletters", 0, [], true],
    ['""', 0, [], true],
    ["   ", 0, [], true],
    ["&1|2", 0, [2], true],
    ["!!(1&(2|3)", 0, [1, 3], true],
    ["@100", 0, [], false],
    ["#5&-7", 0, [], true],
    ["&|", 0, [], false],
  ])("%s for class %i holding %j passes: %s", (logic, classId, skills, expected) => {
    expect(evaluateSkillLogic(logic, { classId, skills: skills ? new Set(skills) : null })).toBe(expected);
  });

  it("reads experience terms as passing in the map-object form", () => {
    expect(evaluateSkillLogic("@100", { classId: 0, skills: new Set() }, true)).toBe(true);
  });
});

describe("event strings", () => {
  it("adds cash, caps the bounty, skips empty pieces and keeps the message", () => {
    const { action, stats } = run("addcash=50,setbounty=99999,,msg=Hello");
    expect(stats.cash).toBe(50);
    expect(stats.bounty).toBe(30000);
    expect(action.msg).toBe("Hello");
  });

  it.each([
    ["addinv=Medkit:3", "addInv", { name: "Medkit", quantity: 3 }],
    ["addinv=Medkit", "addInv", { name: "Medkit", quantity: 1 }],
    ["addinv=Medkit:0", "addInv", { name: "Medkit", quantity: 1 }],
    ["addinv=Ammo:x", "addInv", { name: "Ammo", quantity: 1 }],
    ["addinv=:5", "addInv", { name: ":5", quantity: 1 }],
    ["wipeinv=Medkit", "removeInv", { name: "Medkit", quantity: 9999 }],
    ["removeinv=Big: Gun :2", "removeInv", { name: "Big: Gun", quantity: 2 }],
  ] as const)("%s", (text, list, change) => {
    expect(run(text).action[list]).toEqual([change]);
  });

  it("ignores empty item names and counts wipeinv without a value as a wipe", () => {
    expect(run("addinv=,removeinv=  ").action).toMatchObject({ addInv: [], removeInv: [] });
    expect(run("WipeInv").action).toMatchObject({ wipeinv: true, removeInv: [] });
  });

  it("adds to zonestat 1 to 12 only", () => {
    const { stats } = run("zonestat12=4,zonestat13=4,zonestat0=4,zonestat1=x");
    expect(stats.zonestat).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4]);
  });

  it("expands vehicle events to five levels of nesting at most", () => {
    const stats = newStats();
    const actions = expandEventString("vehicleevent1", { e1: "vehicleevent1,addcash=1" }, stats);
    expect(actions).toHaveLength(5);
    expect(stats.cash).toBe(4);
  });

  it("expands vehicleevent into all three strings, then the numbered ones", () => {
    const stats = newStats();
    const actions = expandEventString("vehicleevent,vehicleevent2", { e1: "msg=a", e2: "msg=b", e3: "msg=c" }, stats);
    expect(actions.map((a) => a.msg)).toEqual([undefined, "a", "b", "c", "b"]);
  });

  it("applies health and energy to a body and wipes the score but not cash", () => {
    const stats = { ...newStats(), kills: 3, cash: 9, playSeconds: 80 };
    const body = { hp: 50, maxHp: 100, energy: 5, maxEnergy: 10 };
    applyActionToBody(run("wipescore,addhealth=-80000,setenergy=99000").action, body, stats, {});
    expect(body).toEqual({ hp: 0, maxHp: 100, energy: 10, maxEnergy: 10 });
    expect(stats).toMatchObject({ kills: 0, playSeconds: 0, cash: 9 });
    applyActionToBody(run("vehicleevent3").action, body, stats, { e3: "sethealth=40000,vehicleevent3" });
    expect(body.hp).toBe(40);
  });

  it("caps bounty and halves it on death, the victim keeping the larger half", () => {
    expect(addBounty(29990, 50)).toBe(30000);
    expect(bountyAfterDeath(7)).toBe(4);
  });
});

describe("inventory grants", () => {
  it("accepts no further grant past a negative maxAllowed", () => {
    const zone = { items: indexItems([item(ItemType.Ammo, 5, { maxAllowed: -2 })]) };
    const h = holder({ inventory: [{ itemId: 5, quantity: 2 }] });
    grantItem(zone, h, 5, 3);
    expect(h.inventory).toEqual([{ itemId: 5, quantity: 2 }]);
    const fresh = holder();
    grantItem(zone, fresh, 5, 3);
    expect(fresh.inventory).toEqual([{ itemId: 5, quantity: 2 }]);
  });

  it("terminates on a self-referencing multi item and on a multi-upgrade cycle", () => {
    const slots = new Array(17).fill(0);
    slots[0] = 1;
    slots[1] = 2;
    const pairs = Array.from({ length: 16 }, () => ({ inputItemID: 0, outputItemID: 0 }));
    pairs[0].outputItemID = 1;
    const zone = {
      items: indexItems([item(ItemType.Multi, 1, { slots }), item(ItemType.Upgrade, 2, { upgradePairs: pairs })]),
    };
    const h = holder();
    grantItem(zone, h, 1, 1);
    expect(h.inventory).toEqual([]);
  });

  it("grants multi slots, skill changes, upgrade outputs and activates utilities", () => {
    const slots = new Array(17).fill(0);
    slots[0] = 10;
    slots[1] = 11;
    const pairs = Array.from({ length: 16 }, () => ({ logic: "", skillID: 0 }));
    pairs[0] = { logic: "%9", skillID: 3 };
    pairs[1] = { logic: "", skillID: 4 };
    const skill4: Skill = { ...createSkill([]), skillId: 4 };
    skill4.inventoryMutators[0] = { itemId: 12, quantity: 5 };
    skill4.inventoryMutators[1] = { itemId: 10, quantity: 0 };
    const up = Array.from({ length: 16 }, () => ({ inputItemID: 0, outputItemID: 0 }));
    up[0] = { inputItemID: 0, outputItemID: 13 };
    up[1] = { inputItemID: 10, outputItemID: 12 };
    const zone = {
      items: indexItems([
        item(ItemType.Multi, 1, { slots }),
        item(ItemType.Ammo, 10),
        item(ItemType.Ammo, 11, { skillLogic: "%2" }),
        item(ItemType.Ammo, 12),
        item(ItemType.Utility, 13, { startMode: 2 }),
        item(ItemType.Skill, 2, { skillPairs: pairs }),
        item(ItemType.Upgrade, 3, { upgradePairs: up }),
      ]),
      skills: new Map([[4, skill4]]),
    };
    const h = holder({ classId: 1, skills: new Set() });
    grantItem(zone, h, 1, 2);
    grantItem(zone, h, 2, 1);
    grantItem(zone, h, 3, 1);
    grantItem(zone, h, 3, 1);
    expect(h.inventory).toEqual([
      { itemId: 10, quantity: 2 },
      { itemId: 12, quantity: 5 },
      { itemId: 13, quantity: 2 },
    ]);
    expect(h.activeUtilities).toEqual([13]);
    removeFromInventory(h, 10, 5);
    expect(h.inventory.map((r) => r.itemId)).toEqual([12, 13]);
    expect(activeUtilitiesOf([13, 12, 99], zone.items, h)).toEqual([13]);
  });
});

describe("local bots", () => {
  function zoneFiles(): { zone: ZoneFiles; skill: Skill; vehicle: Vehicle } {
    const vehicle: Vehicle = { ...createVehicle(VehicleType.Car, []), id: 20, classId: 3, hitpoints: 800, energyMax: 600, eventString1: "addinv=Grenade:2" };
    (vehicle.inventoryItems as number[])[0] = 30;
    (vehicle.inventoryItems as number[])[1] = 30;
    const skill: Skill = { ...createSkill([]), skillId: 7, name: "Grenadier", defaultVehicleId: 20, resetInventory: true };
    skill.inventoryMutators[0] = { itemId: 31, quantity: 4 };
    const other: Skill = { ...createSkill([skill]), skillId: 8, defaultVehicleId: 20 };
    const items = indexItems([
      item(ItemType.Projectile, 30, { name: "Rifle", keyPreference: 2 }),
      item(ItemType.Ammo, 31, { name: "Grenade" }),
      item(ItemType.Repair, 32, { name: "Medkit", repairDistance: 0, repairAmount: 50 }),
      item(ItemType.Projectile, 33, { name: "Healer", explodeItem: 32 }),
    ]);
    return { zone: { items, vehicles: new Map([[20, vehicle]]), skillList: [skill, other], skills: new Map([[7, skill], [8, other]]) }, skill, vehicle };
  }
  const bot = (): LocalBot => ({ ...holder({ inventory: [{ itemId: 99, quantity: 1 }] }), vehicleId: 0, skillName: "", hp: 0, maxHp: 0, energy: 0, maxEnergy: 0 });

  it("sets up a class: vehicle, class id, skills, reset inventory, vehicle items once, skill items, full body", () => {
    const { zone, skill } = zoneFiles();
    const b = bot();
    setUpLocalBotClass(b, skill, zone);
    expect(b).toMatchObject({ vehicleId: 20, classId: 3, skillName: "Grenadier", hp: 800, maxHp: 800, energy: 600 });
    expect([...(b.skills ?? [])]).toEqual([7, 8]);
    expect(b.inventory).toEqual([
      { itemId: 30, quantity: 1 },
      { itemId: 31, quantity: 4 },
    ]);
  });

  it("runs the exit-spectator string with the vehicle's events", () => {
    const { zone, skill } = zoneFiles();
    const b = bot();
    setUpLocalBotClass(b, skill, zone);
    b.hp = 1;
    const warps = spectatorExitOfLocalBot(b, "warp=4,removeinv=rifle,vehicleevent1,reset", zone);
    expect(warps).toEqual([4]);
    expect(b.inventory).toEqual([{ itemId: 31, quantity: 6 }]);
    expect(b.hp).toBe(800);
  });

  it("lists weapons by key preference with their repair data", () => {
    const { zone } = zoneFiles();
    const list = weaponListOfInventory(
      [
        { itemId: 33, quantity: 3 },
        { itemId: 31, quantity: 9 },
        { itemId: 30, quantity: 1 },
      ],
      zone.items,
    );
    expect(list.map((w) => [w.weaponId, w.ammoCapacity, w.isRepair])).toEqual([
      [30, 1, false],
      [33, 3, true],
    ]);
    expect(list[1].repair).toMatchObject({ distance: 0, amount: 50 });
  });

  it("buys skill items cheapest first while cash lasts", () => {
    const { zone } = zoneFiles();
    const pairs = (skillID: number) => {
      const p = Array.from({ length: 16 }, () => ({ logic: "", skillID: 0 }));
      p[0] = { logic: "", skillID };
      return p;
    };
    const items = new Map(zone.items);
    items.set(40, item(ItemType.Skill, 40, { buyPrice: 100, skillPairs: pairs(7) }));
    items.set(41, item(ItemType.Skill, 41, { buyPrice: 50, skillPairs: pairs(8) }));
    items.set(42, item(ItemType.Skill, 42, { buyPrice: 10, skillPairs: pairs(0) }));
    const b = bot();
    expect(buySkillsForLocalBot(b, 120, { ...zone, items })).toBe(70);
    expect(b.inventory).toEqual([{ itemId: 99, quantity: 1 }]); // skill 8 changes nothing
  });
});
