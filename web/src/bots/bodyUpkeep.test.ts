// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ItemType, StartMode, WarpMode, createItem, type Item } from "../formats/itm";
import { createUpkeepClock, generatorUpkeep, inCombat, regroupWarp, type GeneratorMoment, type RegroupMoment } from "./bodyUpkeep";
import type { WorldPlayer } from "./worldModel";

const item = (kind: number, id: number, fields: Partial<Item> = {}): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
const GEN = 20;
const PLATE = 21;
const ALWAYS = 22;
const TEAM_WARP = 23;
const items = new Map(
  [
    item(ItemType.Utility, GEN, { name: "Shield Gen", rechargeRate: -50, armorKineticSelfReduction: 300 }),
    item(ItemType.Utility, PLATE, { name: "Plate", armorKineticSelfReduction: 200 }),
    item(ItemType.Utility, ALWAYS, { rechargeRate: -50, armorKineticSelfReduction: 300, startMode: StartMode.AlwaysOn }),
    item(ItemType.Warp, TEAM_WARP, { warpMode: WarpMode.WarpTeam }),
  ].map((i) => [i.id, i]),
);

describe("energy-draining armour", () => {
  const held = new Map([[GEN, 1], [PLATE, 1], [ALWAYS, 1]]);
  const at = (fields: Partial<GeneratorMoment>): GeneratorMoment => ({ nowMs: 10000, inCombat: false, energy: 50, maxEnergy: 100, held, active: [PLATE], items, ...fields });

  it.each<[string, Partial<GeneratorMoment>, number[] | null]>([
    ["switches on in combat", { inCombat: true }, [PLATE, GEN]],
    ["rests out of combat below 40 %", { active: [PLATE, GEN], energy: 39 }, [PLATE]],
    ["stays on out of combat at 40 %", { active: [PLATE, GEN], energy: 40 }, null],
    ["stays off out of combat at 90 %", { energy: 90 }, null],
    ["comes back on above 90 %", { energy: 91 }, [PLATE, GEN]],
    ["stays on in combat whatever the energy", { active: [PLATE, GEN], energy: 1, inCombat: true }, null],
  ])("%s", (_, fields, expected) => {
    expect(generatorUpkeep(createUpkeepClock(), at(fields))?.active ?? null).toEqual(expected);
  });

  it("switches at most every 2000 ms and names what it switched", () => {
    const clock = createUpkeepClock();
    expect(generatorUpkeep(clock, at({ inCombat: true }))?.line).toBe("[gen] on (in combat): Shield Gen");
    expect(generatorUpkeep(clock, at({ nowMs: 11999, active: [PLATE, GEN], energy: 10 }))).toBeNull();
    expect(generatorUpkeep(clock, at({ nowMs: 12000, active: [PLATE, GEN], energy: 10 }))?.line).toBe("[gen] off (resting at 10% energy): Shield Gen");
  });

  it("counts an enemy within 1500 px or a hit within 4000 ms as combat", () => {
    expect(inCombat(10000, null, [1500])).toBe(true);
    expect(inCombat(10000, null, [1501])).toBe(false);
    expect(inCombat(10000, 6000, [])).toBe(true);
    expect(inCombat(10000, 5999, [])).toBe(false);
  });
});

describe("the regroup warp", () => {
  const ally = (id: number, x: number, y: number, fields: Partial<WorldPlayer> = {}): WorldPlayer => ({
    ...{ id, alias: "", team: 0, teamName: "", vehicleTypeId: 1, vehicleId: 1, x, y, vx: 0, vy: 0, health: 100, direction: 0, bounty: 0, equip: [], seenAtMs: 9000 },
    ...fields,
  });
  // a pair far away, a lone ally nearer
  const players = [ally(1, 0, 0), ally(2, 5000, 0), ally(3, 5300, 0), ally(4, 0, 2600)];
  const at = (fields: Partial<RegroupMoment>): RegroupMoment => ({
    ...{ nowMs: 10000, selfId: 1, team: 0, x: 0, y: 0, home: { x: 0, y: 0 }, teamplay: null, busy: false },
    ...{ held: new Map([[TEAM_WARP, 1]]), vehicleItems: [], items, players, ...fields },
  });

  it("warps to the nearest ally of the biggest cluster", () => {
    expect(regroupWarp(createUpkeepClock(), at({}))).toEqual({ itemId: TEAM_WARP, targetPlayerId: 2 });
  });

  it.each<[string, Partial<RegroupMoment>]>([
    ["a loner personality", { teamplay: 0.34 }],
    ["a busy bot", { busy: true }],
    ["no team-warp item", { held: new Map() }],
    ["a cluster near home", { home: { x: 5000, y: 1400 } }],
    ["a cluster under 2500 px away", { x: 3000 }],
    ["no cluster of two", { players: [ally(1, 0, 0), ally(2, 5000, 0)] }],
  ])("does not warp for %s", (_, fields) => {
    expect(regroupWarp(createUpkeepClock(), at(fields))).toBeNull();
  });

  it("tries at most every 8000 ms and also finds the warp in the vehicle", () => {
    const clock = createUpkeepClock();
    expect(regroupWarp(clock, at({ held: new Map(), vehicleItems: [TEAM_WARP] }))).not.toBeNull();
    expect(regroupWarp(clock, at({ nowMs: 17999 }))).toBeNull();
    const later = players.map((p) => ({ ...p, seenAtMs: 17900 }));
    expect(regroupWarp(clock, at({ nowMs: 18000, players: later }))).not.toBeNull();
  });
});
