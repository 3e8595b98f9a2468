import { describe, expect, it, vi } from "vitest";
import { LVLParser, type LvlLevel } from "../formats/lvl";
import { defaultZpkHeader, type ZpkSprite } from "../formats/zpk";
import type { ZpkIndexEntry } from "../services/mapViewerStore";
import type { FrameBatchRequest } from "./frameBatch";
import { loadLevelSprites, OBJECT_INDEX_OFFSET, type LevelSpriteDeps } from "./levelSprites";
import { levelSummary, lioPathOf, loadPlaygroundLevel, type MapLoadDeps } from "./mapPanelLoad";
import { buildPlaygroundMinimap, minimapRequestOf } from "./playgroundMinimap";
import { createSpriteRefLookup } from "./spriteRefLookup";

function level(partial: Partial<LvlLevel> = {}): LvlLevel {
  return {
    version: 6, width: 3, height: 2, offsetX: 0, offsetY: 0,
    physicsLow: new Array(32).fill(0), physicsHigh: new Array(32).fill(1024), minimapPalette: new Array(256).fill(0),
    terrainIds: new Array(16).fill(0), lightColorWhite: 0, lightColorRed: 0, lightColorGreen: 0, lightColorBlue: 0,
    tiles: Array.from({ length: 6 }, (_, i) => ({ bitsA: i % 2, bitsB: 0, bitsC: 0 })),
    entities: [], objects: [{ fileName: "o_trees.blo", id: "oak.zpk" }],
    floors: [{ fileName: "f_grass.blo", id: "grass.zpk" }, { fileName: "f_gone.blo", id: "gone.zpk" }],
    _paletteImported: false, _paletteGenerated: false,
    ...partial,
  };
}

function sprite(frames = 1): ZpkSprite {
  return {
    version: 5, header: { ...defaultZpkHeader(), width: 16, height: 16, frameCount: frames }, palette: new Uint32Array(256).fill(0xff123456),
    userData: new Uint8Array(0), frames: Array.from({ length: frames }, (_, i) => ({ x: -i, y: 2, width: 16, height: 16, pixels: new Uint8Array(256).fill(1) })),
  };
}

/** A batch answer holding one sprite of one 1 × 1 frame per request. */
function batchAnswer(requests: FrameBatchRequest[]): Uint8Array {
  const results = requests.map((r) => ({ i: r.index, ok: true, header: { width: 1, height: 1 }, pal: [0, 4], frames: [{ w: 1, h: 1, x: 0, y: 0, o: 4, s: 1 }] }));
  const json = new TextEncoder().encode(JSON.stringify(results));
  const out = new Uint8Array(4 + json.length + 5);
  new DataView(out.buffer).setUint32(0, json.length, true);
  out.set(json, 4);
  out.set([1, 2, 3, 0, 1], 4 + json.length);
  return out;
}

function spriteDeps(index: Map<string, ZpkIndexEntry>, over: Partial<LevelSpriteDeps> = {}) {
  const warnings: string[] = [];
  const deps: LevelSpriteDeps & { warnings: string[] } = {
    warnings,
    lookup: createSpriteRefLookup(() => index),
    cache: new Map(),
    archivePaths: () => [],
    renderFramesBatch: vi.fn(async (requests: FrameBatchRequest[]) => batchAnswer(requests)),
    extractEntriesBatch: vi.fn(async () => []),
    readAllBloContents: vi.fn(async () => []),
    parseZpk: () => sprite(),
    progress: () => {},
    pause: async () => {},
    log: () => {},
    warn: (...args: unknown[]) => void warnings.push(args.map(String).join(" ")),
    ...over,
  };
  return deps;
}

const indexOf = (...entries: [string, string][]) => new Map(entries.map(([blo, name]) => [`${blo.replace(/\.blo$/, "")}::${name.toLowerCase()}`, { bloPath: `/g/${blo}`, entryName: name }]));

describe("level sprite loading", () => {
  it("asks floors for frame 0 and objects for all frames, offsets object indices, and reads the cache the second time", async () => {
    const deps = spriteDeps(indexOf(["f_grass.blo", "grass.zpk"], ["o_trees.blo", "oak.zpk"]));
    const first = await loadLevelSprites(level(), deps);
    const [requests] = (deps.renderFramesBatch as ReturnType<typeof vi.fn>).mock.calls[0] as [FrameBatchRequest[]];
    expect(requests).toEqual([
      { blo_path: "/g/f_grass.blo", entry_name: "grass.zpk", index: 0, frame_indices: [0] },
      { blo_path: "/g/o_trees.blo", entry_name: "oak.zpk", index: OBJECT_INDEX_OFFSET, frame_indices: [] },
    ]);
    expect([...first.floorSprites.keys(), ...first.objectSprites.keys()]).toEqual([0, 0]);
    expect(first.cacheHits).toBe(0);
    expect(deps.warnings).toEqual(["[MapPanel] 1 of 3 sprites are missing"]);

    const again = await loadLevelSprites(level(), deps);
    expect(again.cacheHits).toBe(2);
    expect(deps.renderFramesBatch).toHaveBeenCalledTimes(1);
    expect(again.floorSprites.get(0)).toBe(first.floorSprites.get(0));
  });

  it("falls back to extracting and parsing the entries when the batch render fails", async () => {
    const deps = spriteDeps(indexOf(["f_grass.blo", "grass.zpk"]), {
      renderFramesBatch: async () => Promise.reject(new Error("unknown command")),
      extractEntriesBatch: vi.fn(async (reqs: { index: number }[]) => reqs.map((r) => ({ index: r.index, success: true, data: new Uint8Array([1]), error: null }))),
    });
    const out = await loadLevelSprites(level({ objects: [] }), deps);
    expect(out.floorSprites.get(0)?.header.width).toBe(16);
    expect(deps.warnings[0]).toMatch(/^\[MapPanel\] Batch render failed/);
  });

  it("finds references missing from the index in the archive directories, and says when no floor resolves", async () => {
    const deps = spriteDeps(new Map(), {
      archivePaths: () => ["/g/f_grass.blo"],
      readAllBloContents: async () => [{ path: "/g/f_grass.blo", version: 2, entries: [{ name: "Grass.ZPK", size: 1, offset: 0, file_type: "zpk" }] }],
    });
    const out = await loadLevelSprites(level({ objects: [] }), deps);
    expect(out.floorSprites.has(0)).toBe(true);

    const none = spriteDeps(new Map());
    const loaded = await loadLevelSprites(level({ objects: [] }), none);
    expect(loaded.floorSprites.size).toBe(0);
    expect(none.warnings).toContain("[MapPanel] No floor sprite reference resolved: map floors will not render");
  });
});

