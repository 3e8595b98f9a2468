import { describe, expect, it, vi } from "vitest";
import type { NetEvent } from "./clientEvents";
import { ClientSession } from "./clientSession";
import { useReplayStore } from "../stores/replayStore";
import { arenaLine, stripBongs, type CanvasOps, type ChatLine, type RosterSummary, type SessionEnv } from "./sessionModel";

function setup(opts: { canvas?: boolean; teams?: { id: number; name: string }[] } = {}) {
  let now = 10_000;
  const lines: ChatLine[] = [];
  const frames: (() => void)[] = [];
  const published: RosterSummary[] = [];
  const calls: string[] = [];
  const canvas: Partial<CanvasOps> = {
    spawnNetPlayer: (id, alias, side) => (calls.push(`spawn ${id} ${alias} ${side}`), id),
    removeNetPlayer: (id) => void calls.push(`remove ${id}`),
    removeAllNetPlayers: () => void calls.push("removeAll"),
    updateNetPlayerTeam: (id, side) => void calls.push(`team ${id} ${side}`),
    killNetPlayerDummy: (id) => void calls.push(`kill ${id}`),
    netKillPlayer: (killer) => void calls.push(`ownDeath ${killer}`),
    showChatBubble: (id, text) => void calls.push(`bubble ${id} ${text}`),
  };
  const env: SessionEnv = {
    now: () => now,
    ownAlias: () => "Ace",
    zoneTeams: () => opts.teams ?? [{ id: 0, name: "Red" }, { id: 1, name: "Blue" }],
    canvas: () => (opts.canvas === false ? null : canvas),
    chat: (line) => void lines.push(line),
    ignoreList: () => ["Pest"],
    zoneTransitionEndedAt: () => 0,
    requestFrame: (cb) => void frames.push(cb),
    publish: (r) => void published.push(r),
    setTimeout: (cb) => cb(),
  };
  const session = new ClientSession(env);
  return {
    session,
    lines,
    calls,
    published,
    feed: (events: NetEvent[]) => events.forEach((e) => session.handle(e)),
    frame: () => frames.splice(0).forEach((cb) => cb()),
    advance: (ms: number) => (now += ms),
  };
}

const enter = (player_id: number, alias: string, team_id: number, team_name: string) => ({
  type: "PlayerEnter" as const,
  player_id,
  alias,
  team_name,
  squad_name: "",
  vehicle_type_id: 3,
  team_id,
});
const chat = (chat_type: number, from: string, message: string) => ({ type: "Chat" as const, chat_type, bong: 0, from, message });
const death = (player_id: number, killer_id: number, points = 10) => ({
  type: "VehicleDeath" as const,
  kill_type: 0,
  player_id,
  vehicle_id: player_id,
  killer_id,
  points,
  personal_points: 0,
  personal_exp: 0,
  personal_cash: 0,
  pos_x: 0,
  pos_y: 0,
  pos_z: 0,
  yaw: 0,
});

