import { describe, expect, it } from "vitest";
import { spectatorAudit, staleBots, teamCounts, type RosterPlayer } from "./spectatorRoster";

const player = (over: Partial<RosterPlayer>): RosterPlayer => ({
  alias: "p", teamName: "Red", teamId: 1, vehicleId: 1, spectating: false, isBot: false, lastUpdate: 0, ...over,
});

describe("spectator roster", () => {
  it("counts players per team without spectators, adding the own team", () => {
    const roster = new Map([
      [1, player({ teamId: 2 })],
      [2, player({ teamId: 2 })],
      [3, player({ teamId: 1 })],
      [4, player({ teamId: 5, spectating: true })],
      [5, player({ teamId: 6, teamName: " Spectators " })],
    ]);
    expect(teamCounts(roster, 7)).toEqual([{ teamId: 2, count: 2 }, { teamId: 1, count: 1 }, { teamId: 7, count: 1 }]);
    expect(teamCounts(roster, 1)).toEqual([{ teamId: 2, count: 2 }, { teamId: 1, count: 1 }]);
  });

  it("sweeps only bots silent for more than a minute", () => {
    const roster = new Map([
      [1, player({ isBot: true, lastUpdate: 0 })],
      [2, player({ isBot: true, lastUpdate: 50000 })],
      [3, player({ isBot: false, lastUpdate: 0 })],
    ]);
    expect(staleBots(roster, 60001)).toEqual([1]);
  });

  it("names spectating players that still own a body", () => {
    expect(spectatorAudit(new Map(), new Set()).verdict).toBe("[specAudit] no net players — are you connected to an arena?");
    const roster = new Map([
      [1, player({ alias: "ann", spectating: true })],
      [2, player({ alias: "bob" })],
    ]);
    expect(spectatorAudit(roster, new Set([2])).verdict).toBe("2 players, none spectating-with-a-dummy");
    expect(spectatorAudit(roster, new Set([1, 2]))).toMatchObject({
      verdict: "1 SPECTATING player(s) still own a dummy: ann(Red)",
      ghosts: ["ann(Red)"],
    });
  });
});
