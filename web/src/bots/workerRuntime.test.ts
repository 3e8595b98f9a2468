import { describe, expect, it } from "vitest";
import type { BotSeat } from "./botHost";
import type { BotConfig, StartSpec } from "./botConfig";
import { inspectionOf, statusOf, unspawnedState, type BotReportState } from "./botStatus";
import { manualTimers } from "./testing/manualTimers";
import { bodylessBot, createProcessShim, createWorkerRuntime, type WorkerBot, type WorkerMessage } from "./workerRuntime";
import { createMemoryFs } from "./workerFiles";

const seat = (globalSeat: number): BotSeat => ({ alias: `Bot${globalSeat + 1}`, bindAddr: `127.0.0.${globalSeat + 2}`, botIndex: globalSeat % 6, globalSeat });

const spec = (seats: number[], extra: Partial<StartSpec> = {}): StartSpec => ({
  addr: "127.0.0.1:5000",
  serverXmlPath: "C:/srv/server.xml",
  preset: "hunt",
  bots: seats.map(seat),
  staggerMs: 1000,
  loginHoldMs: 0,
  arena: "",
  sayThoughts: false,
  rosterSize: 12,
  tripleThreat: null,
  hostSeat: 0,
  ...extra,
});

interface FakeBot extends WorkerBot {
  config: BotConfig;
  startedAt: number | null;
  stopped: boolean;
  state: BotReportState;
}

function harness(overrides: { failStart?: string; failStop?: string; failBuild?: string } = {}) {
  const clock = manualTimers();
  const posted: WorkerMessage[] = [];
  const files = createMemoryFs();
  const bots: FakeBot[] = [];
  const runtime = createWorkerRuntime({
    post: (m) => posted.push(m),
    files,
    timers: clock.timers,
    createBot: (config) => {
      if (config.alias === overrides.failBuild) throw new Error("no vehicle file");
      const bot: FakeBot = {
        config,
        startedAt: null,
        stopped: false,
        state: unspawnedState(config.alias, config.brain.name, config.skill),
        start: () => {
          if (config.alias === overrides.failStart) throw new Error("socket refused");
          bot.startedAt = clock.timers.now();
        },
        stop: () => {
          if (config.alias === overrides.failStop) throw new Error("already closed");
          bot.stopped = true;
        },
        status: () => statusOf(bot.state),
        inspect: (now) => inspectionOf(bot.state, now),
      };
      bots.push(bot);
      return bot;
    },
  });
  const logs = () => posted.filter((m) => m.t === "log").map((m) => (m as { text: string }).text);
  return { clock, posted, files, bots, runtime, logs };
}

