import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NetState } from "../../net/netController";
import { downloadSummary, enterButtonText, ZoneJoiner, type JoinDeps, type JoinRequest } from "./zoneJoin";
import type { LauncherZone } from "./zoneList";

const EPOCH = 1_800_000_000_000;

function zone(address: string, cfgFile = ""): LauncherZone {
  return { name: "Zone A", cfgFile, description: "", players: 0, maxPlayers: 0, ping: null, address, serverPath: "", running: true };
}

function setup(over: Partial<JoinDeps> = {}) {
  const switches: unknown[][] = [];
  let state: NetState = "disconnected";
  const controller = {
    get state() {
      return state;
    },
    switchArena: vi.fn(async (...args: unknown[]) => void switches.push(args)),
  };
  const deps: JoinDeps = {
    controller,
    monotonic: () => performance.now(),
    wallClock: () => Date.now(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    checkAlpha: vi.fn(async () => ({ allowed: true })),
    permission: vi.fn(async () => ({ mode: "all" as const })),
    ticket: () => "",
    autoLogin: vi.fn(async () => null),
    setMorvaskPath: async () => undefined,
    startSession: async () => undefined,
    onEnterZone: vi.fn(),
    ...over,
  };
  const joiner = new ZoneJoiner(deps);
  return { joiner, deps, switches, setState: (s: NetState) => (state = s) };
}

const request = (z: LauncherZone, extra: Partial<JoinRequest> = {}): JoinRequest => ({
  zone: z,
  alias: "Ace",
  account: "",
  typedArena: "",
  namedArenas: [],
  ...extra,
});

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  vi.setSystemTime(EPOCH);
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => vi.useRealTimers());

