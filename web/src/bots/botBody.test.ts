import { describe, expect, it } from "vitest";
import type { BotEvent } from "../net/zoneLink";
import { mulberry32 } from "../game/random";
import { createBotBody } from "./botBody";
import { decisionOffset, levelOfDetail } from "./bodyTiming";
import { botConfigFor, type BotConfig, type StartSpec } from "./botConfig";
import { directBrainFactory } from "./directBrain";
import type { BrainFactory, Intent } from "./brainSeam";
import { fakeClient } from "./testing/fakeClient";
import { manualTimers } from "./testing/manualTimers";
import { createMemoryFs } from "./workerFiles";
import { BULLETS_ID, FIXTURE_SERVER_XML, fixtureZoneFiles, MARINE_SKILL_ID, RIFLE_ID, SCOUT_SKILL_ID } from "./testing/zoneFixture";

const spec: StartSpec = {
  addr: "127.0.0.1:5000",
  serverXmlPath: "C:/srv/server.xml",
  preset: "hunt",
  bots: [],
  staggerMs: 1000,
  loginHoldMs: 0,
  arena: "main",
  sayThoughts: false,
  rosterSize: 4,
  tripleThreat: null,
  hostSeat: 0,
};

function harness(zone = false, brainFactory: BrainFactory = directBrainFactory, withObjects = false, over: Partial<BotConfig> = {}) {
  const clock = manualTimers();
  const net = fakeClient();
  const lines: [string, string][] = [];
  const base = botConfigFor({ ...spec, serverXmlPath: FIXTURE_SERVER_XML }, { alias: "Bot1", bindAddr: "127.0.0.2", botIndex: 0, globalSeat: 0 }, { log: () => {} });
  const config = { ...(zone ? { ...base, skill: "Marine", dynamicSkill: false } : base), ...over };
  const bot = createBotBody(config, {
    client: net.client,
    files: zone ? fixtureZoneFiles({ objects: withObjects }) : createMemoryFs(),
    timers: clock.timers,
    log: (level, text) => lines.push([level, text]),
    random: mulberry32(7),
    brainFactory,
  });
  return { clock, net, bot, lines };
}

const enter = (player_id: number, alias: string, team_id: number): BotEvent => ({ type: "PlayerEnter", player_id, alias, team_name: "", squad_name: "", vehicle_type_id: 1, team_id });
const bind = (vehicle_id: number, spectator = false): BotEvent => ({ type: "BindVehicle", vehicle_id, vehicle2_id: 0, inhabitant_id: 5, is_spectator_vehicle: spectator });
const spawnWarp: BotEvent = { type: "PlayerWarpEx", warp_flags: 4, invuln_time: 0, position_x: 400, position_y: 300, warp_radius: 0, energy: 0, yaw: 60 };

/** Brings a bot to the arena as player 5 of team 1, confirmed and spawned. */
function playing(brainFactory?: BrainFactory) {
  const h = harness(false, brainFactory);
  h.bot.start();
  h.net.deliver({ type: "Connected" }, { type: "LoginResult", success: true, message: "" }, { type: "AssetReady", assets: [] }, { type: "ArenaEntered" }, enter(5, "bot1", 1));
  h.clock.advance(300);
  h.net.deliver(bind(77), spawnWarp);
  // the request to play holds updates back for 1500 ms
  h.clock.advance(1500);
  return h;
}

