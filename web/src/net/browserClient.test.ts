import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AssetCache, CachedAsset } from "./botAssetCache";
import { crc32 } from "./crc32";
import { fakeZone, le, type FakeZone } from "./testing/fakeZone";

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ["log", "debug", "warn"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const enc = (s: string) => [...new TextEncoder().encode(s)];
const fixed = (s: string, n: number) => [...enc(s), ...Array(n - enc(s).length).fill(0)];
const loginReply = (code: number, message = "") => [1, code, ...Array(26).fill(0), ...enc(message), 0];
const assetInfo = (list: [string, number, number][]) => [39, ...list.flatMap(([name, crc, opt], i) => [...(i ? [39] : []), ...enc(name), 0, ...le(crc, 4), opt])];
const readySeqs = (zone: FakeZone) => new Set(zone.sent.filter((d) => d[0] === 0 && d[1] === 9 && d[4] === 12).map((d) => (d[2] << 8) | d[3]));
const settle = () => vi.advanceTimersByTimeAsync(1);

function memoryCache(seed: CachedAsset[] = []): AssetCache & { files: Map<string, CachedAsset> } {
  const files = new Map(seed.map((r) => [r.name, r]));
  return { available: true, files, get: async (n) => files.get(n) ?? null, put: async (r) => void files.set(r.name, r) };
}

async function loggedIn(cache?: AssetCache): Promise<FakeZone> {
  const zone = await fakeZone({ assetCache: cache });
  await zone.accept();
  zone.client.login("Bot1");
  zone.reliable(loginReply(0, "welcome"));
  await settle();
  return zone;
}

describe("login", () => {
  it("sends CS_Ready on acceptance, again at 3 s and 6 s, and gives up at 30 s", async () => {
    const zone = await loggedIn();
    expect(zone.client.state).toBe(3);
    expect(zone.events.at(-1)).toEqual({ type: "LoginResult", success: true, message: "welcome" });
    await vi.advanceTimersByTimeAsync(6100);
    expect(readySeqs(zone).size).toBe(3);
    await vi.advanceTimersByTimeAsync(24000);
    await settle();
    const text = "Zone never answered CS_Ready (asset list) after login — 3 attempts over 30s";
    expect(zone.events.slice(-2)).toEqual([
      { type: "LoginResult", success: false, message: text },
      { type: "Disconnected", reason: text },
    ]);
    expect(zone.client.state).toBe(0);
  });

  it("ends a session refused after it was accepted, unless the asset list follows within 6 s", async () => {
    const stale = await loggedIn();
    stale.reliable(loginReply(2, "already in"));
    await vi.advanceTimersByTimeAsync(6100);
    await settle();
    expect(stale.events.slice(-2)).toEqual([
      { type: "LoginResult", success: false, message: "already in" },
      { type: "Disconnected", reason: "Login rejected by the zone after it first said OK: already in — the server dropped this session" },
    ]);

    const kept = await loggedIn();
    kept.reliable(loginReply(2, "already in"));
    await vi.advanceTimersByTimeAsync(2000);
    kept.reliable([7]);
    await vi.advanceTimersByTimeAsync(8000);
    expect(kept.client.state).toBe(3);
    expect(kept.events.filter((e) => e.type === "LoginResult")).toHaveLength(1);
  });

  it("reports a refusal before acceptance", async () => {
    const zone = await fakeZone();
    await zone.accept();
    zone.reliable(loginReply(3));
    await settle();
    expect(zone.events.at(-1)).toEqual({ type: "LoginResult", success: false, message: "Result: 3" });
  });
});

describe("asset check", () => {
  it("with no cache counts every file as cached, and ignores a repeated batch during login", async () => {
    const zone = await loggedIn();
    zone.reliable(assetInfo([["a.lvl", 10, 0], ["b.cfg", 20, 0]]));
    await vi.advanceTimersByTimeAsync(1600);
    zone.reliable(assetInfo([["a.lvl", 10, 0], ["B.CFG", 20, 0]]));
    await vi.advanceTimersByTimeAsync(1600);
    expect(zone.events.filter((e) => e.type === "AssetReady")).toEqual([{ type: "AssetReady", assets: ["a.lvl", "b.cfg"] }]);
    expect(zone.client.assetCrc).toBe(30);
    zone.client.joinArena();
    expect(zone.sent.at(-1)!.slice(4, 14)).toEqual(new Uint8Array([37, 0, 0, 0, 0, 0, 30, 0, 0, 0]));
  });

  it("downloads missing files and every .cfg, caches them, then reports ready", async () => {
    const level = new Uint8Array([1, 2, 3, 4]);
    const config = new TextEncoder().encode("LvlFile=a.lvl");
    const cache = memoryCache([
      { name: "a.lvl", data: level, crc32: crc32(level), updatedAt: 0 },
      { name: "z.cfg", data: new Uint8Array([1]), crc32: 77, updatedAt: 0 }, // an older copy
    ]);
    const zone = await loggedIn(cache);
    zone.reliable(assetInfo([["a.lvl", crc32(level), 0], ["z.cfg", crc32(config), 0], ["new.itm", 5, 0]]));
    await vi.advanceTimersByTimeAsync(1600);
    const request = zone.sent.at(-1)!.subarray(4);
    expect([request[0], request.length]).toEqual([30, 66]);
    expect(zone.events.at(-1)).toMatchObject({ type: "DownloadProgress", files_total: 2, files_done: 0, current_file: "z.cfg" });

    zone.reliable([32, ...fixed("z.cfg", 28), ...le(13, 4), 32, ...fixed("new.itm", 28), ...le(100, 4)]);
    await settle();
    expect(zone.sent.at(-1)!.subarray(4)).toEqual(new Uint8Array([11, 0, 0, 0, 0, ...enc("z.cfg"), 0]));
    const packed = new Uint8Array(await new Response(new Response(config).body!.pipeThrough(new CompressionStream("deflate"))).arrayBuffer());
    zone.reliable([38, 0, ...le(config.length, 4), 0, 0, 0, 0, ...fixed("z.cfg", 64), ...packed]);
    vi.useRealTimers();
    await vi.waitFor(() => expect(zone.client.assets.assetDownloadQueue).toEqual(["new.itm"]));
    expect(zone.sent.at(-1)!.subarray(4)).toEqual(new Uint8Array([11, 0, 0, 0, 0, ...enc("new.itm"), 0]));
    zone.reliable([38, 0, ...le(3, 4), 0, 0, 0, 0, ...fixed("new.itm", 64), 1, 2, 3]); // not deflate: logged, still done
    vi.spyOn(console, "error").mockImplementation(() => {});
    await vi.waitFor(() => expect(zone.events.some((e) => e.type === "AssetReady")).toBe(true));
    expect(cache.files.get("z.cfg")!.crc32).toBe(crc32(config));
    expect(zone.client.assetCrc).toBe((crc32(level) + crc32(config) + 5) % 2 ** 32);
  });

  it("skips a file that has not arrived after 30 s", async () => {
    const zone = await loggedIn(memoryCache());
    zone.reliable(assetInfo([["x.lvl", 1, 0]]));
    await vi.advanceTimersByTimeAsync(1600);
    zone.reliable([32, ...fixed("x.lvl", 28), ...le(9, 4)]);
    await vi.advanceTimersByTimeAsync(30100);
    expect(zone.events.filter((e) => e.type === "AssetReady")).toEqual([{ type: "AssetReady", assets: ["x.lvl"] }]);
  });
});

describe("player updates", () => {
  it("are sent only in the arena and not while an arena switch is pending", async () => {
    const zone = await loggedIn();
    const state = { energy: 1, itemId: 0, health: 1, velocityX: 0, velocityY: 0, velocityZ: 0, positionX: 0, positionY: 0, positionZ: 0, yaw: 0, direction: 0 };
    const updates = () => zone.sent.filter((d) => d[0] === 28).length;
    zone.client.sendPlayerUpdate(state);
    zone.client.joinArena("");
    zone.reliable([4]);
    zone.client.sendPlayerUpdate(state);
    zone.client.sendSpectatorUpdate(1, 2, 3);
    zone.client.joinArena("other");
    zone.client.sendPlayerUpdate(state);
    expect(updates()).toBe(2);
  });
});
