import { describe, expect, it } from "vitest";
import {
  applyServerFlags, emptyMapObjects, switchAccess, usableWarpFields, NetGroundItems, resetInsideFlags, setNetSwitchState, tickMapObjects,
  type FlagState, type MapObjectSystem, type TickContext,
} from "./mapObjects";
import { pickupRoom, type PickupQuery } from "./pickupRules";

const area = (x: number, y: number, hw = 16, hh = 16) => ({ x, y, hw, hh });
const ctx = (x: number, y: number, extra: Partial<TickContext> = {}): TickContext => ({ x, y, team: 0, passive: false, random: () => 0.5, ...extra });

function portalWorld(modes: number[]): MapObjectSystem {
  const sys = emptyMapObjects();
  sys.portals.push({ id: 1, area: area(0, 0), cooldownTimer: 0, reuseDelay: 0, frequency: -1, destinationWarpGroup: 7, wasInside: false });
  // destination inside a second portal so that arriving there could re-trigger it
  sys.portals.push({ id: 2, area: area(1000, 0), cooldownTimer: 0, reuseDelay: 0, frequency: -1, destinationWarpGroup: 8, wasInside: false });
  modes.forEach((m, i) => sys.warpFields.push({ id: 10 + i, area: area(1000, 0, 20, 20), group: 7, warpMode: m, warpModeParameter: 0, huntFrequency: 0 }));
  sys.warpFields.push({ id: 99, area: area(0, 0), group: 8, warpMode: 0, warpModeParameter: 0, huntFrequency: 0 });
  return sys;
}

describe("portals", () => {
  it("warps into a group that holds only mode-1 fields", () => {
    const sys = portalWorld([1]);
    const ev = tickMapObjects(sys, 16, ctx(0, 0));
    expect(ev).toEqual([{ type: "portal_warp", portalId: 1, x: 1000, y: 0 }]);
  });

  it("does not re-trigger on arrival inside a portal until the player leaves and re-enters", () => {
    const sys = portalWorld([0]);
    expect(tickMapObjects(sys, 16, ctx(0, 0))).toHaveLength(1);
    resetInsideFlags(sys, 1000, 0);
    // long after every cooldown, still standing in portal 2
    expect(tickMapObjects(sys, 5000, ctx(1000, 0))).toEqual([]);
    expect(tickMapObjects(sys, 16, ctx(1000, 0))).toEqual([]);
    expect(tickMapObjects(sys, 16, ctx(1200, 0))).toEqual([]);
    expect(tickMapObjects(sys, 16, ctx(1000, 0)).map((e) => e.type)).toEqual(["portal_warp"]);
  });

  it("respects the shared warp cooldown and the team rule", () => {
    const sys = portalWorld([0]);
    sys.portals[0].frequency = 3;
    expect(tickMapObjects(sys, 16, ctx(0, 0))).toEqual([]);
    tickMapObjects(sys, 16, ctx(500, 500));
    expect(tickMapObjects(sys, 16, ctx(0, 0, { team: 3 }))).toHaveLength(1);
    expect(sys.warpCooldown).toBe(500);
    expect(sys.portals[0].cooldownTimer).toBe(500);
  });
});

function switchWorld(): MapObjectSystem {
  const sys = emptyMapObjects();
  sys.physicsWidth = 4;
  sys.physics = new Uint8Array([0, 5, 5, 0]);
  const door = (id: number, linked: number, tiles: { x: number; y: number; value: number }[]) => ({
    id, area: area(0, 0), isOpen: false, inverseState: false, autoCloseTimer: 0, autoCloseDelay: 0, linkedDoorId: linked,
    animFrame: 0, animTimer: 0, totalFrames: 4, tiles,
  });
  sys.doors.push(door(1, 0, [{ x: 1, y: 0, value: 5 }]), door(2, 1, [{ x: 2, y: 0, value: 5 }]));
  sys.switches.push({ id: 5, area: area(100, 100), isActive: false, cooldownTimer: 0, switchDelay: 0, doorIds: [1, 0], frequency: -1, wasInside: false });
  sys.switches.push({ id: 6, area: area(300, 100), isActive: false, cooldownTimer: 0, switchDelay: 0, doorIds: [1], frequency: -1, wasInside: false });
  return sys;
}

