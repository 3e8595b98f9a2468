import { describe, expect, it } from "vitest";
import type { WeaponSpec } from "../game/weaponSpecs";
import { createFireClock, noteShot, shotRefusal, type ShotMoment } from "./botFiring";

const gun = { itemId: 10, fireDelay: 20, fireDelayOther: 50, startAmmo: 0, ammoPerShot: 1, prefireDelay: 0, movementCancelsPrefire: false, energyCost: 5000 } as WeaponSpec;
const rail = { ...gun, itemId: 11, fireDelay: 3, prefireDelay: 30, movementCancelsPrefire: true, startAmmo: -1 } as WeaponSpec;
const moment = (over: Partial<ShotMoment> = {}): ShotMoment => ({ nowMs: 1000, weapon: gun, owned: true, ammo: 5, energy: 100, antiFire: false, noFireZone: false, enemyInsideMinRange: false, reloading: false, moving: false, ...over });

describe("when a bot's shot leaves", () => {
  it.each<[string, Partial<ShotMoment>, string | null]>([
    ["ready", {}, null],
    ["anti-fire", { antiFire: true }, "anti-fire"],
    ["in a no-fire zone", { noFireZone: true }, "no-fire zone"],
    ["an enemy inside the minimum range", { enemyInsideMinRange: true }, "minRange HOLD"],
    ["reloading", { reloading: true }, "reloading"],
    ["not owned", { owned: false }, "not owned"],
    ["out of ammunition", { ammo: 0 }, "out of ammo"],
    ["energy below cost / 1000", { energy: 4 }, "low energy"],
    ["unlimited ammunition", { weapon: { ...gun, startAmmo: -1 }, ammo: 0 }, null],
  ])("%s", (_, over, reason) => {
    expect(shotRefusal(createFireClock(), moment(over))).toBe(reason);
  });

  it("spaces shots by the fire delay (at least 60 ms) and by the other-weapon delay after a switch", () => {
    const clock = createFireClock();
    noteShot(clock, gun, 1000);
    expect(shotRefusal(clock, moment({ nowMs: 1199 }))).toBe("fire delay");
    expect(shotRefusal(clock, moment({ nowMs: 1200 }))).toBeNull();
    const quick = { ...gun, itemId: 12, fireDelay: 1 } as WeaponSpec;
    expect(shotRefusal(clock, moment({ nowMs: 1499, weapon: quick }))).toBe("fire delay");
    expect(shotRefusal(clock, moment({ nowMs: 1500, weapon: quick }))).toBeNull();
    noteShot(clock, quick, 1500);
    noteShot(clock, quick, 1560);
    expect(shotRefusal(clock, moment({ nowMs: 1619, weapon: quick }))).toBe("fire delay");
  });

  it("winds a charge weapon up for its prefire time and restarts it when the bot moves", () => {
    const clock = createFireClock();
    expect(shotRefusal(clock, moment({ weapon: rail, nowMs: 0 }))).toBe("winding up (0/300ms)");
    expect(shotRefusal(clock, moment({ weapon: rail, nowMs: 200, moving: true }))).toBe("winding up (0/300ms)");
    expect(shotRefusal(clock, moment({ weapon: rail, nowMs: 450 }))).toBe("winding up (250/300ms)");
    expect(shotRefusal(clock, moment({ weapon: rail, nowMs: 500 }))).toBeNull();
  });
});
