import { describe, expect, it, vi } from "vitest";
import { createModeratorHandler, MOD_CHAT_COLOUR } from "./modLine";
import type { ModBotInfo, ModEnv, ModGame } from "./modEnv";
import { startStateDump } from "./stateDump";
import { createTraceRecorder, traceFileName, type TraceEnv } from "./traceRecorder";

function fakeGame() {
  const bots: ModBotInfo[] = [];
  const hud = { x: 100, y: 100, vx: 0, vy: 0, direction: 0, speed: 0, hp: 40, maxHp: 100, energy: 5, maxEnergy: 50, kills: 0, deaths: 0, bounty: 0, experience: 0 };
  const g = {
    bots,
    hud,
    getHudData: () => hud,
    getDummyCount: () => bots.length,
    getDummyInfo: (i: number) => bots[i] ?? null,
    warpToPosition: vi.fn((x: number, y: number) => Object.assign(hud, { x, y })),
    warpToWarpGroup: vi.fn(() => false),
    warpToDummy: vi.fn(),
    summonDummy: vi.fn(() => true),
    warpDummyToPosition: vi.fn(() => true),
    killVehicle: vi.fn(),
    killDummy: vi.fn((i: number) => void (bots[i].alive = false)),
    reviveIfDead: vi.fn(),
    resetPlayerHealth: vi.fn(() => void (hud.hp = hud.maxHp)),
    resetPlayerEnergy: vi.fn(() => void (hud.energy = hud.maxEnergy)),
    setPlayerBounty: vi.fn(),
    setPlayerExperience: vi.fn(),
    addExperience: vi.fn(),
    spawnBot: vi.fn((team?: "player" | "enemy") => bots.push({ name: `Bot${bots.length}`, team: team ?? "enemy", hp: 100, maxHp: 100, alive: true, x: 0, y: 0 }) - 1),
    removeDummy: vi.fn((i: number) => void bots.splice(i, 1)),
    removeAllDummies: vi.fn(() => void (bots.length = 0)),
    resetAllDummies: vi.fn(),
    setDummyTeam: vi.fn(),
    setDummyName: vi.fn(),
    setDummyHp: vi.fn(),
    setDummyEnergy: vi.fn(),
    issueDummyMoveOrder: vi.fn(),
    issueDummyAttackMoveOrder: vi.fn(),
    issueDummyAttackOrder: vi.fn(),
    issueDummyHoldOrder: vi.fn(),
    issueDummyFollowOrder: vi.fn(),
    clearDummyOrders: vi.fn(),
    setDummyRole: vi.fn(),
    toggleObjProbe: vi.fn(),
  };
  return g satisfies ModGame & { bots: ModBotInfo[] };
}

function setup(connected = false) {
  const game = fakeGame();
  const lines: { text: string; kind: string; color?: string }[] = [];
  const sent: [string, number, string][] = [];
  let selected: number[] = [];
  const stateDump = vi.fn();
  const env: ModEnv = {
    alias: () => "Ace",
    connected: () => connected,
    spectating: () => false,
    setSpectating: vi.fn(),
    game: () => game,
    say: (text, kind = "feedback", color) => void lines.push({ text, kind, color }),
    sendChat: (m, t, target) => void sent.push([m, t, target]),
    sendPlayerJoin: vi.fn(),
    netPlayers: () => ["Bob"],
    items: () => [{ id: 7, name: "Rocket", itemType: 6 }, { id: 8, name: "Rocket Pod", itemType: 8 }],
    vehicles: () => [],
    itemTypeName: (t) => String(t),
    vehicleName: () => "Tank",
    inventory: () => new Map(),
    addItem: vi.fn(),
    resetInventory: vi.fn(),
    cash: () => 0,
    setCash: vi.fn(),
    addCash: vi.fn(),
    addBlock: vi.fn(),
    blocks: () => [],
    removeBlock: vi.fn(),
    flags: () => [],
    setDummyConfig: vi.fn(),
    selectedBots: () => selected,
    setSelectedBots: (s) => void (selected = s),
    unspec: () => ["Spectator mode OFF"],
    teamJoin: () => [],
    setGodMode: vi.fn(),
    setNoAmmo: vi.fn(),
    now: () => 0,
    ping: () => 0,
    fps: () => 60,
    random: () => 0.3,
    recorder: { toggle: () => "toggled", save: () => "saved" },
    projLog: { active: () => false, start: (n) => n, stop: async () => "stopped" },
    stateDump,
  };
  const mod = createModeratorHandler(env);
  const texts = () => lines.map((l) => l.text);
  return { game, env, mod, lines, texts, sent, stateDump, run: (line: string, target?: string) => mod.handle(line, target) };
}

