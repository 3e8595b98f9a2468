import { describe, expect, it } from "vitest";
import { createRangeMeter, meterIncoming, meterOutgoing, meterShotFired, rollingDps, sessionDps, weaponDps } from "./rangeMeter";

describe("training range damage meter", () => {
  it("counts a hit per change of time or weapon, per weapon, with shots and damage types", () => {
    const m = createRangeMeter();
    meterShotFired(m, "Rifle");
    meterOutgoing(m, { at: 100, weapon: "Rifle", hp: 10, energy: 0, perType: [10, 0, 0, 0, 0, 0] });
    meterOutgoing(m, { at: 100, weapon: "Rifle", hp: 5, energy: 2, perType: [0, 5, 0, 0, 0, 2] });
    meterOutgoing(m, { at: 100, weapon: null, hp: 1, energy: 0 });
    meterOutgoing(m, { at: 900, weapon: "Rifle", hp: 10, energy: 0 });
    const rifle = m.weapons.get("Rifle")!;
    expect([rifle.hits, rifle.shots, rifle.damage, rifle.perType]).toEqual([2, 1, 27, [10, 5, 0, 0, 0, 2]]);
    expect(m.weapons.get("(unknown)")?.hits).toBe(1);
    expect([m.outgoing.hp, m.outgoing.energy, m.shots]).toEqual([26, 2, 1]);
    expect(weaponDps(rifle)).toBeCloseTo(27 / 0.8);
  });

  it("rolls over the last 4000 ms", () => {
    const m = createRangeMeter();
    meterOutgoing(m, { at: 1000, weapon: "A", hp: 40, energy: 0 });
    meterOutgoing(m, { at: 3000, weapon: "A", hp: 20, energy: 0 });
    expect(rollingDps(m.outgoing, 3000)).toBe(15);
    expect(rollingDps(m.outgoing, 5000)).toBe(5);
    expect(rollingDps(m.outgoing, 7000)).toBe(0);
  });

  it("gives a session DPS only once the hits span more than 500 ms", () => {
    const m = createRangeMeter();
    expect(sessionDps(m.outgoing)).toBeNull();
    meterOutgoing(m, { at: 0, weapon: "A", hp: 50, energy: 0 });
    meterOutgoing(m, { at: 500, weapon: "A", hp: 50, energy: 0 });
    expect(sessionDps(m.outgoing)).toBeNull();
    meterOutgoing(m, { at: 2000, weapon: "A", hp: 100, energy: 0 });
    expect(sessionDps(m.outgoing)).toBe(100);
  });

  it("keeps incoming damage apart", () => {
    const m = createRangeMeter();
    meterIncoming(m, { at: 0, weapon: "Bot gun", hp: 30, energy: 10 });
    meterIncoming(m, { at: 1000, weapon: "Bot gun", hp: 30, energy: 10 });
    expect([m.incoming.hp, m.incoming.energy, m.outgoing.hp, m.weapons.size]).toEqual([60, 20, 0, 0]);
    expect(sessionDps(m.incoming)).toBe(80);
  });
});
