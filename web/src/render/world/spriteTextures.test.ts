import { describe, expect, it } from "vitest";
import { defaultZpkHeader, ZpkFlags, type ZpkSprite } from "../../formats/zpk";
import { objectFrameEntry, FrameClampWarner, type Rgba } from "./floorChunks";
import {
  bakeSprite, BoundedCache, chunkEntryOf, directionalFrame, fromCacheRecord, RetryGate, teamPaletteOverride, toCacheRecord, turnsByRows,
} from "./spriteTextures";

function sprite(w: number, h: number, frames: { x: number; y: number; width: number; height: number; pixels: number[] }[], more: Partial<ZpkSprite["header"]> = {}): ZpkSprite {
  const header = { ...defaultZpkHeader(), width: w, height: h, frameCount: frames.length, ...more };
  const palette = new Uint32Array(256).map((_, i) => (i << 16) | ((255 - i) << 8) | 7);
  return { version: 5, header, palette, userData: new Uint8Array(), frames: frames.map((f) => ({ ...f, pixels: Uint8Array.from(f.pixels) })) };
}
const px = (img: Rgba, x: number, y: number) => Array.from(img.data.slice((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

describe("baked sprites", () => {
  it("places each frame at its offset in the logical box; index 0 stays transparent", () => {
    const s = bakeSprite(sprite(4, 3, [{ x: 1, y: 1, width: 2, height: 1, pixels: [5, 0] }], { ySortAdjust: 0xfffe, rowCount: 2, columnCount: 3 }))!;
    expect([s.width, s.height, s.rowCount, s.columnCount, s.ySortAdjust]).toEqual([4, 3, 2, 3, -2]);
    expect(px(s.frames[0], 1, 1)).toEqual([5, 250, 7, 255]);
    expect(px(s.frames[0], 2, 1)[3]).toBe(0);
    expect(px(s.frames[0], 0, 0)[3]).toBe(0);
  });

  it("fills a NoCompression sprite's box with palette entry 0, opaque", () => {
    const s = bakeSprite(sprite(2, 2, [{ x: 0, y: 0, width: 1, height: 1, pixels: [3] }], { compressionFlags: ZpkFlags.NoCompression }))!;
    expect(px(s.frames[0], 1, 1)).toEqual([0, 255, 7, 255]);
    expect(px(s.frames[0], 0, 0)).toEqual([3, 252, 7, 255]);
  });

  it("refuses implausible sizes and empty sprites before making a buffer", () => {
    expect(bakeSprite(sprite(5000, 2, [{ x: 0, y: 0, width: 1, height: 1, pixels: [1] }]))).toBeNull();
    expect(bakeSprite(sprite(2, 2, []))).toBeNull();
  });

  it("a chunk entry from a baked frame equals the entry built from the sprite", () => {
    const src = sprite(3, 2, [{ x: 1, y: 0, width: 2, height: 2, pixels: [9, 0, 40, 41] }], { lightCount: 2, maxSolidIndex: 1 });
    const baked = bakeSprite(src)!;
    const a = chunkEntryOf(baked, baked.frames[0]);
    const b = objectFrameEntry(src, 0, new FrameClampWarner(() => {}))!;
    expect(Array.from(a.data)).toEqual(Array.from(b.data));
    expect([a.lightBlend, a.hasLight]).toEqual([b.lightBlend, b.hasLight]);
  });

  it("goes through a trimmed frame-cache record and back unchanged", () => {
    const baked = bakeSprite(sprite(6, 5, [
      { x: 2, y: 1, width: 2, height: 2, pixels: [7, 8, 0, 9] },
      { x: 0, y: 0, width: 1, height: 1, pixels: [0] },
    ], { lightCount: 1, maxSolidIndex: 0 }))!;
    const rec = toCacheRecord(baked);
    expect(rec.frames.map((f) => [f.ox, f.oy, f.w, f.h])).toEqual([[2, 1, 2, 2], [0, 0, 0, 0]]);
    const back = fromCacheRecord(rec)!;
    expect(back.frames.map((f) => Array.from(f.data))).toEqual(baked.frames.map((f) => Array.from(f.data)));
    expect(back.lightBlend).toBe(true);
    expect(fromCacheRecord({ ...rec, logicalWidth: 99999 })).toBeNull();
    expect(fromCacheRecord({ ...rec, frames: [{ ox: 0, oy: 0, w: 4, h: 4, pixels: new Uint8ClampedArray(3) }] })).toBeNull();
  });
});

describe("team colours", () => {
  it("recolours the three ramps keeping each entry's brightness within its ramp", () => {
    const palette = new Uint32Array(256);
    palette[1] = 0x808080;
    palette[2] = 0x404040;
    palette[17] = 0xff0000;
    const o = teamPaletteOverride(palette, [0x00ff00, 0x0000ff, 0xffffff]);
    expect(o.get(1)).toBe(0x00ff00);
    expect(o.get(2)).toBe(0x008000);
    expect(o.get(17)).toBe(0x0000ff);
    expect(o.get(33)).toBe(0xffffff);
    expect(o.has(0) || o.has(49)).toBe(false);
  });
});

describe("bounded caches", () => {
  it("evicts the least recently used by bytes and by count, never the entry just set", () => {
    const gone: string[] = [];
    const c = new BoundedCache<number>(100, 3, (_, k) => gone.push(k));
    c.set("a", 1, 40);
    c.set("b", 2, 40);
    c.get("a");
    c.set("c", 3, 40);
    expect(gone).toEqual(["b"]);
    c.set("d", 4, 10);
    c.set("e", 5, 10);
    expect(gone).toEqual(["b", "a"]);
    c.set("huge", 6, 500);
    expect(c.size).toBe(1);
    expect(c.get("huge")).toBe(6);
  });
  it("pre-baking stops at 85 % of the budget", () => {
    const c = new BoundedCache<number>(100, Infinity);
    c.set("a", 1, 84);
    expect(c.prebakeRoom).toBe(true);
    c.set("b", 1, 1);
    expect(c.prebakeRoom).toBe(false);
  });
  it("a failed sprite is tried again at most once per second", () => {
    const g = new RetryGate(1000);
    expect(g.mayTry("k", 0)).toBe(true);
    g.fail("k", 5000);
    expect([g.mayTry("k", 5999), g.mayTry("k", 6000)]).toEqual([false, true]);
    g.succeed("k");
    expect(g.failed("k")).toBe(false);
  });
});

describe("directional frames", () => {
  const s = { rowCount: 8, columnCount: 3, rowMeaning: 1, frames: new Array(24) };
  it.each([
    [-Math.PI / 2, 0, 0],
    [0, 1, 2 * 3 + 1],
    [Math.PI / 2, 2, 4 * 3 + 2],
    [Math.PI, 0, 6 * 3],
    [-Math.PI / 2 - 0.2, 0, 0],
    [-Math.PI / 2 - 0.5, 0, 7 * 3],
    [0, 9, 2 * 3 + 2],
  ])("heading %f, column %i → frame %i", (heading, col, frame) => {
    expect(directionalFrame(s, heading, col)).toBe(frame);
  });
  it("a one-row sprite turns by rotation and keeps row 0", () => {
    const one = { rowCount: 1, columnCount: 4, rowMeaning: 0, frames: new Array(4) };
    expect(directionalFrame(one, 2, 3)).toBe(3);
    expect(turnsByRows(one)).toBe(false);
    expect(turnsByRows(s)).toBe(true);
    expect(directionalFrame({ ...s, frames: new Array(5) }, Math.PI, 0)).toBe(4);
  });
});
