// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  chooseSides, countedTeams, deriveZoneTeamColors, FALLBACK_TEAM_PALETTE, isSpectatorTeamName, rgbToHsl, SIDE_AMBER, SIDE_CYAN,
  SIDE_GREEN, SIDE_NEUTRAL, SIDE_RED, spectatorTeamColors, teamSideOf, type ColourTeam,
} from "./teamSides";

const team = (id: number, o: Partial<ColourTeam> = {}): ColourTeam => ({ id, nameFontColor: -1, colors: null, radarColor: 0, ...o });
const uniform = (rgb: number) => [{ r: rgb >> 16, g: (rgb >> 8) & 0xff, b: rgb & 0xff }, { r: 0, g: 0, b: 0 }, { r: 0, g: 0, b: 0 }] as const;
const hue = (rgb: number) => rgbToHsl(rgb)[0];
const apart = (a: number, b: number) => { const d = Math.abs(hue(a) - hue(b)) % 360; return Math.min(d, 360 - d); };

describe("team sides", () => {
  it.each([
    ["Titans", "titan"], ["T2", "titan"], ["c1", "collective"], ["The Colly Crew", "collective"], ["Collective Evil", "collective"],
    ["red-t12 squad", "titan"], ["t123", null], ["Spectators", null], ["np", null], [" SPEC ", null], ["Blue", null],
  ])("%s is on side %s", (name, side) => {
    expect(teamSideOf(name)).toBe(side);
  });

  it("knows the spectator team names", () => {
    expect(["spec", "Spectator", " spectators ", "NP", "Spectating"].map(isSpectatorTeamName)).toEqual([true, true, true, true, false]);
  });
});

describe("zone team colours", () => {
  it("spreads two teams of the same uniform hue at least 40 degrees apart, readable", () => {
    const c = deriveZoneTeamColors([team(0, { colors: uniform(0xff0000) }), team(1, { colors: uniform(0xee1010) })]);
    expect(apart(c.get(0)!, c.get(1)!)).toBeGreaterThan(39); // 40 degrees before the 8-bit rounding
    expect(rgbToHsl(c.get(0)!)[1]).toBeGreaterThanOrEqual(0.71);
    expect(rgbToHsl(c.get(0)!)[2]).toBeCloseTo(0.62, 1);
  });

  it("keeps a name font colour, uses the radar colour without a uniform, and walks the fallback palette for grey or no colour", () => {
    const c = deriveZoneTeamColors([
      team(0, { nameFontColor: 0x44ff44, colors: uniform(0xff0000) }),
      team(1, { radarColor: 0x0000ff }),
      team(2, { colors: uniform(0x808080) }),
      team(3),
    ]);
    expect(c.get(0)).toBe(0x44ff44);
    expect(Math.round(hue(c.get(1)!))).toBe(240);
    expect([c.get(2), c.get(3)]).toEqual([FALLBACK_TEAM_PALETTE[1], FALLBACK_TEAM_PALETTE[2]]);
  });

  it("falls back to a turned hue when no palette entry is free", () => {
    const teams = Array.from({ length: 10 }, (_, i) => team(i));
    const c = deriveZoneTeamColors(teams);
    expect(c.size).toBe(10);
    expect(rgbToHsl(c.get(9)!)[1]).toBeCloseTo(0.8, 1);
  });
});

describe("spectator sides", () => {
  const t = (id: number, name: string) => ({ id, name });

  it("counts the published teams, else the players' teams by size then id", () => {
    expect(countedTeams([t(4, "a"), t(5, "b"), t(6, "c")], [])).toEqual([t(4, "a"), t(5, "b")]);
    expect(countedTeams(null, [t(9, "x"), t(3, "y"), t(9, "x"), t(2, "z"), t(3, "y"), t(7, "w")])).toEqual([t(3, "y"), t(9, "x")]);
  });

  it.each([
    ["titan green, collective red", [t(1, "Collective"), t(2, "Titans")], { green: 2, red: 1, named: true }],
    ["collective red, the other green", [t(1, "Blue"), t(2, "c1")], { green: 1, red: 2, named: true }],
    ["unnamed: lower id green", [t(8, "Blue"), t(3, "Gold")], { green: 3, red: 8, named: false }],
  ])("chooses %s", (_, two, expected) => {
    expect(chooseSides(two, null)).toEqual(expected);
  });

  it("keeps the previous green while it is among the two unless a named choice replaces an unnamed one", () => {
    expect(chooseSides([t(3, "Gold"), t(5, "Blue")], { green: 5, red: 3, named: false })).toEqual({ green: 5, red: 3, named: false });
    expect(chooseSides([t(3, "Titans"), t(5, "Blue")], { green: 5, red: 9, named: false })).toEqual({ green: 3, red: 5, named: true });
    expect(chooseSides([t(3, "Titans"), t(5, "Blue")], { green: 5, red: 3, named: true }).green).toBe(5);
    expect(chooseSides([t(3, "Gold"), t(4, "Blue")], { green: 5, red: 3, named: false })).toEqual({ green: 3, red: 4, named: false });
  });

  it.each([
    ["auto", [SIDE_GREEN, SIDE_RED, SIDE_NEUTRAL]],
    ["swap", [SIDE_RED, SIDE_GREEN, SIDE_NEUTRAL]],
    ["contrast", [SIDE_CYAN, SIDE_AMBER, SIDE_NEUTRAL]],
    ["zone", [0x123456, SIDE_RED, 0xabcdef]],
  ])("colours the teams under the %s scheme", (scheme, colours) => {
    const derived = new Map([[1, 0x123456], [3, 0xabcdef]]);
    const c = spectatorTeamColors(scheme, { green: 1, red: 2, named: true }, [1, 2, 3], derived);
    expect([c.get(1), c.get(2), c.get(3)]).toEqual(colours);
  });
});
