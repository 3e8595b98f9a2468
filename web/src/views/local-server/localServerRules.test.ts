import { describe, expect, it, vi } from "vitest";
import { defaultSwarmSettings } from "../../bots/swarmSettings";
import type { BotStatus } from "../../bots/botHost";
import { addBots, removeBots, type BotEngines } from "./botLaunch";
import {
  botSlider,
  botTile,
  capacityWarning,
  flagsWarning,
  matchZoneFiles,
  osBotsSpawnArgs,
  presetToSuggest,
  tripleThreatNote,
  windowHostBotCount,
  windowHostLaunch,
  wizardCanAdvance,
  zoneAddress,
  zoneDefaults,
  type BotSettings,
  type WizardFacts,
} from "./localServerRules";

const settings = (change: Partial<BotSettings> = {}): BotSettings => ({ ...defaultSwarmSettings(), ttAuthPassword: "hunter2", ...change });

describe("zone address", () => {
  it.each([
    ["43213", "127.0.0.1:43213"],
    [" 5000 ", "127.0.0.1:5000"],
    ["", ""],
  ])("bind port %j gives %j", (port, addr) => {
    expect(zoneAddress({ bind_port: port })).toBe(addr);
  });

  it("is empty before the configuration is read", () => expect(zoneAddress(null)).toBe(""));
});

describe("bot count", () => {
  it("stops the slider at 24 for the window host and 96 for processes, from the preset's minimum", () => {
    expect(botSlider(30, "hunt", false)).toEqual({ min: 1, max: 24, value: 24 });
    expect(botSlider(30, "hunt", true)).toEqual({ min: 1, max: 96, value: 30 });
    expect(botSlider(1, "ovd", false)).toEqual({ min: 4, max: 24, value: 4 });
    expect(botSlider(200, "triple-threat", true)).toEqual({ min: 2, max: 96, value: 96 });
  });

  it("launches at least the preset's minimum and at most 24 in the window host", () => {
    expect(windowHostBotCount(2, "ovd")).toBe(4);
    expect(windowHostBotCount(30, "hunt")).toBe(24);
    expect(windowHostBotCount(3, "arbiter-chaos")).toBe(3);
  });
});

describe("capacity warnings", () => {
  const caps = { max: 0, playingMax: 6, playingDesired: 4 };
  it.each([
    [8, "hunt", "5", caps, "8 bots + you = 9, but server.xml max players is 5 — the overflow will retry-storm the server. Raise max players under Zone details."],
    [8, "hunt", "32", caps, "8 bots + you = 9, but this zone's PlayingMax is 6 — extras can't unspec. Raise PlayingMax in the zone .cfg [Arena] section for more."],
    [4, "hunt", "32", caps, "Heads up: joins beyond 4 playing (PlayingDesired) get assigned to Arena 2 — raise it in the zone .cfg to keep one big arena."],
    // the preset's minimum counts, not the smaller slider value
    [1, "ovd", "4", null, "4 bots + you = 5, but server.xml max players is 4 — the overflow will retry-storm the server. Raise max players under Zone details."],
    [3, "hunt", "32", caps, null],
    [40, "hunt", "0", { max: 0, playingMax: 0, playingDesired: 0 }, null],
    [40, "hunt", "", { max: 0, playingMax: -1, playingDesired: -1 }, null],
    [40, "hunt", "abc", null, null],
  ] as const)("%i bots of %s, max players %j", (count, preset, maxPlayers, arenaCaps, text) => {
    expect(capacityWarning(count, preset, maxPlayers, arenaCaps)).toBe(text);
  });
});

