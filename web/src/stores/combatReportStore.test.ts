import { beforeEach, describe, expect, it } from "vitest";
import { createCombatReportStore, DEFAULT_PANEL, PANEL_POSITIONS_KEY } from "./combatReportStore";
import { DamageRecords, type DamageRecord } from "./damageRecords";

beforeEach(() => localStorage.clear());

describe("combat reports", () => {
  it("ends a battle 3 s after the last combat and shows its summary for 8 s", () => {
    const timers: [() => void, number][] = [];
    const store = createCombatReportStore((cb, ms) => void timers.push([cb, ms]));
    store.getState().recordCombatActivity(1000);
    store.getState().recordCombatActivity(2000);
    store.getState().checkBattleEnd(5000);
    expect(store.getState().activeBattle).toMatchObject({ id: 1, startTime: 1000, endTime: 2000 });
    store.getState().checkBattleEnd(5001);
    expect(store.getState()).toMatchObject({ activeBattle: null, battleSummaryVisible: true });
    expect(timers.map(([, ms]) => ms)).toEqual([8000]);
    timers[0][0]();
    expect(store.getState().battleSummaryVisible).toBe(false);
    store.getState().recordCombatActivity(9000);
    expect(store.getState().activeBattle!.id).toBe(2);
  });

  it("keeps the last 8 spectator reports and persists panel positions whole", () => {
    const store = createCombatReportStore();
    for (let i = 0; i < 10; i++) store.getState().addSpectatorReport(i);
    expect(store.getState().spectatorReports).toEqual([2, 3, 4, 5, 6, 7, 8, 9]);
    expect(store.getState().getPanelState("radar")).toEqual(DEFAULT_PANEL);
    store.getState().setPanelPosition("radar", { x: 5 });
    store.getState().togglePanelDetach("radar", DEFAULT_PANEL);
    expect(JSON.parse(localStorage.getItem(PANEL_POSITIONS_KEY)!)).toEqual({ radar: { ...DEFAULT_PANEL, x: 5, detached: true } });
    localStorage.setItem(PANEL_POSITIONS_KEY, JSON.stringify({ radar: { x: 5, y: 6, w: 7, h: 8 }, bad: { x: "no" } }));
    expect(createCombatReportStore().getState().panelPositions).toEqual({ radar: { x: 5, y: 6, w: 7, h: 8, detached: false } });
  });

  it("shows a death report again only when there is one, and clamps a panel's opacity", () => {
    const s = createCombatReportStore().getState;
    s().showPlayerDeathReport();
    expect(s().playerDeathReportVisible).toBe(false);
    s().setPlayerDeathReport({ victim: "a" });
    s().dismissPlayerDeathReport();
    s().showPlayerDeathReport();
    expect(s().playerDeathReportVisible).toBe(true);
    s().setPanelOpacity("killfeed", 1.5);
    s().setPanelOpacity("radar", -1);
    expect([s().getPanelState("killfeed").opacity, s().getPanelState("radar").opacity]).toEqual([1, 0]);
    s().addSpectatorReport(1);
    s().clearSpectatorReports();
    expect(s().spectatorReports).toEqual([]);
  });
});

describe("damage records and death reports", () => {
  const hit = (sourceIdx: number, amount: number, timestamp: number, more: Partial<DamageRecord> = {}): DamageRecord => ({
    targetIdx: 1,
    sourceIdx,
    sourceName: `s${sourceIdx}`,
    sourceTeam: "enemy",
    amount,
    isEnergy: false,
    damageType: 0,
    weaponName: "gun",
    timestamp,
    ...more,
  });

  it("sums the last 10 s per source, largest damage first, with healing apart", () => {
    const records = new DamageRecords();
    records.add(hit(2, 50, 500)); // older than the window
    records.add(hit(2, 30, 5000));
    records.add(hit(3, 40, 6000, { isEnergy: true, damageType: 2, weaponName: "zap" }));
    records.add(hit(3, 25, 7000));
    records.add(hit(4, -20, 8000));
    records.add({ ...hit(2, 99, 8000), targetIdx: 9 });
    const report = records.deathReport({ index: 1, name: "v", team: "player", maxHealth: 100, maxEnergy: 100 }, { index: 3, name: "s3", team: "enemy" }, 12000);
    expect(report.sources.map((s) => [s.sourceIdx, s.healthDamage, s.energyDamage, s.healing, s.hits])).toEqual([
      [3, 25, 40, 0, 2],
      [2, 30, 0, 0, 1],
      [4, 0, 0, 20, 0],
    ]);
    expect(report.sources[0].perType).toEqual([25, 0, 40, 0, 0, 0]);
    expect(report.sources[0].weapons).toEqual({ zap: { damage: 40, hits: 1 }, gun: { damage: 25, hits: 1 } });
    expect([report.totalTaken, report.totalHealed, report.windowMs]).toEqual([95, 20, 10000]);
  });

  it("past 2000 records drops those older than 20 s", () => {
    const records = new DamageRecords();
    for (let i = 0; i < 2000; i++) records.add(hit(2, 1, i));
    records.add(hit(2, 1, 25_000));
    expect(records.records.map((r) => r.timestamp)).toEqual([25_000]);
  });
});
