import { describe, expect, it } from "vitest";
import { REFERENCE_SECTIONS, searchReference } from "./commandReference";
import { spreadWaypoints, squadChoices, weaponMatches } from "./gamePageRules";
import { GRAPHIC_OPTIONS, settingValue, snapToStep, toggleMute } from "./optionsTables";
import { filterScoreboard, scoreboardRows, type ScoreboardBody } from "./scoreboard";

const body = (name: string, over: Partial<ScoreboardBody> = {}): ScoreboardBody => ({
  name, team: "Red", ping: 10, vehicle: "", kills: 0, deaths: 0, bounty: 0, hp: 0, energy: 0, status: "", spectator: false, ...over,
});

describe("live scoreboard", () => {
  it("leaves out spectators with no kills and deaths and writes K/D with one decimal", () => {
    const rows = scoreboardRows([body("a", { kills: 5 }), body("s", { spectator: true }), body("s2", { spectator: true, deaths: 1 }), body("b", { kills: 2, deaths: 3 })]);
    expect(rows.map((r) => [r[0], r[6]])).toEqual([["a", "5.0"], ["s2", "0.0"], ["b", "0.7"]]);
  });

  it("filters by name and counts all and the shown", () => {
    const rows = scoreboardRows([body("Ann"), body("Bob"), body("anna")]);
    expect(filterScoreboard(rows, "").footer).toBe("3 player(s)");
    const f = filterScoreboard(rows, " AN ");
    expect([f.rows.map((r) => r[0]), f.footer]).toEqual([["Ann", "anna"], "3 player(s) (2 shown)"]);
  });
});

describe("option tables", () => {
  const row = (key: string) => GRAPHIC_OPTIONS.find((r) => "key" in r && r.key === key)!;

  it("reads stored values of the row's type and range, else the default", () => {
    expect(settingValue(row("nameplateVisibility"), {})).toBe("always");
    expect(settingValue(row("nameplateVisibility"), { nameplateVisibility: "bogus" })).toBe("always");
    expect(settingValue(row("nameplateHpMode"), { nameplateHpMode: "both" })).toBe("both");
    expect(settingValue(row("aimConeDegrees"), { aimConeDegrees: 90 })).toBe(45);
    expect(settingValue(row("hudTextShadow"), { hudTextShadow: "yes" })).toBe(true);
    expect(settingValue(row("nameplateEnergyBarOpacity"), {})).toBe(0.9);
  });

  it("snaps slider values to their steps", () => {
    expect(snapToStep(0.35000000000000003, 0.3, 1, 0.05)).toBe(0.35);
    expect(snapToStep(17, 5, 100, 5)).toBe(15);
    expect(snapToStep(3, 0.25, 4, 0.25)).toBe(3);
    expect(snapToStep(9, 0.25, 4, 0.25)).toBe(4);
  });

  it("mutes to 0 and unmutes to 50 %", () => expect([toggleMute(80), toggleMute(0)]).toEqual([0, 50]));
});

describe("command reference", () => {
  it("has every section and finds rows by key or description", () => {
    expect(REFERENCE_SECTIONS.map((s) => s.title)).toEqual([
      "Controls", "Chat Prefixes", "? Player Commands", "? Squad Commands", "* Mod Commands", "* Dummy Commands", ":name:* PM Commands", "% Chat Variables", "Store (F10)",
    ]);
    const found = searchReference(REFERENCE_SECTIONS, "squadcreate");
    expect(found.map((s) => [s.title, s.rows[0].key])).toEqual([["? Squad Commands", "?squadcreate <name>:<password>"]]);
    expect(searchReference(REFERENCE_SECTIONS, "F9")[0].rows).toEqual([{ key: "F9", desc: "Spectator mode" }]);
  });
});

describe("game page rules", () => {
  it("asks which invitation to answer, or says there is none", () => {
    expect(squadChoices([], "accept")).toEqual({ none: "No invitations to accept" });
    expect(squadChoices([], "reject")).toEqual({ none: "No invitations to reject" });
    expect(squadChoices([{ squad: "Wolves", from: "Ann" }], "accept")).toEqual({ question: "Squad to accept (Wolves from Ann)" });
  });

  it("finds at most 30 weapons to ban, leaving out the banned ones", () => {
    const weapons = Array.from({ length: 40 }, (_, i) => ({ id: i, name: `Gun ${i}` }));
    expect(weaponMatches(weapons, "gun", [0]).map((w) => w.id)).toEqual(Array.from({ length: 30 }, (_, i) => i + 1));
    expect(weaponMatches(weapons, " ", [])).toEqual([]);
  });

  it("spreads chained waypoints over distinct walkable tiles", () => {
    const level = { width: 3, height: 2, walkable: (tx: number, ty: number) => !(tx === 1 && ty === 0) };
    const points = spreadWaypoints(level, 10, () => 0);
    expect(points.map((p) => [p.x, p.y, p.next])).toEqual([[8, 8, 1], [40, 8, 2], [8, 24, 3], [24, 24, 4], [40, 24, null]]);
  });
});
