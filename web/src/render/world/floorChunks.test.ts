import { describe, expect, it } from "vitest";
import { defaultZpkHeader, ZpkFlags, type ZpkSprite } from "../../formats/zpk";
import { bakeChunk, CHUNK_TEX, chunkHoldsTerrain, chunkKey, darken, entityChunkSpan, FrameClampWarner, objectFrameEntry, type ChunkLevel, type Rgba } from "./floorChunks";

function sprite(w: number, h: number, frames: { x: number; y: number; width: number; height: number; pixels: number[] }[], flags = 0): ZpkSprite {
  const header = { ...defaultZpkHeader(), width: w, height: h, frameCount: frames.length, compressionFlags: flags };
  const palette = new Uint32Array(256).map((_, i) => (i << 16) | (i << 8) | i);
  palette[0] = 0x102030;
  palette[9] = 0xffffff;
  return { version: 1, header, palette, userData: new Uint8Array(), frames: frames.map((f) => ({ ...f, pixels: Uint8Array.from(f.pixels) })) };
}
const at = (img: Rgba, x: number, y: number) => Array.from(img.data.slice((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

describe("chunk helpers", () => {
  it("darkens 255 to 236 and 0 stays 0", () => {
    expect(darken(255)).toBe(236);
    expect(darken(0)).toBe(0);
    expect(darken(128)).toBe(119);
  });
  it("keys and entity spans", () => {
    expect(chunkKey(3, 7)).toBe(30007);
    expect(entityChunkSpan(0, 0, 10, 10)).toEqual({ c0: -1, c1: 0, r0: -1, r1: 0 });
    expect(entityChunkSpan(600, 900, 500, 24)).toEqual({ c0: 1, c1: 2, r0: 1, r1: 1 });
  });
});

describe("object frame entries", () => {
  it("clamps an out-of-range frame with one warning per index", () => {
    const logs: string[] = [];
    const w = new FrameClampWarner((m) => logs.push(m));
    const s = sprite(2, 1, [{ x: 0, y: 0, width: 2, height: 1, pixels: [9, 0] }, { x: 0, y: 0, width: 2, height: 1, pixels: [0, 9] }]);
    const e = objectFrameEntry(s, 5, w)!;
    objectFrameEntry(s, 5, w);
    objectFrameEntry(s, 1, w);
    expect(logs).toEqual(["[lvlChunkRenderer] frame 5 out of range (2 frames) — clamped to 1"]);
    expect(at(e, 2, 1)).toEqual([236, 236, 236, 255]);
  });

  it("places the frame at its offset inside a border that repeats the edges", () => {
    const s = sprite(3, 2, [{ x: 1, y: 1, width: 2, height: 1, pixels: [9, 9] }]);
    const e = objectFrameEntry(s, 0, new FrameClampWarner(() => {}))!;
    expect([e.width, e.height]).toEqual([5, 4]);
    expect(at(e, 1, 1)[3]).toBe(0);
    expect(at(e, 2, 2)).toEqual([236, 236, 236, 255]);
    expect(at(e, 4, 3)).toEqual([236, 236, 236, 255]);
    expect(at(e, 0, 1)[3]).toBe(0);
  });

  it("a sprite stored without compression fills with palette entry 0, opaque", () => {
    const s = sprite(2, 2, [{ x: 0, y: 0, width: 1, height: 1, pixels: [9] }], ZpkFlags.NoCompression);
    const e = objectFrameEntry(s, 0, new FrameClampWarner(() => {}))!;
    expect(at(e, 2, 2)).toEqual([darken(0x10), darken(0x20), darken(0x30), 255]);
  });

  it("empty or implausible sprites give no entry", () => {
    const w = new FrameClampWarner(() => {});
    expect(objectFrameEntry(sprite(2, 2, []), 0, w)).toBeNull();
    expect(objectFrameEntry(sprite(5000, 2, [{ x: 0, y: 0, width: 1, height: 1, pixels: [1] }]), 0, w)).toBeNull();
  });
});

function level(floor: (tx: number, ty: number) => number, w = 64, h = 64, over: Partial<ChunkLevel> = {}): ChunkLevel {
  return { width: w, height: h, offsetX: 0, offsetY: 0, floorAt: floor, terrainAt: () => 1, contentWidth: w, contentHeight: h, ...over };
}
const solid = (w: number, h: number, f: (x: number, y: number) => number): Rgba => {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) { const v = f(x, y); data.set([v, v, v, 255], (y * w + x) * 4); }
  return { width: w, height: h, data };
};

describe("chunk bake", () => {
  it("a non-16 floor texture tiles seamlessly across tiles and chunk borders", () => {
    const tex = solid(24, 24, (x, y) => x * 10 + y);
    const lv = level(() => 1);
    const a = bakeChunk(lv, 0, 0, new Map([[1, tex]]));
    const b = bakeChunk(lv, 1, 0, new Map([[1, tex]]));
    for (const wx of [0, 15, 16, 47, 511, 512, 513]) {
      const want = (wx % 24) * 10 + 5;
      const img = wx < 512 ? a : b;
      const ox = wx < 512 ? 1 : -511;
      expect(at(img, wx + ox, 6)[0]).toBe(want);
    }
    // the border pixel of chunk 0 at world x 512 equals chunk 1's pixel there
    expect(at(a, CHUNK_TEX - 1, 6)).toEqual(at(b, 1, 6));
  });

  it("empty tiles stay black, override floors leave a transparent background", () => {
    const tex = solid(16, 16, () => 200);
    const lv = level((tx) => (tx === 0 ? 0 : tx === 1 ? 7 : 1), 64, 64, { overrideFloors: new Set([7]) });
    const c = bakeChunk(lv, 0, 0, new Map([[1, tex]]));
    expect(c.transparent).toBe(true);
    expect(at(c, 1, 1)).toEqual([0, 0, 0, 0]);
    expect(at(c, 33, 1)).toEqual([200, 200, 200, 255]);
    const plain = bakeChunk(level((tx) => (tx === 0 ? 0 : 1)), 0, 0, new Map([[1, tex]]));
    expect(at(plain, 1, 1)).toEqual([0, 0, 0, 255]);
  });

  it("draws entities with their alpha and screen blending for light blends", () => {
    const lv = level(() => 1);
    const floor = new Map([[1, solid(16, 16, () => 100)]]);
    const entry = solid(2, 2, () => 200);
    const c = bakeChunk(lv, 0, 0, floor, [{ x: 10, y: 10, entry, alpha: 0.5, lightBlend: false }, { x: 20, y: 20, entry, alpha: 1, lightBlend: true }]);
    expect(at(c, 11, 11)[0]).toBe(150);
    expect(at(c, 21, 21)[0]).toBe(Math.round(255 - (55 * 155) / 255));
  });

  it("occupancy by terrain", () => {
    const lv = level(() => 1, 64, 64, { terrainAt: (tx, ty) => (tx === 40 && ty === 3 ? 9 : 1) });
    expect(chunkHoldsTerrain(lv, 1, 0, new Set([9]))).toBe(true);
    expect(chunkHoldsTerrain(lv, 0, 0, new Set([9]))).toBe(false);
  });
});