describe("bot worker runtime", () => {
  it("stores the zone's files and folders on init and answers ready", () => {
    const h = harness();
    h.files.writeFile("/stale.txt", "old");
    h.runtime.handle({ t: "init", files: [["C:\\srv\\assets\\Zone.cfg", new TextEncoder().encode("[Soul]")]], dirs: ["C:\\srv", "C:\\srv\\empty"] });
    expect(h.posted).toEqual([{ t: "ready" }]);
    expect(h.files.readFile("c:/srv/assets/zone.cfg", "utf8")).toBe("[Soul]");
    expect(h.files.readdir("C:/srv")).toEqual(["assets", "empty"]);
    expect(h.files.exists("/stale.txt")).toBe(false);
  });

  it("starts each seat at seat × stagger + login hold, so the second worker's seats follow the first's", () => {
    const h = harness();
    h.runtime.handle({ t: "start", spec: spec([6, 7, 8], { loginHoldMs: 2500 }) });
    expect(h.posted).toContainEqual({ t: "started", count: 3 });
    h.clock.advance(9499);
    expect(h.bots.map((b) => b.startedAt)).toEqual([8500, null, null]);
    h.clock.advance(1);
    expect(h.bots.map((b) => b.startedAt)).toEqual([8500, 9500, null]);
    h.clock.advance(1000);
    expect(h.bots[2].startedAt).toBe(10500);
  });

  it("skips a bot that cannot be built and logs start and stop failures without losing the others", () => {
    const h = harness({ failBuild: "Bot1", failStart: "Bot2", failStop: "Bot3" });
    h.runtime.handle({ t: "start", spec: spec([0, 1, 2]) });
    expect(h.posted).toContainEqual({ t: "started", count: 2 });
    h.clock.advance(3000);
    h.runtime.handle({ t: "stop" });
    expect(h.logs()).toEqual(["Bot1: could not build (no vehicle file)", "Bot2: start failed (socket refused)", "Bot3: stop failed (already closed)"]);
    expect(h.posted.filter((m) => m.t === "log").every((m) => (m as { level: string }).level === "error")).toBe(true);
    expect(h.posted.at(-1)).toEqual({ t: "stopped" });
    expect(h.bots[0].stopped).toBe(true);
  });

  it("sends status every second while bots exist and stops every timer on stop", () => {
    const h = harness();
    h.runtime.handle({ t: "start", spec: spec([0, 1], { loginHoldMs: 60000 }) });
    h.clock.advance(2000);
    const statuses = h.posted.filter((m) => m.t === "status");
    expect(statuses).toHaveLength(2);
    expect(statuses[0]).toMatchObject({ bots: [{ alias: "Bot1", connected: false, team: -1 }, { alias: "Bot2" }] });
    h.runtime.handle({ t: "stop" });
    expect(h.clock.pendingCount()).toBe(0);
    h.clock.advance(120000);
    expect(h.bots.every((b) => b.startedAt === null)).toBe(true);
    expect(h.posted.filter((m) => m.t === "status")).toHaveLength(2);
  });

  it("a new start stops the bots of the previous one first", () => {
    const h = harness();
    h.runtime.handle({ t: "start", spec: spec([0]) });
    h.runtime.handle({ t: "start", spec: spec([1]) });
    expect(h.bots[0].stopped).toBe(true);
    expect(h.runtime.botCount()).toBe(1);
  });

  it("logs status changes once per change, never for a bot's first status", () => {
    const h = harness();
    h.runtime.handle({ t: "start", spec: spec([0]) });
    const bot = h.bots[0];
    h.clock.advance(1000);
    Object.assign(bot.state, { playerId: 4, alive: true, vehicleTypeId: 1, zoneDefaultVehicleId: 1, skill: "Marine", team: 0 });
    h.clock.advance(1000);
    h.clock.advance(1000);
    Object.assign(bot.state, { alive: false, ghost: true, vehicleTypeId: 9 });
    h.clock.advance(1000);
    expect(h.logs()).toEqual([
      'Bot1: class "Marine" was not granted — running the zone\'s default vehicle',
      "Bot1: PLAYING",
      "Bot1: vehicle 0 -> 1",
      "Bot1: dead / waiting to respawn",
      "Bot1: vehicle 1 -> 9 (GHOST)",
    ]);
  });

  it("answers an inspection with the bot's detail, null for an unknown alias", () => {
    const h = harness();
    h.runtime.handle({ t: "start", spec: spec([0]) });
    h.runtime.handle({ t: "inspect", alias: "Bot1", seq: 4 });
    h.runtime.handle({ t: "inspect", alias: "Nobody", seq: 5 });
    const answers = h.posted.filter((m) => m.t === "inspected") as { alias: string; seq: number; detail: { team: number; enemies: unknown[] } | null }[];
    expect(answers[0]).toMatchObject({ alias: "Bot1", seq: 4, detail: { team: -1, enemies: [], alive: false, brain: "hunt" } });
    expect(answers[1]).toEqual({ t: "inspected", alias: "Nobody", seq: 5, detail: null });
  });

  it("looks the zone's classes up in its own files for presets that need a class by name", () => {
    const clock = manualTimers();
    const asked: string[] = [];
    const configs: BotConfig[] = [];
    const runtime = createWorkerRuntime({
      post: () => {},
      files: createMemoryFs(),
      timers: clock.timers,
      createBot: (config) => (configs.push(config), bodylessBot(config)),
      classNames: (_, serverXmlPath) => (asked.push(serverXmlPath), ["Marine"]),
    });
    runtime.handle({ t: "start", spec: spec([0], { preset: "triple-threat" }) });
    expect(asked).toEqual(["C:/srv/server.xml"]);
    expect(configs[0].skill).toBe("Marine");
  });

  it("leaves messages without a known key to others", () => {
    const h = harness();
    expect([h.runtime.handle(null), h.runtime.handle({ t: "udp-data" }), h.runtime.handle("init")]).toEqual([false, false, false]);
    expect(h.posted).toEqual([]);
  });

  it("without bodies a start reports the failure per bot instead of pretending", () => {
    const clock = manualTimers();
    const posted: WorkerMessage[] = [];
    const runtime = createWorkerRuntime({ post: (m) => posted.push(m), files: createMemoryFs(), timers: clock.timers, createBot: bodylessBot });
    runtime.handle({ t: "start", spec: spec([0]) });
    clock.advance(0);
    expect(posted).toContainEqual({ t: "log", level: "error", text: "Bot1: start failed (bot bodies are not part of this build)" });
  });
});

describe("process shim", () => {
  it("ignores exit with a log line and gives a clock from the monotonic source", () => {
    const lines: string[] = [];
    const shim = createProcessShim((_, text) => lines.push(text), () => 1500.25);
    shim.exit(3);
    expect(lines).toEqual(["[nodeShim] process.exit(3) ignored in the app"]);
    expect(shim.hrtime()).toEqual([1, 500250000]);
    expect(shim.hrtime.bigint()).toBe(1500250000n);
    expect([shim.pid, shim.platform, shim.env]).toEqual([0, "browser", {}]);
  });
});