describe("bot body: connection and entry", () => {
  it("connects on its own loopback address, logs in without a ticket, joins the arena and asks to play", () => {
    const h = harness();
    h.bot.start();
    expect(h.net.calls).toEqual([["connect", "native-udp", "127.0.0.1:5000", "127.0.0.2"]]);
    expect(h.lines[0][1]).toMatch(/^⚠ NO ZONE ASSETS/);
    h.net.deliver({ type: "Connected" });
    expect(h.net.named("login")).toEqual([["login", "Bot1", ""]]);
    h.net.deliver({ type: "LoginResult", success: true, message: "" }, { type: "AssetReady", assets: [] });
    expect(h.net.named("joinArena")).toEqual([["joinArena", "main"]]);
    h.net.deliver({ type: "ArenaEntered" }, enter(5, "BOT1", 1));
    expect(h.net.named("allowSpectator")).toEqual([["allowSpectator", true, 0]]);
    h.clock.advance(210);
    expect(h.net.named("playerJoin")).toEqual([]);
    h.clock.advance(20);
    expect(h.net.named("playerJoin")).toEqual([["playerJoin", 5]]);
    expect(h.bot.status()).toMatchObject({ connected: true, alive: false, team: 1 });
  });

  it("retries a throttled login while still connected and stops on any other refusal", () => {
    const h = harness();
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "LoginResult", success: false, message: "Please WAIT 10 seconds" });
    h.clock.advance(10400);
    expect(h.net.named("login")).toHaveLength(1);
    h.clock.advance(2200);
    expect(h.net.named("login")).toHaveLength(2);
    h.net.deliver({ type: "LoginResult", success: false, message: "banned" });
    expect(h.lines).toContainEqual(["error", "login REJECTED: banned"]);
    expect(h.net.named("disconnect")).toHaveLength(1);
  });

  it("spaces unanswered requests to play 6 s apart and resynchronises with player-join -1 on every third", () => {
    const h = harness();
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    h.clock.advance(6000 * 4 + 300);
    expect(h.net.named("playerJoin").map((c) => c[1])).toEqual([5, 5, -1, 5, 5]);
    expect(h.lines.map((l) => l[1])).toContain("unspec unanswered 2× — forcing spec resync (CS_PlayerJoin -1) first");
    h.clock.advance(29000);
    expect(h.net.named("playerJoin")).toHaveLength(5);
    h.clock.advance(1000);
    expect(h.net.named("playerJoin")).toHaveLength(6);
  });

  it("stops for good on a disconnection", () => {
    const h = harness();
    h.bot.start();
    h.net.deliver({ type: "Disconnected", reason: "Connect timeout (no server response)" });
    expect(h.lines).toContainEqual(["error", "disconnected: Connect timeout (no server response)"]);
    h.net.deliver({ type: "Connected" });
    expect(h.net.named("login")).toEqual([]);
  });
});

