import { describe, expect, it } from "vitest";
import { chartCsv, chartFileName, kdText, nextSort, ratioCell, scoreChartTable, scoreEntryOf, serverChartOf, sortRows, zoneStatColumns } from "./charts";
import { arenaButton, arenaNameCheck, escParentPage, newCreateArenaGuard, pressCreateArena, type MenuPage } from "./escMenu";
import { isNativeFullscreen, toggleNativeFullscreen } from "./fullscreen";

describe("menu pages", () => {
  it("ESC on graphic options returns to options, then main, then closes", () => {
    const trail: (MenuPage | null)[] = [];
    let page: MenuPage | null = "graphic-options";
    while (page !== null) trail.push((page = escParentPage(page)));
    expect(trail).toEqual(["options", "main", null]);
  });

  it.each([
    ["select-arena", "game-functions"], ["squad", "game-functions"], ["keyboard-config", "options"], ["feedback", "main"], ["create-arena", "main"],
  ] as const)("%s goes back to %s", (page, parent) => expect(escParentPage(page)).toBe(parent));

  it("dims arenas with a negative count", () => {
    expect(arenaButton({ arena_name: "Duel", player_count: -3 })).toEqual({ text: "Duel [3]", dimmed: true });
  });
});

describe("create arena", () => {
  it.each([
    ["  ", false, { error: "Enter an arena name." }],
    ["#", true, { error: "Enter an arena name." }],
    ["publicfun", false, { error: 'Names starting with "Public" are reserved by the server.' }],
    ["#Duel Night", false, { name: "Duel Night" }],
    ["Duel", true, { name: "#Duel" }],
    ["abcdefghijklmno", true, { error: "Name too long: 16/15 characters (the # counts)." }],
    ["abcdefghijklmnop", false, { error: "Name too long: 16/15 characters." }],
    ["abcdefghijklmno", false, { name: "abcdefghijklmno" }],
  ])("%j (private %s) gives %j", (typed, isPrivate, out) => expect(arenaNameCheck(typed, isPrivate)).toEqual(out));

  it("asks twice for a new arena, then guards the join for 2.5 s", () => {
    const guard = newCreateArenaGuard();
    expect(pressCreateArena("Duel", false, ["Lobby"], guard, 1000)).toEqual({ confirm: "\"Duel\" doesn't exist — press Create again to make it." });
    expect(pressCreateArena("Duel", false, ["Lobby"], guard, 7001)).toHaveProperty("confirm");
    expect(pressCreateArena("Duel", false, ["Lobby"], guard, 9000)).toEqual({ join: "Duel" });
    expect(pressCreateArena("lobby", false, ["Lobby"], guard, 11000)).toEqual({ error: "Join already in flight…" });
    expect(pressCreateArena("lobby", false, ["Lobby"], guard, 11500)).toEqual({ join: "lobby" });
  });
});

describe("chart tables", () => {
  it("shows ratios with three decimals, 0.000 for 0/0 and a dash for x/0", () => {
    expect([ratioCell(6, 4), ratioCell(0, 0), ratioCell(3, 0), ratioCell("Zed", 0)]).toEqual(["1.500", "0.000", "—", "Zed"]);
  });

  it("sorts numbers descending first and text ascending, and reverses on a second click", () => {
    expect(nextSort(null, 2, true)).toEqual({ column: 2, descending: true });
    expect(nextSort({ column: 2, descending: true }, 2, true)).toEqual({ column: 2, descending: false });
    expect(sortRows([["b", 1], ["a", 3]], 0, false).map((r) => r[0])).toEqual(["a", "b"]);
  });

  it("exports CSV with row numbers, quoting, CR LF and formula-safe text", () => {
    const csv = chartCsv(["Name", "Kills", "Deaths"], [["=HYPERLINK(1)", 4, 2], ['say "hi", ok', -3, 0], ["-dash", 0, 0]]);
    expect(csv).toBe(['#,Name,Kills,Deaths', "1,'=HYPERLINK(1),4,2", '2,"say ""hi"", ok",-3,0', "3,'-dash,0,0"].join("\r\n"));
    expect(chartCsv(["Name", "Kills", "Deaths"], [["a", 4, 2], ["b", 3, 0]], 2)).toBe("#,Name,Kills,Deaths\r\n1,a,2.000,1.000\r\n2,b,—,0.000");
  });

  it("names the file after the title", () => {
    expect(chartFileName("Lag / Chart")).toBe("Lag_Chart.csv");
    expect(chartFileName("Score: Current Game v1.2")).toBe("Score_Current_Game_v1.2.csv");
  });

  it("matches received charts to the server charts", () => {
    expect(["Player Chart", "Player Lag Chart", "Lag Chart", "Chat Channels", "Squad Members", "Other"].map(serverChartOf)).toEqual([
      "player", "lag", "lag", "chat", "squad", null,
    ]);
  });

  it("sums points, keeps the zone's own stats and sorts by points", () => {
    const e = (name: string, killPoints: number, extra = {}) => ({ name, squad: "", killPoints, deathPoints: 1, assistPoints: 2, bonusPoints: 3, kills: 1, deaths: 1, seconds: 125, extra });
    const table = scoreChartTable([e("low", 1, { Flags: 2, kills: 9 }), e("high", 10)]);
    expect(table.columns.slice(-2)).toEqual(["Time", "Flags"]);
    expect(table.rows.map((r) => [r[0], r[2], r[9], r[10]])).toEqual([["high", 15, "2:05", ""], ["low", 6, "2:05", 2]]);
    expect([kdText(3, 0), kdText(0, 0), kdText(5, 2)]).toEqual(["3.0", "0.0", "2.5"]);
  });

  it("reads a chart entry's point fields, play time and zone stats under the event's names", () => {
    const stats = zoneStatColumns("Flags,Kills\tCaps\0\0");
    expect(stats).toEqual([{ name: "Flags", field: "zonestat1" }, { name: "Caps", field: "zonestat3" }]);
    const record = {
      alias: "Ann", squad: "Wolves", vehicle_deaths: 9, vehicle_kills: 9, kill_points: 40, death_points: 7, assist_points: 5, bonus_points: 3,
      kills: 4, deaths: 2, play_seconds: 754, zonestat1: 2, zonestat2: 99, zonestat3: 1,
    };
    const table = scoreChartTable([scoreEntryOf(record, stats)]);
    expect(table.columns).toEqual(["Name", "Squad", "Points", "Kills", "Deaths", "K Pts", "D Pts", "Assist", "Bonus", "Time", "Flags", "Caps"]);
    expect(table.rows[0]).toEqual(["Ann", "Wolves", 48, 4, 2, 40, 7, 5, 3, "12:34", 2, 1]);
    expect(scoreEntryOf({ alias: "Bo", squad: "" }, []).killPoints).toBe(0);
  });
});

describe("full screen", () => {
  it("toggles to the opposite of the current state", async () => {
    const calls: string[] = [];
    const d = { fullscreenElement: null as Element | null, documentElement: { requestFullscreen: async () => void calls.push("enter") }, exitFullscreen: async () => void calls.push("exit") };
    await toggleNativeFullscreen(d);
    d.fullscreenElement = {} as Element;
    expect(isNativeFullscreen(d)).toBe(true);
    await toggleNativeFullscreen(d);
    expect(calls).toEqual(["enter", "exit"]);
  });
});
