import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import type { CombatSummary } from "../stores/playgroundSession";
import { combatOf } from "./combatSection";
import { linkCombatSummary, summaryOfMeter } from "./combatSummaryLink";
import { createDamageMeter, meterHit, meterNewClip, meterShot } from "./damageMeter";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";

const hit = (hp: number, killed = false) => ({ hpDamage: hp, energyDamage: 2, perType: [hp, 0, 0, 0, 0, 2], killed }) as unknown as Parameters<typeof meterHit>[1];

describe("combat summary of the damage meter", () => {
  it("damage per second over the hits' span, the clip's figures, and the kill's shots and time", () => {
    const m = createDamageMeter();
    expect(summaryOfMeter(m)).toMatchObject({ dps: 0, visible: false, shotsToKill: 0 });
    meterShot(m);
    meterHit(m, hit(40), 1000);
    expect(summaryOfMeter(m)).toMatchObject({ dps: 0, visible: true, shotCount: 1 });
    meterShot(m);
    meterNewClip(m);
    meterShot(m);
    meterHit(m, hit(40), 1500);
    meterHit(m, hit(18, true), 2000);
    expect(summaryOfMeter(m)).toEqual({
      dps: 104, shotsToKill: 3, timeToKillMs: 1000, shotCount: 3, totalHpDamage: 98, totalEnergyDamage: 6, perTypeTotals: [98, 0, 0, 0, 0, 6],
      clipNumber: 2, clipDamage: 62, clipShots: 1, visible: true, firstHitMs: 1000, lastHitMs: 2000,
    });
  });

  it("goes to the store once per change of the meter, after the step", () => {
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(10, 10), null);
    const updates: Partial<CombatSummary>[] = [];
    const deferred: (() => void)[] = [];
    const unlink = linkCombatSummary(w, { getState: () => ({ updateCombatSummary: (p) => updates.push(p) }) }, (f) => deferred.push(f));
    stepGame(w, 16, 16, 16);
    meterShot(combatOf(w).fire.meter);
    stepGame(w, 16, 16, 32);
    stepGame(w, 16, 16, 48);
    expect(updates).toEqual([]);
    deferred.forEach((f) => f());
    expect(updates.map((u) => u.shotCount)).toEqual([0, 1]);
    unlink();
    meterShot(combatOf(w).fire.meter);
    stepGame(w, 16, 16, 64);
    deferred.forEach((f) => f());
    expect(updates).toHaveLength(2);
  });
});