describe("bot body: playing", () => {
  it("spawns on the spawn warp and sends vehicle updates every 250 ms while idle", () => {
    const h = playing();
    expect(h.bot.state()).toMatchObject({ phase: "spawned", alive: true, spawnCount: 1, x: 400, y: 300 });
    h.net.clear();
    h.clock.advance(1000);
    const updates = h.net.named("update");
    expect(updates.length).toBeGreaterThanOrEqual(4);
    expect(updates.length).toBeLessThanOrEqual(5);
    expect(updates[0][1]).toMatchObject({ positionX: 400, positionY: 300, yaw: 60, itemId: 0 });
    expect(h.bot.status()).toMatchObject({ alive: true, x: 400, y: 300 });
    h.clock.advance(30000);
    expect(h.lines.filter(([, text]) => text.startsWith("[ping] "))).toEqual([["info", "[ping] last=0ms avg=0ms lod=1"]]);
  });

  it("drives toward an enemy it sees, updating faster while moving", () => {
    const h = playing();
    h.net.deliver(enter(9, "Rival", 2), {
      type: "PlayerUpdate", player_id: 9, vehicle_id: 3, position_x: 1400, position_y: 300, position_z: 0, velocity_x: 0, velocity_y: 0, velocity_z: 0, direction: 0, health: 100, yaw: 0, item_id: 0, tick_update: 0, cloaked: false,
    } as BotEvent);
    h.net.clear();
    h.clock.advance(1500);
    expect(h.bot.state().x).toBeGreaterThan(400);
    expect(h.net.named("update").length).toBeGreaterThan(10);
    expect(h.bot.inspect(h.clock.timers.now()).enemies).toEqual([{ x: 1400, y: 300, hp: 100, d: expect.any(Number) }]);
  });

  it("reverts to the spectator stream when no spawn warp follows the confirmation within 4 s", () => {
    const h = harness();
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    h.clock.advance(300);
    h.net.deliver(bind(77));
    expect(h.bot.state().confirmed).toBe(true);
    h.clock.advance(4000);
    expect(h.bot.state().confirmed).toBe(false);
    expect(h.lines.map((l) => l[1])).toContain("unspec confirmed but no spawn warp within 4s (server spawn failed?) — reverting to spectator stream + retrying");
  });

  it("dies with its vehicle, streams zeroed updates while dead and is alive again at the next spawn warp", () => {
    const h = playing();
    h.net.deliver({ type: "VehicleDeath", kill_type: 0, player_id: 5, vehicle_id: 77, killer_id: 9, points: 0, personal_points: 0, personal_exp: 0, personal_cash: 0, pos_x: 0, pos_y: 0, pos_z: 0, yaw: 0 });
    expect(h.bot.status().alive).toBe(false);
    h.net.clear();
    h.clock.advance(1000);
    const dead = h.net.named("update");
    expect(dead.length).toBeGreaterThanOrEqual(3);
    expect(dead.every((c) => (c[1] as { health: number }).health === 0)).toBe(true);
    h.net.deliver({ type: "PlayerUpdate", player_id: 5, vehicle_id: 77, position_x: 640, position_y: 480, position_z: 0, velocity_x: 0, velocity_y: 0, velocity_z: 0, direction: 0, health: 0, yaw: 0, item_id: 0, tick_update: 0, cloaked: false } as BotEvent);
    expect(h.bot.status()).toMatchObject({ x: 640, y: 480 });
    h.net.deliver({ ...spawnWarp, warp_flags: 0 } as BotEvent);
    expect(h.bot.state()).toMatchObject({ phase: "spawned", alive: true, spawnCount: 2 });
  });

  it("enters a vehicle the brain names when it stands within 48 px, and refuses one farther away", () => {
    let wanted: Intent = {};
    const h = playing(() => ({ name: "test", decide: () => wanted }));
    const car = (vehicle_id: number, pos_x: number) => ({ vehicle_type: "Car" as const, vehicle_id, type_id: 6, owner_id: 0, pos_x, pos_y: 300, health: 100 });
    h.net.deliver({ type: "VehiclesUpdate", vehicles: [car(40, 460), car(41, 430)] });
    wanted = { enterVehicle: 40 };
    h.clock.advance(100);
    expect(h.lines).toContainEqual(["info", "enter vehicle 40 refused: too far (60 > 48)"]);
    h.net.clear();
    wanted = { enterVehicle: 41 };
    h.clock.advance(100);
    expect(h.net.named("playerJoin")).toEqual([["playerJoin", 41]]);
    wanted = {};
    h.net.deliver(bind(41));
    expect(h.lines).toContainEqual(["info", "riding vehicle 41"]);
    expect(h.bot.observe().riding).toBe(true);
    // The ride dies under the bot: it goes on on foot, and resyncs when the server still shows the ride alive.
    h.net.deliver({ type: "VehicleDeath", kill_type: 0, player_id: 5, vehicle_id: 41, killer_id: 9, points: 0, personal_points: 0, personal_exp: 0, personal_cash: 0, pos_x: 0, pos_y: 0, pos_z: 0, yaw: 0 });
    expect(h.bot.state()).toMatchObject({ phase: "spawned", alive: true });
    expect(h.bot.observe().riding).toBe(false);
    h.net.deliver({ type: "VehiclesUpdate", vehicles: [car(41, 430)] });
    h.net.clear();
    h.clock.advance(700);
    expect(h.net.named("playerJoin")).toEqual([["playerJoin", 77]]);
    expect(h.lines).toContainEqual(["info", "ride-death eject: ride still alive server-side after 700ms — sent resync join to base"]);
  });

  it("an unspawned bot is inspected with team -1 and no enemies", () => {
    const h = harness();
    expect(h.bot.inspect(0)).toMatchObject({ alias: "Bot1", team: -1, alive: false, enemies: [] });
  });
});

