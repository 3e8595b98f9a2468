import { describe, expect, it, vi } from "vitest";
import type { ChunkEntity, ChunkLevel, Rgba } from "../render/world/floorChunks";
import { exportMapImageFrom, exportPlan, exportStars, renderFileName, stripShadowLight, type ExportDeps, type MapImageSource } from "./mapImageExport";

const rgba = (px: number[][]): Rgba => ({ width: px.length, height: 1, data: new Uint8ClampedArray(px.flat()) });

function source(widthTiles: number, heightTiles: number, entity?: ChunkEntity): MapImageSource & { asked: string[] } {
  const level: ChunkLevel = {
    width: widthTiles, height: heightTiles, offsetX: 0, offsetY: 0, contentWidth: widthTiles, contentHeight: heightTiles,
    floorAt: () => 1, terrainAt: () => 1,
  };
  const floor: Rgba = { width: 16, height: 16, data: new Uint8ClampedArray(16 * 16 * 4).fill(200) };
  const asked: string[] = [];
  return {
    width: widthTiles, height: heightTiles, levelFile: "Arena.LVL", asked,
    chunkParts: (col, row) => (asked.push(`${col},${row}`), { level, floors: new Map([[1, floor]]), entities: entity ? [entity] : [] }),
  };
}

function deps(cachedKeys: string[] = []) {
  const drawn: { x: number; y: number; scale: number; chunk: Rgba }[] = [];
  const d = {
    surface: vi.fn((_w: number, _h: number) => ({ drawChunk: (chunk: Rgba, x: number, y: number, scale: number) => void drawn.push({ x, y, scale, chunk }), toJpeg: (q: number) => `jpeg:${q}` })),
    cached: vi.fn(async (key: string) => cachedKeys.includes(key)),
    store: vi.fn(async () => undefined),
    download: vi.fn(),
    yieldToPage: async () => undefined,
  } satisfies ExportDeps;
  return { d, drawn };
}

describe("map image plan", () => {
  it.each([
    ["whole level, thumbnail (no upscaling)", 40, 30, {}, true, { minTileX: 0, maxTileX: 39, maxTileY: 29, width: 640, height: 480, scale: 1 }],
    ["large level, thumbnail side 1536", 400, 200, {}, true, { width: 1536, height: 768, scale: 0.24 }],
    ["large level, export side 4096", 400, 200, {}, false, { width: 4096, height: 2048, scale: 0.64 }],
    ["region clamped to the level", 40, 30, { minTileX: -5, minTileY: 10, maxTileX: 99, maxTileY: 19 }, false, { minTileX: 0, minTileY: 10, maxTileX: 39, maxTileY: 19, width: 640, height: 160 }],
  ] as const)("%s", (_n, w, h, req, thumb, want) => {
    expect(exportPlan(w, h, req, thumb)).toMatchObject(want);
  });

  it("refuses an empty region", () => {
    expect(exportPlan(40, 30, { minTileX: 20, maxTileX: 10 }, false)).toBeNull();
  });

  it("clears semi-transparent pure black and white pixels only", () => {
    const out = stripShadowLight(rgba([[0, 0, 0, 128], [255, 255, 255, 90], [0, 0, 0, 255], [10, 0, 0, 128], [255, 255, 255, 0]]));
    expect([...out.data].filter((_, i) => i % 4 === 3)).toEqual([0, 0, 255, 128, 0]);
  });

  it.each([["Arena.LVL", "Arena-render.jpg"], ["x.map", "x-render.jpg"], ["", "map-render.jpg"]])("file %s downloads as %s", (lvl, name) => {
    expect(renderFileName(lvl)).toBe(name);
  });
});

