import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createBotHost, launchCount, type BotHostState, type BotWorker } from "./botHost";
import { loopbackFor, managerPasswordFromServerXml, preloadZone, serverXmlSetting, waitForZoneReady, type ZoneFileAccess } from "./zoneFiles";

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ["log", "warn"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const text = (s: string) => new TextEncoder().encode(s);

function zoneFiles(files: Record<string, string>): ZoneFileAccess & { reads: string[] } {
  const reads: string[] = [];
  return {
    reads,
    readFileBytes: async (path) => {
      reads.push(path);
      const hit = Object.entries(files).find(([p]) => p.toLowerCase() === path.toLowerCase());
      if (!hit) throw `Failed to read file: ${path}`;
      return text(hit[1]);
    },
    listDirectoryFiles: async (dir, ext) =>
      Object.keys(files)
        .filter((p) => p.startsWith(`${dir}/`) && !p.slice(dir.length + 1).includes("/") && p.toLowerCase().endsWith(`.${ext}`))
        .map((p) => p.slice(dir.length + 1)),
  };
}

const ZONE = {
  "/srv/zone/server.xml": '<server><!-- <zoneConfig value="old.cfg"/> --><zoneConfig value="main.cfg"/><managerPassword value="a&amp;b"/></server>',
  "/srv/zone/assets/main.cfg": "[Level]\n  LvlFile = missing.lvl\nVehFile=cars.veh\nItmFile=/srv/shared/items.itm\n",
  "/srv/zone/assets/cars.veh": "veh",
  "/srv/zone/assets/arena.lvl": "level",
  "/srv/zone/assets/B.lio": "objects",
  "/srv/shared/items.itm": "items",
};

describe("zone files", () => {
  it("gives each seat its own loopback address", () => {
    expect([0, 47, 254].map(loopbackFor)).toEqual(["127.0.0.2", "127.0.0.49", "127.0.1.0"]);
  });

  it("reads server.xml as XML: comments skipped, entities decoded", () => {
    expect(serverXmlSetting(ZONE["/srv/zone/server.xml"], "zoneConfig")).toBe("main.cfg");
    expect(managerPasswordFromServerXml(ZONE["/srv/zone/server.xml"])).toBe("a&b");
    expect(managerPasswordFromServerXml('<ManagerPassword VALUE = "" />')).toBeNull();
  });

  it("loads the same zone from the folder or from server.xml, falling back to the folder's files", async () => {
    for (const path of ["/srv/zone", "\\srv\\zone\\", "/srv/zone/SERVER.XML"]) {
      const access = zoneFiles(ZONE);
      const zone = await preloadZone(path, access);
      expect(zone.zoneConfig).toBe("main.cfg");
      expect(zone.dirs).toEqual([path.endsWith("XML") ? "/srv/zone" : "/srv/zone", "/srv/zone/assets"]);
      expect(zone.files.map(([p]) => p.toLowerCase())).toEqual([
        "/srv/zone/server.xml",
        "/srv/zone/main.cfg".replace("zone/", "zone/assets/"),
        "/srv/zone/assets/cars.veh",
        "/srv/shared/items.itm",
        "/srv/zone/assets/arena.lvl",
        "/srv/zone/assets/b.lio",
      ]);
      expect(zone.bytes).toBe(zone.files.reduce((n, [, d]) => n + d.length, 0));
    }
  });

  it("fails with a clear text when server.xml, its zoneConfig or the configuration is missing", async () => {
    const cases: [Record<string, string>, string][] = [
      [{}, "No server.xml found at /z/server.xml — check the server path."],
      [{ "/z/server.xml": '<!-- <zoneConfig value="a.cfg"/> -->' }, 'server.xml has no <zoneConfig value="..."/> — nothing to load.'],
      [{ "/z/server.xml": '<zoneConfig value="a.cfg"/>' }, "Zone config 'a.cfg' not found in /z or /z/assets."],
    ];
    for (const [files, error] of cases) await expect(preloadZone("/z", zoneFiles(files))).rejects.toBe(error);
  });

  it("waits for the zone with probes a second apart and gives up at the time-out", async () => {
    const lines: string[] = [];
    let probes = 0;
    const answers = [-1, -1, 0];
    const ok = waitForZoneReady("127.0.0.1:5000", (l) => lines.push(l), 45000, async () => [["127.0.0.1", 5000, answers[probes++], 1]]);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(ok).resolves.toBe(true);
    expect([probes, lines]).toEqual([3, ["waiting for the zone to accept connections..."]]);

    const never = waitForZoneReady("127.0.0.1:5000", () => {}, 5000, async () => {
      throw "unreachable";
    });
    await vi.advanceTimersByTimeAsync(5000);
    await expect(never).resolves.toBe(false);
    await expect(waitForZoneReady("nohost", () => {}, 10, async () => [])).resolves.toBe(false);
  });
});

interface FakeWorker extends BotWorker {
  posted: { t: string; [k: string]: unknown }[];
  terminated: boolean;
  send(message: unknown): void;
}

function fakeWorker(answerReady = true): FakeWorker {
  const w: FakeWorker = {
    posted: [],
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(m) {
      const message = m as { t: string };
      w.posted.push(message);
      if (message.t === "init" && answerReady) queueMicrotask(() => w.send({ t: "ready" }));
    },
    terminate() {
      w.terminated = true;
    },
    send(message) {
      w.onmessage?.({ data: message } as MessageEvent);
    },
  };
  return w;
}

function host(options: { answerReady?: boolean } = {}) {
  const workers: FakeWorker[] = [];
  const calls: string[] = [];
  const states: BotHostState[] = [];
  const botHost = createBotHost({
    invoke: async (cmd) => {
      calls.push(cmd);
      return cmd === "udp_close_all" ? 2 : null;
    },
    createWorker: () => {
      const w = fakeWorker(options.answerReady ?? true);
      workers.push(w);
      return w;
    },
    files: zoneFiles(ZONE),
    probe: async () => [["127.0.0.1", 5000, 0, 1]],
  });
  botHost.subscribe((s) => states.push(s));
  return { botHost, workers, calls, states };
}

const request = { addr: "127.0.0.1:5000", serverPath: "/srv/zone", preset: "hunt", sayThoughts: false };

describe("bot host", () => {
  it("starts 13 bots in workers of 6, 6 and 1 with their seats, files and stagger", async () => {
    const { botHost, workers, states } = host();
    await botHost.launch({ ...request, count: 13, loginHoldMs: 500 });
    expect(workers.map((w) => (w.posted.find((m) => m.t === "start")!.spec as { bots: unknown[] }).bots.length)).toEqual([6, 6, 1]);
    const last = workers[2].posted.find((m) => m.t === "start")!.spec as Record<string, unknown>;
    expect(last).toMatchObject({ addr: "127.0.0.1:5000", staggerMs: 1000, loginHoldMs: 500, rosterSize: 13, hostSeat: 0, serverXmlPath: "/srv/zone/server.xml" });
    expect(last.bots).toEqual([{ alias: "Bot13", bindAddr: "127.0.0.14", botIndex: 0, globalSeat: 12 }]);
    // Seat 12 logs in 12 × 1000 ms after seat 0, in whichever worker it runs.
    expect((last.bots as { globalSeat: number }[])[0].globalSeat * (last.staggerMs as number)).toBe(12000);
    const init = workers[0].posted[0] as { t: string; files: [string, Uint8Array][] };
    expect(init.t).toBe("init");
    expect(init.files.length).toBe(6);
    expect(states.map((s) => s.status)).toEqual(expect.arrayContaining(["loading", "starting", "running"]));
    expect(botHost.snapshot()).toMatchObject({ status: "running", requested: 13, workers: 3, error: null });
    expect(botHost.snapshot().log.at(-1)).toBe("launched 13 bot(s) across 3 worker(s) → 127.0.0.1:5000");
  });

  it("takes the preset's default for no count and clamps to 48", () => {
    expect([launchCount({ preset: "hunt", count: 0 }), launchCount({ preset: "ovd" }), launchCount({ preset: "hunt", count: 60 })]).toEqual([4, 10, 48]);
  });

  it("collects status and log, and stops workers, relays and leftover sockets", async () => {
    const { botHost, workers, calls } = host();
    await botHost.launch(request);
    workers[0].send({ t: "status", bots: [{ alias: "Bot1", connected: true }, { alias: "Bot2", connected: false }] });
    workers[0].send({ t: "log", level: "error", text: "Bot2: login REJECTED: full" });
    expect(botHost.connectedCount()).toBe(1);
    expect(botHost.snapshot().error).toBe("Bot2: login REJECTED: full");
    const stopping = botHost.stop();
    await vi.advanceTimersByTimeAsync(250);
    await stopping;
    expect(workers[0].posted.at(-1)).toEqual({ t: "stop" });
    expect(workers[0].terminated).toBe(true);
    expect(calls).toContain("udp_close_all");
    expect(botHost.snapshot()).toMatchObject({ status: "idle", requested: 0, workers: 0, bots: [] });
    expect(botHost.snapshot().log.at(-1)).toBe("closed 2 leftover socket(s)");
  });

  it("stops without a swarm without calling the bridge", async () => {
    const { botHost, calls, states } = host();
    await botHost.stop();
    expect(calls).toEqual([]);
    expect(states.at(-1)!.status).toBe("idle");
  });

  it("answers an inspection, null at once for an unknown bot and after 3 s for a busy worker", async () => {
    const { botHost, workers } = host();
    await botHost.launch(request);
    await expect(botHost.inspect("Nobody")).resolves.toBeNull();
    const busy = botHost.inspect("Bot2");
    await vi.advanceTimersByTimeAsync(3000);
    await expect(busy).resolves.toBeNull();
    const answered = botHost.inspect("Bot1");
    const ask = workers[0].posted.at(-1)!;
    workers[0].send({ t: "inspected", alias: "Bot1", seq: ask.seq, detail: { hp: 50 } });
    await expect(answered).resolves.toEqual({ hp: 50 });
  });

  it("keeps the swarm running when a worker crashes after ready", async () => {
    const { botHost, workers } = host();
    await botHost.launch({ ...request, count: 7 });
    workers[1].send({ t: "status", bots: [{ alias: "Bot7", connected: true, alive: true }] });
    workers[1].onerror!({ message: "boom" } as ErrorEvent);
    expect(workers[1].terminated).toBe(true);
    expect(botHost.snapshot()).toMatchObject({ status: "running", workers: 1, error: "bot worker crashed (Bot7): boom" });
    expect(botHost.snapshot().bots[0]).toMatchObject({ alias: "Bot7", connected: false, alive: false });
  });

  it("fails the launch when a worker never reports ready or fails to load", async () => {
    const silent = host({ answerReady: false });
    const launching = silent.botHost.launch(request).catch((e) => e);
    await vi.advanceTimersByTimeAsync(30000);
    await vi.advanceTimersByTimeAsync(250);
    await expect(launching).resolves.toBe("bot worker did not report ready within 30s");
    expect(silent.botHost.snapshot()).toMatchObject({ status: "idle", error: "bot worker did not report ready within 30s" });
    expect(silent.workers[0].terminated).toBe(true);

    const broken = host({ answerReady: false });
    const failing = broken.botHost.launch(request).catch((e) => e);
    await vi.advanceTimersByTimeAsync(0);
    broken.workers[0].onerror!({ message: "" } as ErrorEvent);
    await vi.advanceTimersByTimeAsync(250);
    await expect(failing).resolves.toBe("bot worker failed to load: worker error");
  });

  it("publishes a zone that never answers and uses server.xml's manager password for the round host", async () => {
    const { botHost, workers } = host();
    const failing = createBotHost({ invoke: async () => null, createWorker: () => fakeWorker(), files: zoneFiles(ZONE), probe: async () => [["h", 1, -1, -1]], zoneWaitMs: 2000 });
    const launching = failing.launch(request).catch((e) => e);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(launching).resolves.toBe("Zone at 127.0.0.1:5000 never answered — is it still starting?");

    await botHost.launch({ ...request, preset: "triple-threat", count: 2, tripleThreat: { mode: "bo3", authPassword: "other" } });
    expect((workers[0].posted.find((m) => m.t === "start")!.spec as { tripleThreat: unknown }).tripleThreat).toEqual({ mode: "bo3", authPassword: "a&b" });
  });
});
