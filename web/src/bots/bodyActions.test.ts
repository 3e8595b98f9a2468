// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ItemType, WarpMode, createItem, type Item } from "../formats/itm";
import { carryOutUse, createActionClock, itemUseRefusal, type UseMoment, type UseSink } from "./bodyActions";
import type { WorldPlayer } from "./worldModel";

const item = (kind: number, id: number, fields: Partial<Item> = {}): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
const costs = (entries: Record<number, number>) => Array.from({ length: 16 }, (_, i) => entries[i] ?? 0);

const TEAM_WARP = 30;
const SUMMON = 31;
const RANDOM_WARP = 32;
const CHARGE = 33;
const GUN = 34;
const SHIELD = 35;
const JAMMER = 36;
const items = new Map(
  [
    item(ItemType.Warp, TEAM_WARP, { warpMode: WarpMode.WarpTeam, energyCostTerrain: costs({ 0: 5000, 3: -1 }), ammoID: 40, ammoUsedPerShot: 2 }),
    item(ItemType.Warp, SUMMON, { warpMode: WarpMode.SummonAnyone }),
    item(ItemType.Warp, RANDOM_WARP, { warpMode: WarpMode.RandomWarp }),
    item(ItemType.Repair, CHARGE, { prefireDelay: 50 }),
    item(ItemType.Projectile, GUN),
    item(ItemType.Utility, SHIELD),
    item(ItemType.Utility, JAMMER, { antiWarpDistance: 300 }),
  ].map((i) => [i.id, i]),
);

const player = (id: number, team: number, x: number, y: number, fields: Partial<WorldPlayer> = {}): WorldPlayer => ({
  ...{ id, alias: `p${id}`, team, teamName: "", vehicleTypeId: 1, vehicleId: 1, x, y, vx: 0, vy: 0 },
  ...{ health: 100, direction: 0, bounty: 0, equip: [], seenAtMs: 9000, ...fields },
});

function moment(fields: Partial<UseMoment> = {}): UseMoment {
  return {
    ...{ nowMs: 10000, ready: true, healthy: true, selfId: 1, team: 0, x: 100, y: 200, direction: 60, energy: 50, maxEnergy: 100, terrain: 0 },
    ...{ moving: false, antiFire: false, antiWarpUntilMs: 0, items, owned: (id: number) => id !== GUN, ground: new Map() },
    players: [player(1, 0, 100, 200), player(2, 0, 4000, 4000), player(3, 1, 5000, 5000)],
    ...fields,
  };
}

function recorder() {
  const calls: unknown[][] = [];
  const rec = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  const sink: UseSink = {
    ...{ flush: rec("flush"), sendPlayerPortal: rec("portal"), sendPlayerUseItem: rec("use"), sendPlayerPickup: rec("pickup") },
    ...{ sendPlayerDrop: rec("drop"), sendShop: rec("shop"), spendEnergy: rec("energy"), useAmmo: rec("ammo"), toggleUtility: rec("toggle"), log: rec("log") },
  };
  return { calls, sink, named: (n: string) => calls.filter((c) => c[0] === n) };
}

const reason = (r: { reason: string } | { target: number }) => ("reason" in r ? r.reason : `target ${r.target}`);

describe("item use refusals", () => {
  it.each<[string, number, number | undefined, Partial<UseMoment>, string]>([
    ["not spawned", TEAM_WARP, 2, { ready: false }, "not spawned"],
    ["a server anti-warp notice", TEAM_WARP, 2, { antiWarpUntilMs: 10001 }, "anti-warp (server)"],
    ["a used item that is no warp", GUN, undefined, {}, "not a warp item"],
    ["a team warp without a target", TEAM_WARP, undefined, {}, "no live target"],
    ["a team warp onto an enemy", TEAM_WARP, 3, {}, "target is not a team mate"],
    ["a team warp onto a mate not heard from for 4 s", TEAM_WARP, 2, { nowMs: 13001 }, "no live target"],
    ["an enemy jammer covering the bot", TEAM_WARP, 2, { players: [player(2, 0, 4000, 4000), player(3, 1, 150, 250, { equip: [JAMMER] })] }, "anti-warp by p3"],
    ["an enemy jammer covering a summoned player", SUMMON, 2, { players: [player(2, 0, 4000, 4000), player(3, 1, 4100, 4100, { equip: [JAMMER] })] }, "anti-warp by p3"],
    ["an anti-fire effect", RANDOM_WARP, undefined, { antiFire: true }, "anti-fire"],
    ["an item not owned", RANDOM_WARP, undefined, { owned: () => false }, "not owned"],
    ["a terrain that forbids the item", TEAM_WARP, 2, { terrain: 3 }, "can't use on terrain 3 (energyCostTerrain=-1)"],
    ["too little energy", TEAM_WARP, 2, { energy: 4.5 }, "low energy (4 < 5) on terrain 0"],
    ["a good team warp", TEAM_WARP, 2, {}, "target 2"],
    ["a random warp", RANDOM_WARP, undefined, {}, "target 0"],
  ])("%s", (_, id, target, fields, expected) => {
    const warp = items.get(id)?.itemType === ItemType.Warp || id === GUN;
    expect(reason(itemUseRefusal(id, target, warp, createActionClock(), moment(fields)))).toBe(expected);
  });

  it("winds a charge item up only while standing still", () => {
    const clock = createActionClock();
    expect(reason(itemUseRefusal(CHARGE, undefined, false, clock, moment({ moving: true })))).toBe("must be still (charge item)");
    expect(reason(itemUseRefusal(CHARGE, undefined, false, clock, moment({ nowMs: 10000 })))).toBe("winding up (0/500ms)");
    expect(reason(itemUseRefusal(CHARGE, undefined, false, clock, moment({ nowMs: 10300 })))).toBe("winding up (300/500ms)");
    expect(reason(itemUseRefusal(CHARGE, undefined, false, clock, moment({ nowMs: 10500 })))).toBe("target 0");
  });
});

