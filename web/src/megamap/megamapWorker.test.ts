import { describe, expect, it, vi } from "vitest";
import { LIOParser, LioType } from "../formats/lio";
import { defaultEntity, LVLParser } from "../formats/lvl";
import { landmassCrop, insetsOf } from "./mapInfo";
import { createMegamapMethods } from "./megamapCore";
import { FLOOR_SWAPS_JSON, LVB_CANONICAL_JSON } from "./megamapTables";
import type { Piece } from "./megamapTypes";
import { mergeLio, spawnCheck } from "./lioMerge";
import { pack, packColumns, packSkyline } from "./packing";
import { planPhysics, type PhysicsSource } from "./physics";
import { createAssetProvider, createMegamapClient, createMegamapHost, type ViewToWorker, type WorkerToView } from "./protocol";
import { lioEntry, memoryInstall, openLevel, solidArchive } from "./testing/megamapFixtures";

const DEFAULT_ARCHIVE = solidArchive([["default.zpk", 4, 0x202020]]);

async function startedCore(files: Parameters<typeof memoryInstall>[0]) {
  const core = createMegamapMethods(memoryInstall({ "f_default.blo": DEFAULT_ARCHIVE, ...files }), () => {});
  const logs = await core.init(FLOOR_SWAPS_JSON, LVB_CANONICAL_JSON);
  return { core, logs: logs as string[] };
}

const piece = (source: string, w: number, h: number, at = { x: 12, y: 12 }, extra: Partial<Piece> = {}): Piece => ({
  id: `p:${source.toLowerCase()}`,
  source,
  subMap: source.replace(/\.lvl$/i, "").toLowerCase(),
  rect: { x0: 0, y0: 0, x1: w - 1, y1: h - 1 },
  at,
  ...extra,
});

describe("worker start-up", () => {
  it("skips built-in maps missing from the install folder and loads the empty art tables", async () => {
    const { logs } = await startedCore({});
    expect(logs).toContain("source map not found in primary root: usl_cv.lvl");
    expect(logs.filter((l) => l.startsWith("source map not found in primary root: "))).toHaveLength(14);
    expect(logs).toContain("[swaps] 0 approved floor substitutions loaded (0 groups)");
    expect(logs).toContain("[de-lvb] 0 pixel-matched canonical re-points loaded");
  });

  it("reports unreadable art tables and goes on", async () => {
    const core = createMegamapMethods(memoryInstall({}), () => {});
    const logs = (await core.init("{", "[")) as string[];
    expect(logs.some((l) => l.startsWith("[swaps] could not read floor-swaps json: "))).toBe(true);
    expect(logs.some((l) => l.startsWith("[de-lvb] could not read lvb-canonical json: "))).toBe(true);
  });
});

describe("map info", () => {
  it("crops to the largest connected landmass widened by 10 tiles, and measures insets to walkable ground", () => {
    const level = openLevel(80, 40, [{ fileName: "f_a.blo", id: "a.zpk" }]);
    const block = (bx: number, by: number) => {
      for (let y = by * 8; y < by * 8 + 8; y++) for (let x = bx * 8; x < bx * 8 + 8; x++) level.tiles[y * 80 + x].bitsC = 30;
    };
    block(4, 2);
    block(5, 3);
    level.tiles[0].bitsC = 30;
    level.tiles[1].bitsC = 30;
    level.tiles[2].bitsC = 30;
    expect(landmassCrop(level)).toEqual({ x0: 22, y0: 6, x1: 57, y1: 39 });
    for (let x = 0; x < 80; x++) for (let y = 0; y < 40; y++) if (x < 30 || y < 20) level.tiles[y * 80 + x].bitsA = 0;
    expect(insetsOf(level, { x0: 22, y0: 6, x1: 57, y1: 39 })).toEqual({ insetL: 8, insetR: 0, insetT: 14, insetB: 0 });
  });
});

