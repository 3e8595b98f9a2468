// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { ZpkFrame, ZpkSprite } from "../formats/zpk";
import { defaultZpkHeader } from "../formats/zpk";
import { buildBitmapFont, createBitmapFontLoader, drawBitmapText, measureBitmapText } from "./bitmapFonts";

const frame = (width: number, height: number, x = 0, y = 0, fill = 1): ZpkFrame => ({ x, y, width, height, pixels: new Uint8Array(width * height).fill(fill) });
const sprite = (frames: ZpkFrame[], flags = 0): ZpkSprite =>
  ({ version: 5, header: { ...defaultZpkHeader(), compressionFlags: flags }, palette: new Uint32Array(256), userData: new Uint8Array(), frames });

describe("bitmap fonts", () => {
  it.each([
    [94, 33, 1],
    [95, 32, 5],
  ])("a font of %i frames starts at character %i", (count, first, spaceWidth) => {
    const font = buildBitmapFont(sprite(Array.from({ length: count }, (_, i) => frame(i === 0 ? 5 : 3 + (i % 2), 4))))!;
    expect(font.glyphs.get(33)!.width).toBe(first === 32 ? 4 : 5);
    expect(font.glyphs.has(126)).toBe(true);
    expect(font.glyphs.has(32)).toBe(false);
    expect(font.spaceWidth).toBe(spaceWidth === 5 ? 5 : Math.round((0.4 * [...font.glyphs.values()].reduce((s, g) => s + g.width, 0)) / font.glyphs.size));
  });

  it("packs glyphs with a pixel between, skips empty frames and makes index 0 transparent unless uncompressed", () => {
    const frames = [frame(2, 3, 0, 1), frame(0, 5), frame(3, 2, 1, 0, 0)];
    frames[0].pixels.set([0, 1, 2, 0, 1, 1]);
    const font = buildBitmapFont(sprite(frames))!;
    expect([...font.glyphs.values()].map((g) => [g.charCode, g.atlasX, g.xAdvance])).toEqual([[33, 0, 2], [35, 3, 4]]);
    expect([font.atlas.width, font.atlas.height, font.lineHeight]).toEqual([6, 3, 3]);
    const alphaAt = (f: typeof font, x: number, y: number) => f.atlas.rgba[(y * f.atlas.width + x) * 4 + 3];
    expect([alphaAt(font, 0, 0), alphaAt(font, 1, 0), alphaAt(font, 3, 0)]).toEqual([0, 255, 0]);
    const opaque = buildBitmapFont(sprite(frames, 0x80))!;
    expect(alphaAt(opaque, 3, 0)).toBe(255);
    expect(measureBitmapText("!#", font)).toEqual({ width: 6, height: 4 });
    expect(measureBitmapText("! ~", font).width).toBe(2 + font.spaceWidth * 2);
  });

  it("draws each glyph at its offsets and tints the canvas", () => {
    const font = buildBitmapFont(sprite([frame(2, 3, 1, 2), frame(3, 2)]))!;
    const calls: unknown[][] = [];
    const ctx = {
      canvas: { width: 20, height: 10 }, imageSmoothingEnabled: true, globalCompositeOperation: "source-over", fillStyle: "",
      drawImage: (...a: unknown[]) => calls.push(["draw", ...a.slice(1)]),
      save: () => undefined, restore: () => undefined,
      fillRect: (...a: unknown[]) => calls.push(["fill", ctx.globalCompositeOperation, ctx.fillStyle, ...a]),
    };
    drawBitmapText(ctx as unknown as CanvasRenderingContext2D, "!\"", font, "#ff0000", 5, 1, () => ({}) as CanvasImageSource);
    expect(calls).toEqual([
      ["draw", 0, 0, 2, 3, 6, 3, 2, 3],
      ["draw", 3, 0, 3, 2, 8, 1, 3, 2],
      ["fill", "source-in", "#ff0000", 0, 0, 20, 10],
    ]);
  });

  it("loads once, warns per failed font, and calls the waiting callbacks once", async () => {
    const warn = vi.fn();
    const log = vi.fn();
    const extractBatch = vi.fn(async () => [
      { index: 0, success: true, data: new Uint8Array([1]), error: null },
      { index: 1, success: false, data: null, error: "missing" },
      { index: 2, success: true, data: new Uint8Array([2]), error: null },
    ]);
    const loader = createBitmapFontLoader({
      indexedArchives: () => [{ name: "UIART.BLO", path: "/g/UIART.BLO" }],
      indexFolder: () => null,
      extractBatch,
      parse: (b) => { if (b[0] === 2) throw new Error("bad"); return sprite([frame(2, 2)]); },
      warn,
      log,
    });
    const ready = vi.fn();
    loader.onBitmapFontsReady(ready);
    await Promise.all([loader.loadBitmapFonts(), loader.loadBitmapFonts()]);
    await loader.loadBitmapFonts();
    expect(extractBatch).toHaveBeenCalledTimes(1);
    expect(extractBatch.mock.calls[0]).toEqual([[0, 1, 2, 3, 4].map((i) => ({ blo_path: "/g/UIART.BLO", entry_name: `font${i + 1}.zpk`, index: i }))]);
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["[BitmapFont] Failed to extract font2.zpk:", "[BitmapFont] Failed to parse font3.zpk:"]);
    expect(log).toHaveBeenCalledWith("[BitmapFont] Loaded 1/5 fonts");
    expect(ready).toHaveBeenCalledTimes(1);
    expect(loader.font(1)).toBeDefined();
    const late = vi.fn();
    loader.onBitmapFontsReady(late);
    expect(late).toHaveBeenCalledTimes(1);
  });

  it("looks for uiart.blo in the given or the index's folder and tries again after finding nothing", async () => {
    const warn = vi.fn();
    const extractBatch = vi.fn(async () => []);
    const loader = createBitmapFontLoader({ indexedArchives: () => [], indexFolder: () => "C:\\game", extractBatch, parse: () => sprite([]), warn, log: vi.fn() });
    await loader.loadBitmapFonts();
    await loader.loadBitmapFonts("D:\\other\\");
    expect(extractBatch.mock.calls.map((c) => (c as unknown as [{ blo_path: string }[]])[0][0].blo_path)).toEqual(["C:\\game\\uiart.blo", "D:\\other\\uiart.blo"]);
    const none = createBitmapFontLoader({ indexedArchives: () => [], indexFolder: () => null, extractBatch, parse: () => sprite([]), warn, log: vi.fn() });
    await none.loadBitmapFonts();
    expect(warn).toHaveBeenCalledWith("[BitmapFont] Cannot find uiart.blo \u2014 bitmap fonts unavailable");
  });
});
