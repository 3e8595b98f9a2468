import { describe, expect, it } from "vitest";
import type { InventoryRow } from "../../bots/botStatus";
import { aliasLine, chipKind, emptyPoll, inspectedBot, isStale, legacyColumns, modernRows, pollFailed, pollSucceeded, readVariant, statsLine, waitingLines, type SnapshotBot } from "./snapshotFeed";

const bot = (alias: string, fields: Partial<SnapshotBot> = {}): SnapshotBot => ({ alias, alive: true, ghost: false, skill: "Marine", hp: 80, energy: 500, cash: 1234567, team: 1, ...fields });
const row = (fields: Partial<InventoryRow>): InventoryRow => ({ id: 1, qty: 2, innate: false, band: 1, name: "Rifle", cat: "white", on: false, ...fields });

describe("bot snapshot feed", () => {
  it("counts polls, keeps the last bots through a failure and clears the error on success", () => {
    let poll = pollSucceeded(emptyPoll(), { ts: 5, bots: [bot("A")] });
    poll = pollFailed(poll, "boom");
    expect(poll).toEqual({ bots: [bot("A")], ts: 5, err: "boom", polls: 2 });
    expect(pollSucceeded(poll, { ts: 0, bots: [] })).toEqual({ bots: [], ts: 0, err: null, polls: 3 });
  });

  it.each([
    [0, 100000, false],
    [100000 - 8000, 100000, false],
    [100000 - 9000, 100000, true],
  ])("a feed whose newest snapshot is at %i is stale at %i: %s", (ts, now, stale) => {
    expect(isStale(ts, now)).toBe(stale);
  });

  it.each([
    [{ ...emptyPoll(), err: "no server" }, ["snapshot poll failing: no server"]],
    [emptyPoll(), ["waiting for bot snapshots…", "first poll in flight…"]],
    [{ ...emptyPoll(), polls: 3 }, ["waiting for bot snapshots…", "polling OK (3 checks, nothing yet)"]],
  ])("tells why there are no bots", (poll, lines) => {
    expect(waitingLines(poll)).toEqual(lines);
  });

  it("names the inspected bot, its state and its stats", () => {
    const bots = [bot("A"), bot("B", { ghost: true }), bot("C", { alive: false, skill: null, cash: 0 })];
    expect(inspectedBot(bots, "B")!.alias).toBe("B");
    expect(inspectedBot(bots, "gone")!.alias).toBe("A");
    expect(inspectedBot([], null)).toBeNull();
    expect(bots.map(aliasLine)).toEqual(["A", "B · GHOST", "C · DEAD"]);
    expect(statsLine(bots[0])).toBe("Marine · hp 80 · en 500 · $1,234,567");
    expect(statsLine(bots[2])).toBe("no class · hp 80 · en 500 · $0");
    expect([chipKind(bots[0], true), chipKind(bots[1], false), chipKind(bots[0], false), chipKind(bots[2], false)]).toEqual(["selected", "ghost", "alive", "dead"]);
  });

  it.each([
    ["a weapon with its ammunition", row({ ammo: 40 }), { left: "40", name: "Rifle", colour: "#ffffff", right: "2" }],
    ["a weapon of unknown ammunition", row({ cat: "green" }), { left: "--", colour: "#40ff40" }],
    ["an active utility", row({ on: true, band: 3, cat: "blue" }), { left: "On", leftIsOn: true, colour: "#40e0ff" }],
    ["an innate item", row({ innate: true, cat: "yellow", ammo: 5 }), { left: "", colour: "#ff50ff", right: "-" }],
    ["a purple item off band 1", row({ band: 2, cat: "purple" as InventoryRow["cat"] }), { left: "", colour: "#ff50ff" }],
  ])("shows %s in the legacy panel", (_name, r, expected) => {
    expect(legacyColumns(r)).toMatchObject(expected);
  });

  it("sorts the modern rows by band", () => {
    const rows = modernRows([row({ id: 3, band: 3, name: "Shield", on: true }), row({ id: 1, band: 1, ammo: 7 }), row({ id: 2, band: 1, innate: true, name: "Fist" })]);
    expect(rows.map((r) => [r.name, r.ammo, r.on, r.qty])).toEqual([
      ["Rifle", "7", false, "2"],
      ["Fist", null, false, "—"],
      ["Shield", null, true, "2"],
    ]);
  });

  it.each([
    ["legacy", "legacy"],
    ["modern", "modern"],
    ["other", "modern"],
    [null, "modern"],
  ])("reads the stored look %s as %s", (stored, variant) => {
    expect(readVariant({ getItem: () => stored })).toBe(variant);
  });
});