describe("packing", () => {
  const sizes = [[614, 445], [923, 424], [869, 371], [746, 562], [951, 399], [388, 318], [897, 507], [767, 320]].map(([w, h], i) => ({ id: `m${i}`, w, h }));

  it("falls back to two columns when the skyline cannot fit eight maps", () => {
    expect(packSkyline(sizes)).toBeNull();
    const result = pack(sizes);
    expect(result.strategy).toBe("columns-2");
    expect(result.log).toEqual(["  packer: skyline failed, used columns-2"]);
    expect(result.placements.get("m3")).toEqual({ x: 12, y: 12 });
  });

  it("places skyline pieces inside the border, gutter apart, and names the overflow", () => {
    const placed = packSkyline([{ id: "a", w: 1000, h: 500 }, { id: "b", w: 1000, h: 400 }])!;
    expect(placed.get("a")).toEqual({ x: 12, y: 12 });
    // The first lowest spot with no waste: right after the first piece and its gutter.
    expect(placed.get("b")).toEqual({ x: 12 + 1000 + 5, y: 12 });
    expect(packColumns([{ id: "a", w: 2000, h: 10 }, { id: "b", w: 30, h: 10 }], 2)).toBeNull();
    expect(() => pack([{ id: "a", w: 2000, h: 2000 }, { id: "b", w: 1500, h: 600 }])).toThrow(
      "sheet overflow: 2 maps need 4900000 tiles (119.6% of canvas); widths 2000/1500 -- no strategy fits",
    );
  });
});

describe("physics reconciliation", () => {
  const source = (key: string, slot7: [number, number], usage: Record<number, number>, extra?: (low: number[], high: number[]) => void): PhysicsSource => {
    const low = new Array(32).fill(0);
    const high = new Array(32).fill(1024);
    [low[7], high[7]] = slot7;
    extra?.(low, high);
    return { key, low, high, usage: new Map(Object.entries(usage).map(([k, v]) => [Number(k), v])) };
  };

  it("moves a map's slot 7 pair that lost the vote to a free slot of the same shape", () => {
    const plan = planPhysics([source("a", [0, 1024], { 7: 10 }), source("c", [0, 1024], { 7: 5 }), source("b", [0, 16], { 7: 3 })], []);
    expect(plan.table[7]).toEqual([0, 1024]);
    expect(plan.votes).toEqual(["slot 7: [0,1024]=a/c  [0,16]=b  -> chose [0,1024]"]);
    expect(plan.remaps.get("b")).toEqual(new Map([[7, 2]]));
    expect(plan.table[2]).toEqual([0, 16]);
    expect(plan.notes).toEqual(["b: slot 7 -> 2 [0,16] (3 tiles, shape 1)"]);
  });

  it("joins a same-shape slot already holding the pair, else the next free one", () => {
    const holds12 = source("a", [0, 1024], { 7: 10, 2: 4, 12: 1 }, (low, high) => ([low[2], high[2], low[12], high[12]] = [0, 64, 0, 16]));
    const plan = planPhysics([holds12, source("c", [0, 1024], { 7: 1 }), source("b", [0, 16], { 7: 3 })], []);
    expect(plan.remaps.get("b")).toEqual(new Map([[7, 12]]));
    expect(plan.exclusive).toEqual(["slot 2=[0,64] (only a)", "slot 12=[0,16] (only a)"]);
  });

  it("reports a slot with no same-shape spare", () => {
    const all = Object.fromEntries([2, 7, 12, 17, 22].map((s) => [s, 1]));
    const plan = planPhysics([source("a", [0, 1024], all), source("c", [0, 1024], { 7: 1 }), source("b", [0, 16], { 7: 3 })], []);
    expect(plan.unresolved).toEqual(["b slot 7 (3 tiles) wants [0,16], sheet has [0,1024] — no same-shape spare"]);
  });
});