describe("a recorded arena session", () => {
  it("builds the roster, the chat and kill lines and the kill feed", () => {
    const t = setup();
    t.feed([
      { type: "ArenaJoining", arena: "duel" },
      { type: "ArenaEntered" },
      enter(4, "Ace", 0, "Red"),
      enter(7, "Bolt", 1, "Blue"),
      enter(9, "Cane", 0, "Red"),
      enter(11, "Watcher", 2, "spec"),
      chat(0, "Bolt", "hi all%3"),
      chat(0, "Pest", "spam"),
      chat(0, "Ace", "?help"),
      chat(0, "Bolt", "*hidden"),
      chat(2, "Cane", "psst"),
      chat(3, "Cane", "go left"),
      chat(6, "Bolt", "ops:meet at base"),
      chat(7, "Cane", "squad up"),
      chat(5, "", "!Watch out"),
      chat(5, "", "[ModChat] calm down"),
      death(7, 4, 25),
      death(4, 7),
      death(9, 7),
      { type: "PlayerLeave", player_id: 9 },
      { type: "ChangeTeam", player_id: 4, team_id: 1, team_name: "Blue" },
    ]);
    expect([...t.session.roster.keys()]).toEqual([4, 7, 11]);
    expect(t.session.roster.get(11)).toMatchObject({ alias: "Watcher", teamName: "spec", isSpectating: true });
    expect(t.session.ownId).toBe(4);
    expect(t.lines).toEqual([
      { channel: "join", text: "Entering: Bolt", color: "#cc88ff" },
      { channel: "join", text: "Entering: Cane", color: "#cc88ff" },
      { channel: "join", text: "Entering: Watcher", color: "#cc88ff" },
      { channel: "public", text: "Bolt> hi all", bong: 3 },
      { channel: "private", text: "[PM] Cane: psst" },
      { channel: "team", text: "Cane> go left" },
      { channel: "channel", text: "[ops] Bolt: meet at base" },
      { channel: "squad", text: "[Squad] Cane: squad up" },
      { channel: "arena", text: "Watch out", color: "#ff6666" },
      { channel: "arena", text: "[ModChat] calm down", color: "#e8e0ff" },
      { channel: "kill", text: "Bolt killed by You (+25 pts)", color: "#ff4444" },
      { channel: "kill", text: "Killed by Bolt", color: "#ff4444" },
      { channel: "kill", text: "Cane killed by Bolt", color: "#ff4444" },
      { channel: "join", text: "Leaving: Cane", color: "#cc88ff" },
      { channel: "arena", text: "Team joined: Blue" },
    ]);
    expect(t.session.killFeed.map((k) => [k.killer, k.victim, k.killerTeam, k.victimTeam, k.isSelfKill])).toEqual([
      ["You", "Bolt", "player", "enemy", true],
      ["Bolt", "Ace", "enemy", "player", false],
      ["Bolt", "Cane", "enemy", "player", false],
    ]);
    // Bodies: enemies and friends classified against the own team, re-classified on a change.
    expect(t.calls).toEqual(
      expect.arrayContaining(["spawn 7 Bolt enemy", "spawn 9 Cane player", "kill 7", "kill 9", "remove 9", "team 7 player"]),
    );
    expect(t.calls.filter((c) => c.startsWith("spawn 11"))).toEqual([]);
    expect(t.calls).toContain("bubble 7 hi all");

    t.frame();
    expect(t.published).toHaveLength(1);
    expect(t.published[0].summary).toMatchObject({ myTeamId: 1, myTeamName: "Blue" });
    expect(t.published[0].teamCounts).toEqual([{ teamId: 1, teamName: "Blue", count: 2 }]);
  });

  it("keeps the last 20 kill-feed entries and adds nothing for a vehicle without a player", () => {
    const t = setup();
    t.feed([enter(4, "Ace", 0, "Red"), enter(7, "Bolt", 1, "Blue")]);
    for (let i = 0; i < 25; i++) t.feed([death(7, 4, i)]);
    expect(t.session.killFeed).toHaveLength(20);
    expect(t.session.killFeed[0].timestamp).toBeDefined();
    const lines = t.lines.length;
    t.feed([{ ...death(0, 7), vehicle_id: 300 }]);
    expect(t.lines).toHaveLength(lines);
    expect(t.session.killFeed).toHaveLength(20);
  });

  it("the local alias under a second id is a remote player; a new own id wipes the old arena", () => {
    const t = setup();
    t.feed([enter(4, "Ace", 0, "Red"), enter(7, "Bolt", 1, "Blue"), enter(8, "ace", 1, "Blue")]);
    expect(t.session.ownId).toBe(4);
    expect(t.calls).toContain("spawn 8 ace enemy");
    t.feed([{ type: "ArenaJoining", arena: "two" }, enter(12, "Ace", 1, "Blue")]);
    expect(t.session.ownId).toBe(12);
    expect([...t.session.roster.keys()]).toEqual([12]);
  });

  it("a refused spectate notice is dropped unless the player asked to spectate lately", () => {
    const t = setup();
    t.feed([chat(5, "", "Spectating is not allowed at this time")]);
    expect(t.lines).toEqual([]);
    t.session.lastSpectateRequestAt = 10_000;
    t.advance(1000);
    t.feed([chat(5, "", "Spectating is not allowed at this time")]);
    expect(t.lines.map((l) => l.text)).toEqual(["Spectating is not allowed at this time"]);
  });

  it("runs without a canvas", () => {
    const t = setup({ canvas: false });
    t.feed([enter(4, "Ace", 0, "Red"), enter(7, "Bolt", 1, "Blue"), death(7, 4), { type: "Disconnected", reason: "bye" }]);
    expect(t.lines.at(-1)).toEqual({ channel: "arena", text: "Disconnected: bye" });
    expect(t.session.roster.size).toBe(0);
    expect(t.session.ownId).toBeNull();
  });
});

