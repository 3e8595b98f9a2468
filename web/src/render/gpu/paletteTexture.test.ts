import { describe, expect, it } from "vitest";
import { lightBandAlpha, overBlack, palettedFragment, paletteTextureBytes, rgbaFragment } from "./paletteTexture";

const rgba = (bytes: Uint8Array, i: number) => Array.from(bytes.subarray(i * 4, i * 4 + 4));
// palette entry i: red i, green 255 − i, blue 7, with a stored alpha of 0 (opaque)
const palette = Uint32Array.from({ length: 256 }, (_, i) => (i << 16) | ((255 - i) << 8) | 7);

describe("palette texture", () => {
  it("with 4 shadow and 8 light indices above the solid ones: black 40..64, white ramp, index 0 clear", () => {
    const bytes = paletteTextureBytes(palette, 4, 8, 243);
    expect(bytes).toHaveLength(1024);
    expect([252, 253, 254, 255].map((i) => rgba(bytes, i))).toEqual([[0, 0, 0, 40], [0, 0, 0, 48], [0, 0, 0, 56], [0, 0, 0, 64]]);
    expect([244, 245, 246, 247, 248, 249, 250, 251].map((i) => rgba(bytes, i))).toEqual(
      [0, 0, 0, 1, 2, 3, 3, 5].map((a) => [255, 255, 255, a]),
    );
    expect(rgba(bytes, 0)).toEqual([0, 0, 0, 0]);
    expect(rgba(bytes, 243)).toEqual([243, 12, 7, 255]);
  });

  it.each([
    ["band indices at or below the highest solid index stay colours", 255, 252, [252, 3, 7, 255]],
    ["only those above it turn into the band", 253, 254, [0, 0, 0, 56]],
    ["the light band likewise", 247, 248, [255, 255, 255, 2]],
    ["a solid index inside the band keeps its colour", 247, 246, [246, 9, 7, 255]],
  ])("%s", (_n, maxSolid, index, want) => {
    expect(rgba(paletteTextureBytes(palette, 4, 8, maxSolid), index)).toEqual(want);
  });

  it("takes a palette entry's own alpha unless it is 0; shadow alpha tops out at 255", () => {
    const p = new Uint32Array(256);
    p[5] = 0x80102030;
    p[6] = 0x00102030;
    const bytes = paletteTextureBytes(p, 250, 0, 0);
    expect(rgba(bytes, 5)).toEqual([0x10, 0x20, 0x30, 0x80]);
    expect(rgba(bytes, 6)).toEqual([0, 0, 0, 40]);
    expect(rgba(paletteTextureBytes(p, 0, 0), 5)).toEqual([0x10, 0x20, 0x30, 0x80]);
    expect(rgba(paletteTextureBytes(p, 0, 0), 6)).toEqual([0x10, 0x20, 0x30, 255]);
    expect(rgba(bytes, 255)).toEqual([0, 0, 0, 255]);
  });

  it("counts outside 0..256 are clamped; a light band never overlaps the shadow band", () => {
    expect(rgba(paletteTextureBytes(palette, -3, 999, 0), 1)).toEqual([255, 255, 255, lightBandAlpha(1, 0, 256)]);
    expect(rgba(paletteTextureBytes(palette, 300, 10, 0), 1)[0]).toBe(0);
  });

  it("the light ramp follows gamma and bake", () => {
    expect([200, 230, 255].map((i) => lightBandAlpha(i, 0, 56))).toEqual([0, 63, 189]);
    expect(lightBandAlpha(255, 0, 56, { lpGamma: 1, lpBake: 1 })).toBe(Math.round(((64 + 56 * 4 - 68) / 124) * 96));
    expect(lightBandAlpha(255, 0, 200, { lpGamma: 1, lpBake: 1 })).toBe(255);
  });
});

describe("paletted and plain fragments", () => {
  const pal = paletteTextureBytes(palette, 4, 8, 243);
  it.each([
    ["an opaque colour", [100, 0, 0, 255], {}, [100, 155, 7]],
    ["tinted and faded", [100, 0, 0, 255], { tint: [1, 0.5, 0] as const, alpha: 0.5 }, [50, 39, 0]],
    ["a shadow index is translucent black", [254, 0, 0, 255], {}, [0, 0, 0]],
    ["index 0 is clear", [0, 0, 0, 255], {}, [0, 0, 0]],
    ["a texel alpha below one half is clear", [100, 0, 0, 127], {}, [0, 0, 0]],
  ])("%s", (_n, texel, look, want) => {
    expect(overBlack(palettedFragment(texel, pal, look))).toEqual(want);
  });

  it("a palette alpha below 0.004 (1 of 255) discards; mode 1 discards the same way", () => {
    expect(palettedFragment([244, 0, 0, 255], pal)).toBeNull();
    expect(palettedFragment([247, 0, 0, 255], pal)).toBeNull();
    expect(palettedFragment([248, 0, 0, 255], pal)?.[3]).toBeCloseTo(2 / 255);
    expect(rgbaFragment([255, 255, 255, 1])).toBeNull();
    const faded = rgbaFragment([255, 0, 0, 51], { alpha: 0.5 })!;
    [0.1, 0, 0, 0.1].forEach((v, i) => expect(faded[i]).toBeCloseTo(v, 9));
  });
});