describe("map image export", () => {
  it("stores a thumbnail once per level under its lower-cased file name, baking every chunk at its place", async () => {
    const src = source(40, 40);
    const { d, drawn } = deps();
    await exportMapImageFrom(src, {}, undefined, { _thumbnailOnly: true }, d);
    expect(src.asked).toEqual(["0,0", "1,0", "0,1", "1,1"]);
    expect(drawn.map((c) => [c.x, c.y])).toEqual([[-1, -1], [511, -1], [-1, 511], [511, 511]]);
    expect(d.store).toHaveBeenCalledWith("minimap-lvl::arena.lvl", "jpeg:0.92", 640, 640);
    const again = deps(["minimap-lvl::arena.lvl"]);
    await exportMapImageFrom(src, {}, undefined, { _thumbnailOnly: true }, again.d);
    expect(again.d.surface).not.toHaveBeenCalled();
  });

  it("downloads a region with progress, stripping entity shadows unless asked to keep them", async () => {
    const entity: ChunkEntity = { x: 20, y: 20, entry: rgba([[0, 0, 0, 100]]), alpha: 1, lightBlend: false };
    const src = source(40, 40, entity);
    const { d, drawn } = deps();
    const steps: string[] = [];
    await exportMapImageFrom(src, { maxTileX: 9, maxTileY: 9 }, (m) => void steps.push(m), {}, d);
    expect(steps).toEqual(["Preparing", "160 × 160", "Floor chunks 1/1", "Rendered band 1/1", "Encoding JPEG...", "Saved Arena-render.jpg"]);
    expect(d.download).toHaveBeenCalledWith("Arena-render.jpg", "jpeg:0.9");
    const at = (c: Rgba, p = 21) => c.data[(p * c.width + p) * 4];
    const floorOnly = at(drawn[0].chunk, 40);
    expect(at(drawn[0].chunk)).toBe(floorOnly); // the shadow pixel was cleared
    const kept = deps();
    await exportMapImageFrom(src, { maxTileX: 9, maxTileY: 9 }, undefined, { includeShadowLight: true }, kept.d);
    expect(at(kept.drawn[0].chunk)).toBeLessThan(floorOnly);
  });

  it("lays the physics tiles of the region over the floors at 45 % unless left out", async () => {
    const physics = (tx: number, ty: number) => (tx === 2 && ty === 1 ? 3 : tx === 4 && ty === 4 ? 31 : 0);
    const src = { ...source(40, 40), physicsAt: physics };
    const fills: unknown[][] = [];
    const { d } = deps();
    d.surface.mockImplementation(() => ({ drawChunk: () => {}, fillRect: (...a: unknown[]) => void fills.push(a), toJpeg: () => "jpeg" }) as never);
    await exportMapImageFrom(src, { minTileX: 1, minTileY: 1, maxTileX: 9, maxTileY: 9 }, undefined, {}, d);
    expect(fills).toEqual([[16, 0, 16, 16, 0xff0000, 0.45], [48, 48, 16, 16, 0x0044aa, 0.45]]);
    fills.length = 0;
    await exportMapImageFrom(src, { maxTileX: 9, maxTileY: 9 }, undefined, { includePhysics: false }, d);
    expect(fills).toEqual([]);
  });

  it("answers without a map or with an empty region", async () => {
    const steps: string[] = [];
    await exportMapImageFrom(null, {}, (m) => void steps.push(m), {}, deps().d);
    await exportMapImageFrom(source(40, 40), { minTileY: 30, maxTileY: 5 }, (m) => void steps.push(m), {}, deps().d);
    expect(steps).toEqual(["Map not loaded", "Invalid region"]);
  });

  it("draws the starfield's stars under the floors, only over starfield tiles", async () => {
    const field = { near: 40, far: 60, isStarTile: (tx: number) => tx < 5 };
    const stars = exportStars(field, 0, 0, 160, 160);
    expect(stars.length).toBeGreaterThan(0);
    expect(stars.every((s) => s.x >= 0 && s.x < 80 && s.y >= 0 && s.y < 160)).toBe(true);
    expect(new Set(stars.map((s) => s.colour))).toEqual(new Set([0x6b6b6b, 0x8c8c8c]));
    expect(exportStars(field, 0, 0, 160, 160)).toEqual(stars);

    const order: string[] = [];
    const { d } = deps();
    d.surface.mockImplementation(() => ({ drawChunk: () => void order.push("chunk"), fillRect: () => void order.push("star"), toJpeg: () => "jpeg" }) as never);
    await exportMapImageFrom({ ...source(10, 10), starfield: field }, {}, undefined, { includePhysics: false }, d);
    expect(order.filter((o) => o === "star").length).toBe(stars.length);
    expect(order.lastIndexOf("star")).toBeLessThan(order.indexOf("chunk"));
  });
});