describe("switches and doors", () => {
  it("a server switch state opens doors and linked doors without a switch message", () => {
    const sys = switchWorld();
    const ev = setNetSwitchState(sys, 5, true);
    expect(ev.map((e) => e.type)).toEqual(["door_open", "door_open"]);
    expect(Array.from(sys.physics!)).toEqual([0, 0, 0, 0]);
    expect(sys.switches[1].isActive).toBe(true);
    setNetSwitchState(sys, 5, false);
    expect(Array.from(sys.physics!)).toEqual([0, 5, 5, 0]);
  });

  it("an unknown switch or a missing system is logged or ignored", () => {
    const logs: string[] = [];
    expect(setNetSwitchState(switchWorld(), 77, true, (m) => logs.push(m))).toEqual([]);
    expect(logs).toHaveLength(1);
    expect(setNetSwitchState(null, 5, true)).toEqual([]);
  });

  it("walking into a switch toggles it once, with a message and a 200 ms minimum cooldown", () => {
    const sys = switchWorld();
    const ev = tickMapObjects(sys, 16, ctx(100, 100));
    expect(ev.filter((e) => e.type === "switch_toggle")).toEqual([{ type: "switch_toggle", switchId: 5, open: true }]);
    expect(sys.switches[0].cooldownTimer).toBe(200);
    expect(tickMapObjects(sys, 16, ctx(100, 100))).toEqual([]);
  });

  it("an auto-close timer closes the door and restores its tiles", () => {
    const sys = switchWorld();
    sys.doors[0].autoCloseDelay = 10;
    setNetSwitchState(sys, 5, true);
    expect(tickMapObjects(sys, 99, ctx(500, 500))).toEqual([]);
    expect(tickMapObjects(sys, 1, ctx(500, 500)).map((e) => e.type)).toEqual(["door_close", "door_close"]);
    expect(sys.physics![1]).toBe(5);
    expect(sys.switches[0].isActive).toBe(false);
  });
});

const flag = (over: Partial<FlagState> = {}): FlagState => ({
  id: 1, x: 0, y: 0, homeX: 0, homeY: 0, isCarried: false, carriedByBotIdx: -1, dropTimer: 0, pickupCooldown: 0, ownerTeam: -1,
  pickupDelay: 0, dropDelay: 0, flagOwnedWhenCarried: true, flagOwnedWhenDropped: false, carriable: true, netInactive: false,
  lastCarrierId: -1, ...over,
});

describe("flags", () => {
  it("picked up within 32 px, dropped by the timer with the 300 ms default cooldown", () => {
    const sys = emptyMapObjects();
    sys.flags.push(flag());
    expect(tickMapObjects(sys, 16, ctx(20, 20)).map((e) => e.type)).toEqual(["flag_pickup"]);
    expect(sys.flags[0].dropTimer).toBe(3000);
    expect(sys.flags[0].ownerTeam).toBe(0);
    expect(tickMapObjects(sys, 2999, ctx(50, 60))).toEqual([]);
    expect(tickMapObjects(sys, 1, ctx(50, 60)).map((e) => e.type)).toEqual(["flag_drop"]);
    expect(sys.flags[0]).toMatchObject({ x: 50, y: 60, pickupCooldown: 300, ownerTeam: -1, isCarried: false });
  });

  it("uses the flag's own delays and keeps the owner when told to", () => {
    const sys = emptyMapObjects();
    sys.flags.push(flag({ pickupDelay: 5, dropDelay: 10, flagOwnedWhenDropped: true }));
    tickMapObjects(sys, 16, ctx(0, 0, { team: 2 }));
    tickMapObjects(sys, 100, ctx(0, 0, { team: 2 }));
    expect(sys.flags[0]).toMatchObject({ pickupCooldown: 50, ownerTeam: 2 });
  });

  it("is not picked up while passive, on cooldown, or owned by the player's team", () => {
    for (const [f, c] of [
      [flag(), ctx(0, 0, { passive: true })],
      [flag({ pickupCooldown: 100 }), ctx(0, 0)],
      [flag({ ownerTeam: 0 }), ctx(0, 0)],
      [flag(), ctx(40, 0)],
    ] as const) {
      const sys = emptyMapObjects();
      sys.flags.push({ ...f });
      expect(tickMapObjects(sys, 16, c)).toEqual([]);
    }
  });
});

describe("server ground items", () => {
  const it0 = (dropId: number) => ({ dropId, itemId: 3, x: dropId, y: 0, quantity: 5, createdAt: 0 });
  it("a bulk list replaces the table and reports the drops that left; a single entry adds", () => {
    const g = new NetGroundItems();
    g.set([it0(1), it0(2), it0(3)]);
    g.set([it0(4)]);
    expect(g.set([it0(1), it0(3)]).sort()).toEqual([2, 4]);
    expect([...g.items.keys()].sort()).toEqual([1, 3]);
  });
  it("quantity updates and removal", () => {
    const g = new NetGroundItems();
    g.set([it0(1), it0(2)]);
    expect(g.update(1, 2)).toBe(false);
    expect(g.items.get(1)!.quantity).toBe(2);
    expect(g.update(1, 0)).toBe(true);
    expect(g.update(1, 0)).toBe(false);
  });
});

