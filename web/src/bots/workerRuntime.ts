// The bot worker's runtime: its message table (init, start, inspect, stop), the start schedule
// that spaces logins 1000 ms apart in seat order across every worker, the status feed every
// second and the host's log. Timers, the clock and the bots are handed in, so it runs anywhere.
import { errorText } from "../lib/errorText";
import type { BotStatus } from "./botHost";
import { botConfigFor, type BotConfig, type StartSpec } from "./botConfig";
import { createStatusNarrator, inspectionOf, statusOf, unspawnedState, type InspectionDetail } from "./botStatus";
import type { MemoryFs } from "./workerFiles";

export type LogLevel = "info" | "warn" | "error";

export type WorkerMessage =
  | { t: "ready" }
  | { t: "started"; count: number }
  | { t: "inspected"; alias: unknown; seq: unknown; detail: InspectionDetail | null }
  | { t: "stopped" }
  | { t: "status"; bots: BotStatus[] }
  | { t: "log"; level: LogLevel; text: string };

export interface WorkerTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  now(): number;
}

/** What the runtime needs of a bot body. */
export interface WorkerBot {
  start(): void | Promise<void>;
  stop(): void;
  status(): BotStatus;
  inspect(nowMs: number): InspectionDetail;
}

export interface BotContext {
  files: MemoryFs;
  timers: WorkerTimers;
  log: (level: LogLevel, text: string) => void;
}

export type BotFactory = (config: BotConfig, context: BotContext) => WorkerBot;

export interface WorkerRuntimeDeps {
  post: (message: WorkerMessage) => void;
  files: MemoryFs;
  timers: WorkerTimers;
  createBot: BotFactory;
  /** The zone's class names, for presets that look a class up by name. */
  classNames?: (files: MemoryFs, serverXmlPath: string) => string[];
}

export const STATUS_INTERVAL_MS = 1000;

interface RunningBot {
  alias: string;
  bot: WorkerBot;
  seat: number;
}

export function createWorkerRuntime(deps: WorkerRuntimeDeps) {
  const { post, files, timers } = deps;
  let bots: RunningBot[] = [];
  let startTimers: unknown[] = [];
  let statusTimer: unknown = null;
  let narrate = createStatusNarrator();

  const log = (level: LogLevel, text: string) => post({ t: "log", level, text });

  const sendStatus = () => {
    const statuses: BotStatus[] = [];
    for (const { alias, bot } of bots) {
      try {
        const status = bot.status();
        statuses.push(status);
        for (const line of narrate(status)) post({ t: "log", ...line });
      } catch (err) {
        log("error", `${alias}: status failed (${errorText(err)})`);
      }
    }
    post({ t: "status", bots: statuses });
  };

  const stopAll = () => {
    for (const timer of startTimers) timers.clearTimeout(timer);
    startTimers = [];
    if (statusTimer !== null) timers.clearInterval(statusTimer);
    statusTimer = null;
    for (const { alias, bot } of bots) {
      try {
        bot.stop();
      } catch (err) {
        log("error", `${alias}: stop failed (${errorText(err)})`);
      }
    }
    bots = [];
  };

  const launch = (spec: StartSpec) => {
    stopAll();
    narrate = createStatusNarrator();
    for (const seat of spec.bots ?? []) {
      let bot: WorkerBot;
      try {
        const config = botConfigFor(spec, seat, {
          classNames: deps.classNames ? () => deps.classNames!(files, spec.serverXmlPath) : undefined,
          log: (level, text) => log(level, `${seat.alias}: ${text}`),
        });
        bot = deps.createBot(config, { files, timers, log: (level, text) => log(level, `${seat.alias}: ${text}`) });
      } catch (err) {
        log("error", `${seat.alias}: could not build (${errorText(err)})`);
        continue;
      }
      const entry: RunningBot = { alias: seat.alias, bot, seat: seat.globalSeat };
      bots.push(entry);
      const delay = seat.globalSeat * (spec.staggerMs ?? 1000) + (spec.loginHoldMs ?? 0);
      const timer = timers.setTimeout(() => {
        startTimers = startTimers.filter((t) => t !== timer);
        const fail = (err: unknown) => log("error", `${entry.alias}: start failed (${errorText(err)})`);
        try {
          const started = entry.bot.start();
          if (started instanceof Promise) started.catch(fail);
        } catch (err) {
          fail(err);
        }
      }, delay);
      startTimers.push(timer);
    }
    if (bots.length > 0) statusTimer = timers.setInterval(sendStatus, STATUS_INTERVAL_MS);
    return bots.length;
  };

  const inspect = (alias: unknown): InspectionDetail | null => {
    const entry = bots.find((b) => b.alias === alias);
    if (!entry) return null;
    try {
      return entry.bot.inspect(timers.now());
    } catch (err) {
      log("warn", `${entry.alias}: inspection failed (${errorText(err)})`);
      return null;
    }
  };

  /** Answers one host message; returns false for messages that are not the worker's. */
  const handle = (data: unknown): boolean => {
    if (typeof data !== "object" || data === null || !("t" in data)) return false;
    const message = data as { t: unknown; files?: [string, Uint8Array][]; dirs?: string[]; spec?: StartSpec; alias?: unknown; seq?: unknown };
    switch (message.t) {
      case "init":
        files.clear();
        for (const dir of message.dirs ?? []) files.addFolder(dir);
        for (const [path, bytes] of message.files ?? []) files.writeFile(path, bytes);
        post({ t: "ready" });
        return true;
      case "start": {
        const count = message.spec ? launch(message.spec) : 0;
        post({ t: "started", count });
        return true;
      }
      case "inspect":
        post({ t: "inspected", alias: message.alias, seq: message.seq, detail: inspect(message.alias) });
        return true;
      case "stop":
        stopAll();
        post({ t: "stopped" });
        return true;
      default:
        return false;
    }
  };

  return { handle, stopAll, botCount: () => bots.length };
}

/** The worker's stand-in for the process object that shared code may look for. */
export function createProcessShim(log: (level: LogLevel, text: string) => void, now: () => number) {
  return {
    env: {} as Record<string, string>,
    pid: 0,
    platform: "browser",
    hrtime: Object.assign((previous?: [number, number]): [number, number] => {
      const nanos = BigInt(Math.round(now() * 1e6));
      const seconds = Number(nanos / 1_000_000_000n);
      const rest = Number(nanos % 1_000_000_000n);
      if (!previous) return [seconds, rest];
      const diff = seconds * 1e9 + rest - (previous[0] * 1e9 + previous[1]);
      return [Math.floor(diff / 1e9), diff % 1e9];
    }, { bigint: () => BigInt(Math.round(now() * 1e6)) }),
    exit: (code?: number) => log("info", `[nodeShim] process.exit(${code ?? 0}) ignored in the app`),
  };
}

/** A bot without a body: it reports itself as never spawned and refuses to start. */
export function bodylessBot(config: BotConfig): WorkerBot {
  const state = unspawnedState(config.alias, config.brain.name, config.skill, config.persona);
  return {
    start: () => {
      throw "bot bodies are not part of this build";
    },
    stop: () => {},
    status: () => statusOf(state),
    inspect: (nowMs) => inspectionOf(state, nowMs),
  };
}
