import { beforeEach, describe, expect, it, vi } from "vitest";
import { createInventoryStore } from "../stores/inventoryStore";
import { createChatInterpreter, type ChatEnv } from "./chatInterpreter";
import { AwayState } from "./chatRouting";
import { createChatStore } from "./chatStore";
import { runPlayerCommand, type PlayerEnv } from "./playerCommands";

function playerEnv(over: Partial<PlayerEnv> = {}) {
  let overlays: Record<string, unknown> = {};
  let sizes: Record<string, unknown> = {};
  const p: PlayerEnv = {
    inventory: createInventoryStore(() => 1000),
    overlays: { get: () => overlays, set: (patch) => (overlays = { ...overlays, ...patch }) },
    legacySizes: { get: () => sizes, set: (patch) => (sizes = { ...sizes, ...patch }) },
    alias: () => "Ace",
    connected: () => false,
    now: () => 200000,
    sessionStart: 65000,
    zoneName: () => "Playground",
    hidden: { value: false },
    ...over,
  };
  const run = (line: string) => {
    const [name, ...rest] = line.split(" ");
    return runPlayerCommand(name, rest.join(" "), p);
  };
  return { p, run, overlays: () => overlays, sizes: () => sizes };
}

beforeEach(() => localStorage.clear());

describe("offline squad bookkeeping", () => {
  it("creates, invites, kicks and dissolves only as owner", () => {
    const { p, run } = playerEnv();
    expect(run("squaddissolve")).toEqual(["You are not in a squad"]);
    expect(run("squadcreate Wolves:pw")).toEqual(["Squad created: Wolves"]);
    expect(run("squadcreate Other:x")).toEqual(["You are already in squad Wolves — ?squadleave first"]);
    expect(run("squadinvite add:Bob")).toEqual(["Invited Bob to Wolves"]);
    expect(run("squadlistinvites squad")).toEqual(["Outstanding invitations:", "Bob → Wolves"]);
    expect(run("squadinvite remove:Bob")).toEqual(["Invitation for Bob revoked"]);
    expect(run("squadkick Carl")).toEqual(["Carl is not in your squad"]);
    p.inventory.setState({ squadMembers: ["Carl"] });
    expect(run("squadtransfer carl")).toEqual(["Squad ownership transferred to carl"]);
    // no longer the owner
    expect(run("squadrename Hawks")).toEqual(["Only the squad owner can rename the squad"]);
    expect(run("squaddissolve")).toEqual(["Only the squad owner can dissolve the squad"]);
    expect(p.inventory.getState().squadName).toBe("Wolves");
    expect(run("squadleave")).toEqual(["Left squad Wolves"]);
  });

  it("answers invitations received", () => {
    const { p, run } = playerEnv();
    p.inventory.setState({ squadInvitesReceived: [{ squad: "Owls", from: "Dee" }] });
    expect(run("squadiresponse accept:Crows")).toEqual(["No invitation from Crows"]);
    expect(run("squadiresponse maybe")).toEqual(["Usage: ?squadiresponse accept:<squad> or reject:<squad>"]);
    expect(run("squadiresponse accept:Owls")).toEqual(["Joined squad Owls"]);
    expect(p.inventory.getState().squadOwner).toBe("Dee");
  });
});

