import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BotHost, BotHostState } from "./botHost";
import { hostHeader, runBotHostEvents, teamHue } from "./hostRunner";
import { BOT_HOST_WINDOW, IDLE_STATE, RemoteBotHost, showBotHostWindow } from "./remoteBotHost";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Window events broadcast to every listener, as the shell does. */
function eventBus() {
  const handlers = new Map<string, Set<(e: { payload: unknown }) => void>>();
  const emitted: [string, unknown][] = [];
  return {
    emitted,
    listen: async <T,>(event: string, handler: (e: { payload: T }) => void) => {
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      const h = handler as (e: { payload: unknown }) => void;
      set.add(h);
      return () => void set.delete(h);
    },
    emit: async (event: string, payload?: unknown) => {
      emitted.push([event, payload ?? null]);
      for (const h of [...(handlers.get(event) ?? [])]) h({ payload: payload ?? null });
    },
    count: (event: string) => handlers.get(event)?.size ?? 0,
  };
}

function fakeHost(): BotHost & { launches: unknown[]; stops: number; push(s: Partial<BotHostState>): void } {
  const listeners = new Set<(s: BotHostState) => void>();
  let state = IDLE_STATE;
  const host = {
    launches: [] as unknown[],
    stops: 0,
    subscribe(l: (s: BotHostState) => void) {
      listeners.add(l);
      l(state);
      return () => void listeners.delete(l);
    },
    snapshot: () => state,
    launch: async (r: unknown) => void host.launches.push(r),
    stop: async () => void host.stops++,
    inspect: async () => null,
    connectedCount: () => 0,
    push(s: Partial<BotHostState>) {
      state = { ...state, ...s };
      listeners.forEach((l) => l(state));
    },
  };
  return host;
}

const request = { addr: "127.0.0.1:5000", serverPath: "/z", preset: "hunt", sayThoughts: false };

function setup(options: { existing?: "answers" | "mute"; creation?: "ok" | "refused" } = {}) {
  const bus = eventBus();
  const windowHost = fakeHost();
  const fallback = fakeHost();
  const created: unknown[] = [];
  const destroyed: string[] = [];
  let open = options.existing !== undefined;
  let stopRunner: (() => void) | null = options.existing === "answers" ? runBotHostEvents(windowHost, bus) : null;
  const remote = new RemoteBotHost({
    listen: bus.listen,
    emit: bus.emit,
    windows: {
      exists: async () => open,
      create: async (_label, opts) => {
        created.push(opts);
        if (options.creation === "refused") throw "window creation refused";
        open = true;
        // The new page boots a little later and wires itself up.
        setTimeout(() => (stopRunner = runBotHostEvents(windowHost, bus)), 300);
      },
      destroy: async (label) => {
        destroyed.push(label);
        open = false;
        stopRunner?.();
      },
    },
    loadFallback: async () => fallback,
  });
  return { bus, remote, windowHost, fallback, created, destroyed };
}

describe("bot-host window runner", () => {
  it("emits state and ready once its listeners are in place, answers pings and drives the host", async () => {
    const bus = eventBus();
    const host = fakeHost();
    const stop = runBotHostEvents(host, bus);
    await vi.advanceTimersByTimeAsync(0);
    expect(bus.emitted.map(([e]) => e)).toEqual(["bot-host:state", "bot-host:state", "bot-host:ready"]);
    await bus.emit("bot-host:ping");
    await bus.emit("bot-host:launch", request);
    await bus.emit("bot-host:stop");
    host.push({ status: "running", requested: 2, bots: [{ alias: "Bot1", connected: true } as BotHostState["bots"][0]] });
    await vi.advanceTimersByTimeAsync(0);
    expect(bus.emitted.filter(([e]) => e === "bot-host:ready")).toHaveLength(2);
    expect([host.launches, host.stops]).toEqual([[request], 1]);
    expect(bus.emitted.at(-1)![1]).toMatchObject({ status: "running" });
    stop();
    expect(["bot-host:launch", "bot-host:stop", "bot-host:ping"].map(bus.count)).toEqual([0, 0, 0]);
  });

  it("writes the header with the connected count and colours teams", () => {
    expect(hostHeader({ ...IDLE_STATE, status: "running", requested: 3, bots: [{ connected: true }, { connected: false }] as BotHostState["bots"] })).toBe(
      "bot host — swarm runs here, off the game window's thread · running · 1/3 connected",
    );
    expect(hostHeader(IDLE_STATE)).toBe("bot host — swarm runs here, off the game window's thread · idle");
    expect([teamHue(0), teamHue(1), teamHue(3)]).toEqual([0, 137, 51]);
  });
});

describe("RemoteBotHost", () => {
  it("creates the invisible window on the first launch, waits for ready, then launches there and mirrors its state", async () => {
    const { remote, created, windowHost, bus } = setup();
    const seen: string[] = [];
    remote.subscribe((s) => seen.push(s.status));
    const launching = remote.launch(request);
    await vi.advanceTimersByTimeAsync(400);
    await launching;
    expect(created).toEqual([BOT_HOST_WINDOW]);
    expect(BOT_HOST_WINDOW).toMatchObject({ visible: false, width: 520, height: 160, url: "/?window=bothost" });
    expect(windowHost.launches).toEqual([request]);
    windowHost.push({ status: "running" });
    await vi.advanceTimersByTimeAsync(0);
    expect(remote.snapshot().status).toBe("running");
    expect(seen.at(-1)).toBe("running");
    await remote.stop();
    expect(windowHost.stops).toBe(1);
    expect(bus.count("bot-host:ready")).toBe(0);
  });

  it("uses a window that answers the ping, and recreates a mute one", async () => {
    const answering = setup({ existing: "answers" });
    await vi.advanceTimersByTimeAsync(0);
    await answering.remote.launch(request);
    expect([answering.created, answering.windowHost.launches]).toEqual([[], [request]]);

    const mute = setup({ existing: "mute" });
    const launching = mute.remote.launch(request);
    await vi.advanceTimersByTimeAsync(5000);
    expect(mute.destroyed).toEqual(["bot-host"]);
    await vi.advanceTimersByTimeAsync(400);
    await launching;
    expect(mute.created).toHaveLength(1);
    expect(mute.windowHost.launches).toEqual([request]);
  });

  it("runs the bots in this window when the window cannot be created, and keeps doing so", async () => {
    const { remote, fallback } = setup({ creation: "refused" });
    const seen: string[] = [];
    remote.subscribe((s) => seen.push(s.status));
    const launching = remote.launch(request);
    await vi.advanceTimersByTimeAsync(60000);
    await launching;
    expect(fallback.launches).toEqual([request]);
    fallback.push({ status: "running" });
    expect(seen.at(-1)).toBe("running");
    await remote.launch(request);
    await remote.stop();
    expect([fallback.launches.length, fallback.stops]).toEqual([2, 1]);
  });

  it("shows the window, enlarged when it is still the small hidden size", async () => {
    const calls: string[] = [];
    const control = {
      exists: async () => true,
      innerHeight: async () => 320,
      scaleFactor: async () => 2,
      resize: async (_l: string, w: number, h: number) => void calls.push(`resize ${w}x${h}`),
      show: async () => void calls.push("show"),
      focus: async () => void calls.push("focus"),
    };
    await showBotHostWindow(control);
    await showBotHostWindow({ ...control, scaleFactor: async () => 1 });
    expect(calls).toEqual(["resize 620x640", "show", "focus", "show", "focus"]);
  });
});