describe("preset notes", () => {
  it("warns when a flag game meets a zone without flags", () => {
    expect(flagsWarning("ovd", "GameType_Blank")).toBe(
      "Offense vs Defense needs flags, but this zone runs Blank — the bots will idle at flag markers. Switch the game type, or pick another game.",
    );
    expect(flagsWarning("ovd", "GameType_CTF")).toBeNull();
    expect(flagsWarning("ovd", "GameType_ctfClassic")).toBeNull();
    expect(flagsWarning("hunt", "GameType_Blank")).toBeNull();
  });

  it("shows the round host's commands with the password masked, or the command to run yourself", () => {
    const hosted = tripleThreatNote(settings({ preset: "triple-threat", ttMode: "bo5", ttScramble: true, ttBotHosts: true }));
    expect(hosted).toEqual({ classLine: "Everyone plays Marine.", roundsLine: "The first bot sends *auth •••• then *ac bo5 s once, then never again." });
    expect(JSON.stringify(hosted)).not.toContain("hunter2");
    const noPassword = tripleThreatNote(settings({ ttMode: "random", ttRounds: 12, ttScramble: false, ttAuthPassword: " " }));
    expect(noPassword.roundsLine).toBe("The first bot sends *ac random 12 once, then never again.");
    const yourself = tripleThreatNote(settings({ ttMode: "bo3", ttScramble: true, ttBotHosts: false }));
    expect(yourself.roundsLine).toBe("Run *ac bo3 s yourself after *auth.");
  });

  it("selects the game type's suggestion only until the user chose or bots run", () => {
    expect(presetToSuggest("ovd", "arbiter-chaos", false, false)).toBe("ovd");
    expect(presetToSuggest("ovd", "arbiter-chaos", true, false)).toBeNull();
    expect(presetToSuggest("ovd", "arbiter-chaos", false, true)).toBeNull();
    expect(presetToSuggest(null, "arbiter-chaos", false, false)).toBeNull();
  });
});

describe("os_bots_spawn arguments", () => {
  const addr = "127.0.0.1:43213";
  it.each([
    ["arbiter-chaos", { brain: "arbiter", skill: null, cmds: null, ovd: false, authPw: "hunter2", privateTeams: true, count: 8 }],
    ["hunt", { brain: "hunt", skill: null, cmds: null, ovd: false, authPw: null, privateTeams: false, count: 8 }],
    ["ovd", { brain: "hunt", skill: null, cmds: null, ovd: true, authPw: null, privateTeams: false, count: 8 }],
    ["usl", { brain: "hunt", skill: null, cmds: null, ovd: false, authPw: null, privateTeams: false, count: 8 }],
    ["triple-threat", { brain: "hunt", skill: "Marine", cmds: "*auth hunter2;*ac bo7 s", ovd: false, authPw: null, privateTeams: false, count: 8 }],
  ] as const)("%s", (preset, expected) => {
    const s = settings({ preset, count: 8, privateTeams: true, ttMode: "bo7", ttScramble: true, ttBotHosts: true, sayThoughts: true });
    expect(osBotsSpawnArgs(s, addr, "/srv")).toEqual({ addr, serverDir: "/srv", sayThoughts: true, ...expected });
  });

  it("sends no commands without a hosting bot, no private teams with the switch off, and the minimum count", () => {
    const tt = osBotsSpawnArgs(settings({ preset: "triple-threat", ttBotHosts: false, count: 1 }), addr, "/srv");
    expect(tt).toMatchObject({ cmds: null, count: 2 });
    expect(osBotsSpawnArgs(settings({ preset: "arbiter-chaos", privateTeams: false }), addr, "/srv").privateTeams).toBe(false);
  });

  it("the window host gets the round options for triple threat only, and no login hold", () => {
    const tt = windowHostLaunch(settings({ preset: "triple-threat", count: 40, ttMode: "bo3" }), addr, "/srv");
    expect(tt).toEqual({
      addr,
      serverPath: "/srv",
      preset: "triple-threat",
      count: 24,
      sayThoughts: false,
      tripleThreat: { mode: "bo3", scramble: true, rounds: 0, botHosts: true, authPassword: "hunter2" },
      loginHoldMs: 0,
    });
    expect(windowHostLaunch(settings({ preset: "hunt", count: 3 }), addr, "/srv")).not.toHaveProperty("tripleThreat");
  });
});

function engines(change: Partial<BotEngines> = {}) {
  const calls: string[] = [];
  let running = false;
  let spawnError: string | null = "old error";
  const e: BotEngines = {
    osBotsAvailable: true,
    spawnOsBots: async (args) => void calls.push(`spawn ${args.count}`),
    stopOsBots: async () => void calls.push("os stop"),
    osBotsRunning: () => running,
    setOsBotsRunning: (on) => void (running = on),
    launchInHost: async (r) => void calls.push(`host ${r.count}`),
    stopHost: async () => void calls.push("host stop"),
    setSpawnError: (text) => void (spawnError = text),
    ...change,
  };
  return { e, calls, running: () => running, spawnError: () => spawnError };
}