describe("ignore and marks", () => {
  it.each([
    ["mark Bob", "Marked Bob", undefined],
    ["mark Bob, 3", "Marked Bob (triangle, #ffffff)", { shape: "triangle", color: "#ffffff" }],
    ["mark Bob, star, 2", "Marked Bob (star, #ff1616)", { shape: "star", color: "#ff1616" }],
    ["mark Bob, #0f0", "Marked Bob (dot, #0f0)", { shape: "dot", color: "#0f0" }],
    ["mark Bob, 5, 9", "Marked Bob (cross, #ff2fa0)", { shape: "cross", color: "#ff2fa0" }],
    ["mark Bob, hexagon", "Usage: ?mark <name>[, shape 1-6][, colour 1-9 or #hex]", undefined],
    ["mark Bob, #12", "Usage: ?mark <name>[, shape 1-6][, colour 1-9 or #hex]", undefined],
  ])("%s", (line, answer, style) => {
    const { p, run } = playerEnv();
    expect(run(line)).toEqual([answer]);
    expect(p.inventory.getState().markStyles.Bob).toEqual(style);
  });

  it("toggles a plain mark and the ignore list, case-insensitively", () => {
    const { run } = playerEnv();
    expect(run("mark Bob")).toEqual(["Marked Bob"]);
    expect(run("mark Bob")).toEqual(["Unmarked Bob"]);
    expect(run("ignore Spammer")).toEqual(["Ignoring Spammer"]);
    expect(run("ignore")).toEqual(["Ignore list: Spammer"]);
    expect(run("ignore spammer")).toEqual(["No longer ignoring spammer"]);
    expect(run("ignorelist")).toEqual(["Ignored (0): none", "Account ignored (0): none"]);
  });

  it("hides the player from ?find", () => {
    const { run } = playerEnv({ bots: () => [{ name: "Drone (2)", team: "Collective Evil" }] });
    expect(run("find drone")).toEqual(["Drone (2) is in Playground", "Arena: Playground"]);
    expect(run("find Ghost")).toEqual(["Player Ghost not found"]);
    expect(run("find Ace")).toEqual(["Ace is in Playground", "Arena: Playground"]);
    run("hide");
    expect(run("find Ace")).toEqual(["Player Ace not found"]);
  });
});

describe("prints and settings", () => {
  const stats = { kills: 7, deaths: 2, bounty: 40, experience: 12, hp: 99.2, maxHp: 100, energy: 50.7, maxEnergy: 60, x: 320, y: 64 };
  it.each([
    ["score", "Kills: 7  Deaths: 2  K/D: 3.50"],
    ["bounty", "Bounty: 40"],
    ["exp", "Experience: 12"],
    ["usage", "Session time: 2:15"],
    ["timer", "No game timer active"],
    ["speed 5", "Usage: ?speed <0.25-4>"],
    ["speed 0.5", "Game speed: 0.5×"],
    ["radarsize 40", "Usage: ?radarsize <50-500> (default: 160)"],
    ["radarsize 200", "Radar size: 200 (default: 160)"],
    ["viewpercent 2 80", "View offset preset 2 (Alt+2): 80%"],
    ["viewpercent 5 80", "Usage: ?viewpercent <0-100> or ?viewpercent <1-4> <0-100>"],
    ["namewidth 10", "Usage: ?namewidth <20-400> (now 84)"],
    ["fade 30", "Environment fade: 30%"],
    ["hb nearmiss", "Hitbox layer miss ON"],
    ["hb wobble", "Usage: ?hitbox [trigger|physics|paths|miss|vel|pkt|fx|interact]"],
    ["showfog maybe", "Usage: ?showfog [on|off|auto]"],
    ["legacyskin cruiart", "Classic UI skin: cruiart"],
    ["legacygauge 10", "Usage: ?legacygauge <dx> <dy> (-64 to 64)"],
    ["legacycursor 4", "Usage: ?legacycursor <0-3|off>"],
    ["renderscale 2", "Render scale: 2× — 3.69 MP per frame"],
    ["renderscale 9", "Usage: ?renderscale [auto|0.5-4]"],
  ])("%s", (line, answer) => {
    const { run } = playerEnv({ stats: () => stats, setGameSpeed: vi.fn(), setRadarSize: vi.fn(), setViewPreset: vi.fn() });
    expect(run(line)).toEqual([answer]);
  });

  it("counts the timer down and refuses speed changes online", () => {
    const { run } = playerEnv({ timerEndsAt: () => 200000 + 125500, connected: () => true });
    expect(run("timer")).toEqual(["Time left: 2:05"]);
    expect(run("speed 2")).toEqual(["Speed control disabled in online zones"]);
  });

  it("keeps a bad argument from changing anything", () => {
    const { run, overlays, sizes } = playerEnv();
    run("fade 101");
    run("legacyseam 9");
    run("renderscale 0.1");
    expect(overlays()).toEqual({});
    expect(sizes()).toEqual({});
  });

  it("flips display toggles, treating the kill feed as on until switched", () => {
    const { run, overlays } = playerEnv();
    expect(run("sp")).toEqual(["Physics overlay ON"]);
    expect(run("showphysics")).toEqual(["Physics overlay OFF"]);
    expect(run("killfeed")).toEqual(["Kill feed OFF"]);
    expect([run("showvehicle"), run("showvehicle"), run("showvehicle")].flat()).toEqual([
      "Vehicle outlines: self", "Vehicle outlines: all", "Vehicle outlines: off",
    ]);
    expect(run("legacyui hd2")).toEqual(["Classic UI ON (HD2 art)"]);
    expect(overlays()).toMatchObject({ showPhysics: false, showKillFeed: false, legacyUi: true });
  });

  it("lists and switches offline teams by prefix", () => {
    let team = "Titans";
    const { run } = playerEnv({
      teams: () => ["Titans", "Collective"],
      team: () => team,
      setTeam: (t) => (team = t),
      bots: () => [{ name: "Bot A", team: "Collective" }],
    });
    expect(run("team col")).toEqual(["Joined team Collective"]);
    expect(run("team")).toEqual(["Team: Collective"]);
    expect(run("teaminfo")).toEqual(["Collective (2): Ace, Bot A"]);
    expect(run("team zzz")).toEqual(["No team named zzz", "Teams: Titans, Collective"]);
    expect(playerEnv({ teams: () => [] }).run("team x")).toEqual(["No teams configured"]);
  });
});