describe("pickup modes", () => {
  const q = (over: Partial<PickupQuery>): PickupQuery => ({ mode: "AutoAll", maxAllowed: 0, held: 0, ownLimit: undefined, manual: false, ...over });
  it.each([
    ["AutoAll without own limit", q({ held: 100 }), 31900],
    ["AutoAll below own limit", q({ held: 3, ownLimit: 5 }), 2],
    ["AutoAll at own limit", q({ held: 5, ownLimit: 5 }), 0],
    ["negative maxAllowed is the item limit", q({ maxAllowed: -10, held: 4 }), 6],
    ["AutoNeed takes the smaller limit", q({ mode: "AutoNeed", maxAllowed: -10, ownLimit: 20, held: 4 }), 6],
    ["AutoNeed ammo no owned weapon uses", q({ mode: "AutoNeed", isAmmo: true, usedByOwnedWeapon: false }), 0],
    ["AutoNeed ammo an owned weapon uses", q({ mode: "AutoNeed", isAmmo: true, usedByOwnedWeapon: true, ownLimit: 50, held: 10 }), 40],
    ["AutoHaveNone with none held", q({ mode: "AutoHaveNone", maxAllowed: -3 }), 3],
    ["AutoHaveNone with some held", q({ mode: "AutoHaveNone", held: 1 }), 0],
    ["AutoHaveNone with own limit 0", q({ mode: "AutoHaveNone", ownLimit: 0 }), 0],
    ["manual mode never automatic without own limit", q({ mode: "Manual" }), 0],
    ["manual mode automatic below a set own limit", q({ mode: "Manual", ownLimit: 4, held: 1 }), 3],
    ["manual pickup ignores the own limit", q({ mode: "AutoAll", ownLimit: 1, held: 5, manual: true, maxAllowed: -8 }), 3],
  ])("%s", (_name, query, room) => expect(pickupRoom(query)).toBe(room));
});

describe("hides, sounds and texts", () => {
  const hide = (over: Partial<import("./mapObjects").HideState> = {}): import("./mapObjects").HideState => ({
    id: 1, hideId: 7, area: area(0, 0, 50, 50), spawns: [{ x: 10, y: 0, alive: true, respawnTimer: 0 }], succeedDelay: 10, attemptDelay: 5,
    probability: 0, pollElapsed: 0, hadSuccess: false, minPlayerDistance: 0, maxPlayerDistance: 99999, maxTypeInArea: -1, maxTypeInLevel: -1,
    hideQuantity: 2, ...over,
  });

  it("an item spawn within 24 px is collected when the rules allow and revives after max(succeedDelay × 100, 3000) ms", () => {
    const sys = emptyMapObjects();
    sys.hides.push(hide());
    expect(tickMapObjects(sys, 16, ctx(0, 0, { hideRoom: () => 0 }))).toEqual([]);
    expect(tickMapObjects(sys, 16, ctx(0, 0, { passive: true }))).toEqual([]);
    expect(tickMapObjects(sys, 16, ctx(0, 0, { hideRoom: () => 1 }))).toEqual([{ type: "hide_pickup", hideId: 7, quantity: 1 }]);
    expect(sys.hides[0].spawns[0]).toMatchObject({ alive: false, respawnTimer: 3000 });
    tickMapObjects(sys, 2999, ctx(500, 500));
    expect(sys.hides[0].spawns[0].alive).toBe(false);
    tickMapObjects(sys, 1, ctx(500, 500));
    expect(sys.hides[0].spawns[0].alive).toBe(true);
  });

  it("polling hides add spawns within their limits", () => {
    const sys = emptyMapObjects();
    sys.hides.push(hide({ probability: 100, spawns: [], maxTypeInArea: 2 }));
    for (let i = 0; i < 10; i++) tickMapObjects(sys, 1000, ctx(900, 900));
    expect(sys.hides[0].spawns).toHaveLength(2);
    const far = emptyMapObjects();
    far.hides.push(hide({ probability: 100, spawns: [], maxPlayerDistance: 100 }));
    tickMapObjects(far, 1000, ctx(900, 900));
    expect(far.hides[0].spawns).toHaveLength(0);
  });

  it("a sound plays on entry by its odds and waits at least 500 ms; texts show while inside", () => {
    const sys = emptyMapObjects();
    sys.sounds.push({ id: 3, area: area(0, 0), cooldownTimer: 0, playOdds: 0, triggerDelay: 100, soundVolume: 50, wasInside: false });
    sys.texts.push({ id: 4, area: area(0, 0), text: "hello", wasInside: false });
    expect(tickMapObjects(sys, 16, ctx(0, 0))).toEqual([{ type: "sound_play", soundId: 3, volume: 0.5 }]);
    expect(sys.activeText?.text).toBe("hello");
    tickMapObjects(sys, 16, ctx(100, 100));
    expect(sys.activeText).toBeNull();
    expect(tickMapObjects(sys, 16, ctx(0, 0))).toEqual([]);
    tickMapObjects(sys, 500, ctx(100, 100));
    sys.sounds[0].playOdds = 1;
    expect(tickMapObjects(sys, 16, ctx(0, 0, { random: () => 0.5 }))).toEqual([]);
  });
});

