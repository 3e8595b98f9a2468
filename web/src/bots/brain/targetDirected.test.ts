import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { directionTo } from "../directBrain";
import { targetDirectedBrain } from "./targetDirected";
import { mapOf, observation, player, rifle, tileAt } from "./testing/observation";

const hunt = () => targetDirectedBrain("hunt", { targets: "hunt", engageRange: 900, useWarps: true }, mulberry32(1));

describe("target-directed brain", () => {
  it("asks to spawn while dead", () => {
    expect(hunt().decide(observation({ self: { alive: false } }))).toMatchObject({ spawn: true });
  });

  it("fires at a foe in reach once aligned, and only aims while the sight line is blocked", () => {
    const foe = player(2, 300, 8);
    const facing = directionTo(8, 8, foe.x, foe.y);
    const open = hunt().decide(observation({ self: { x: 8, y: 8, direction: facing }, enemies: [foe], nav: mapOf([".".repeat(30)]) }));
    expect(open).toMatchObject({ fire: true, fireWeaponId: 11, debug: "engage p2 d=292" });
    const walled = mapOf([".".repeat(10) + "#" + ".".repeat(19), ".".repeat(30)]);
    const blocked = hunt().decide(observation({ self: { x: 8, y: 8, direction: facing }, enemies: [foe], nav: walled }));
    expect(blocked.fire).toBeFalsy();
    expect(blocked.debug).toMatch(/^to p2 /);
  });

  it("does not fire from no-fire ground or out of reach", () => {
    const near = player(2, 300, 0);
    const facing = directionTo(0, 0, 300, 0);
    expect(hunt().decide(observation({ self: { direction: facing }, enemies: [near], noFire: true })).fire).toBe(false);
    expect(hunt().decide(observation({ self: { direction: facing }, enemies: [player(2, 800, 0)] })).fire).toBe(false);
  });

  it("takes the weaker of two close foes and stays on it", () => {
    const brain = hunt();
    const first = brain.decide(observation({ enemies: [player(2, 200, 0), player(3, 240, 0, { health: 30 })] }));
    expect(first.debug).toBe("engage p3 d=240");
    const again = brain.decide(observation({ enemies: [player(2, 180, 0), player(3, 260, 0, { health: 30 })] }));
    expect(again.debug).toBe("engage p3 d=260");
  });

  it("uses the portal that its route takes into the other region", () => {
    const nav = mapOf(["........#....", "........#....", "........#...."]);
    const portal = { id: 5, ...tileAt(1, 1), halfWidth: 8, halfHeight: 8, destination: tileAt(11, 1), destinations: [tileAt(11, 1)] };
    const brain = targetDirectedBrain("attacker", { targets: "offense", useWarps: true }, mulberry32(1));
    const flags = [{ id: 9, ...tileAt(12, 2), team: 2, carrierId: 0 }];
    const far = brain.decide(observation({ self: tileAt(6, 2), nav, portals: [portal], flags }));
    expect(far.debug).toMatch(/^to flag#9 /);
    expect(far.aimWorldX).toBeLessThan(tileAt(6, 2).x);
    const there = brain.decide(observation({ self: tileAt(1, 2), nav, portals: [portal], flags }));
    expect(there).toEqual({ usePortal: 5, debug: "operate portal #5 → flag#9" });
  });

  it("says so when it has nothing to do", () => {
    expect(targetDirectedBrain("anchor", { targets: "defense" }, mulberry32(1)).decide(observation())).toEqual({ debug: "no objective targets" });
  });

  it("steps away from a team mate it stands on while idle", () => {
    const brain = targetDirectedBrain("anchor", { targets: "defense" }, mulberry32(1));
    const intent = brain.decide(observation({ allies: [player(4, 20, 0, { team: 1 })] }));
    expect(intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight).toBe(true);
  });
});

describe("defending", () => {
  // The own flag in the left room; a wall splits the zone at x 10.
  const nav = mapOf(Array.from({ length: 5 }, () => ".".repeat(10) + "#" + ".".repeat(60)));
  const flags = [{ id: 1, ...tileAt(5, 2), team: 1, carrierId: 0 }];
  const anchor = () => targetDirectedBrain("anchor", { targets: "defense", engageRange: 800 }, mulberry32(1));
  const shotGrid = new Uint8Array(nav!.grid.length);

  it.each([
    ["a foe in the flag's region", tileAt(2, 2), true],
    ["a foe 300 px from the flag in another region", { x: tileAt(5, 2).x + 300, y: tileAt(5, 2).y }, false],
    ["a foe beyond the 1100 px leash", { x: tileAt(5, 2).x + 1200, y: tileAt(5, 2).y }, false],
  ])("engages %s: %s", (_name, at, engages) => {
    const intent = anchor().decide(observation({ self: tileAt(7, 2), nav: { ...nav!, shotGrid }, flags, enemies: [player(2, at.x, at.y)] }));
    expect(intent.debug!.startsWith("engage p2")).toBe(engages);
  });
});

describe("target-directed adjustments", () => {
  it("evades an enemy out of its reach that aims at it, once the aim has lasted 400 − 280 × skill ms", () => {
    const brain = targetDirectedBrain("anchor", { targets: "defense", engageRange: 100 }, mulberry32(2));
    const aimer = player(7, 0, -300, { direction: 120 });
    const at = (nowMs: number) => brain.decide(observation({ nowMs, enemies: [aimer] }));
    expect(at(1000).debug).not.toMatch(/EVADE/);
    const evading = at(1240);
    expect(evading.debug).toMatch(/\+EVADE p7 d=300$/);
    expect(evading.strafeLeft || evading.strafeRight).toBe(true);
    expect(evading).toMatchObject({ aimWorldX: 0, aimWorldY: -300 });
  });

  it("stops to heal a wounded ally in reach of its heal item", () => {
    const brain = targetDirectedBrain("anchor", { targets: "defense" }, mulberry32(2));
    const healItem = rifle({ itemId: 40, hp: -50, effectiveRange: 200, prefireDelay: 0, fireDelay: 20 });
    const intent = brain.decide(observation({ nowMs: 1000, healItem, allies: [player(3, 100, 0, { team: 1, health: 20, maxHealth: 100 })] }));
    expect(intent).toMatchObject({ aimWorldX: 100, aimWorldY: 0, forward: false, fire: false });
    expect(brain.decide(observation({ nowMs: 1060, healItem, allies: [player(3, 100, 0, { team: 1, health: 20, maxHealth: 100 })] })).useItem).toBe(40);
  });

  it("walks to a badly hurt ally out of heal reach before anything else, and holds in reach", () => {
    const brain = targetDirectedBrain("anchor", { targets: "defense" }, mulberry32(2));
    const healItem = rifle({ itemId: 40, hp: -50, effectiveRange: 200, prefireDelay: 0, fireDelay: 20, ammo: 3 });
    const far = brain.decide(observation({ nowMs: 1000, healItem, allies: [player(3, 600, 0, { team: 1, health: 20, maxHealth: 100 })], nav: mapOf([".".repeat(50)]) }));
    expect(far.debug).toMatch(/^HEAL→APPROACH p3 d=600/);
    expect(far.forward || far.strafeLeft || far.strafeRight || far.backward).toBe(true);
    const near = brain.decide(observation({ nowMs: 1100, healItem, allies: [player(3, 120, 0, { team: 1, health: 20, maxHealth: 100 })], nav: mapOf([".".repeat(50)]) }));
    expect(near.debug).toMatch(/^HEAL→HOLD p3 d=120/);
  });
});