describe("arena messages and tickers", () => {
  it("address slots 0-4, expire by their timer and skip repeats", () => {
    const t = setup();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const msg = (message: string, timer = 0, colour = 0) => ({ type: "ArenaMessage" as const, colour, timer, message });
    t.feed([msg("*7 far slot"), msg("*2 capture the flag", 500, 4)]);
    expect(warn).toHaveBeenCalled();
    expect(t.session.tickers.has(7)).toBe(false);
    expect(t.session.tickers.get(2)).toMatchObject({ text: " capture the flag", color: "#ffcc00", endTime: 15_000 });
    t.advance(100);
    t.feed([msg("*2 capture the flag", 500, 4)]);
    expect(t.session.tickers.get(2)!.endTime).toBe(15_000);
    t.feed([msg("*2", 0)]);
    expect(t.session.tickers.has(2)).toBe(false);
    t.feed([msg("~plain green is for chat only"), msg("$purple")]);
    expect(t.lines).toEqual([
      { channel: "arena", text: "~plain green is for chat only" },
      { channel: "arena", text: "purple", color: "#9933cc" },
    ]);
  });

  it.each([
    ["hello %3 there", "hello there", [3]],
    ["%5 hi %7 %8 there %9", "hi there", [5, 7, 8, 9]],
    ["hi%5 there", "hi there", [5]],
    ["a%5b", "ab", [5]],
    ["%31 stays", "%31 stays", []],
    ["%123 stays", "%123 stays", []],
    ["%7%30", "", [7, 30]],
  ])("strips bongs from %j", (input, text, bongs) => {
    expect(stripBongs(input)).toEqual({ text, bongs });
  });

  it("colours arena lines by their first character", () => {
    expect(arenaLine("&white", false)).toEqual({ text: "white", color: "#ffffff" });
    expect(arenaLine("~green", true)).toEqual({ text: "green", color: "#86efac" });
    expect(arenaLine("plain", true)).toEqual({ text: "plain", color: undefined });
  });
});

