import { describe, expect, it } from "vitest";
import { createBody, vehicleParams } from "../physics";
import { mulberry32 } from "../random";
import { defaultVisionTable } from "../terrain";
import { createBotSystem, stepBots, type BotFrame, type BotSystem } from "./botBrain";
import { defaultBotSettings, type BotActor, type BotSettings } from "./botTypes";
import { makeOrder } from "./orders";
import type { BotObjectiveWorld } from "./objectiveStep";
import type { NavGrid } from "../gridPath";
import type { FlagState } from "../world/mapObjects";

function actor(name: string, team: "player" | "enemy", x: number, y: number, over: Partial<BotActor> = {}): BotActor {
  return { name, team, alive: true, hp: 100, maxHp: 100, energy: 0, maxEnergy: 0, body: createBody(x, y), isNetPlayer: false, isBot: true, orderQueue: [], lastDamagedByIdx: -1, lastDamagedTime: 0, vehicleId: 0, orbitAngle: 0, ...over };
}

function world(actors: BotActor[], settings: Partial<BotSettings> = {}, objectives?: BotObjectiveWorld, grid: NavGrid | null = null) {
  const sys: BotSystem = createBotSystem({ ...defaultBotSettings(), ...settings });
  const logs: string[] = [];
  let now = 0;
  const frame = (): BotFrame => ({
    actors, player: { x: 0, y: 0, vx: 0, vy: 0, alive: false, spectating: true, hp: 0, maxHp: 1 }, level: null, vision: defaultVisionTable(), grid,
    now, dtMs: 16, speed: 1, clock: () => 0, random: mulberry32(4), mapWidthPx: 4000, mapHeightPx: 4000, spawn: { x: 100, y: 100 },
    vehicleOf: () => ({ params: vehicleParams(), losDistance: 256, losAngle: 0, losXRay: false, physicalRadius: 12 }),
    weaponInfo: () => null, respawnPoint: () => ({ x: 100, y: 100 }), fire: () => {}, log: (l) => logs.push(l), objectives,
  });
  const run = (ms: number) => {
    for (const end = now + ms; now < end; now += 16) stepBots(sys, frame());
  };
  return { sys, logs, run };
}

