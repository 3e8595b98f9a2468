import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ArenaMenuAutomation, ZoneLoader, type ArenaMenuDeps, type ZoneLoadResult } from "./zoneEntry";

interface Pending {
  cfg: string;
  signal: AbortSignal;
  resolve: (r: ZoneLoadResult) => void;
  reject: (e: Error) => void;
}

function harness() {
  let generation = 1;
  const loads: Pending[] = [];
  const loaded: string[] = [];
  const logs: string[] = [];
  const loader = new ZoneLoader({
    generation: () => generation,
    load: (cfg, signal) =>
      new Promise<ZoneLoadResult>((resolve, reject) => loads.push({ cfg, signal, resolve, reject })),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    log: (t) => logs.push(t),
    onChange: () => undefined,
    onLoaded: (cfg) => loaded.push(cfg),
  });
  return { loader, loads, loaded, logs, reconnect: () => generation++ };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("zone loads", () => {
  it("queues entries during a load: three quick entries load the first and the last", async () => {
    const h = harness();
    h.loader.enter("a.cfg");
    h.loader.enter("b.cfg");
    h.loader.enter("c.cfg");
    expect(h.loads.map((l) => l.cfg)).toEqual(["a.cfg"]);
    expect(h.loader.queuedCfg).toBe("c.cfg");
    h.loads[0].resolve({ ok: true });
    await settle();
    expect(h.loads.map((l) => l.cfg)).toEqual(["a.cfg", "c.cfg"]);
    h.loads[1].resolve({ ok: true });
    await settle();
    expect(h.loaded).toEqual(["a.cfg", "c.cfg"]);
    expect(h.loader.current.loading).toBe(false);
  });

  it("aborts a load at once when the connection changed and ignores its late result", async () => {
    const h = harness();
    h.loader.enter("a.cfg");
    h.reconnect();
    h.loader.enter("b.cfg");
    expect(h.loads[0].signal.aborted).toBe(true);
    expect(h.loads.map((l) => l.cfg)).toEqual(["a.cfg", "b.cfg"]);
    h.loads[0].resolve({ ok: true });
    await settle();
    expect(h.loaded).toEqual([]);
    expect(h.loader.current).toMatchObject({ loading: true, currentCfg: "b.cfg", generation: 2 });
    expect(h.logs).toContain("[Playground] Generation changed during load — aborting stale load and restarting");
  });

  it("tries a failing LVL three times, 2000 ms apart, then keeps the error", async () => {
    const h = harness();
    h.loader.enter("a.cfg");
    for (let attempt = 0; attempt < 3; attempt++) {
      expect(h.loads).toHaveLength(attempt + 1);
      h.loads[attempt].resolve({ ok: false, lvlError: "bad header" });
      await settle();
      await vi.advanceTimersByTimeAsync(1999);
      expect(h.loads).toHaveLength(attempt + 1);
      await vi.advanceTimersByTimeAsync(1);
    }
    await vi.advanceTimersByTimeAsync(10000);
    expect(h.loads).toHaveLength(3);
    expect(h.loader.current).toEqual({ loading: false, currentCfg: "a.cfg", error: "Failed to load LVL file: bad header", generation: 1 });
  });

  it("shows another error and still runs the queued entry", async () => {
    const h = harness();
    h.loader.enter("a.cfg");
    h.loader.enter("b.cfg");
    h.loads[0].reject(new Error("VEH missing"));
    await settle();
    expect(h.logs).toContain("[Playground] Load error: VEH missing");
    expect(h.loads.map((l) => l.cfg)).toEqual(["a.cfg", "b.cfg"]);
    expect(h.loader.current.error).toBeNull();
  });
});

describe("arena menu automation", () => {
  function arena(over: Partial<ArenaMenuDeps> = {}) {
    let list: ReturnType<ArenaMenuDeps["lastArenaList"]>;
    const deps: ArenaMenuDeps = {
      now: () => Date.now(),
      setTimer: (fn, ms) => setTimeout(fn, ms),
      setting: () => null,
      inZone: () => true,
      typedArena: () => undefined,
      firstArena: () => "Main",
      othersPlaying: () => false,
      sendArenaRequest: vi.fn(() => {
        setTimeout(() => (list = { receivedAt: Date.now(), arenas: [{ name: "Main", players: 0 }, { name: "Duel", players: 2 }] }), 500);
      }),
      lastArenaList: () => list,
      menuOpen: () => false,
      chatActive: () => false,
      openArenaMenu: vi.fn(),
      ...over,
    };
    return { deps, automation: new ArenaMenuAutomation(deps) };
  }

  it("asks for the arena list after 3500 ms and opens the arena page when others play elsewhere", async () => {
    const { deps, automation } = arena();
    automation.arm();
    await vi.advanceTimersByTimeAsync(3499);
    expect(deps.sendArenaRequest).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(deps.sendArenaRequest).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(600);
    expect(deps.openArenaMenu).toHaveBeenCalledOnce();
    automation.arm();
    await vi.advanceTimersByTimeAsync(10000);
    expect(deps.sendArenaRequest).toHaveBeenCalledOnce();
  });

  it.each([
    ["the setting is off", { setting: () => "0" }],
    ["a different arena was typed", { typedArena: () => "duel" }],
    ["someone plays here", { othersPlaying: () => true }],
    ["not in a zone", { inZone: () => false }],
  ])("never opens when %s", async (_why, over) => {
    const { deps, automation } = arena(over);
    automation.arm();
    await vi.advanceTimersByTimeAsync(20000);
    expect(deps.openArenaMenu).not.toHaveBeenCalled();
  });

  it("gives up after 4000 ms without a list and does not open over an active chat", async () => {
    const silent = arena({ sendArenaRequest: vi.fn() });
    silent.automation.arm();
    await vi.advanceTimersByTimeAsync(20000);
    expect(silent.deps.openArenaMenu).not.toHaveBeenCalled();
    const chatting = arena({ chatActive: () => true });
    chatting.automation.arm();
    await vi.advanceTimersByTimeAsync(20000);
    expect(chatting.deps.openArenaMenu).not.toHaveBeenCalled();
  });
});