describe("object files", () => {
  const crop = { x0: 10, y0: 10, x1: 29, y1: 29 };
  const merge = (entries: ReturnType<typeof lioEntry>[]) => mergeLio({ key: "kp", slot: 2, entries, crop, at: { x: 100, y: 50 }, levelOffset: { x: 0, y: 0 } });

  it("renumbers kept objects, moves them, clears references to dropped ones and keeps groups per map", () => {
    const result = merge([
      lioEntry(LioType.Door, 5, "door", 200, 200, { linkedDoorId: 6 }),
      lioEntry(LioType.Door, 6, "far door", 10, 10, { linkedDoorId: 5 }),
      lioEntry(LioType.Switch, 7, "switch", 16, 16, { doorIds: [5, 6, 0] }, { w: 8, h: 8 }),
      lioEntry(LioType.WarpField, 8, "t spawn", 260, 240, { warpGroup: 3, warpMode: 2, warpModeParameter: 0 }, { w: 40, h: 20 }),
      lioEntry(LioType.Portal, 9, "portal", 300, 300, { destinationWarpGroup: 0 }),
    ]);
    // The switch sits on its parent's offset only when related; here it lies outside the crop.
    expect(result.kept.map((e) => e.general.id)).toEqual([2005, 2008, 2009]);
    expect(result.dropped).toBe(2);
    expect(result.kept[0].general).toMatchObject({ offsetX: 200 + 90 * 16, offsetY: 200 + 40 * 16 });
    expect(result.kept[0].typeData.linkedDoorId).toBe(0);
    expect(result.kept[1].typeData.warpGroup).toBe(203);
    expect(result.tSpawn).toEqual({ x: 260 + 1440, y: 240 + 640, w: 40, h: 20 });
    expect(result.warnings).toEqual(["  WARN kp: portal id=9 targets warpGroup 0 (cross-map risk)"]);
  });

  it("resolves positions through relative parents and clears the relation", () => {
    const parent = lioEntry(LioType.Door, 1, "parent", 165, 165);
    const child = lioEntry(LioType.Door, 2, "child", 20, 30);
    child.general.relativeId = 1;
    child.general.huntFrequency = 7;
    const [, moved] = merge([parent, child]).kept;
    expect(moved.general).toMatchObject({ offsetX: 185 + 1440, offsetY: 195 + 640, relativeId: 0, huntFrequency: 0 });
  });

  it("keeps a Hide with initialCount 3 and drops and lists one with 0", () => {
    const result = merge([lioEntry(LioType.Hide, 1, "stocked", 200, 200, { initialCount: 3 }), lioEntry(LioType.Hide, 2, "lazy", 210, 210, { initialCount: 0 })]);
    expect(result.kept.map((e) => e.general.name)).toEqual(["stocked"]);
    expect(result.hidesStripped).toEqual(["lazy"]);
  });

  it("checks spawns: a T spawn outside the crop is MISSING; open, low-wall and blocked ground", () => {
    const result = merge([lioEntry(LioType.WarpField, 1, "t", 5, 5, { warpMode: 2, warpModeParameter: 0 })]);
    expect(result.tSpawn).toBeNull();
    const physics = new Uint8Array(16);
    physics.set([0, 3, 3, 3, 3, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9]);
    const high = new Array(32).fill(1024);
    high[3] = 64;
    const sheet = { width: 4, height: 4, physics, high };
    const region = { x0: 0, y0: 0, x1: 63, y1: 63 };
    expect(spawnCheck(result.tSpawn, sheet, region)).toBe("MISSING");
    expect(spawnCheck({ x: 0, y: 0, w: 32, h: 16 }, sheet, region)).toBe("PASS in-region open=1 low=1/2");
    expect(spawnCheck({ x: 32, y: 0, w: 8, h: 8 }, sheet, region)).toBe("PASS(low-wall) in-region open=0 low=1/1");
    expect(spawnCheck({ x: 48, y: 48, w: 8, h: 8 }, sheet, { ...region, x1: 40 })).toBe("FAIL OUT-OF-REGION open=0 low=0/1");
  });
});