describe("movement, items and the account", () => {
  const move = (player_id: number, x: number, y: number, vehicle_id = 40, item_id = 0) => ({
    type: "PlayerUpdate" as const,
    player_id,
    vehicle_id,
    position_x: x,
    position_y: y,
    position_z: 0,
    velocity_x: 1,
    velocity_y: 2,
    velocity_z: 0,
    direction: 5,
    health: 90,
    yaw: 3,
    item_id,
    tick_update: 100,
    cloaked: false,
  });

  it("makes a bot of an unannounced mover only after 500 ms of sightings and a known vehicle type", () => {
    const t = setup();
    t.feed([enter(4, "Ace", 0, "Red"), move(30, 0, 0), move(30, 100, 100)]);
    t.advance(600);
    t.feed([move(30, 110, 100)]);
    expect(t.session.roster.has(30)).toBe(false); // type still unknown
    t.feed([{ type: "VehiclesUpdate", vehicles: [{ vehicle_type: "Car", vehicle_id: 40, type_id: 12, owner_id: 30 }] }]);
    t.feed([move(31, 0, 0)]);
    t.advance(600);
    t.feed([move(31, 0, 0)]);
    expect(t.session.roster.has(31)).toBe(false); // (0, 0) never counts
    t.feed([move(30, 120, 100, 40, -25)]);
    expect(t.session.roster.get(30)).toMatchObject({ alias: "Bot 1", teamName: "bot", teamId: -1, isBot: true, x: 120, bounty: 25 });
    expect(t.calls).toContain("spawn 30 Bot 1 enemy");
  });

  it("a player who entered after being sighted starts at the sighting", () => {
    const t = setup();
    t.feed([enter(4, "Ace", 0, "Red"), move(8, 300, 200)]);
    t.feed([enter(8, "Dusk", 1, "Blue")]);
    expect(t.session.roster.get(8)).toMatchObject({ x: 300, y: 200, health: 90 });
    expect(t.session.sightings.size).toBe(0);
  });

  it("syncs the inventory to the account, keeping expiring items and dropping upgrades", () => {
    const t = setup();
    const held = new Map([
      [1, 4],
      [2, 1],
      [3, 1],
    ]);
    let cash = 100;
    const allowed: boolean[] = [];
    const session = new ClientSession({
      ...(t.session as unknown as { env: SessionEnv }).env,
      sendAllowSpectator: (allow) => void allowed.push(allow),
      inventory: {
        isUpgrade: (id) => id === 9,
        hasExpireTimer: (id) => id === 3,
        held: () => [...held].map(([itemId, quantity]) => ({ itemId, quantity })),
        setQuantity: (id, q) => void (q > 0 ? held.set(id, q) : held.delete(id)),
        syncAlwaysOnUtilities: () => {},
        cash: () => cash,
        addCash: (amount) => void (cash += amount),
      },
    });
    session.handle({ type: "PlayerState", cash: 2500, experience: 0, experience_remaining: 0, inventory: [[1, 2], [9, 1], [5, 3], [6, 0]] });
    expect([...held].sort()).toEqual([
      [1, 2],
      [3, 1],
      [5, 3],
    ]);
    expect(cash).toBe(2500);
    expect(allowed).toEqual([true]);
  });

  it("ignores a short banner, asks before optional updates and selects a display chart only when asked for lately", async () => {
    const t = setup();
    let asked = "";
    let accepted: string[] = [];
    let lastRequest = 0;
    const env = (t.session as unknown as { env: SessionEnv }).env;
    const stored: string[] = [];
    const session = new ClientSession({
      ...env,
      storeBanner: (key) => void stored.push(key),
      confirm: async (text) => ((asked = text), true),
      acceptOptionalUpdates: (files) => void (accepted = files),
      lastChartRequestAt: () => lastRequest,
    });
    session.handle({ type: "BannerInfo", player_id: 3, banner_data: new Array(431).fill(1) });
    session.handle({ type: "BannerInfo", player_id: 4, banner_data: new Array(432).fill(1) });
    expect(stored).toEqual(["net_banner_4"]);

    const files = Array.from({ length: 12 }, (_, i) => `f${i}.blo`);
    session.handle({ type: "AssetOptionalUpdates", files });
    await Promise.resolve();
    await Promise.resolve();
    expect(asked).toBe(
      ["Server has updated versions of 12 files:", ...files.slice(0, 10), "...and 2 more"].join("\n") +
        "\n\nDownload updates? (They apply the next time you enter the zone.)",
    );
    expect(accepted).toEqual(files);

    t.advance(20_000);
    lastRequest = 30_000 - 16_000;
    session.handle({ type: "DisplayChart", title: "Top", columns: "a", rows: [] });
    expect(session.selectedChart).toBeNull();
    lastRequest = 30_000 - 15_000;
    session.handle({ type: "DisplayChart", title: "Top", columns: "a", rows: [] });
    expect(session.selectedChart).toBe("display:Top");
  });

  it("warps to the rectangle's centre or to a position carried as float bits", () => {
    const t = setup();
    const warps: unknown[] = [];
    const env = (t.session as unknown as { env: SessionEnv }).env;
    const session = new ClientSession({ ...env, canvas: () => ({ warpToPositionNet: (x, y, keep) => void warps.push([x, y, keep]) }) });
    session.handle({ type: "PlayerWarp", warp_flags: 4, invuln_time: 0, top_x: 10, top_y: 20, bottom_x: 15, bottom_y: 31, energy: 0 });
    const bits = (f: number) => new Uint32Array(new Float32Array([f]).buffer)[0];
    session.handle({ type: "PlayerWarpEx", warp_flags: 0, invuln_time: 0, position_x: bits(1234.6), position_y: bits(-7.2) | 0, warp_radius: 0, energy: 0, yaw: 0 });
    expect(warps).toEqual([
      [13, 26, true],
      [1235, -7, false],
    ]);
  });
});