describe("loading a level in the map panel", () => {
  const bytes = LVLParser.serialize(level());
  const base64 = btoa(String.fromCharCode(...bytes));
  const loadDeps = (files: Record<string, string>, picked: string | null): MapLoadDeps & { steps: string[]; logs: string[] } => {
    const steps: string[] = [];
    const logs: string[] = [];
    return {
      ...spriteDeps(indexOf(["f_grass.blo", "grass.zpk"])),
      steps,
      logs,
      progress: (t: string) => void steps.push(t),
      log: (t: unknown) => void logs.push(String(t)),
      pickLevelFile: async () => picked,
      readFileBase64: async (p: string) => (p in files ? files[p] : null),
      readTextIfExists: async (p: string) => (p in files ? files[p] : null),
    };
  };

  it("loads a level without a .lio file with none for its objects, spawn 160 and no minimap yet", async () => {
    const deps = loadDeps({ "/maps/Arena.lvl": base64 }, "/maps/Arena.lvl");
    const lvl = await loadPlaygroundLevel(deps);
    expect(lvl).toMatchObject({ fileName: "Arena.lvl", spawnX: 160, spawnY: 160, minimapCanvas: null, lioEntries: null });
    expect(deps.steps.slice(0, 4)).toEqual(["Opening file...", "Reading file...", "Parsing...", "Loading sprites..."]);
    expect(deps.steps.at(-1)).toBe("Loading LIO...");
    expect(deps.logs).toContain("[MapPanel] No .lio file found (optional)");
    expect(levelSummary(lvl!)).toBe("3×2 · 2F · 1O · 0E");
  });

  it("reads the .lio beside it, ends on cancel, and fails on an unreadable file", async () => {
    const deps = loadDeps({ "/maps/a.lvl": base64, "/maps/a.lio": "" }, "/maps/a.lvl");
    const lvl = await loadPlaygroundLevel(deps);
    expect(lvl?.lioEntries).toEqual([]);
    expect(levelSummary(lvl!)).toBe("3×2 · 2F · 1O · 0E · 0L");
    expect(lioPathOf("C:\\m\\b.MAP")).toBe("C:\\m\\b.lio");
    await expect(loadPlaygroundLevel(loadDeps({}, null))).resolves.toBeNull();
    await expect(loadPlaygroundLevel(loadDeps({}, "/maps/x.lvl"))).rejects.toThrow("Failed to read file");
    await expect(loadPlaygroundLevel(loadDeps({ "/maps/x.map": btoa("junk") }, "/maps/x.map"))).rejects.toThrow();
  });
});

describe("the playground minimap", () => {
  it("builds the worker request from the level: floor ids, first frames, used object frames", () => {
    const lv = level({ entities: [{ objectId: 3, frameIndex: 1, x: 5, y: 6, sortOrder: 4 } as LvlLevel["entities"][number]], tiles: level().tiles.slice(0, 5) });
    const req = minimapRequestOf(lv, new Map([[1, sprite()]]), new Map([[0, sprite(2)]]), 2);
    expect(Array.from(req.tileFloorIds)).toEqual([0, 1, 0, 1, 0, -1]);
    expect(req.floors.map((f) => [f.index, f.data.width, f.data.palette[0]])).toEqual([[1, 16, 0x123456]]);
    expect(req.objects.map((o) => [o.key, o.data.frameX, o.data.frameY])).toEqual([["0-1", -1, 2]]);
    expect(req).toMatchObject({ mapWidth: 3, mapHeight: 2, ppt: 2, objectCount: 1, entities: [{ objectId: 3, frameIndex: 1, x: 5, y: 6, sortOrder: 4 }] });
  });

  it("tries 2 pixels per tile, then 1, then gives an empty level-sized image", async () => {
    const warn = vi.fn();
    const seen: number[] = [];
    const lower = await buildPlaygroundMinimap(level(), new Map(), new Map(), async (r) => {
      seen.push(r.ppt);
      if (r.ppt === 2) throw new Error("out of memory");
      return { pixels: new Uint8ClampedArray(24), width: 3, height: 2 };
    }, warn);
    expect(seen).toEqual([2, 1]);
    expect(lower).toMatchObject({ pixelsPerTile: 1, width: 3, height: 2 });
    expect(warn.mock.calls[0][0]).toBe("[Minimap] Worker failed for ppt=2, trying lower:");
    const empty = await buildPlaygroundMinimap(level(), new Map(), new Map(), async () => Promise.reject(new Error("no")), warn);
    expect(empty).toEqual({ image: null, pixelsPerTile: 1, width: 3, height: 2 });
  });
});