describe("building a sheet", () => {
  it("fails past the 128-floor budget naming an overflow of 1", async () => {
    const colours = Array.from({ length: 128 }, (_, i) => [`f${i}.zpk`, 2, 0x010101 * (i + 1)] as [string, number, number]);
    const a = openLevel(16, 8, colours.slice(0, 127).map(([id]) => ({ fileName: "f_many.blo", id })));
    a.tiles.forEach((t, i) => (t.bitsA = i % 128));
    const b = openLevel(4, 4, [{ fileName: "f_many.blo", id: "f127.zpk" }]);
    const { core } = await startedCore({ "f_many.blo": solidArchive(colours), "a.lvl": a, "b.lvl": b });
    await core.methods.ensureMap("a.lvl");
    await core.methods.ensureMap("b.lvl");
    await expect(core.methods.build("sheet", [piece("a.lvl", 16, 8), piece("b.lvl", 4, 4, { x: 40, y: 12 })])).rejects.toThrow(
      "sheet: floor budget exceeded -- needs 129 distinct art+terrain floors, cap is 128 (over by 1). Approve ~1 more terrain substitutions to close the gap.",
    );
  });

  it.each([
    ["share one floor when art and terrain are identical", 0, 2],
    ["keep two floors when the terrain differs", 5, 3],
  ])("two maps with identical floor pixels %s", async (_name, terrainB, floors) => {
    const a = openLevel(8, 8, [{ fileName: "f_a.blo", id: "rock.zpk" }]);
    const b = openLevel(8, 8, [{ fileName: "f_b.blo", id: "stone.zpk" }]);
    b.terrainIds[1] = terrainB;
    const { core } = await startedCore({ "f_a.blo": solidArchive([["rock.zpk", 4, 0x806040]]), "f_b.blo": solidArchive([["stone.zpk", 4, 0x806040]]), "a.lvl": a, "b.lvl": b });
    await core.methods.ensureMap("a.lvl");
    await core.methods.ensureMap("b.lvl");
    const measure = await core.methods.measureFull([piece("a.lvl", 8, 8), piece("b.lvl", 8, 8, { x: 30, y: 12 })]);
    expect(measure.floors).toBe(floors);
  });

  it("writes a 2048 × 2048 sheet with moved entities, merged objects, blanked ground and the manifest", async () => {
    const a = openLevel(20, 10, [{ fileName: "f_a.blo", id: "rock.zpk" }]);
    a.objects.push({ fileName: "o_a.blo", id: "tree.zpk" }, { fileName: "o_cmfont.blo", id: "A.zpk" });
    // A tree, a font glyph beside it (never carried) and a tree under the eraser zone.
    a.entities = [0, 1].map((objectId) => ({ ...defaultEntity(), x: 40, y: 40, objectId }));
    a.entities.push({ ...defaultEntity(), x: 150, y: 100, objectId: 0 });
    const lio = [lioEntry(LioType.WarpField, 1, "t", 32, 32, { warpMode: 2, warpModeParameter: 0 }), lioEntry(LioType.Hide, 2, "lazy", 48, 48, { initialCount: 0 })];
    const { core } = await startedCore({ "f_a.blo": solidArchive([["rock.zpk", 16, 0x806040]]), "o_a.blo": solidArchive([["tree.zpk", 8, 0x00ff00]]), "a.lvl": a, "a.lio": lio });
    await core.methods.ensureMap("a.lvl", { lio: "a.lio" });
    const zone = { x0: 8, y0: 5, x1: 12, y1: 7, blank: true };
    const result = await core.methods.build("mega", [piece("a.lvl", 20, 10, { x: 100, y: 200 }, { exclude: [zone] })]);
    const sheet = LVLParser.parse(result.lvl);
    expect([sheet.width, sheet.height, sheet.version]).toEqual([2048, 2048, 6]);
    expect(sheet.floors.length).toBeLessThanOrEqual(128);
    expect(sheet.entities.map((e) => [e.x, e.y])).toEqual([[40 + 1600, 40 + 3200]]);
    expect(sheet.tiles[200 * 2048 + 100].bitsA & 127).toBe(1);
    expect(sheet.tiles[(200 + 6) * 2048 + 110].bitsA & 127).toBe(0);
    expect(sheet.tiles[(200 + 6) * 2048 + 110].bitsC & 31).toBe(1);
    expect(sheet.tiles[0].bitsC & 31).toBe(1);
    expect(result.radarRgb.length).toBe(2048 * 2048 * 3);
    const kept = LIOParser.parse(result.lioText);
    expect(kept.map((e) => e.general.id)).toEqual([1]);
    expect(result.manifest[0]).toMatchObject({ key: "a", sheet: "mega.lvl", slot: 0, lioKept: 1, lioDropped: 1, regionPx: { x0: 1600, y0: 3200, x1: 1919, y1: 3359 } });
    expect(result.manifest[0].spawnCheck).toBe("T[PASS in-region open=4 low=0/4] C[MISSING]");
    expect(result.logs[0]).toBe("===== mega [a] =====");
    expect(result.logs).toContain("a           @(100,200) lio 1/2 kept  T[PASS in-region open=4 low=0/4] C[MISSING]");
    expect(result.logs).toContain("  objects dropped by composer eraser zones: 1");
    expect(result.logs).toContain("  lazy Hides stripped (initialCount=0, would drift AssetChecksum): 1 -> lazy");
  }, 60_000);
});