describe("moderator lines", () => {
  it("runs each command of a line split on ';'", () => {
    const { run, game, texts } = setup();
    run("*warp A1;*heal");
    expect(game.warpToPosition).toHaveBeenCalledWith(512, 512);
    expect(game.resetPlayerHealth).toHaveBeenCalled();
    expect(texts()).toEqual(["Ace> *warp A1", "Warped to 32,32", "Ace> *heal", "Healed"]);
  });

  it("takes a star, blanks and text as moderator chat, a star with the word as a command, and chat before the split", () => {
    const online = setup(true);
    online.run("*  hi");
    online.run("* gg; kick bob");
    expect(online.lines.map((l) => [l.text, l.kind, l.color])).toEqual([
      ["[ModChat] [Ace]> hi", "arena", MOD_CHAT_COLOUR],
      ["[ModChat] [Ace]> gg; kick bob", "arena", MOD_CHAT_COLOUR],
    ]);
    expect(online.sent).toEqual([["*  hi", 0, ""], ["* gg; kick bob", 0, ""]]);
    const offline = setup();
    offline.run("*hi");
    expect(offline.texts()).toEqual(["Ace> *hi", "Unknown mod command: *hi"]);
    expect(offline.sent).toEqual([]);
  });

  it("sends a command first when connected, leaves server-owned effects to the server, and names unknown commands only offline", () => {
    const { run, sent, texts, env } = setup(true);
    run("*cash 500");
    run("*hi");
    expect(sent).toEqual([["*cash 500", 0, ""], ["*hi", 0, ""]]);
    expect(env.setCash).not.toHaveBeenCalled();
    expect(texts()).toEqual(["Ace> *cash 500", "Ace> *hi"]);
  });

  it("echoes commands with mod watch on", () => {
    const { run, lines } = setup();
    run("*watchmod");
    run("*heal");
    expect(lines.filter((l) => l.kind === "arena").map((l) => l.text)).toEqual(["[watchmod] *heal"]);
  });

  it("adds at most 20 dummies however many are asked for", () => {
    const { run, game, texts } = setup();
    run("*spawndummy 50 player");
    expect(game.bots).toHaveLength(20);
    expect(game.bots.every((b) => b.team === "player")).toBe(true);
    expect(texts().at(-1)).toBe("Cannot spawn more dummies (max 20)");
    expect(texts()[1]).toBe("Bot0 has joined the player team");
  });

  it("records at most 600 state-dump rows", () => {
    const { run, stateDump, texts } = setup();
    run("*statedump 5000");
    expect(stateDump).toHaveBeenCalledWith(600);
    run("*statedump");
    expect(stateDump).toHaveBeenLastCalledWith(100);
    run("*statedump lots");
    expect(texts().at(-1)).toBe("Usage: *statedump [rows]");
  });

  it("answers prize, finditem and kill offline", () => {
    const { run, texts, env, game } = setup();
    game.spawnBot("enemy");
    run("*prize rocket:3");
    run("*prize rock");
    run("*finditem pod");
    run("*kill Bot0 ");
    run("*kill Zed");
    expect(env.addItem).toHaveBeenCalledWith(7, 3);
    expect(texts().filter((t) => !t.startsWith("Ace>"))).toEqual([
      "Prized 3 Rocket", "Item not found. Did you mean: Rocket, Rocket Pod?", "--- Items matching pod", "[8] Rocket Pod (8)", "Killed Bot0", "Player Zed not found",
    ]);
  });

  it("orders the selected bots and broadcasts to every living friendly bot", () => {
    const { run, game, texts } = setup();
    game.spawnBot("player");
    game.spawnBot("enemy");
    game.spawnBot("player");
    run("*all hold");
    expect(game.issueDummyHoldOrder.mock.calls.map((c) => c[0])).toEqual([0, 2]);
    expect(texts()).toContain("Broadcasting to 2 player bot(s): *hold");
    run("*select enemy");
    run("*move 10 20");
    expect(game.issueDummyMoveOrder).toHaveBeenCalledWith(1, 10, 20);
  });
});

describe("targeted moderator commands", () => {
  it("sends a connected kill of a name that is no local bot as a private message", () => {
    const { run, sent, lines, game } = setup(true);
    run("*kill", "bob");
    expect(sent).toEqual([["*kill", 2, "bob"]]);
    expect(lines).toEqual([{ text: "-> bob: *kill", kind: "private", color: undefined }]);
    expect(game.killDummy).not.toHaveBeenCalled();
  });

  it("acts on a local bot offline, and refuses to kick oneself", () => {
    const { run, texts, game } = setup();
    game.spawnBot("enemy");
    run("*spec", "Bot0");
    run("*kick", "Ace");
    run("*dance", "Bot0");
    expect(texts()).toEqual(["Forced Bot0 into spectator (killed)", "Cannot kick yourself", "Unknown command: :Bot0:*dance"]);
  });
});

