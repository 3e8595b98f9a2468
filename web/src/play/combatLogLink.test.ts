import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { pushCombatLog, type CombatLogEntry } from "./combatLog";
import { entriesAfter, linkCombatLog } from "./combatLogLink";
import { combatOf } from "./combatSection";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";

const damage = (atMs: number): CombatLogEntry => ({ kind: "damage", atMs, source: "a", target: "b", hp: 5, energy: 0, perType: [5, 0, 0, 0, 0, 0] });

describe("combat log into the damage log", () => {
  it("sends each frame's new entries once, in one batch, after the step", () => {
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(10, 10), null);
    const log = combatOf(w).fire.combatLog;
    pushCombatLog(log, damage(1));
    const batches: unknown[][] = [];
    const deferred: (() => void)[] = [];
    linkCombatLog(w, { getState: () => ({ pushDamageLogBatch: (e) => batches.push(e) }) }, (f) => deferred.push(f));
    stepGame(w, 16, 16, 16);
    expect(deferred).toHaveLength(0); // what was there before the link is not sent again
    pushCombatLog(log, damage(2));
    pushCombatLog(log, damage(3));
    stepGame(w, 16, 16, 32);
    stepGame(w, 16, 16, 48);
    expect(batches).toEqual([]);
    deferred.forEach((f) => f());
    expect(batches.map((b) => b.map((e) => (e as CombatLogEntry).atMs))).toEqual([[2, 3]]);
  });

  it("when the last sent entry has left the bounded log, everything in it is new", () => {
    const a = damage(1);
    expect(entriesAfter([a, damage(2)], a).map((e) => e.atMs)).toEqual([2]);
    expect(entriesAfter([damage(3)], a).map((e) => e.atMs)).toEqual([3]);
  });
});