describe("adding and removing bots", () => {
  it("uses processes when available and chosen, else the window host", async () => {
    const os = engines();
    await addBots(os.e, settings({ count: 30 }), "a:1", "/srv");
    expect(os.calls).toEqual(["spawn 30"]);
    expect(os.running()).toBe(true);
    expect(os.spawnError()).toBeNull();

    const host = engines({ osBotsAvailable: false });
    await addBots(host.e, settings({ count: 30 }), "a:1", "/srv");
    expect(host.calls).toEqual(["host 24"]);
    const unticked = engines();
    await addBots(unticked.e, settings({ osBots: false, count: 5 }), "a:1", "/srv");
    expect(unticked.calls).toEqual(["host 5"]);
  });

  it("a failed spawn shows its text and falls back to nothing", async () => {
    const failing = engines({ spawnOsBots: () => Promise.reject("node not found") });
    await addBots(failing.e, settings(), "a:1", "/srv");
    expect(failing.calls).toEqual([]);
    expect(failing.running()).toBe(false);
    expect(failing.spawnError()).toMatch(/^OS bot spawn failed: node not found\. See server\/botlogs\/osbots-\*\.log\. Untick "Separate OS processes"/);
  });

  it("remove stops the processes even when their stop fails, then the window host", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const r = engines({ stopOsBots: () => Promise.reject("gone") });
    r.e.setOsBotsRunning(true);
    await removeBots(r.e);
    expect(r.running()).toBe(false);
    expect(r.calls).toEqual(["host stop"]);
    expect(error).toHaveBeenCalledWith("[BotSwarm] os_bots_stop failed:", "gone");
    error.mockRestore();
  });
});

describe("setup wizard", () => {
  const facts = (change: Partial<WizardFacts> = {}): WizardFacts => ({
    runtimeChecked: true,
    serverPathValid: true,
    serverStatus: "stopped",
    morvaskInstallPath: "/game",
    assetSyncStatus: "idle",
    assetSyncSkipped: false,
    zoneConfig: "",
    gameType: "",
    zoneSkipped: false,
    ...change,
  });
  it.each([
    [0, {}, true],
    [0, { runtimeChecked: false }, false],
    [1, {}, true],
    [1, { serverStatus: "running" }, false],
    [1, { serverPathValid: false }, false],
    [2, {}, false],
    [2, { assetSyncStatus: "complete" }, true],
    [2, { assetSyncSkipped: true }, true],
    [2, { assetSyncSkipped: true, assetSyncStatus: "syncing" }, false],
    [2, { assetSyncSkipped: true, morvaskInstallPath: "" }, false],
    [3, {}, false],
    [3, { zoneConfig: "a.cfg" }, false],
    [3, { zoneConfig: "a.cfg", gameType: "GameType_Blank" }, true],
    [3, { zoneSkipped: true }, true],
  ] as const)("step %i with %j: %s", (step, change, can) => {
    expect(wizardCanAdvance(step, facts(change as Partial<WizardFacts>))).toBe(can);
  });

  it("picks dodgeball.cfg and GameType_Blank only where nothing is set and they exist", () => {
    expect(zoneDefaults({ zone_config: "", game_type: "" }, ["a.cfg", "dodgeball.cfg"], ["GameType_Blank"])).toEqual({
      zone_config: "dodgeball.cfg",
      game_type: "GameType_Blank",
    });
    expect(zoneDefaults({ zone_config: "a.cfg", game_type: "" }, ["dodgeball.cfg"], ["GameType_CTF"])).toEqual({});
  });
});

describe("zone details and roster", () => {
  it("matches the zone's files by name, any case", () => {
    const files = { lvl: ["Arena.LVL", "b.lvl"], veh: ["arena.veh"], itm: [], rpg: ["arena.rpg"], nws: ["arena.nws"], lio: ["arena.lio"] };
    expect(matchZoneFiles("arena", files)).toEqual({
      changes: { lvl_file: "Arena.LVL", veh_file: "arena.veh", rpg_file: "arena.rpg", nws_file: "arena.nws", lio_file: "arena.lio" },
      allMatched: false,
    });
    expect(matchZoneFiles("arena", { ...files, itm: ["arena.itm"] }).allMatched).toBe(true);
  });

  const bot = (change: Partial<BotStatus>): BotStatus => ({
    alias: "Bot1", connected: true, alive: true, ghost: false, vehicleTypeId: 1, x: 0, y: 0, hp: 100, team: 0, brain: "hunt", skill: "Marine", defaultVehicle: false, ...change,
  });
  it.each([
    [{ connected: false }, "connecting…", "connecting"],
    [{ defaultVehicle: true }, "no class!", "no-class"],
    [{ ghost: true }, "ghost", "ghost"],
    [{}, "Marine", "alive"],
    [{ skill: null, alive: false }, "hunt", "dead"],
  ] as const)("a bot %j shows %j", (change, text, state) => {
    expect(botTile(bot(change))).toEqual({ text, state });
  });
});