describe("zone join", () => {
  it("two Enters within 2500 ms, even during the awaited checks, start one switchArena", async () => {
    let releaseAccess: () => void = () => undefined;
    const { joiner, switches } = setup({
      checkAlpha: () => new Promise((resolve) => (releaseAccess = () => resolve({ allowed: true }))),
    });
    const first = joiner.join(request(zone("1.2.3.4:5000")));
    await vi.advanceTimersByTimeAsync(100);
    await joiner.join(request(zone("1.2.3.4:5000")));
    expect(joiner.view.status).toBe("Join already in flight…");
    releaseAccess();
    await first;
    await vi.advanceTimersByTimeAsync(2000);
    await joiner.join(request(zone("1.2.3.4:5000")));
    expect(switches).toHaveLength(1);
    expect(switches[0]).toEqual(["1.2.3.4:5000", "Ace", "Arena 1", ""]);
  });

  it("a second attempt 3 s after a login waits until 10.25 s and runs by itself, with the countdown", async () => {
    localStorage.setItem("zpk_last_login_at", String(EPOCH - 3000));
    const { joiner, switches } = setup();
    const done = joiner.join(request(zone("127.0.0.1:1337", "/srv/assets/a.cfg")));
    await vi.advanceTimersByTimeAsync(0);
    expect(joiner.view.status).toBe("Zone allows one login per 10s per IP — retrying in 7s");
    expect(enterButtonText(joiner.view, Date.now())).toBe("Retry in 7s");
    await vi.advanceTimersByTimeAsync(7249);
    expect(switches).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(switches).toHaveLength(1);
    expect(localStorage.getItem("zpk_last_login_at")).toBe(String(EPOCH + 7250));
    expect(enterButtonText(joiner.view, Date.now())).toBe("Connecting…");
  });

  it("a throttle reason sets the deadline; Enter before it is refused with the seconds left", async () => {
    const { joiner, switches } = setup();
    joiner.handleEvent({ type: "Disconnected", reason: "Account is ALREADY logged in" });
    await vi.advanceTimersByTimeAsync(3500);
    await joiner.join(request(zone("127.0.0.1:1337")));
    expect(joiner.view.status).toBe("Login throttled — wait 7s");
    expect(switches).toHaveLength(0);
    // the refusal gave the guard back: a later Enter is not "in flight"
    await vi.advanceTimersByTimeAsync(6500);
    await joiner.join(request(zone("127.0.0.1:1337")));
    expect(switches).toHaveLength(1);
  });

  it("an online zone without a known .cfg enters as spectator; a disabled zone stops", async () => {
    const permission = vi.fn(async () => ({ mode: "disabled" as const, reason: 'Zone "b.cfg" is currently restricted.' }));
    const { joiner, switches } = setup({ permission });
    await joiner.join(request(zone("1.2.3.4:1")));
    expect(localStorage.getItem("pendingZoneMode")).toBe("spectator");
    expect(permission).not.toHaveBeenCalled();
    expect(switches).toHaveLength(1);

    localStorage.setItem("zoneCfgByAddr", JSON.stringify({ "5.6.7.8:1": "C:/zones/B.cfg" }));
    await vi.advanceTimersByTimeAsync(10000);
    await joiner.join(request(zone("5.6.7.8:1"), { account: "Pilot" }));
    expect(permission).toHaveBeenCalledWith("Pilot", "b.cfg");
    expect(joiner.view.status).toBe('Zone "b.cfg" is currently restricted.');
    expect(switches).toHaveLength(1);
  });

  it("refused alpha access stops with its reason", async () => {
    const { joiner, switches } = setup({ checkAlpha: async () => ({ allowed: false, reason: "Alpha access has not been granted for this account." }) });
    await joiner.join(request(zone("1.2.3.4:1")));
    expect(joiner.view.status).toBe("Alpha access has not been granted for this account.");
    expect(switches).toHaveLength(0);
  });

  it("an unknown typed arena needs a second Enter within 5 s while in a zone", async () => {
    const { joiner, switches, setState } = setup();
    setState("in_zone");
    const r = request(zone("127.0.0.1:1337"), { typedArena: "Brand New", namedArenas: ["Public"] });
    await joiner.join(r);
    expect(joiner.view.status).toBe('Arena "Brand New" doesn\'t exist — press Enter again to create it');
    await vi.advanceTimersByTimeAsync(1000);
    await joiner.join(r);
    expect(switches).toEqual([["127.0.0.1:1337", "Ace", "Brand New", ""]]);
    expect(JSON.parse(localStorage.getItem("zpk_arena_by_zone")!)).toEqual({ "Zone A": "Brand New" });
  });

  it("a local zone that times out is retried exactly once after 2.5 s", async () => {
    const { joiner, switches } = setup();
    await joiner.join(request(zone("127.0.0.1:1337")));
    joiner.handleEvent({ type: "Disconnected", reason: "Connection timed out" });
    expect(joiner.view.status).toBe("Zone was still warming up — retrying in a moment...");
    await vi.advanceTimersByTimeAsync(2499);
    expect(switches).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(10000);
    expect(switches).toHaveLength(2);
    joiner.handleEvent({ type: "Disconnected", reason: "Connection timed out" });
    await vi.advanceTimersByTimeAsync(20000);
    expect(switches).toHaveLength(2);
    expect(joiner.view.status).toBe("Disconnected: Connection timed out");
  });

  it("a failed connect falls back to the offline zone with the decided mode", async () => {
    const { joiner, deps } = setup();
    (deps.controller.switchArena as ReturnType<typeof vi.fn>).mockRejectedValueOnce("no route");
    await joiner.join(request(zone("127.0.0.1:1337", "/srv/assets/a.cfg")));
    expect(joiner.view.status).toBe("Connect error: no route");
    expect(deps.onEnterZone).toHaveBeenCalledWith("/srv/assets/a.cfg", "all");
  });

  it("follows the controller's events to in_zone", () => {
    const { joiner } = setup();
    joiner.handleEvent({ type: "Connected" });
    expect(joiner.view.status).toBe("Connected — logging in...");
    joiner.handleEvent({ type: "DownloadProgress", current_file: "a.blo", files_done: 1, files_total: 3, files: [] });
    expect(joiner.view.status).toBe("Downloading: a.blo (1/3)");
    joiner.handleEvent({ type: "ArenaEntered" });
    expect(joiner.view).toMatchObject({ netState: "in_zone", status: "In zone (multiplayer)", download: null });
  });

  it("summarises a download by bytes, else by files", () => {
    const base = {
      currentFile: "B.blo", filesDone: 1, filesTotal: 4, files: ["a.blo", "b.blo", "c.blo"], startedAt: 1000,
      bytesDone: 256 * 1024, bytesTotal: 1024 * 1024, currentFileBytesDone: 50, currentFileBytesTotal: 100,
    };
    expect(downloadSummary(base, 5000)).toEqual({
      fileSizeKb: 0, fileDoneKb: 0, fileSegments: 10, batchSizeKb: 1024, batchDoneKb: 256, speedKbs: 64,
      minutesLeft: 0, secondsLeft: 12,
      files: [{ name: "a.blo", mark: "✓" }, { name: "b.blo", mark: "▶" }, { name: "c.blo", mark: "•" }],
    });
    const byFiles = downloadSummary({ ...base, bytesDone: 0, bytesTotal: 0, filesDone: 2 }, 61000);
    expect([byFiles.minutesLeft, byFiles.secondsLeft]).toEqual([1, 0]);
  });

  it("keeps the start of a download across its progress events; missing byte fields count as 0", () => {
    const { joiner } = setup();
    joiner.handleEvent({ type: "DownloadProgress", current_file: "a", files_done: 0, files_total: 2, files: ["a", "b"] });
    const started = joiner.view.download!.startedAt;
    vi.advanceTimersByTime(500);
    joiner.handleEvent({ type: "DownloadProgress", current_file: "b", files_done: 1, files_total: 2, files: ["a", "b"] });
    expect(joiner.view.download).toMatchObject({ startedAt: started, bytesDone: 0, bytesTotal: 0 });
  });
});