describe("the local player's spectator and play status", () => {
  const bind = (vehicle_id: number, inhabitant_id: number, is_spectator_vehicle = false) => ({
    type: "BindVehicle" as const,
    vehicle_id,
    vehicle2_id: vehicle_id,
    inhabitant_id,
    is_spectator_vehicle,
  });

  function arena() {
    const t = setup();
    const joins: number[] = [];
    const env = (t.session as unknown as { env: SessionEnv }).env;
    const session = new ClientSession({ ...env, sendPlayerJoin: (v) => void joins.push(v), chatChannels: () => ["ops"] });
    const lines: ChatLine[] = t.lines;
    session.handle({ type: "ArenaJoining", arena: "duel" });
    session.handle({ type: "ArenaEntered" });
    session.handle(enter(4, "Ace", 0, "Red"));
    return { t, session, joins, lines };
  }

  it("an arena is entered as a spectator; a bind 100 ms later changes nothing", () => {
    const { t, session, joins } = arena();
    expect(session.spectatorMode).toBe(true);
    t.advance(100);
    session.handle(bind(4, 4));
    expect(session.spectatorMode).toBe(true);
    expect(joins).toEqual([]);
  });

  it("5 s after the entry, a bind with a 1 s old team notice puts the player in play", () => {
    const { t, session, lines } = arena();
    t.advance(4000);
    session.handle(chat(5, "", "Team joined: Blue"));
    t.advance(1000);
    session.handle(bind(4, 4));
    expect(session.spectatorMode).toBe(false);
    expect(session.status.playConfirmed).toBe(true);
    expect(lines.slice(-2)).toEqual([
      { channel: "arena", text: "Entering game" },
      { channel: "feedback", text: "Rejoining chat channels: ops" },
    ]);
  });

  it("an unasked bind is answered by asking to spectate again, at most once a second", () => {
    const { t, session, joins } = arena();
    t.advance(5000);
    session.handle(bind(4, 4));
    session.handle(bind(4, 4));
    expect(joins).toEqual([-1]);
    t.advance(1000);
    session.handle(bind(4, 4));
    expect(joins).toEqual([-1, -1]);
    expect(session.spectatorMode).toBe(true);
  });

  it("the player's own recent request to play is honoured; the server can send them back", () => {
    const { t, session, lines } = arena();
    t.advance(5000);
    session.status.arenaSpectatorPending = false;
    session.status.playRequested = true;
    session.status.playRequestedAt = t.advance(0);
    t.advance(500);
    session.handle(bind(4, 4));
    expect(session.spectatorMode).toBe(false);
    session.handle(chat(5, "", "You have been sent to spectator mode"));
    expect(session.spectatorMode).toBe(true);
    expect(lines.at(-1)).toEqual({ channel: "arena", text: "You have been sent to spectator mode" });
    expect(lines.at(-2)).toEqual({ channel: "feedback", text: "Press F9 to rejoin the game" });
  });
});