describe("routing of player commands", () => {
  it("forwards server commands while connected and answers them offline", () => {
    const sendChat = vi.fn(async () => undefined);
    const { p } = playerEnv();
    const make = (inZone: boolean) => {
      const e: ChatEnv = {
        store: createChatStore(null),
        alias: () => "Ace",
        variables: () => ({ x: 0, y: 0, direction: 0, speed: 0, alias: "Ace" }),
        channels: () => [],
        setChannels: () => undefined,
        inZone: () => inZone,
        sendChat,
        away: new AwayState(),
        player: p,
      };
      return { e, submit: createChatInterpreter(e) };
    };
    const online = make(true);
    online.submit("?squadcreate Wolves:pw");
    online.submit("?mark Bob");
    expect(sendChat).toHaveBeenCalledWith("?squadcreate Wolves:pw", 0, "", 0);
    expect(sendChat).toHaveBeenCalledTimes(1);
    expect(online.e.store.getState().messages.at(-1)?.message).toBe("Marked Bob");
    const offline = make(false);
    offline.submit("?squadcreate Wolves:pw");
    expect(offline.e.store.getState().messages.at(-1)?.message).toBe("Squad created: Wolves");
  });
});

describe("help", () => {
  it("lists every command once, squad, chat and macro commands in their own lines", async () => {
    const { helpLines } = await import("./chatInterpreter");
    const lines = helpLines();
    const line = (prefix: string) => lines.find((l) => l.startsWith(prefix)) ?? "";
    expect(line("Squad commands:")).toContain("?squadcreate");
    expect(line("Player commands:")).not.toContain("?squadcreate");
    expect(line("Macro commands:").split(" ").slice(2)).toEqual(["?macros", "?loadmacro", "?savemacro", "?macrolist"]);
    expect(line("PM commands").match(/\*warp/g)).toHaveLength(1);
    expect(line("Variables:")).toContain("%count[ItemName]");
  });
});
