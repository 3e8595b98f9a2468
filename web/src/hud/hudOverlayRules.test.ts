import { describe, expect, it } from "vitest";
import { ammoClipLayout } from "./ammoClip";
import { damageTimeline, damageTypeBar, formatDamageAmount, reportHeadline } from "./deathReport";
import { cameraTargetName, cameraWindowRect, sideBarParts } from "./hudLayout";
import { killFeedLook, killFeedOpacity, killFeedText, visibleFeed, type FeedEntry } from "./killFeed";
import type { DeathReport } from "../stores/damageRecords";

const entry = (timestamp: number, fields: Partial<FeedEntry> = {}): FeedEntry => ({
  timestamp, victim: "Vic", killer: "Kil", killerTeam: "enemy", isSelfKill: false, ...fields,
});

describe("kill feed", () => {
  it.each([[0, 1], [3500, 1], [4250, 0.75], [5000, 0]])("at %i ms the opacity is %f", (age, opacity) => expect(killFeedOpacity(age)).toBeCloseTo(opacity));

  it("shows the newest 4 entries younger than 5 s", () => {
    const feed = [entry(0), entry(1000), entry(2000), entry(3000), entry(4000)];
    expect(visibleFeed(feed, 4500).map((e) => e.timestamp)).toEqual([1000, 2000, 3000, 4000]);
    expect(visibleFeed(feed, 6500).map((e) => e.timestamp)).toEqual([2000, 3000, 4000]);
  });

  it("words and colours a line by who killed whom", () => {
    expect(killFeedText(entry(0, { victimBounty: 40 }))).toBe("Vic [40] killed by Kil");
    expect(killFeedText(entry(0, { isSelfKill: true }))).toBe("★ Vic killed by Kil ★");
    expect(killFeedLook(entry(0, { killerTeam: "player" }), 100).colour).toEqual([250, 204, 21]);
    expect(killFeedLook(entry(0), 100).colour).toEqual([232, 232, 232]);
  });

  it("flashes a self kill toward white at first, and settles by 900 ms", () => {
    const first = killFeedLook(entry(0, { isSelfKill: true }), 0);
    expect(first).toMatchObject({ fontScale: 1.3, glow: true, bold: true });
    expect(first.colour).toEqual([255, Math.round(43 + 212 * 0.85), Math.round(43 + 212 * 0.85)]);
    expect(killFeedLook(entry(0, { isSelfKill: true }), 900)).toMatchObject({ colour: [255, 43, 43], fontScale: 1, glow: false });
  });
});

describe("death report figures", () => {
  it.each([[9999, "9999"], [10000, "10.0k"], [12345, "12.3k"], [42.6, "43"]])("%f reads %s", (n, text) => expect(formatDamageAmount(n)).toBe(text));

  it("shows the type bar only for two or more types", () => {
    expect(damageTypeBar([100, 0, 0, 0, 0, 0])).toEqual([]);
    expect(damageTypeBar([75, 0, 0, 0, 0, 25])).toEqual([
      { name: "Kinetic", colour: "#f59e0b", percent: 75 },
      { name: "Energy", colour: "#10b981", percent: 25 },
    ]);
  });

  it("buckets the damage taken per 500 ms of the window", () => {
    const rec = (timestamp: number, amount: number, targetIdx = 1) =>
      ({ targetIdx, sourceIdx: 2, sourceName: "a", sourceTeam: "enemy", amount, isEnergy: false, damageType: 0, weaponName: "w", timestamp });
    const line = damageTimeline([rec(9000, 5), rec(9499, 5), rec(9500, 7), rec(10000, 1), rec(9600, -3), rec(9600, 9, 4), rec(8999, 2)], 1, 10000, 1000);
    expect(line).toEqual([10, 8]);
  });

  it("heads the card with the killer and the other sources", () => {
    const src = (sourceName: string, healthDamage: number, energyDamage: number) =>
      ({ sourceIdx: 0, sourceName, sourceTeam: "enemy", healthDamage, energyDamage, healing: 0, perType: [0, 0, 0, 0, 0, 0], weapons: {}, hits: 1 });
    const report = { killer: { index: 0, name: "Kil", team: "enemy" }, sources: [src("Kil", 12000, 300), src("Other", 50, 0)] } as unknown as DeathReport;
    expect(reportHeadline(report)).toEqual({ damage: "12.1k", energy: "300e", by: "Kil", others: "+1" });
  });
});

describe("ammo clip gauge", () => {
  it("draws one cell per round up to 10, with gaps every 5 up to 20", () => {
    expect(ammoClipLayout(1, 1)).toBeNull();
    expect(ammoClipLayout(8, 3)).toMatchObject({ kind: "cells", gapEvery: 0, cellWidth: 6, filled: [1, 1, 1, 0, 0, 0, 0, 0] });
    expect(ammoClipLayout(15, 15, "radar")).toMatchObject({ kind: "cells", gapEvery: 5, cellWidth: 8, cellHeight: 32 });
  });

  it("splits 25 rounds into 3 columns of 9 holding 9, 9 and 7 when full", () => {
    expect(ammoClipLayout(25, 25)).toMatchObject({ kind: "columns", slots: [9, 9, 7], filled: [9, 9, 7], cellWidth: 8 });
    expect(ammoClipLayout(25, 12)?.filled).toEqual([9, 3, 0]);
  });
});

describe("side bar and camera windows", () => {
  it("with the player list detached and the inventory docked holds only the inventory (and radar)", () => {
    expect(sideBarParts({ playerList: true, inventory: false, radar: true }, true, true)).toEqual({ playerList: false, inventory: true, radar: false });
  });

  it("cascades camera windows from the top right, 16:9 plus the header", () => {
    expect(cameraWindowRect(0, 1920)).toEqual({ left: 1504, top: 44, width: 400, height: 247 });
    expect(cameraWindowRect(6, 1920, 100)).toEqual({ left: 1920 - 200 - 46, top: 84, width: 200, height: 135 });
    expect([cameraTargetName(null, () => "x", 2), cameraTargetName(-1, () => "x", 2), cameraTargetName(3, () => null, 2)]).toEqual(["Free", "Player", "Camera 2"]);
  });
});