describe("vehicles, items, flags and crowns", () => {
  function world(extra: Partial<SessionEnv> = {}, canvas: Partial<CanvasOps> = {}) {
    const t = setup();
    const calls: string[] = [];
    const env = (t.session as unknown as { env: SessionEnv }).env;
    const session = new ClientSession({
      ...env,
      canvas: () => ({
        spawnNetPlayer: (id) => (calls.push(`spawn ${id}`), id),
        removeNetPlayer: (id) => void calls.push(`remove ${id}`),
        applyNetRepairItem: (item) => void calls.push(`repair self ${item}`),
        applyNetRepairToTarget: (target, item) => void calls.push(`repair ${target} ${item}`),
        spawnNetExplosion: (x, y) => void calls.push(`explosion ${x},${y}`),
        destroyNetVehicle: (id) => void calls.push(`destroy ${id}`),
        ...canvas,
      }),
      ...extra,
    });
    return { t, session, calls };
  }

  it("a spectator vehicle seen before a player's entry makes them enter as a spectator", () => {
    const { session, calls } = world();
    session.handle(enter(4, "Ace", 0, "Red"));
    session.handle({ type: "VehiclesUpdate", vehicles: [{ vehicle_type: "Spectator", vehicle_id: 900, type_id: 1, owner_id: 8, pos_x: 0, pos_y: 0 }] });
    session.handle(enter(8, "Ghost", 1, "Blue"));
    expect(session.roster.get(8)).toMatchObject({ isSpectating: true, specByVehicle: true });
    expect(calls).not.toContain("spawn 8");
    expect(session.preAnnounced.size).toBe(0);
  });

  it("a destroyed bot leaves the roster; a repair on the local player applies unless it is its own echo", () => {
    const { session, calls } = world();
    session.handle(enter(4, "Ace", 0, "Red"));
    session.handle(enter(7, "Medic", 0, "Red"));
    session.roster.set(30, { ...session.roster.get(7)!, alias: "Bot 1", isBot: true });
    session.handle({ type: "VehicleDestroy", vehicle_id: 30 });
    expect(session.roster.has(30)).toBe(false);
    const use = (user: number, target: number) => ({ type: "ItemUsed" as const, user_player: user, target_vehicle: target, item_id: 12, pos_x: 5, pos_y: 6, yaw: 0 });
    session.handle(use(7, 4));
    session.handle(use(4, 4));
    session.handle(use(4, 7));
    expect(calls.filter((c) => c.startsWith("repair") || c.startsWith("explosion"))).toEqual([
      "repair self 12",
      "explosion 5,6",
      "repair 7 12",
    ]);
  });

  it("puts carried flags at their carrier and free flags where they lie, in the team's radar colour", () => {
    const { session } = world({ teamRadarColor: (team) => (team === 0 ? 0xff0000 : undefined) });
    session.handle(enter(4, "Ace", 0, "Red"));
    session.handle(enter(7, "Bolt", 1, "Blue"));
    session.roster.get(7)!.x = 70;
    session.roster.get(7)!.y = 80;
    session.handle({
      type: "FlagUpdate",
      disable_all: false,
      flags: [
        { flag_id: 1, carrier_id: 7, pos_x: 0, pos_y: 0, team_id: 0 },
        { flag_id: 2, carrier_id: -1, pos_x: 10, pos_y: 20, team_id: 1 },
        { flag_id: 3, carrier_id: -1, pos_x: -1, pos_y: 20, team_id: 1 },
      ],
    });
    expect(session.radarFlags).toEqual([
      { flagId: 1, x: 70, y: 80, color: "#ff0000", carried: true },
      { flagId: 2, x: 10, y: 20, color: "#808080", carried: false },
    ]);
    session.handle({ type: "FlagUpdate", disable_all: true, flags: [] });
    expect(session.radarFlags).toEqual([]);
  });

  it("records chat, kills, flag carriers and friendly repairs for the replay, and leaves the kill feed to a playing replay", () => {
    const events: Record<string, unknown>[] = [];
    const { session } = world({}, { recordReplayEvent: (e) => void events.push(e) });
    session.handle(enter(4, "Ace", 0, "Red"));
    session.handle(enter(7, "Bolt", 1, "Blue"));
    session.handle(enter(8, "Cog", 0, "Red"));
    Object.assign(session.roster.get(7)!, { x: 70, y: 80 });
    events.length = 0;
    session.handle(chat(3, "Cog", "go"));
    session.handle(chat(5, "", "Zone notice"));
    session.handle(chat(0, "Ace", "?help"));
    session.handle({ ...death(7, 4), pos_x: 11, pos_y: 12 });
    const flag = (carrier_id: number, team_id = 1) => ({ type: "FlagUpdate" as const, disable_all: false, flags: [{ flag_id: 2, carrier_id, pos_x: 5, pos_y: 6, team_id }] });
    session.handle(flag(-1));
    session.handle(flag(7));
    session.handle(flag(-1));
    session.handle(flag(8, 1));
    session.handle(flag(-1, 1));
    session.handle({ type: "ItemUsed", user_player: 8, target_vehicle: 4, item_id: 12, pos_x: 5, pos_y: 6, yaw: 0 });
    session.handle({ type: "ItemUsed", user_player: 7, target_vehicle: 7, item_id: 12, pos_x: 5, pos_y: 6, yaw: 0 });
    expect(events).toEqual([
      { type: "chat", x: 0, y: 0, chatSender: "Cog", chatMessage: "go", chatChannel: "team" },
      { type: "chat", x: 0, y: 0, chatSender: "", chatMessage: "Zone notice", chatChannel: "arena" },
      { type: "kill", x: 11, y: 12, killerName: "Ace", victimName: "Bolt", killerTeam: "player", victimTeam: "enemy" },
      { type: "flag", x: 70, y: 80, itemId: 2, killerName: "Bolt", action: "pickup" },
      { type: "flag", x: 5, y: 6, itemId: 2, killerName: "Bolt", action: "return" },
      { type: "flag", x: 0, y: 0, itemId: 2, killerName: "Cog", action: "pickup" },
      { type: "flag", x: 5, y: 6, itemId: 2, killerName: "Cog", action: "capture" },
      { type: "itemUse", x: 5, y: 6, itemId: 12, killerName: "Cog", victimName: "Ace", action: "repair" },
    ]);
    useReplayStore.getState().setPlaying(true);
    const feed = session.killFeed.length;
    session.handle(death(8, 7));
    expect(session.killFeed).toHaveLength(feed);
    useReplayStore.getState().reset();
    session.handle(death(8, 7));
    expect(session.killFeed).toHaveLength(feed + 1);
  });

  it("the ball's carrier tells the canvas whether the local player carries it", () => {
    const ballCalls: string[] = [];
    const { session } = world({}, { setLocalCarryingBall: (carrying) => void ballCalls.push(`ball ${carrying}`) });
    session.handle(enter(4, "Ace", 0, "Red"));
    const ball = (carrier: number) => session.handle({ type: "BallState", ball_id: 0, pos_x: 0, pos_y: 0, pos_z: 0, carrier_player_id: carrier });
    ball(4);
    ball(7);
    ball(-1);
    expect(ballCalls).toEqual(["ball true", "ball false", "ball false"]);
  });

  it("a crowned local player's kills renew the crown; uncrowned kills of crowned players are counted", () => {
    const { t, session } = world({ crownExpireSeconds: () => 30 });
    session.handle(enter(4, "Ace", 0, "Red"));
    session.handle(enter(7, "Bolt", 1, "Blue"));
    session.handle({ type: "SetCrowns", crown: true, player_ids: [7] });
    session.handle(death(7, 4));
    expect(session.crownKills).toBe(1);
    session.handle({ type: "SetCrowns", crown: true, player_ids: [4] });
    expect([session.ownCrownExpiry, session.crownKills]).toEqual([10_000 + 30_000, 0]);
    t.advance(5000);
    session.handle(death(7, 4));
    expect(session.ownCrownExpiry).toBe(15_000 + 30_000);
    session.handle({ type: "SetCrowns", crown: false, player_ids: [4] });
    expect(session.ownCrownExpiry).toBeNull();
  });

  it("counts friendly and enemy kills for the HUD and a game reset clears them", () => {
    const { t, session } = world();
    session.handle(enter(4, "Ace", 0, "Red"));
    session.handle(enter(7, "Bolt", 1, "Blue"));
    session.handle(enter(9, "Cane", 0, "Red"));
    session.handle(death(7, 9)); // a teammate's kill
    session.handle(death(9, 7)); // an enemy's kill
    session.handle(death(4, 5000)); // unknown killer of the local player
    expect(session.hud).toMatchObject({ netPlayerTeamKills: 1, netEnemyTeamKills: 2 });
    session.handle({ type: "GameReset" });
    expect(session.hud).toMatchObject({ netPlayerTeamKills: 0, netEnemyTeamKills: 0 });
    expect(t.lines.at(-1)).toEqual({ channel: "arena", text: "Game reset" });
  });

  it("offers a banner sent to the player with an action that hands it to the editor", () => {
    const offers: [string, string, () => void][] = [];
    const received: [string, number[]][] = [];
    const { session } = world({
      notify: (text, id, action) => void offers.push([text, id, action]),
      receiveBanner: (name, bytes) => void received.push([name, bytes]),
    });
    session.handle(enter(7, "Bolt", 1, "Blue"));
    session.handle({ type: "BannerData", player_id: 7, banner_data: [1, 2, 3] });
    session.handle({ type: "BannerData", player_id: 8, banner_data: [4] });
    expect(offers.map(([text, id]) => [text, id])).toEqual([
      ["Bolt sent you a banner", "banner_7_10000"],
      ["Player 8 sent you a banner", "banner_8_10000"],
    ]);
    offers[0][2]();
    expect(received).toEqual([["From Bolt", [1, 2, 3]]]);
  });
});

