import { describe, expect, it } from "vitest";
import type { ZpkFrame } from "../../formats/zpk";
import { atlasLayout, indexTextureOf, sheetIndexTextures } from "./indexTextures";

const frame = (x: number, y: number, w: number, h: number, fill: (i: number) => number): ZpkFrame => ({ x, y, width: w, height: h, pixels: Uint8Array.from({ length: w * h }, (_, i) => fill(i)) });
const texel = (img: { width: number; data: Uint8Array }, x: number, y: number) => Array.from(img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

describe("index textures", () => {
  it("puts the index in red at the frame's offset: alpha 255, index 0 and the margin clear, overhang dropped", () => {
    const img = indexTextureOf(frame(1, 1, 3, 2, (i) => [0, 9, 255, 1, 2, 3][i]), 3, 3);
    expect(img.width).toBe(3);
    expect(texel(img, 0, 0)).toEqual([0, 0, 0, 0]);
    expect(texel(img, 1, 1)).toEqual([0, 0, 0, 0]);
    expect(texel(img, 2, 1)).toEqual([9, 0, 0, 255]);
    expect(texel(img, 1, 2)).toEqual([1, 0, 0, 255]);
    expect(texel(img, 2, 2)).toEqual([2, 0, 0, 255]);
  });

  it.each([[0, 8], [8, 0], [4097, 8], [8, 4097]])("a %i x %i frame is the empty texture", (w, h) => {
    expect(indexTextureOf(frame(0, 0, 1, 1, () => 5), w, h)).toMatchObject({ width: 0, height: 0 });
  });
});

describe("atlases", () => {
  it.each([
    ["40 frames of 128 in 8 columns", 40, 128, 128, 8, { width: 1024, height: 640, columns: 8, rows: 5 }],
    ["a short sheet keeps fewer columns", 3, 16, 16, 8, { width: 48, height: 16, columns: 3, rows: 1 }],
    ["exactly 4096 fits", 16, 1024, 1024, 4, { width: 4096, height: 4096, columns: 4, rows: 4 }],
    ["64 frames of 1024 in 8 columns do not", 64, 1024, 1024, 8, null],
  ])("%s", (_n, n, w, h, cols, want) => {
    expect(atlasLayout(n, w, h, cols)).toEqual(want);
  });

  it("packs each frame into its cell at its offset", () => {
    const frames = [frame(0, 0, 1, 1, () => 7), frame(1, 1, 1, 1, () => 8), frame(0, 1, 1, 1, () => 9)];
    const { atlas } = sheetIndexTextures(frames, 2, 2, 2);
    expect(atlas?.cells).toEqual([{ x: 0, y: 0, w: 2, h: 2 }, { x: 2, y: 0, w: 2, h: 2 }, { x: 0, y: 2, w: 2, h: 2 }]);
    expect(texel(atlas!.image, 0, 0)).toEqual([7, 0, 0, 255]);
    expect(texel(atlas!.image, 3, 1)).toEqual([8, 0, 0, 255]);
    expect(texel(atlas!.image, 0, 3)).toEqual([9, 0, 0, 255]);
    expect(texel(atlas!.image, 1, 0)).toEqual([0, 0, 0, 0]);
  });

  it("a sheet too large for one atlas gets one texture per frame and a warning", () => {
    const warnings: string[] = [];
    const frames = Array.from({ length: 64 }, () => frame(0, 0, 1, 1, () => 3));
    const out = sheetIndexTextures(frames, 1024, 1024, 8, (l) => warnings.push(l));
    expect(out.atlas).toBeNull();
    expect(out.frames).toHaveLength(64);
    expect(out.frames[63]).toMatchObject({ width: 1024, height: 1024 });
    expect(warnings).toHaveLength(1);
    expect(warnings[0].startsWith("[PaletteIndexFilter] Atlas size")).toBe(true);
  });
});
