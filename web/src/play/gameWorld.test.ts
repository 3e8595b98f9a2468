import { describe, expect, it, vi } from "vitest";
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { autoPickup, createPickupState, type GroundItem, type PickupContext } from "./autoPickup";
import { addDummy, createDummy, MAX_DUMMIES } from "./dummies";
import { createGameHandle, LATER_OPERATIONS } from "./gameHandle";
import { createGameWorld, guardDummies, SECTIONS, setLevel, stepGame } from "./gameWorld";
import { createLocalPlayer, stepLocalPlayer } from "./localPlayer";
import { createMoveOrder, orderMove, stepMoveOrder, straightSteer } from "./playerOrders";
import { fightSummary } from "./snapshots";
import { vehicleParams } from "../game/physics";

function playground() {
  const w = createGameWorld(() => 0, mulberry32(3));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), null);
  return w;
}

describe("local player step", () => {
  it.each([
    // dt, speed, steps
    [3000, 1, 50], // a 3 s pause: at most 500 ms of simulation
    [16, 2, 3],
    [16, 0, 0],
    [NaN, 1, 0],
  ])("dt %d at speed %d runs %d steps", (dt, speed, steps) => {
    const lp = createLocalPlayer();
    lp.input.forward = true;
    expect(stepLocalPlayer(lp, dt, speed, 1000, "keyboard", 250)).toBe(steps);
    if (steps === 0) expect([lp.body.x, lp.body.y]).toEqual([240, 128]);
  });

  it("dead players stand still and lose their accumulator", () => {
    const lp = createLocalPlayer();
    lp.accumulator = 8;
    lp.body.vx = 50;
    lp.alive = false;
    expect(stepLocalPlayer(lp, 100, 1, 0, "keyboard", 250)).toBe(0);
    expect([lp.accumulator, lp.body.vx]).toEqual([0, 0]);
  });

  it("draws between the last two steps", () => {
    const lp = createLocalPlayer();
    lp.input.forward = true;
    stepLocalPlayer(lp, 200, 1, 0, "keyboard", 250);
    stepLocalPlayer(lp, 15, 1, 0, "keyboard", 250);
    expect(lp.accumulator).toBe(5);
    expect(lp.drawY).toBeCloseTo(lp.body.prevY + (lp.body.y - lp.body.prevY) * 0.5);
  });
});

describe("game world", () => {
  it("runs every section in order, once a frame", () => {
    const w = playground();
    const seen: string[] = [];
    for (const s of SECTIONS) w.hooks[s] = () => seen.push(s);
    stepGame(w, 16, 16, 100);
    expect(seen).toEqual([...SECTIONS]);
  });

  it("stops the prefire sound and carries the weapon state over when the item changes", () => {
    const w = playground();
    w.defs.set(1, projectileDef({ id: 1, ammoCapacity: 10 }));
    w.defs.set(2, projectileDef({ id: 2, ammoCapacity: 4 }));
    const stop = vi.fn();
    w.callbacks.stopPrefireSound = stop;
    w.itemId = 1;
    stepGame(w, 16, 16, 100);
    w.weapon.ammo = 6;
    w.itemId = 2;
    stepGame(w, 16, 16, 116);
    expect(stop).toHaveBeenCalledTimes(2);
    expect(w.weapon.ammo).toBe(4);
    w.itemId = 1;
    stepGame(w, 16, 16, 132);
    expect(w.weapon.ammo).toBe(6);
  });

  it("keeps the dummy list at 100", () => {
    const h = createGameHandle(playground());
    for (let i = 0; i < MAX_DUMMIES; i++) expect(h.spawnDummy(`d${i}`, 10, 10)).toBe(i);
    expect(h.spawnDummy("one too many", 10, 10)).toBe(-1);
    expect(h.getDummyCount()).toBe(100);
  });

  it("offers every later operation as a harmless no-op, and warps only a living player", () => {
    const w = playground();
    const h = createGameHandle(w) as unknown as Record<string, (...a: unknown[]) => unknown>;
    for (const name of LATER_OPERATIONS) expect(h[name](1, 2, 3)).toBeUndefined();
    expect(h.warpToPosition(50, 60)).toBe(true);
    expect(w.stats.warpInvulnUntil).toBe(w.nowMs + 1000);
    h.killVehicle();
    expect(h.warpToPosition(70, 80)).toBe(false);
    expect([w.player.body.x, w.player.body.y]).toEqual([50, 60]);
    h.setZoom(NaN);
    expect(w.camera.zoom).toBe(1);
  });

  it("locks onto the nearest living enemy", () => {
    const w = playground();
    const h = createGameHandle(w);
    h.spawnDummy("far", 600, 128);
    h.spawnDummy("friend", 250, 128, "player");
    h.spawnDummy("near", 300, 128);
    h.toggleTargetLock();
    expect(w.targetLock.targetIdx).toBe(2);
    stepGame(w, 16, 16, 100);
    expect(w.player.body.direction).toBeCloseTo(60, 0); // facing right, towards the target
  });
});

