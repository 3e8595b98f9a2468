import { describe, expect, it } from "vitest";
import { hsvShiftOf, hsvToRgb, rgbToHsv, shiftPixel, shiftRgbaBytes } from "./hsvShift";
import { createHsvFilter, HsvSpriteFilter } from "./hsvSpriteFilter";

const px = (r: number, g: number, b: number, a = 255) => new Uint8Array([r, g, b, a]);
const shiftBytes = (p: Uint8Array, hue: number, sat: number, val: number) => Array.from(shiftRgbaBytes(p, hsvShiftOf(hue, sat, val)));

describe("HSV shift reference", () => {
  it.each([
    // [rgb, hsv]
    [[1, 0, 0], [0, 1, 1]],
    [[0, 1, 0], [1 / 3, 1, 1]],
    [[0, 0, 1], [2 / 3, 1, 1]],
    [[1, 1, 1], [0, 0, 1]],
    [[0, 0, 0], [0, 0, 0]],
    [[0.5, 0.25, 0.25], [0, 0.5, 0.5]],
  ] as [number[], number[]][])("converts %j to HSV %j and back", (rgb, hsv) => {
    const got = rgbToHsv(rgb[0], rgb[1], rgb[2]);
    got.forEach((v, i) => expect(v).toBeCloseTo(hsv[i], 6));
    hsvToRgb(got[0], got[1], got[2]).forEach((v, i) => expect(v).toBeCloseTo(rgb[i], 6));
  });

  it.each([
    ["a hue of 50 turns red to cyan", px(255, 0, 0), [50, 0, 0], [0, 255, 255, 255]],
    ["a hue of 100 is a full turn", px(200, 40, 90), [100, 0, 0], [200, 40, 90, 255]],
    ["a negative hue wraps round", px(255, 0, 0), [-25, 0, 0], [128, 0, 255, 255]],
    ["a value of -100 makes a solid pixel black", px(200, 150, 30), [0, 0, -100], [0, 0, 0, 255]],
    ["saturation is added, not multiplied: grey stays grey", px(128, 128, 128), [0, 50, 0], [128, 64, 64, 255]],
    ["saturation -100 leaves the grey of the value", px(255, 0, 0), [0, -100, 0], [255, 255, 255, 255]],
    ["value is clamped at 1", px(128, 0, 0), [0, 0, 300], [255, 0, 0, 255]],
  ] as [string, Uint8Array, number[], number[]][])("%s", (_name, input, [h, s, v], want) => {
    const got = shiftBytes(input, h, s, v);
    got.forEach((c, i) => expect(Math.abs(c - want[i]), `channel ${i}: ${got} vs ${want}`).toBeLessThanOrEqual(1));
  });

  it("leaves pixels below alpha 0.99 as they are: transparent, shadow and light pixels", () => {
    for (const a of [0, 20, 70, 180, 252]) {
      expect(shiftBytes(px(200, 100, 50, a), 30, -100, -100)).toEqual([200, 100, 50, a]);
    }
    expect(shiftPixel([0.8, 0.4, 0.2, 0.989], hsvShiftOf(0, 0, -100))).toEqual([0.8, 0.4, 0.2, 0.989]);
  });
});

describe("createHsvFilter", () => {
  it("gives no filter for neutral settings and a filter for any shift", () => {
    expect(createHsvFilter(0, 0, 0)).toBeNull();
    for (const [h, s, v] of [[1, 0, 0], [0, -1, 0], [0, 0, 5]]) expect(createHsvFilter(h, s, v)).toBeInstanceOf(HsvSpriteFilter);
  });

  it("turns its hundredths into degrees and additive adjustments, and updates them in place", () => {
    const f = createHsvFilter(50, -25, 40)!;
    expect(f.uniformValues).toEqual({ uHueShift: 180, uSatAdjust: -0.25, uValAdjust: 0.4 });
    f.hue = -10;
    f.value = 0;
    expect(f.uniformValues).toEqual({ uHueShift: -36, uSatAdjust: -0.25, uValAdjust: 0 });
    expect([f.hue, f.saturation, f.value]).toEqual([-10, -25, 0]);
    expect(f.resolution).toBe(1);
    expect(f.antialias).toBe("off");
    expect(f.glProgram.fragment).toContain("morvask-hsv-filter");
  });
});
