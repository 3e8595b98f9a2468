import { describe, expect, it } from "vitest";
import { ZpkFlags } from "../../formats/zpk";
import { bakeColourTable, bakeIndices, lightPermutation, plausibleSize, shadowAlpha, shiftHsv, sortY, ySortZ, Z_BANDS } from "./spriteBake";
import { damageAlpha, damageLabels, damageRise } from "./damageNumbers";

const palette = new Uint32Array(256).map((_, i) => (i << 16) | (i << 8) | i);
const px = (t: Uint8ClampedArray, i: number) => Array.from(t.slice(i * 4, i * 4 + 4));

describe("colour table", () => {
  it("shadowCount 4: index 253 black at alpha 70, index 252 transparent", () => {
    const t = bakeColourTable({ shadowCount: 4, lightCount: 0, compressionFlags: 0 }, palette);
    expect(px(t, 252)).toEqual([0, 0, 0, 0]);
    expect(px(t, 253)).toEqual([0, 0, 0, 70]);
    expect(px(t, 255)).toEqual([0, 0, 0, 70]);
    expect(px(t, 251)).toEqual([251, 251, 251, 255]);
    expect(shadowAlpha(253, 4, 2)).toBe(140);
    expect(shadowAlpha(200, 4)).toBe(0);
  });

  it("index 0 is transparent unless the sprite is stored without compression", () => {
    expect(px(bakeColourTable({ shadowCount: 0, lightCount: 0, compressionFlags: 0 }, palette), 0)).toEqual([0, 0, 0, 0]);
    const p = palette.slice();
    p[0] = 0x123456;
    expect(px(bakeColourTable({ shadowCount: 0, lightCount: 0, compressionFlags: ZpkFlags.NoCompression }, p), 0)).toEqual([0x12, 0x34, 0x56, 255]);
  });

  it("light permutation 30 draws the light band red at 1 − 6/23 × 0.95", () => {
    const b = 1 - (6 / 23) * 0.95;
    expect(lightPermutation(30)).toEqual({ r: 255, g: 0, b: 0, brightness: b });
    const t = bakeColourTable({ shadowCount: 2, lightCount: 3, compressionFlags: 0 }, palette, { lightPermutation: 30, lightBrightness: 2 });
    // light band is 251..253 below the two shadow indices
    expect(px(t, 251)).toEqual([Math.round(255 * b), 0, 0, 0]);
    expect(px(t, 252)).toEqual([Math.round(255 * b), 0, 0, Math.round(0.5 * 0.85 * 255)]);
    expect(px(t, 253)[3]).toBe(Math.round(0.85 * 255));
    expect(px(t, 250)).toEqual([250, 250, 250, 255]);
  });

  it.each([
    [0, [255, 255, 255], 1],
    [24, [255, 0, 0], 1],
    [71, [0, 255, 0], 0.05],
    [72, [0, 64, 255], 1],
    [96, [255, 255, 255], 1],
    [-1, [255, 255, 255], 1],
  ])("light permutation %d", (p, rgb, bright) => {
    const l = lightPermutation(p);
    expect([l.r, l.g, l.b]).toEqual(rgb);
    expect(l.brightness).toBeCloseTo(bright, 9);
  });

  it("team colours replace palette entries and HSV shifts apply to opaque entries only", () => {
    const t = bakeColourTable({ shadowCount: 1, lightCount: 0, compressionFlags: 0 }, palette, {
      paletteOverride: new Map([[10, 0xff0000]]), hsv: { h: 50, s: 0, v: 0 },
    });
    expect(px(t, 10)).toEqual([0, 255, 255, 255]);
    expect(px(t, 255)).toEqual([0, 0, 0, 70]);
    expect(shiftHsv(100, 100, 100, 0, 0, 100)).toEqual([255, 255, 255]);
    expect(shiftHsv(200, 100, 100, 0, -100, 0)).toEqual([200, 200, 200]);
  });

  it("refuses implausible sizes before allocating", () => {
    expect(plausibleSize(4096, 1)).toBe(true);
    for (const [w, h] of [[4097, 1], [1, 0], [1.5, 2], [NaN, 1]]) expect(plausibleSize(w, h)).toBe(false);
    expect(() => bakeIndices(new Uint8Array(1), 5000, 1, new Uint8ClampedArray(1024))).toThrow(/implausible/);
    const t = bakeColourTable({ shadowCount: 0, lightCount: 0, compressionFlags: 0 }, palette);
    expect(Array.from(bakeIndices(new Uint8Array([0, 7]), 2, 1, t))).toEqual([0, 0, 0, 0, 7, 7, 7, 255]);
  });
});

describe("depth", () => {
  it("y-sort z = band + floor((y + x/10000) × 1000), and lower objects draw later", () => {
    expect(ySortZ(100, 0)).toBe(200_100_000);
    expect(ySortZ(100, 5000)).toBe(200_100_500);
    expect(ySortZ(101, 0)).toBeGreaterThan(ySortZ(100, 9999));
    expect(ySortZ(0, 0)).toBe(Z_BANDS.sorted);
    expect(ySortZ(-0.0001, 0)).toBe(Z_BANDS.sorted - 1);
  });
  it.each([
    [0, 10],
    [1, 30],
    [2, 50],
    [3, 58],
    [5, 35],
  ])("sort mode %d", (mode, want) => expect(sortY(mode, 10, 40, 0, 8, 62.5)).toBe(want));
});

describe("damage numbers", () => {
  it("rise 24 × (f − 1.8 f²) with f capped at 700 ms", () => {
    expect(damageRise(0)).toBe(0);
    expect(damageRise(350)).toBeCloseTo(24 * (0.5 - 1.8 * 0.25), 9);
    expect(damageRise(700)).toBeCloseTo(24 * (1 - 1.8), 9);
    expect(damageRise(2000)).toBe(damageRise(700));
  });
  it("opaque until 72 % of 2400 ms, then fades to 0", () => {
    expect(damageAlpha(0)).toBe(1);
    expect(damageAlpha(1728)).toBe(1);
    expect(damageAlpha(2064)).toBeCloseTo(0.5, 9);
    expect(damageAlpha(2400)).toBe(0);
  });
  it("labels: sum in the largest type's colour, dots per extra type, + on a kill, healing in green", () => {
    expect(damageLabels({ kinetic: 10, explosive: 30, energy: 0 }, 0, true, 1000)).toEqual([{ text: "40·+", colour: "#fb7185", scale: 1.04 }]);
    const many = damageLabels({ kinetic: 1, explosive: 1, electronic: 1, psionic: 1, bypass: 1 }, 12, false, 4);
    expect(many[0].text).toBe("5···");
    expect(many[0].scale).toBe(1.5);
    expect(many[1]).toEqual({ text: "+12", colour: "#4ade80", scale: 1 });
    expect(damageLabels({}, 0, false, 10)).toEqual([]);
  });
});