describe("click-to-move", () => {
  const ctx = { dummies: [], params: vehicleParams(), thrustDisabled: false, steer: straightSteer, perform: vi.fn() };

  it("drives to the goal and ends within 20 px, performing a pending interaction", () => {
    const lp = createLocalPlayer(100, 100);
    const o = createMoveOrder();
    orderMove(o, 300, 100, false, 0);
    o.interaction = { kind: "open", x: 320, y: 100 };
    let frames = 0;
    while (o.active && frames++ < 500) {
      stepMoveOrder(o, lp.body, 16, ctx);
      stepLocalPlayer(lp, 16, 1, frames * 16, "keyboard", 250);
    }
    expect(o.active).toBe(false);
    expect(Math.hypot(lp.body.x - 300, lp.body.y - 100)).toBeLessThanOrEqual(20);
    expect(ctx.perform).toHaveBeenCalledWith({ kind: "open", x: 320, y: 100 });
  });

  it("ends a follow order when the followed dummy dies", () => {
    const lp = createLocalPlayer(100, 100);
    const d = createDummy("x", 400, 100);
    const o = createMoveOrder();
    orderMove(o, 0, 0, false, 0);
    o.followIdx = 0;
    d.alive = false;
    expect(stepMoveOrder(o, lp.body, 16, { ...ctx, dummies: [d] })).toBe(false);
    expect(o.active).toBe(false);
  });
});

describe("ground-item auto-pickup", () => {
  const item = (over: Partial<GroundItem>): GroundItem => ({ id: 1, itemId: 7, x: 150, y: 100, quantity: 3, source: "local", droppedByPlayerAt: -Infinity, ...over });
  const ctx = (over: Partial<PickupContext> = {}): PickupContext => ({
    now: 10000, x: 100, y: 100, alive: true, spectating: false, connected: false, distance: 96,
    allowed: (g) => g.quantity, addToInventory: vi.fn(), playPickupSound: vi.fn(), sendPickup: vi.fn(), ...over,
  });

  it.each([
    ["takes an item in the box", item({}), 1],
    ["skips one outside the box", item({ x: 300 }), 0],
    ["skips one nearer than 10 px", item({ x: 105 }), 0],
    ["skips the player's own drop for 2 s", item({ droppedByPlayerAt: 8500 }), 0],
    ["takes the player's own drop after 2 s", item({ droppedByPlayerAt: 8000 }), 1],
  ])("%s", (_n, g, taken) => {
    expect(autoPickup(createPickupState(), [g], [], ctx())).toBe(taken);
  });

  it("runs every 100 ms and removes an emptied drop", () => {
    const st = createPickupState();
    const items = [item({})];
    const c = ctx();
    expect(autoPickup(st, items, [], c)).toBe(1);
    expect(items).toEqual([]);
    expect(c.addToInventory).toHaveBeenCalledWith(7, 3);
    expect(autoPickup(st, [item({})], [], { ...c, now: 10050 })).toBe(0);
  });

  it("asks the server once per drop until its list no longer holds it", () => {
    const st = createPickupState();
    const send = vi.fn();
    const server = [item({ id: 42, source: "server" })];
    autoPickup(st, [], server, ctx({ connected: true, sendPickup: send }));
    autoPickup(st, [], server, ctx({ connected: true, sendPickup: send, now: 10200 }));
    expect(send).toHaveBeenCalledTimes(1);
    autoPickup(st, [], [], ctx({ connected: true, sendPickup: send, now: 10400 }));
    autoPickup(st, [], server, ctx({ connected: true, sendPickup: send, now: 10600 }));
    expect(send).toHaveBeenCalledTimes(2);
  });
});

describe("fight summary", () => {
  it.each([
    [{ volleysSeen: 4, confirmed: 2 }, 8000, false, "⚔ Bob: 4 volleys seen → 2 confirmed, 37 dmg over 2.5s"],
    [{ volleysSeen: 4, confirmed: 2 }, 8000, true, "⚔ Bob: 4 volleys seen → 2 confirmed over 2.5s"],
    [{ volleysSeen: 2, confirmed: 2 }, 8000, false, null],
    [{ volleysSeen: 5, confirmed: 5 }, 6000, false, null],
  ])("%o at %d ms", (counts, now, hide, expected) => {
    const f = { name: "Bob", creditedDamage: 36.6, firstMs: -2500, lastMs: 0, ...counts };
    expect(fightSummary(f, now, hide)).toBe(expected);
  });
});

describe("dummies that leave the world", () => {
  it.each([
    ["far outside the map", 100 * 16 + 1001, 50, true],
    ["just inside the margin", 100 * 16 + 999, 50, false],
    ["at a non-finite position", Number.NaN, 50, true],
  ])("a local dummy %s goes back to the map spawn with a log line", (_what, x, y, reset) => {
    const w = createGameWorld(() => 0);
    setLevel(w, emptyLevel(100, 100), { id: 1 });
    w.player.spawnX = 240;
    w.player.spawnY = 128;
    const d = createDummy("Stray", 0, 0);
    d.body.x = x;
    d.body.y = y;
    addDummy(w.dummies, d);
    const log: string[] = [];
    guardDummies(w, (l) => log.push(l));
    expect(log).toEqual(reset ? ["[OOB BOT] Stray: reset to the map spawn"] : []);
    if (reset) expect([d.body.x, d.body.y]).toEqual([240, 128]);
  });

  it("remote players are left to the zone's updates", () => {
    const w = createGameWorld(() => 0);
    setLevel(w, emptyLevel(10, 10), { id: 1 });
    const d = createDummy("Remote", 5000, 5000);
    d.isNetPlayer = true;
    addDummy(w.dummies, d);
    guardDummies(w, () => {});
    expect(d.body.x).toBe(5000);
  });
});