describe("carrying out the use channel", () => {
  it("uses a warp at the flushed position, spends its energy and ammunition, and spaces warps 600 ms apart", () => {
    const r = recorder();
    const clock = createActionClock();
    carryOutUse({ useWarpItem: { itemId: TEAM_WARP, targetPlayerId: 2 } }, clock, moment(), r.sink);
    expect(r.calls).toEqual([["flush"], ["use", TEAM_WARP, 100, 200, 60, 2], ["energy", 5], ["ammo", 40, 2]]);
    carryOutUse({ useWarpItem: { itemId: TEAM_WARP, targetPlayerId: 2 } }, clock, moment({ nowMs: 10599 }), r.sink);
    expect(r.named("log")).toEqual([["log", `use of item ${TEAM_WARP} refused: throttled`]]);
    carryOutUse({ useWarpItem: { itemId: TEAM_WARP, targetPlayerId: 2 } }, clock, moment({ nowMs: 10600 }), r.sink);
    expect(r.named("use")).toHaveLength(2);
  });

  it("uses a portal with those stacked on it, once per 700 ms", () => {
    const r = recorder();
    const clock = createActionClock();
    carryOutUse({ usePortal: 7, usePortalAlso: [8] }, clock, moment(), r.sink);
    carryOutUse({ usePortal: 7 }, clock, moment({ nowMs: 10699 }), r.sink);
    carryOutUse({ usePortal: 9 }, clock, moment({ nowMs: 10699 }), r.sink);
    expect(r.named("portal")).toEqual([["portal", 7], ["portal", 8], ["portal", 9]]);
  });

  it("picks up, drops and buys at their own spacing, and toggles only owned utilities", () => {
    const r = recorder();
    const clock = createActionClock();
    const ground = new Map([[5, { dropId: 5, itemId: GUN, x: 0, y: 0, quantity: 3 }]]);
    const intent = { pickupItem: 5, dropItem: { itemId: GUN, quantity: 2 }, buy: [{ itemId: GUN, quantity: 1 }], toggleUtility: SHIELD };
    carryOutUse(intent, clock, moment({ ground }), r.sink);
    carryOutUse(intent, clock, moment({ ground, nowMs: 10299 }), r.sink);
    carryOutUse(intent, clock, moment({ ground, nowMs: 10300 }), r.sink);
    expect(r.named("pickup")).toEqual([["pickup", 5, 3], ["pickup", 5, 3]]);
    expect(r.named("drop")).toEqual([["drop", GUN, 2, 100, 200], ["drop", GUN, 2, 100, 200]]);
    expect(r.named("shop")).toEqual([["shop", GUN, 1]]);
    expect(r.named("toggle")).toHaveLength(3);
    carryOutUse({ toggleUtility: SHIELD }, clock, moment({ owned: () => false }), r.sink);
    carryOutUse({ toggleUtility: GUN }, clock, moment(), r.sink);
    expect(r.named("toggle")).toHaveLength(3);
  });

  it("does nothing before the bot is spawned and confirmed or while the reliable channel is backed up, and holds still for a charge item", () => {
    const r = recorder();
    carryOutUse({ usePortal: 7, buy: [{ itemId: GUN, quantity: 1 }] }, createActionClock(), moment({ ready: false }), r.sink);
    carryOutUse({ usePortal: 7, buy: [{ itemId: GUN, quantity: 1 }] }, createActionClock(), moment({ healthy: false }), r.sink);
    expect(r.calls).toEqual([]);
    expect(carryOutUse({ useItem: CHARGE }, createActionClock(), moment(), r.sink)).toBe(true);
    expect(carryOutUse({ usePortal: 7 }, createActionClock(), moment(), r.sink)).toBe(false);
  });
});