describe("zone files, away replies and bongs", () => {
  function withEnv(extra: Partial<SessionEnv>) {
    const t = setup();
    const env = (t.session as unknown as { env: SessionEnv }).env;
    return { t, session: new ClientSession({ ...env, ...extra }) };
  }

  it("loads the zone from its .cfg in the install folder, else the local server's assets, and remembers it", () => {
    localStorage.clear();
    const loads: [string, number][] = [];
    const { session } = withEnv({
      installPath: () => "C:\\Games\\Morvask",
      zoneAddress: () => "127.0.0.1:5000",
      connectionGen: () => 3,
      startZoneLoad: (path, gen) => void loads.push([path, gen]),
    });
    session.handle({ type: "AssetReady", assets: ["lvl.lvl", "Zone.CFG"] });
    expect(loads).toEqual([["C:/Games/Morvask/zone.cfg", 3]]);
    expect(JSON.parse(localStorage.getItem("zoneCfgByAddr")!)).toEqual({ "127.0.0.1:5000": "C:/Games/Morvask/zone.cfg" });

    const fromServer = withEnv({ installPath: () => "", localServerPath: () => "/srv/zone", startZoneLoad: (p) => void loads.push([p, 0]) });
    fromServer.session.handle({ type: "AssetReady", assets: ["Zone.cfg"] });
    expect(loads.at(-1)).toEqual(["/srv/zone/assets/Zone.cfg", 0]);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    withEnv({ startZoneLoad: () => loads.push(["never", 0]) }).session.handle({ type: "AssetReady", assets: ["z.cfg"] });
    expect(warn).toHaveBeenCalledWith("[Net] AssetReady but no Morvask/server path — cannot resolve z.cfg");
    expect(loads).toHaveLength(2);
  });

  it("answers private messages once per sender a minute while away and in a zone", () => {
    const sent: [string, string][] = [];
    const { t, session } = withEnv({ awayMessage: () => "", netState: () => "in_zone", sendPrivate: (to, text) => void sent.push([to, text]) });
    session.handle(chat(2, "Bolt", "you there?"));
    session.handle(chat(2, "Bolt", "hello?"));
    session.handle(chat(2, "Cane", "[Away] Cane is out"));
    t.advance(60_000);
    session.handle(chat(2, "bolt", "now?"));
    expect(sent).toEqual([
      ["Bolt", "[Away] Ace is away from the keyboard."],
      ["bolt", "[Away] Ace is away from the keyboard."],
    ]);
    expect(t.lines[1]).toEqual({ channel: "private", text: "-> Bolt: [Away] Ace is away from the keyboard." });
    expect(session.lastPmSender).toBe("bolt");
  });

  it("keeps the line's first sound as its marker when none can be played, and none on a line without sounds", () => {
    const { t, session } = withEnv({ playBong: () => false });
    session.handle({ type: "Chat", chat_type: 2, bong: 4, from: "Bolt", message: "psst %9" });
    session.handle({ type: "Chat", chat_type: 0, bong: 0, from: "Bolt", message: "100%" });
    expect(t.lines).toEqual([
      { channel: "private", text: "[PM] Bolt: psst", bong: 4 },
      { channel: "public", text: "Bolt> 100%" },
    ]);
  });

  it("plays the first bong that can be played and strips bong marks from the text", () => {
    const tried: number[] = [];
    const { t, session } = withEnv({ playBong: (n) => (tried.push(n), n === 12) });
    session.handle({ type: "Chat", chat_type: 0, bong: 0, from: "Bolt", message: "go %3go %12 %31" });
    expect(tried).toEqual([3, 12]);
    expect(t.lines).toEqual([{ channel: "public", text: "Bolt> go go %31", bong: 12 }]);
  });
});