describe("state dump", () => {
  it("logs the header and the asked rows every 33 ms, then stops", () => {
    const ticks: (() => void)[] = [];
    const log: string[] = [];
    let cleared = false;
    startStateDump(3, { row: () => ({ tick: 1, x: 2, source: "player" }), setInterval: (fn) => ticks.push(fn), clearInterval: () => void (cleared = true), log: (l) => log.push(l) });
    for (let i = 0; i < 5; i++) ticks[0]();
    expect(log).toHaveLength(4);
    expect(log[1].split("\t")).toHaveLength(16);
    expect(cleared).toBe(true);
  });
});

describe("trace recorder", () => {
  function recorder() {
    let now = 1000;
    const timers: (() => void)[] = [];
    const listeners = new Set<(e: { type: string } & Record<string, unknown>) => void>();
    class Controller {
      sent: unknown[][] = [];
      sendChat(...a: unknown[]) {
        this.sent.push(a);
        return Promise.resolve();
      }
      sendShop(...a: unknown[]) {
        this.sent.push(a);
      }
    }
    const controller = new Controller();
    const saved: { name: string; text: string }[] = [];
    const inventory = new Map([[7, 2]]);
    const env: TraceEnv = {
      now: () => now,
      isoNow: () => "2026-12-18T12:30:45.123Z",
      setInterval: (fn) => timers.push(fn),
      clearInterval: () => void (timers.length = 0),
      alias: () => "Ace P!",
      vehicleName: () => "Tank",
      inventory: () => inventory,
      sample: () => ({ x: 1, y: 2, hp: 50 }),
      controller,
      onNetEvent: (fn) => (listeners.add(fn), () => listeners.delete(fn)),
      save: async (name, text) => (saved.push({ name, text }), `/home/u/Downloads/${name}`),
    };
    return { r: createTraceRecorder(env), controller, timers, listeners, saved, inventory, tick: (ms: number) => (now += ms) };
  }

  it("records the header, the inventory, wrapped sends, events and samples, and restores the sends at the end", async () => {
    const { r, controller, timers, listeners, saved, inventory, tick } = recorder();
    const originalChat = controller.sendChat;
    expect(r.start()).toMatch(/^Recording STARTED/);
    expect(Object.hasOwn(controller, "sendChat")).toBe(true);
    tick(12.34);
    await controller.sendChat("x".repeat(200), 0, "", 3);
    controller.sendShop(7, 1);
    listeners.forEach((fn) => fn({ type: "Chat", from: "Bob", message: "hey", bong: 0, chat_type: 0 }));
    listeners.forEach((fn) => fn({ type: "Projectile" }));
    inventory.set(7, 3);
    inventory.set(9, 1);
    timers[0]();
    expect(controller.sent).toHaveLength(2);
    const kinds = r.lines().map((l) => l.k);
    expect(kinds).toEqual(["hdr", "inv", "s", "chat", "buy", "sv.chat", "s", "inv"]);
    expect(r.lines()[0]).toEqual({ t: 0, k: "hdr", v: 1, started: "2026-12-18T12:30:45.123Z", alias: "Ace P!", veh: "Tank" });
    expect(r.lines()[1]).toEqual({ t: 0, k: "inv", full: [[7, 2]] });
    expect(r.lines()[3]).toMatchObject({ t: 12.3, msg: "x".repeat(120), type: 0, bong: 3 });
    expect(r.lines()[7]).toMatchObject({ ch: [[7, 3], [9, 1]] });

    expect(await r.save()).toBe(`Recording snapshot saved: /home/u/Downloads/record-Ace_P_-2026-12-18-12-30-45.jsonl (8 lines, still recording)`);
    expect(await r.stop()).toBe("Recording STOPPED — saved /home/u/Downloads/record-Ace_P_-2026-12-18-12-30-45.jsonl");
    expect(controller.sendChat).toBe(originalChat);
    expect(Object.hasOwn(controller, "sendChat")).toBe(false);
    expect([timers.length, listeners.size, r.active]).toEqual([0, 0, false]);
    const last = saved.at(-1)!.text.trimEnd().split("\n");
    expect(saved.at(-1)!.text.endsWith("\n")).toBe(true);
    expect(JSON.parse(last.at(-1)!)).toMatchObject({ k: "end", lines: 8 });
    expect(await r.save()).toBe("Not recording — *record to start");
  });

  it("keeps sending when recording a send fails, and gives the sends back when its host goes away", () => {
    const { r, controller } = recorder();
    r.start();
    expect(() => controller.sendShop(...([undefined] as unknown as [number, number]))).not.toThrow();
    r.dispose();
    expect(Object.hasOwn(controller, "sendShop")).toBe(false);
    expect(traceFileName("a/b", "2026-01-02T03:04:05.678Z")).toBe("record-a_b-2026-01-02-03-04-05.jsonl");
  });
});