describe("the worker protocol", () => {
  function connect(methods: Record<string, (...a: never[]) => unknown>, assets = createAssetProvider([], { exists: async () => false, readBytes: async () => new Uint8Array(), listFiles: async () => [] })) {
    let toWorker: (m: ViewToWorker) => void = () => {};
    const progress = vi.fn();
    const fakeWorker = {
      onmessage: null as ((e: { data: unknown }) => void) | null,
      postMessage: (m: unknown) => queueMicrotask(() => toWorker(m as ViewToWorker)),
      terminate: vi.fn(),
    };
    toWorker = createMegamapHost(
      (m: WorkerToView) => queueMicrotask(() => fakeWorker.onmessage?.({ data: m })),
      (requester, report) => ({
        init: async () => {
          report("ready", 1);
          return requester.listBloFiles();
        },
        methods,
      }),
    );
    return { client: createMegamapClient(fakeWorker, assets, progress), progress, fakeWorker };
  }

  it("refuses calls before init and unknown methods, and answers asset requests through the provider", async () => {
    const files = new Map([["/g/a.blo", new Uint8Array([1])], ["/g/b.txt", new Uint8Array([2])]]);
    const assets = createAssetProvider(["/g"], {
      exists: async (p) => files.has(p),
      readBytes: async (p) => files.get(p)!,
      listFiles: async () => ["a.blo", "b.BLO", "c.blox"],
    });
    const { client, progress } = connect({ echo: (x: never) => x }, assets);
    await expect(client.call("echo", 1)).rejects.toThrow("megamap worker not initialized");
    await expect(client.init("[]", "{}")).resolves.toEqual(["a.blo", "b.BLO"]);
    expect(progress).toHaveBeenCalledWith({ text: "ready", frac: 1 });
    await expect(client.call("echo", 7)).resolves.toBe(7);
    await expect(client.call("nope")).rejects.toThrow("unknown worker method: nope");
    await expect(client.call("toString")).rejects.toThrow("unknown worker method: toString");
    expect(await assets.readFile("a.blo")).toEqual({ bytes: new Uint8Array([1]), root: 0 });
    expect(await assets.readFile("z.blo")).toBeNull();
  });

  it("rejects every pending call when terminated", async () => {
    const { client, fakeWorker } = connect({ never: () => new Promise(() => {}) });
    await client.init("[]", "{}");
    const pending = client.call("never");
    client.terminate();
    await expect(pending).rejects.toThrow("megamap worker terminated");
    expect(fakeWorker.terminate).toHaveBeenCalled();
  });
});
