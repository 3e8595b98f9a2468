import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSwarmSettingsStore } from "../bots/swarmSettings";
import { createLocalServerStore, LOG_MAX, type LocalServerDeps } from "./localServerStore";

type Handler = (e: { payload: unknown }) => void;

function setup(answer: (cmd: string, args?: Record<string, unknown>) => unknown) {
  const calls: string[] = [];
  const handlers = new Map<string, Handler>();
  const deps: LocalServerDeps = {
    invoke: (async (cmd: string, args?: Record<string, unknown>) => {
      calls.push(cmd);
      return answer(cmd, args);
    }) as LocalServerDeps["invoke"],
    listen: (async (event: string, handler: Handler) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    }) as LocalServerDeps["listen"],
    date: () => new Date(2026, 0, 2, 9, 5, 7),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
  return { store: createLocalServerStore(deps), calls, handlers };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("local server store", () => {
  it("keeps the last 500 log lines, each with the local time", () => {
    const { store } = setup(() => null);
    for (let i = 0; i < LOG_MAX + 3; i++) store.getState().addLog(`line ${i}`);
    const logs = store.getState().serverLogs;
    expect(logs).toHaveLength(500);
    expect(logs[0]).toBe("[09:05:07] line 3");
    expect(logs[499]).toBe("[09:05:07] line 502");
  });

  it("reads its stored settings; auto sync is on unless stored as false", () => {
    expect(setup(() => null).store.getState().autoSyncAssetsOnStartup).toBe(true);
    localStorage.setItem("auto_sync_assets", "false");
    localStorage.setItem("local_server_path", "/srv");
    const { store } = setup(() => null);
    expect(store.getState()).toMatchObject({ autoSyncAssetsOnStartup: false, serverPath: "/srv", setupComplete: false });
  });

  it("serialises start and stop; a failed start ends in error", async () => {
    let release: (pid: number) => void = () => undefined;
    let failStart = false;
    const { store, calls } = setup((cmd) => {
      if (cmd === "start_zone_server") {
        if (failStart) return Promise.reject("ZezeRedeze executable not found (neither .exe nor .dll)");
        return new Promise((resolve) => (release = resolve));
      }
      return null;
    });
    store.setState({ serverPath: "/srv" });
    const start = store.getState().startServer();
    const stop = store.getState().stopServer();
    await Promise.resolve();
    await Promise.resolve();
    expect(calls).toEqual(["start_zone_server"]);
    release(42);
    await start;
    await stop;
    expect(calls).toEqual(["start_zone_server", "stop_zone_server"]);
    expect(store.getState()).toMatchObject({ serverStatus: "stopped", serverPid: null });

    failStart = true;
    await store.getState().startServer();
    expect(store.getState()).toMatchObject({ serverStatus: "error", serverError: "ZezeRedeze executable not found (neither .exe nor .dll)" });
    expect(store.getState().serverLogs.map((l) => l.slice(11))).toEqual([
      "Starting zone server...",
      "Server started with PID 42",
      "Stopping zone server...",
      "Server stopped",
      "Starting zone server...",
      "Failed to start server: ZezeRedeze executable not found (neither .exe nor .dll)",
    ]);
  });

  it("a refused configuration write shows the stored value", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const stored = { zone_config: "a.cfg", game_type: "", zone_name: "Stored", zone_description: "", bind_ip: "0.0.0.0", bind_port: "1337", max_players: "8" };
    const { store } = setup((cmd) => {
      if (cmd === "read_server_config") return stored;
      if (cmd === "write_server_config") return Promise.reject("disk full");
      return null;
    });
    store.setState({ serverPath: "/srv" });
    await store.getState().loadServerConfig();
    await store.getState().updateServerConfig({ zone_name: "Edited" });
    expect(store.getState().serverConfig?.zone_name).toBe("Stored");
  });

  it("events: a server that exits by itself is stopped without any action; log lines arrive", async () => {
    const { store, handlers } = setup(() => null);
    const off = store.getState().initEventListeners();
    await Promise.resolve();
    handlers.get("server-started")!({ payload: 7 });
    handlers.get("server-log")!({ payload: "[ERR] boom" });
    handlers.get("server-stopped")!({ payload: 1 });
    expect(store.getState()).toMatchObject({ serverStatus: "stopped", serverPid: null });
    expect(store.getState().serverLogs.map((l) => l.slice(11))).toEqual(["[ERR] boom", "Server process exited"]);
    off();
    expect(handlers.size).toBe(0);
  });

  it("play-test restart: close the client, stop, start, launch; a failed start is an error, never ready", async () => {
    vi.useFakeTimers();
    let startFails = false;
    const { store, calls } = setup((cmd) => {
      if (cmd === "start_zone_server") return startFails ? Promise.reject("no runtime") : 9;
      return null;
    });
    store.setState({ serverPath: "/srv", morvaskInstallPath: "/game", serverStatus: "running" });
    const done = store.getState().restartWithAutoLaunch();
    await vi.advanceTimersByTimeAsync(500 + 1000 + 2000);
    await done;
    expect(calls).toEqual(["kill_morvask", "stop_zone_server", "start_zone_server", "launch_morvask"]);
    expect(store.getState().playTestStatus).toBe("ready");

    startFails = true;
    store.setState({ serverStatus: "stopped" });
    const failed = store.getState().restartWithAutoLaunch();
    await vi.advanceTimersByTimeAsync(500);
    await failed;
    expect(store.getState()).toMatchObject({ playTestStatus: "error", playTestError: "no runtime", serverStatus: "error" });
  });

  it("unstick ends every server process and marks it stopped; a refusal leaves the state and is passed on", async () => {
    let refuse = false;
    const { store, calls } = setup((cmd) => (cmd === "force_kill_zone_server" && refuse ? Promise.reject("kill failed") : null));
    store.setState({ serverStatus: "stopping", serverPid: 41 });
    await store.getState().unstickServer();
    expect(calls).toEqual(["force_kill_zone_server"]);
    expect(store.getState()).toMatchObject({ serverStatus: "stopped", serverPid: null });

    refuse = true;
    store.setState({ serverStatus: "starting", serverPid: 42 });
    await expect(store.getState().unstickServer()).rejects.toBe("kill failed");
    expect(store.getState()).toMatchObject({ serverStatus: "starting", serverPid: 42 });
  });

  it("a shared auto-join address has one holder: both stores read and clear the same value", () => {
    const { store } = setup(() => null);
    const swarm = createSwarmSettingsStore(localStorage);
    swarm.getState().setAutoJoinAddr("127.0.0.1:5000");
    const stop = store.getState().shareAutoJoinAddr({
      get: () => swarm.getState().autoJoinAddr,
      set: (addr) => swarm.getState().setAutoJoinAddr(addr),
      subscribe: (listener) => swarm.subscribe((s) => listener(s.autoJoinAddr)),
    });
    expect(store.getState().autoJoinAddr).toBe("127.0.0.1:5000");
    swarm.getState().setAutoJoinAddr("127.0.0.1:43213");
    expect(store.getState().autoJoinAddr).toBe("127.0.0.1:43213");
    store.getState().setAutoJoinAddr(null);
    expect(swarm.getState().autoJoinAddr).toBeNull();
    expect(store.getState().autoJoinAddr).toBeNull();

    stop();
    store.getState().setAutoJoinAddr("127.0.0.1:1");
    expect(swarm.getState().autoJoinAddr).toBeNull();
  });
});
