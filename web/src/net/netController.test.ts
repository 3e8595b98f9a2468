import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NetEvent } from "./clientEvents";
import { CONNECT_TIMEOUT_REASON, NetController, type NetDeps } from "./netController";

interface Fake {
  controller: NetController;
  calls: [string, Record<string, unknown> | undefined][];
  answers: Record<string, (args?: Record<string, unknown>) => unknown>;
  push: (batch: NetEvent[]) => void;
  seen: NetEvent[];
  named: (cmd: string) => Record<string, unknown>[];
}

function fake(): Fake {
  const calls: Fake["calls"] = [];
  const answers: Fake["answers"] = { net_poll: () => [], net_state: () => "connecting" };
  let pushHandler: ((e: { payload: NetEvent[] }) => void) | null = null;
  const deps: NetDeps = {
    invoke: async <T,>(cmd: string, args?: Record<string, unknown>) => {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      return (answer ? answer(args) : null) as T;
    },
    listen: async <T,>(_event: string, handler: (e: { payload: T }) => void) => {
      pushHandler = handler as unknown as typeof pushHandler;
      return () => {};
    },
    now: () => Date.now(),
  };
  const controller = new NetController(deps);
  const seen: NetEvent[] = [];
  controller.on((e) => seen.push(e));
  return {
    controller,
    calls,
    answers,
    seen,
    push: (batch) => pushHandler!({ payload: batch }),
    named: (cmd) => calls.filter(([c]) => c === cmd).map(([, a]) => a ?? {}),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
});

describe("event intake", () => {
  it("polls every 8 ms until the first push, then never again", async () => {
    const f = fake();
    f.answers.net_poll = () => [{ type: "Connected" }];
    await f.controller.connect("127.0.0.1:5000");
    expect(f.controller.state).toBe("connecting");
    await vi.advanceTimersByTimeAsync(8);
    expect(f.named("net_poll")).toHaveLength(1);
    expect(f.controller.state).toBe("connected");
    f.push([{ type: "ArenaEntered" }]);
    expect(f.controller.state).toBe("in_zone");
    await vi.advanceTimersByTimeAsync(100);
    expect(f.named("net_poll")).toHaveLength(1);
    expect(f.seen.map((e) => e.type)).toEqual(["Connected", "ArenaEntered"]);
  });

  it("reports a push gap above 150 ms once, naming the gap and the batch size", async () => {
    const f = fake();
    await f.controller.connect("127.0.0.1:5000");
    const warn = vi.mocked(console.warn);
    f.push([]);
    vi.advanceTimersByTime(150);
    f.push([{ type: "PingUpdate", ping_ms: 1 }]);
    expect(f.named("debug_log")).toEqual([]);
    vi.advanceTimersByTime(151);
    f.push([{ type: "PingUpdate", ping_ms: 1 }, { type: "PingUpdate", ping_ms: 2 }]);
    const line = "[IPCGAP] 151ms since last net-events delivery (batch=2)";
    expect(f.named("debug_log")).toEqual([{ msg: line }]);
    expect(warn.mock.calls.filter((c) => String(c[0]).startsWith("[IPCGAP]"))).toEqual([[line]]);
  });

  it("hands every event to every listener even when one throws", async () => {
    const f = fake();
    const later: string[] = [];
    f.controller.on(() => {
      throw new Error("broken view");
    });
    f.controller.on((e) => later.push(e.type));
    await f.controller.connect("a:1");
    f.push([{ type: "Connected" }, { type: "GameReset" }]);
    expect(later).toEqual(["Connected", "GameReset"]);
    expect(console.error).toHaveBeenCalledWith("[MorvaskNet] Listener error:", expect.any(Error));
  });

  it("a Disconnected while connecting keeps the state but still reaches the listeners", async () => {
    const f = fake();
    await f.controller.connect("a:1");
    f.push([{ type: "Disconnected", reason: "old connection" }]);
    expect(f.controller.state).toBe("connecting");
    expect(f.seen.at(-1)).toEqual({ type: "Disconnected", reason: "old connection" });
  });
});

