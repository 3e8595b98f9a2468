import { beforeEach, describe, expect, it, vi } from "vitest";
import { createTextureManager, type TextureBackend } from "./textureManager";
import type { ImageDataLike } from "./model";

interface FakeTexture {
  name: string;
}

function fakeBackend(size: (url: string) => { width: number; height: number } = () => ({ width: 16, height: 16 })) {
  const frames: (() => void)[] = [];
  const backend: TextureBackend<FakeTexture> & { loads: string[]; destroyed: string[]; frames: (() => void)[] } = {
    loads: [],
    destroyed: [],
    frames,
    loadUrl: vi.fn(async (url: string) => {
      backend.loads.push(url);
      if (url.includes("broken")) throw new Error("decode failed");
      return { texture: { name: url }, ...size(url) };
    }),
    fromPixels: (pixels: ImageDataLike) => ({ texture: { name: `pixels-${pixels.width}x${pixels.height}` }, width: pixels.width, height: pixels.height }),
    destroy: (texture) => void backend.destroyed.push(texture.name),
    extractPixels: () => null,
    nextFrame: (run) => void frames.push(run),
    isFileUrl: (url) => url.startsWith("asset:"),
  };
  return backend;
}

const runFrames = (b: { frames: (() => void)[] }) => b.frames.splice(0).forEach((f) => f());

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("texture manager", () => {
  it("the 501st texture evicts the least recently used one", async () => {
    const backend = fakeBackend();
    const m = createTextureManager(backend);
    for (let i = 0; i < 500; i++) await m.loadFromDataUrl(`t${i}`, `asset:t${i}`);
    m.getTexture("t0"); // drawn again: t1 is now the oldest
    await m.loadFromDataUrl("t500", "asset:t500");
    expect(m.getStats().count).toBe(500);
    expect(m.hasTexture("t0")).toBe(true);
    expect(m.getEntry("t1")).toBeUndefined();
    runFrames(backend);
    expect(backend.destroyed).toEqual(["asset:t1"]);
  });

  it("loads each id once, also when two loads are in flight", async () => {
    const backend = fakeBackend();
    const m = createTextureManager(backend);
    const [a, b] = await Promise.all([m.loadFromDataUrl("x", "asset:x"), m.loadFromDataUrl("x", "asset:other")]);
    expect(a).toBe(b);
    expect(await m.loadFromDataUrl("x", "asset:x")).toBe(a);
    expect(backend.loads).toEqual(["asset:x"]);
  });

  it("a failed load answers none and can be tried again", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const m = createTextureManager(fakeBackend());
    expect(await m.loadFromDataUrl("b", "data:broken")).toBeNull();
    expect(error).toHaveBeenCalledWith("[TextureManager] Failed to load texture b", expect.any(Error));
    expect(m.hasTexture("b")).toBe(false);
  });

  it("a 2048-px texture is the same texture at every zoom", async () => {
    const m = createTextureManager(fakeBackend(() => ({ width: 2048, height: 512 })));
    const entry = (await m.loadFromDataUrl("big", "asset:big"))!;
    for (const zoom of [0.01, 0.05, 0.1, 0.2, 0.3, 0.5, 1, 10]) expect(m.getTextureForZoom("big", zoom)).toBe(entry.original);
    const small = m.loadFromRGBA("small", 4, 4, new Uint8Array(64));
    expect(m.getTextureForZoom("small", 0.05)).toBe(small.original);
  });

  it("finds walls/a.png as sub/walls/a.png before other/a.png", async () => {
    const m = createTextureManager(fakeBackend());
    await m.loadFromDataUrl("other/a.png", "asset:other");
    await m.loadFromDataUrl("sub/walls/a.png", "asset:sub");
    expect(m.getTexture("walls/a.png")).toEqual({ name: "asset:sub" });
    expect(m.getTexture("walls\\a.png")).toEqual({ name: "asset:sub" });
    expect(m.getEntry("walls/a.png")).toBeUndefined();
    expect(m.hasTexture("nothing.png")).toBe(false);
  });

  it("keeps the memory budget, evicting the least recently used", async () => {
    const m = createTextureManager(fakeBackend(() => ({ width: 512, height: 512 })), 3 * 512 * 512 * 4);
    for (const id of ["a", "b", "c", "d"]) await m.loadFromDataUrl(id, `asset:${id}`);
    expect(m.ids()).toEqual(["b", "c", "d"]);
    expect(m.getMemoryStats().currentBytes).toBe(3 * 512 * 512 * 4);
    expect(m.getMemoryUsagePercent()).toBe(100);
    m.setLimits(2, 1000);
    expect(m.ids()).toEqual(["c", "d"]);
  });

  it("an evicted texture a sprite still shows leaves the lists at once and is freed after the sprite lets go", async () => {
    const backend = fakeBackend();
    const m = createTextureManager(backend);
    const shown = (await m.loadFromDataUrl("shown", "asset:shown"))!;
    m.retain(shown.original);
    m.removeTexture("shown");
    expect([m.hasTexture("shown"), m.getStats().count, m.getMemoryStats().currentBytes]).toEqual([false, 0, 0]);
    runFrames(backend);
    expect(backend.destroyed).toEqual([]);
    m.release(shown.original);
    runFrames(backend);
    expect(backend.destroyed).toEqual(["asset:shown"]);
  });

  it("opaque bounds: skipped, computed now, or lazily for pixel data up to 1024 x 1024", () => {
    const m = createTextureManager(fakeBackend());
    const pixels = { width: 4, height: 4, data: new Uint8Array(64) };
    pixels.data[(1 * 4 + 2) * 4 + 3] = 255;
    m.loadFromImageData("skip", pixels, { skipOpaqueBounds: true });
    m.loadFromImageData("now", pixels, { calculateOpaqueBoundsNow: true });
    m.loadFromImageData("lazy", pixels);
    m.loadFromImageData("clear", { width: 2, height: 2, data: new Uint8Array(16) });
    expect(m.getOpaqueBounds("skip")).toBeNull();
    expect(m.getEntry("now")!.opaqueBounds).toMatchObject({ x: 2, y: 1, width: 1, height: 1 });
    expect(m.getEntry("lazy")!.opaqueBounds).toBeUndefined();
    expect(m.getOpaqueBounds("lazy")).toMatchObject({ x: 2, y: 1, width: 1, height: 1, centerOffsetX: 0.5, centerOffsetY: -0.5 });
    expect(m.getOpaqueBounds("clear")).toBeNull();
    expect(m.extractImageData("lazy")).toBeNull();
    expect(m.extractImageData("clear")).toBe(null);
  });

  it("batch loads keep the input order and report progress", async () => {
    const m = createTextureManager(fakeBackend());
    const progress: number[] = [];
    const items = Array.from({ length: 25 }, (_, i) => ({ id: `b${i}`, dataUrl: i === 3 ? "data:broken" : `asset:b${i}` }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    const results = await m.loadBatch(items, 10, (done) => progress.push(done));
    expect(results.map((r) => r?.id ?? null)).toEqual(items.map((it, i) => (i === 3 ? null : it.id)));
    expect(progress).toEqual([10, 20, 25]);
    expect(m.removeTextures(["b0", "b1", "missing"])).toBe(2);
  });
});