describe("bot body: on a zone", () => {
  const rival = (x: number, y: number): BotEvent[] => [
    enter(9, "Rival", 2),
    { type: "PlayerUpdate", player_id: 9, vehicle_id: 3, position_x: x, position_y: y, position_z: 0, velocity_x: 0, velocity_y: 0, velocity_z: 0, direction: 0, health: 100, yaw: 0, item_id: 0, tick_update: 0, cloaked: false } as BotEvent,
  ];

  function arrive() {
    const h = harness(true);
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "LoginResult", success: true, message: "" }, { type: "AssetReady", assets: [] }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    return h;
  }

  it("buys its class before asking to play and asks once the server lists the skill", () => {
    const h = arrive();
    expect(h.lines.filter(([level]) => level !== "info")).toEqual([]);
    h.clock.advance(230);
    expect(h.net.named("shopSkill")).toEqual([["shopSkill", MARINE_SKILL_ID]]);
    h.clock.advance(1000);
    expect(h.net.named("playerJoin")).toEqual([]);
    h.net.deliver({ type: "Skills", experience: 0, experience_remaining: 0, skill_ids: [1, MARINE_SKILL_ID] });
    h.clock.advance(20);
    expect(h.lines).toContainEqual(["info", `server confirms we own skill ${MARINE_SKILL_ID} (owned: [1, ${MARINE_SKILL_ID}])`]);
    expect(h.net.named("playerJoin")).toEqual([["playerJoin", 5]]);
    expect(h.bot.inspect(0).build.arsenal).toEqual([{ id: RIFLE_ID, name: "Rifle" }]);
  });

  it("resends an unconfirmed class every 3 s and asks to play 4 s after the first purchase", () => {
    const h = arrive();
    h.clock.advance(230 + 3000);
    expect(h.net.named("shopSkill")).toHaveLength(2);
    expect(h.net.named("playerJoin")).toEqual([]);
    h.clock.advance(1000);
    expect(h.net.named("playerJoin")).toEqual([["playerJoin", 5]]);
  });

  it("buys its loadout once spawned, fires at an enemy in reach with the update sent at once, and stays inside the walls", () => {
    const h = arrive();
    h.net.deliver({ type: "Skills", experience: 0, experience_remaining: 0, skill_ids: [MARINE_SKILL_ID] });
    h.clock.advance(300);
    h.net.deliver(bind(77), { ...spawnWarp, position_x: 100, position_y: 100 } as BotEvent);
    h.clock.advance(1500);
    expect(h.net.named("shop")).toEqual([
      ["shop", RIFLE_ID, 1],
      ["shop", BULLETS_ID, 90],
    ]);
    h.net.deliver({ type: "PlayerState", cash: 0, experience: 0, experience_remaining: 0, inventory: [[RIFLE_ID, 1], [BULLETS_ID, 90]] }, ...rival(100, 300));
    h.clock.advance(2000);
    const shots = h.net.named("update").filter((c) => (c[1] as { itemId: number }).itemId === RIFLE_ID);
    expect(shots.length).toBeGreaterThan(3);
    expect(h.bot.observe().inventory.get(BULLETS_ID)).toBe(90 - shots.length);
    h.net.deliver(...rival(2000, 100));
    h.clock.advance(5000);
    expect(h.bot.state().x).toBeLessThan(47 * 16);
    expect(h.bot.state().x).toBeGreaterThan(700);
  });
});

describe("bot body: map objects", () => {
  it("opens a switch it spawns beside, asks for a flag within reach and shows the brain its portals, switches and doors", () => {
    const h = harness(true, () => ({ name: "still", decide: () => ({}) }), true);
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    h.net.deliver({ type: "Skills", experience: 0, experience_remaining: 0, skill_ids: [MARINE_SKILL_ID] });
    h.clock.advance(300);
    h.net.deliver(bind(77), { ...spawnWarp, position_x: 360, position_y: 220 } as BotEvent);
    h.net.deliver({ type: "FlagUpdate", disable_all: false, flags: [{ flag_id: 301, carrier_id: -1, pos_x: 380, pos_y: 250, team_id: 2 }] });
    h.clock.advance(1000);
    expect(h.net.named("switch")).toEqual([["switch", true, 200]]);
    expect(h.net.named("flag")).toEqual([["flag", true, 301, true]]);
    h.clock.advance(600);
    expect(h.net.named("switch")).toHaveLength(2);
    expect(h.net.named("flag")).toHaveLength(2);
    const seen = h.bot.observe();
    expect(seen.portals.map((p) => p.id)).toEqual([400, 403]);
    expect(seen.switches.map((s) => s.doorIds)).toEqual([[100, 101]]);
    expect(seen.doors).toHaveLength(2);
    expect(seen.lioFlags).toEqual([{ id: 301, x: 380, y: 250, team: 2, carrierId: 0 }]);
  });
});

describe("bot body: class re-roll", () => {
  it("re-rolls a random class the zone never grants to one not yet denied, and buys that instead", () => {
    const clock = manualTimers();
    const net = fakeClient();
    const lines: string[] = [];
    const base = botConfigFor({ ...spec, serverXmlPath: FIXTURE_SERVER_XML }, { alias: "Bot1", bindAddr: "127.0.0.2", botIndex: 0, globalSeat: 0 }, { log: () => {} });
    const bot = createBotBody({ ...base, skill: null, dynamicSkill: true }, { client: net.client, files: fixtureZoneFiles({ scout: true }), timers: clock.timers, log: (_, text) => lines.push(text), random: mulberry32(7), brainFactory: directBrainFactory });
    bot.start();
    net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    clock.advance(230 + 3000 * 5);
    const [first, ...rest] = net.named("shopSkill").map((c) => c[1]);
    const other = first === MARINE_SKILL_ID ? SCOUT_SKILL_ID : MARINE_SKILL_ID;
    expect(rest.slice(0, 3)).toEqual([first, first, first]);
    expect(lines.filter((l) => l.startsWith("class re-roll"))).toHaveLength(1);
    expect(rest[3]).toBe(other);
  });
});