describe("automatic sequence", () => {
  it("sends one login for two Connected events of one generation", async () => {
    const f = fake();
    await f.controller.connectAndJoin("127.0.0.1:5000", "Ace", "duel", "");
    f.push([{ type: "Connected" }, { type: "Connected" }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(f.named("net_login")).toEqual([{ username: "Ace", ticket: "" }]);
  });

  it("joins 1 s after the login is confirmed when the zone's files were ready first", async () => {
    const f = fake();
    await f.controller.connectAndJoin("127.0.0.1:5000", "Ace", "duel", "tkt");
    f.push([{ type: "Connected" }, { type: "AssetReady", assets: ["zone.cfg"] }]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(f.named("net_join_arena")).toEqual([]);
    expect(f.named("net_login")).toEqual([{ username: "Ace", ticket: "tkt" }]);

    f.push([{ type: "LoginResult", success: true, message: "welcome" }]);
    expect(f.controller.arenaName).toBe("duel");
    await vi.advanceTimersByTimeAsync(999);
    expect(f.named("net_join_arena")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(f.named("net_join_arena")).toEqual([{ arenaName: "duel" }]);
    expect(f.seen.some((e) => e.type === "ArenaJoining" && (e as { arena: string }).arena === "duel")).toBe(true);
  });

  it("a deferred join of an older generation is skipped", async () => {
    const f = fake();
    await f.controller.connectAndJoin("a:1", "Ace", "duel");
    f.push([{ type: "Connected" }, { type: "LoginResult", success: true, message: "" }]);
    f.push([{ type: "AssetReady", assets: [] }]);
    await f.controller.connectAndJoin("b:2", "Ace", "other");
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.named("net_join_arena")).toEqual([]);
  });

  it("a rejected login disconnects; a late failure after a confirmed login is ignored", async () => {
    const rejected = fake();
    await rejected.controller.connectAndJoin("a:1", "Ace");
    rejected.push([{ type: "Connected" }, { type: "LoginResult", success: false, message: "bad name" }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(rejected.named("net_disconnect")).toHaveLength(1);
    expect(rejected.controller.state).toBe("disconnected");

    const late = fake();
    await late.controller.connectAndJoin("a:1", "Ace");
    late.push([{ type: "Connected" }, { type: "LoginResult", success: true, message: "" }]);
    late.push([{ type: "LoginResult", success: false, message: "late" }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(late.named("net_disconnect")).toEqual([]);
  });
});

describe("connect watchdog", () => {
  it("gives up after 6 s without an answer and tells the listeners why", async () => {
    const f = fake();
    await f.controller.connect("127.0.0.1:5999");
    await vi.advanceTimersByTimeAsync(5000);
    expect(f.named("net_disconnect")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.named("net_disconnect")).toHaveLength(1);
    expect(f.controller.state).toBe("disconnected");
    expect(f.seen.at(-1)).toEqual({ type: "Disconnected", reason: CONNECT_TIMEOUT_REASON });
    const states = f.named("net_state").length;
    await vi.advanceTimersByTimeAsync(5000);
    expect(f.named("net_state")).toHaveLength(states);
  });

  it("makes good a lost Connected at once and a lost ArenaEntered on the second answer", async () => {
    const f = fake();
    await f.controller.connect("a:1");
    f.answers.net_state = () => "connected";
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.controller.state).toBe("connected");
    expect(f.seen.map((e) => e.type)).toEqual(["Connected"]);
    f.answers.net_state = () => "in_zone";
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.controller.state).toBe("connected");
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.controller.state).toBe("in_zone");
    expect(f.seen.map((e) => e.type)).toEqual(["Connected", "ArenaEntered"]);
  });
});

describe("arena switch", () => {
  it("to the zone already joined sends only the arena join", async () => {
    const f = fake();
    f.answers.net_server_addr = () => "127.0.0.1:5000";
    f.answers.net_state = () => "in_zone";
    await f.controller.switchArena("127.0.0.1:5000", "Ace", "second");
    expect(f.calls.map(([c]) => c)).toEqual(["net_server_addr", "net_state", "net_join_arena"]);
    expect(f.named("net_join_arena")).toEqual([{ arenaName: "second" }]);
  });

  it("to another zone disconnects, waits 4 s, then connects and joins; a second call meanwhile is refused", async () => {
    const f = fake();
    f.answers.net_server_addr = () => "127.0.0.1:5000";
    f.answers.net_state = () => "in_zone";
    const switching = f.controller.switchArena("127.0.0.1:6000", "Ace", "duel");
    await vi.advanceTimersByTimeAsync(0);
    expect(f.named("net_disconnect")).toHaveLength(1);
    await f.controller.switchArena("127.0.0.1:7000", "Ace", "duel");
    expect(console.warn).toHaveBeenCalledWith("[MorvaskNet] switchArena: BLOCKED — already switching");
    await vi.advanceTimersByTimeAsync(3999);
    expect(f.named("net_connect")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await switching;
    expect(f.named("net_connect")).toEqual([{ addr: "127.0.0.1:6000" }]);
    expect(f.controller.address).toBe("127.0.0.1:6000");
  });
});

describe("player actions", () => {
  it("sends a long chat line in pieces, in order, and warns when a command is split", async () => {
    const f = fake();
    await f.controller.sendChat("?" + "x".repeat(599), 0);
    expect(f.named("net_send_chat").map((a) => [a.chatType, (a.message as string).length, a.recipient, a.bong])).toEqual([
      [0, 483, "", 0],
      [0, 117, "", 0],
    ]);
    expect(vi.mocked(console.warn).mock.calls.some((c) => String(c[0]).startsWith("[Net] Command is"))).toBe(true);
  });

  it.each([
    [(c: NetController) => c.sendPlayerJoin(-1), "net_send_player_join", { vehicleId: -1 }],
    [(c: NetController) => c.sendPlayerUseItem(7, 10, 20, 3), "net_send_player_use_item", { itemId: 7, useX: 10, useY: 20, yaw: 3, targetVehicle: 0 }],
    [(c: NetController) => c.sendPlayerFlag(true, 2), "net_send_player_flag", { pickup: true, flagId: 2, success: true }],
    [(c: NetController) => c.sendSetBanner(new Uint8Array([1, 2])), "net_send_set_banner", { bannerData: [1, 2] }],
    [(c: NetController) => c.sendSpectatorUpdate(5, 6, 9), "net_send_spectator_update", { positionX: 5, positionY: 6, playerSpectating: 9 }],
    [(c: NetController) => c.sendChartRequest(2), "net_send_chart_request", { chartType: 2, options: "" }],
  ])("%#: %s", async (call, cmd, args) => {
    const f = fake();
    await call(f.controller);
    expect(f.calls).toEqual([[cmd, args]]);
  });

  it("a player update carries an empty equipment list when none is given", async () => {
    const f = fake();
    const u = { energy: 1, health: 2, velocityX: 3, velocityY: 4, velocityZ: 5, positionX: 6, positionY: 7, positionZ: 8, yaw: 9, direction: 10, itemId: 0 };
    await f.controller.sendPlayerUpdate({ ...u, extra: 1 } as typeof u);
    expect(f.calls).toEqual([["net_send_player_update", { ...u, activeEquip: [] }]]);
  });
});