describe("server flags", () => {
  it("owners and carriers from the server; the local carrier's drop timer is set once per new carry", () => {
    const sys = emptyMapObjects();
    sys.flags.push(flag({ id: 1, dropDelay: 50, homeX: 5, homeY: 6 }), flag({ id: 2, homeX: 7, homeY: 8, x: 100, y: 100 }));
    const table = new Map([[1, { id: 1, team: 3, carrierId: 42, x: 0, y: 0 }]]);
    applyServerFlags(sys, table, 42);
    expect(sys.flags[0]).toMatchObject({ isCarried: true, carriedByBotIdx: -1, ownerTeam: 3, dropTimer: 500 });
    expect(sys.flags[1]).toMatchObject({ x: 7, y: 8, netInactive: true, isCarried: false });
    sys.flags[0].dropTimer = 120;
    applyServerFlags(sys, table, 42);
    expect(sys.flags[0].dropTimer).toBe(120);
    applyServerFlags(sys, new Map([[1, { id: 1, team: -1, carrierId: 9, x: 0, y: 0 }]]), 42);
    expect(sys.flags[0]).toMatchObject({ isCarried: true, carriedByBotIdx: -2 });
    applyServerFlags(sys, new Map([[1, { id: 1, team: -1, carrierId: -1, x: 30, y: 40 }]]), 42);
    expect(sys.flags[0]).toMatchObject({ isCarried: false, x: 30, y: 40 });
    applyServerFlags(sys, new Map([[1, { id: 1, team: 0, carrierId: 42, x: 0, y: 0 }]]), 42);
    expect(sys.flags[0].dropTimer).toBe(500);
  });
});

describe("switch access", () => {
  const sw = (frequency: number, flags: Partial<Record<"ammoOverridesLogic" | "frequencyOverridesLogic" | "ammoOverridesFrequency" | "logicOverridesFrequency", boolean>> = {}) => ({
    id: 1, area: area(0, 0), isActive: false, cooldownTimer: 0, switchDelay: 0, doorIds: [], frequency, wasInside: false, ...flags,
  });
  it.each([
    ["any team, logic passes", sw(-1), 0, true, true],
    ["own team, logic fails", sw(0), 0, false, false],
    ["own team, logic fails, ammo overrides logic", sw(0, { ammoOverridesLogic: true }), 0, false, true],
    ["own team, logic fails, frequency overrides logic", sw(0, { frequencyOverridesLogic: true }), 0, false, true],
    ["other team, logic passes", sw(1), 0, true, false],
    ["other team, logic passes, ammo overrides frequency", sw(1, { ammoOverridesFrequency: true }), 0, true, true],
    ["other team, logic fails, ammo overrides frequency only", sw(1, { ammoOverridesFrequency: true }), 0, false, false],
    ["other team, logic fails, ammo overrides both", sw(1, { ammoOverridesFrequency: true, ammoOverridesLogic: true }), 0, false, true],
    ["other team, logic passes, logic overrides frequency", sw(1, { logicOverridesFrequency: true }), 0, true, true],
    ["other team, logic fails, logic overrides frequency", sw(1, { logicOverridesFrequency: true }), 0, false, false],
  ])("%s", (_n, s, team, logic, want) => expect(switchAccess(s, team, logic)).toBe(want));
});

describe("usable warp fields", () => {
  it("team mode 2 and player counts filter the normal fields; then mode 1; then hunt fields", () => {
    const sys = emptyMapObjects();
    const f = (id: number, warpMode: number, over: object = {}) => ({ id, area: area(0, 0), group: 1, warpMode, warpModeParameter: 0, huntFrequency: 0, ...over });
    sys.warpFields.push(f(1, 2, { warpModeParameter: 5 }), f(2, 0, { minPlayerCount: 3 }), f(3, 1), f(4, 2, { group: 2, huntFrequency: -3, warpModeParameter: 9 }));
    expect(usableWarpFields(sys, 1, 5, 1).map((w) => w.id)).toEqual([1]);
    expect(usableWarpFields(sys, 1, 0, 3).map((w) => w.id)).toEqual([2]);
    expect(usableWarpFields(sys, 1, 0, 1).map((w) => w.id)).toEqual([3]);
    expect(usableWarpFields(sys, 2, 0, 1).map((w) => w.id)).toEqual([4]);
    expect(usableWarpFields(sys, 9, 0, 1)).toEqual([]);
  });
});