describe("offline bot brains", () => {
  it("\"stationary\" bots never move on their own but follow orders", () => {
    const bot = actor("A", "player", 500, 500);
    const foe = actor("F", "enemy", 800, 500, { isBot: false });
    const { run } = world([bot, foe]);
    run(2000);
    expect([bot.body.x, bot.body.y]).toEqual([500, 500]);
    bot.orderQueue.push(makeOrder("move", 100, 2000, { targetX: 500, targetY: 700 }));
    let nearest = Infinity;
    for (let t = 0; t < 200 && bot.orderQueue.length; t++) {
      run(16);
      nearest = Math.min(nearest, Math.hypot(bot.body.x - 500, bot.body.y - 700));
    }
    // Done within 30 px; the order is gone and the bot drifts on under its own friction.
    expect(nearest).toBeLessThanOrEqual(30);
    expect(bot.orderQueue).toEqual([]);
  });

  it("a badly hurt bot next to an enemy queues a priority-90 flee and runs from it", () => {
    const bot = actor("A", "player", 500, 500, { hp: 10 });
    const foe = actor("F", "enemy", 700, 500, { isBot: false });
    const { run } = world([bot, foe], { aiBehavior: "chase", loadout: [] });
    run(100);
    expect(bot.orderQueue[0]).toMatchObject({ type: "flee", priority: 90 });
    expect(bot.orderQueue[0].expiresAt - bot.orderQueue[0].issuedAt).toBe(3000);
    run(1500);
    expect(bot.body.x).toBeLessThan(480);
  });

  it("chasing bots close in on the enemy they see", () => {
    const bot = actor("A", "player", 200, 500);
    const foe = actor("F", "enemy", 1000, 500, { isBot: false });
    const { run } = world([bot, foe], { aiBehavior: "chase" });
    run(3000);
    expect(bot.body.x).toBeGreaterThan(400);
    expect(bot.brain!.seen).toEqual([1]);
  });

  it("a dead bot revives after the respawn delay with a fresh brain and no orders", () => {
    const bot = actor("A", "player", 500, 500, { alive: false, hp: 0 });
    bot.orderQueue.push(makeOrder("hold", 100, 0));
    const { run } = world([bot], { respawnDelayMs: 1000 });
    run(990);
    expect(bot.alive).toBe(false);
    run(100);
    expect(bot).toMatchObject({ alive: true, hp: 100, orderQueue: [] });
    expect([bot.body.x, bot.body.y]).toEqual([100, 100]);
  });

  it("resets a bot whose motion went non-finite, with its log lines", () => {
    const bot = actor("A", "player", 500, 500);
    const { run, logs } = world([bot]);
    run(16);
    bot.body.vx = NaN;
    bot.body.x = NaN;
    run(16);
    expect([bot.body.x, bot.body.y, bot.body.vx]).toEqual([500, 500, 0]);
    expect(logs.some((l) => l.startsWith("[NaN BOT PRE-FRICTION]"))).toBe(true);
    expect(logs.some((l) => l.startsWith("[OOB BOT AI]"))).toBe(true);
  });

  it("capture the flag: a bot fetches the enemy flag and carries it home, past a far enemy", () => {
    const bot = actor("A", "player", 300, 500);
    const far = actor("F", "enemy", 1000, 900, { isBot: false });
    const flag = (id: number, x: number, ownerTeam: number): FlagState => ({
      id, x, y: 500, homeX: x, homeY: 500, isCarried: false, carriedByBotIdx: -1, dropTimer: 0, pickupCooldown: 0, ownerTeam, pickupDelay: 0, dropDelay: 0,
      flagOwnedWhenCarried: false, flagOwnedWhenDropped: false, carriable: true, netInactive: false, lastCarrierId: -1,
    });
    const flags = [flag(1, 1100, 2), flag(2, 200, 1)];
    const objectives: BotObjectiveWorld = { flags, teamOf: (a) => (a.team === "player" ? 1 : 2), baseOf: () => ({ x: 200, y: 500, closedSwitch: null }) };
    const { run, sys } = world([bot, far], { aiBehavior: "chase" }, objectives);
    run(100);
    expect(bot.orderQueue[0]).toMatchObject({ type: "capture_flag", priority: 45, targetIdx: 1 });
    let carried = -1;
    for (let t = 0; t < 400 && carried < 0; t++) {
      run(50);
      if (flags[0].isCarried) carried = t;
    }
    expect(flags[0].carriedByBotIdx).toBe(0);
    expect(sys.objectives.teams.get(1)?.flagCarrierIdx).toBe(-1);
    run(1100);
    expect(sys.objectives.teams.get(1)?.flagCarrierIdx).toBe(0);
    expect(bot.orderQueue[0]).toMatchObject({ type: "deliver_flag" });
    run(15000);
    expect(Math.hypot(bot.body.x - 200, bot.body.y - 500)).toBeLessThan(150);
    expect([flags[0].x, flags[0].y]).toEqual([bot.body.x, bot.body.y]);
  });

  it("a tactical hold takes the cover by the wall and peeks at the enemy from there, in turns", () => {
    // A wall column at tile x 20; the bot stands two tiles left of it, the enemy far to the right.
    const tiles = new Uint8Array(40 * 40);
    for (let y = 5; y < 35; y++) tiles[y * 40 + 20] = 1;
    const bot = actor("A", "player", 18 * 16 + 8, 20 * 16 + 8);
    const foe = actor("F", "enemy", 30 * 16, 20 * 16 + 8, { isBot: false });
    const { run } = world([bot, foe], { aiBehavior: "chase", weaponSwitchMode: "tactical" }, undefined, { width: 40, height: 40, tiles });
    bot.orderQueue.push(makeOrder("hold", 100, 0));
    const phases = new Set<string>();
    let leaned = 0;
    for (let t = 0; t < 300; t++) {
      run(16);
      if (bot.brain?.peek) phases.add(bot.brain.peek.phase);
      const p = bot.brain?.peek;
      if (p?.phase === "peeking") leaned = Math.max(leaned, Math.hypot(bot.body.x - p.originX, bot.body.y - p.originY));
    }
    expect([...phases]).toEqual(expect.arrayContaining(["behind_cover", "peeking", "retreating"]));
    const cover = bot.brain!.peek!;
    // The cover touches the wall; the bot leans out (round the wall, toward the enemy) and comes back.
    expect(tiles[Math.floor(cover.originY / 16) * 40 + Math.floor(cover.originX / 16) + 1]).toBe(1);
    expect(leaned).toBeGreaterThan(3);
    bot.orderQueue.length = 0;
    run(48);
    expect(bot.brain!.peek).toBeNull();
  });
});
