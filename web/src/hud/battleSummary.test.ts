import { describe, expect, it } from "vitest";
import { DamageRecords, type DeathReport } from "../stores/damageRecords";
import { battleSummaryRows } from "./battleSummary";
import { timelineBars } from "./deathReport";
import { ammoClipLayout, clipCellLooks } from "./ammoClip";
import { chatWindowBox, clampKillFeedPanel, killFeedPlacement } from "./killFeed";
import { createDeathWatch, NO_BODY_INDEX, OWN_VICTIM_INDEX } from "./deathWatch";

const hit = (targetIdx: number, sourceIdx: number, amount: number, timestamp: number, damageType = 0) => ({
  targetIdx, sourceIdx, sourceName: sourceIdx === 0 ? "Ann" : "Bob", sourceTeam: "enemy", amount, isEnergy: false, damageType, weaponName: "Gun", timestamp,
});

function watchWith(spectating: boolean) {
  const records = new DamageRecords();
  const shown: DeathReport[] = [];
  const spectated: DeathReport[] = [];
  const timers: [() => void, number][] = [];
  const watch = createDeathWatch({
    ownName: () => "Me",
    records,
    schedule: (fn, ms) => void timers.push([fn, ms]),
    show: (r) => shown.push(r),
    spectating: () => spectating,
    bodyIndex: (name) => ({ ann: 0, bob: 1, cat: 2 })[name.toLowerCase()] ?? NO_BODY_INDEX,
    addSpectatorReport: (r) => spectated.push(r),
  });
  return { records, shown, spectated, timers, watch };
}

describe("deaths noticed in the kill feed", () => {
  it("the player's death shows its report 1 s later with the damage taken, by source, and a 500 ms timeline", () => {
    const t = watchWith(false);
    t.records.add(hit(OWN_VICTIM_INDEX, 0, 120, 9000));
    t.records.add(hit(OWN_VICTIM_INDEX, 1, 30, 9700, 1));
    t.records.add(hit(OWN_VICTIM_INDEX, 0, 999, -2000)); // older than the 10 s window
    t.records.add(hit(2, 0, 50, 9500)); // someone else
    t.watch([{ timestamp: 10000, victim: "me", killer: "Ann", killerTeam: "enemy", isSelfKill: false }]);
    expect(t.shown).toEqual([]);
    expect(t.timers.map(([, ms]) => ms)).toEqual([1000]);
    t.timers[0][0]();
    const report = t.shown[0];
    expect(report).toMatchObject({ totalTaken: 150, killer: { name: "Ann", index: 0 }, victim: { index: OWN_VICTIM_INDEX } });
    expect(report.sources.map((s) => [s.sourceName, s.healthDamage])).toEqual([["Ann", 120], ["Bob", 30]]);
    expect(report.timeline).toHaveLength(20);
    expect([report.timeline![18], report.timeline![19]]).toEqual([120, 30]);
    expect(t.spectated).toEqual([]);
  });

  it("while spectating, other deaths become spectator reports; each entry is looked at once", () => {
    const t = watchWith(true);
    t.records.add(hit(2, 0, 80, 4000));
    const entry = { timestamp: 5000, victim: "Cat", killer: "Ann", killerTeam: "enemy", isSelfKill: false };
    t.watch([entry]);
    t.watch([entry, { timestamp: 5100, victim: "Stranger", killer: "Ann", killerTeam: "enemy", isSelfKill: false }]);
    expect(t.spectated.map((r) => [r.victim.name, r.victim.index, r.totalTaken])).toEqual([["Cat", 2, 80], ["Stranger", NO_BODY_INDEX, 0]]);
    expect(watchWith(false).spectated).toEqual([]);
  });
});

describe("battle summary", () => {
  const report = (victim: string, time: number, totalTaken: number) =>
    ({ victim: { name: victim }, killer: { name: "Ann" }, time, totalTaken, totalHealed: 0, windowMs: 10000, sources: [] }) as unknown as DeathReport;

  it("lists the reports of the 15 s before the newest, newest first, with the damage written short", () => {
    const rows = battleSummaryRows([report("Old", 1000, 5), report("Bob", 5000, 12345), report("Cat", 20000, 40), report("Dan", 16000, 7)]);
    expect(rows.map((r) => [r.killer, r.victim, r.damage])).toEqual([["Ann", "Cat", "40"], ["Ann", "Dan", "7"], ["Ann", "Bob", "12.3k"]]);
    expect(battleSummaryRows([])).toEqual([]);
  });

  it("scales the timeline's bars to the largest bucket", () => {
    expect(timelineBars([0, 50, 100, -3])).toEqual([0, 16, 32, 0]);
    expect(timelineBars([0, 0])).toEqual([0, 0]);
  });
});

describe("kill feed placement", () => {
  it("sits above a chat window in the lower half of the window, else below it", () => {
    const bottomChat = chatWindowBox({ position: { x: 16, y: -1 }, size: { width: 320, height: 200 } }, 800);
    expect(bottomChat).toEqual({ left: 16, top: 584, height: 200 });
    expect(killFeedPlacement(bottomChat, 800)).toEqual({ left: 16, above: true });
    expect(killFeedPlacement(chatWindowBox({ position: { x: 40, y: 10 }, size: { width: 320, height: 200 } }, 800), 800)).toEqual({ left: 40, above: false });
  });

  it("keeps the floating panel within 160-500 × 80-400", () => {
    expect(clampKillFeedPanel(100, 900)).toEqual({ w: 160, h: 400 });
    expect(clampKillFeedPanel(600, 10)).toEqual({ w: 500, h: 80 });
  });
});

describe("ammo clip gauge looks", () => {
  const looks = (capacity: number, ammo: number, reloading: boolean, progress: number, since: number | null) =>
    clipCellLooks(ammoClipLayout(capacity, ammo)!, reloading, progress, since).map((l) => `${l.colour}@${l.alpha}x${Math.round(l.fill * 100)}`);

  it("colours loaded and empty rounds; columns fill in proportion", () => {
    expect(looks(4, 2, false, 0, null)).toEqual(["#ccaa44@0.85x100", "#ccaa44@0.85x100", "#331111@0.5x100", "#331111@0.5x100"]);
    expect(looks(25, 25, false, 0, null)).toEqual(["#ccaa44@0.85x100", "#ccaa44@0.85x100", "#ccaa44@0.85x100"]);
    expect(looks(25, 12, false, 0, null)).toEqual(["#ccaa44@0.85x100", "#ccaa44@0.85x33", "#331111@0.5x100"]);
  });

  it("while reloading shows the rounds back, the one loading and the rest; after the reload the loaded ones flash for 400 ms", () => {
    expect(looks(4, 0, true, 0.5, null)).toEqual(["#667788@0.7x100", "#667788@0.7x100", "#889aaa@0.5x100", "#331111@0.35x100"]);
    expect(looks(2, 2, false, 0, 0)).toEqual(["#ffee99@0.85x100", "#ffee99@0.85x100"]);
    expect(looks(2, 2, false, 0, 400)[0]).toBe("#ccaa44@0.85x100");
  });
});