describe("bot body: round host", () => {
  it("a lone host sends its commands in order once spawned, never logging them, and skips the level of detail", () => {
    const h = harness(false, () => ({ name: "still", decide: () => ({}) }), false, { serverCommands: ["*auth secret", "*ac random s 5"], rosterSize: 1 });
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    h.clock.advance(300);
    h.net.deliver(bind(77), spawnWarp);
    h.clock.advance(1400);
    expect(h.net.named("chat")).toEqual([]);
    h.clock.advance(1400);
    expect(h.net.named("chat")).toEqual([
      ["chat", 0, "*auth secret"],
      ["chat", 0, "*ac random s 5"],
    ]);
    expect(h.lines.filter(([, text]) => text.includes("secret"))).toEqual([]);
  });
});

describe("bot body: server notices", () => {
  it("counts an item the zone says it added, and notes anti-warp and round broadcasts", () => {
    const h = harness(true);
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1));
    h.clock.advance(500);
    h.net.deliver({ type: "ArenaMessage", colour: 0, timer: 0, message: "Bullets has been added to your inventory" });
    h.net.deliver({ type: "ArenaMessage", colour: 0, timer: 0, message: "Round 1/3 - Location: Hub" }, { type: "Chat", chat_type: 0, bong: 0, from: "", message: "antiwarp on" });
    expect(h.bot.observe().inventory.get(BULLETS_ID)).toBe(1);
    expect(h.bot.state()).toMatchObject({ lastRoundMs: 500, antiWarpUntilMs: 3000 });
  });
});

describe("bot body: taking fire", () => {
  it("takes the damage of an enemy's shots, reports its own death and names the killer", () => {
    const h = harness(true, () => ({ name: "still", decide: () => ({}) }));
    h.bot.start();
    h.net.deliver({ type: "Connected" }, { type: "ArenaEntered" }, enter(5, "Bot1", 1), enter(9, "Rival", 2));
    h.net.deliver({ type: "Skills", experience: 0, experience_remaining: 0, skill_ids: [MARINE_SKILL_ID] });
    h.clock.advance(300);
    h.net.deliver(bind(77), { ...spawnWarp, position_x: 300, position_y: 100 } as BotEvent);
    h.clock.advance(1500);
    const shoot = (stamp: number) =>
      h.net.deliver({ type: "PlayerUpdate", player_id: 9, vehicle_id: 3, position_x: 100, position_y: 100, position_z: 0, velocity_x: 0, velocity_y: 0, velocity_z: 0, direction: 0, health: 100, yaw: 60, item_id: RIFLE_ID, tick_update: stamp, cloaked: false } as BotEvent);
    // stamps run 800 ms behind arrival: the shots are fresh
    shoot(h.clock.timers.now() - 800);
    h.clock.advance(700);
    expect(h.bot.state().hp).toBe(800);
    for (let i = 1; i <= 8; i++) {
      shoot(h.clock.timers.now() - 800);
      h.clock.advance(700);
    }
    expect(h.net.named("death")).toEqual([["death", 0, 9, 77, expect.any(Number), expect.any(Number)]]);
    expect(h.lines).toContainEqual(["info", "DIED (hp=0, killer=p9) → CS_PlayerDeath killType=0; awaiting respawn"]);
    expect(h.bot.status().alive).toBe(false);
  });
});

describe("bot body: timing", () => {
  it("spreads decisions over ten slots and thins them by distance to real players", () => {
    expect(new Set(["Bot1", "Bot2", "Bot3", "Bot4", "Bot5", "Bot6", "Bot7", "Bot8"].map(decisionOffset)).size).toBeGreaterThan(3);
    expect([levelOfDetail(null, false), levelOfDetail(1999, false), levelOfDetail(3000, false), levelOfDetail(5000, false), levelOfDetail(5000, true)]).toEqual([1, 1, 2, 8, 2]);
  });
});
