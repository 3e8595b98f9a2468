// @vitest-environment node
import { describe, expect, it } from "vitest";
import { hsvToRgb, rgbToHsv, teamHueShift, teamPaletteKey, teamPaletteRamp, teamSatValAdjust } from "./teamPalette";
import type { TeamColors } from "./zoneCfg";

const colors: TeamColors = [{ r: 255, g: 0, b: 0 }, { r: 0, g: 255, b: 0 }, { r: 0, g: 0, b: 255 }];
const grey = (i: number) => (0xff000000 | (i << 16) | (i << 8) | i) >>> 0;
const basePalette = () => Uint32Array.from({ length: 256 }, (_, i) => (i === 0 ? 0 : grey(i)));

describe("team palettes", () => {
  it("lays the three ramps at 1..16, 17..32 and 33..48, black to the colour", () => {
    const p = teamPaletteRamp(basePalette(), [{ r: 200, g: 100, b: 30 }, colors[1], colors[2]]);
    expect(p[1]).toBe(0xff000000);
    expect(p[16]).toBe(0xffc8641e);
    expect(p[8]).toBe((0xff000000 | (Math.round(200 * 7 / 15) << 16) | (Math.round(100 * 7 / 15) << 8) | 14) >>> 0);
    expect([p[17], p[32], p[33], p[48]]).toEqual([0xff000000, 0xff00ff00, 0xff000000, 0xff0000ff]);
    expect([p[0], p[49]]).toEqual([0, grey(49)]);
  });

  it("turns the hue of the non-zero accent entries 49..64 only", () => {
    const base = basePalette();
    base[50] = 0x80ff0000;
    base[60] = 0;
    base[65] = 0xffff0000;
    expect(teamHueShift(base, 0)).toBe(base);
    const p = teamHueShift(base, 100 / 3);
    expect(p[50]).toBe(0x8000ff00);
    expect([p[60], p[65], p[49]]).toEqual([0, 0xffff0000, grey(49)]);
    expect(base[50]).toBe(0x80ff0000);
  });

  it("shifts saturation and value of non-zero entries outside the ramps, clamped", () => {
    const base = basePalette();
    base[10] = 0xff804020;
    base[100] = 0xff804020;
    base[200] = 0x00000000;
    expect(teamSatValAdjust(base, 0, 0)).toBe(base);
    const p = teamSatValAdjust(base, 0, 200);
    expect(p[10]).toBe(0xff804020);
    expect(p[200]).toBe(0);
    const [h, s] = rgbToHsv(0x80, 0x40, 0x20);
    expect(p[100]).toBe((0xff000000 | (hsvToRgb(h, s, 1)[0] << 16) | (hsvToRgb(h, s, 1)[1] << 8) | hsvToRgb(h, s, 1)[2]) >>> 0);
    expect(teamSatValAdjust(base, -100, 0)[100]).toBe(grey(0x80));
  });

  it("keys a recoloured palette by its colours and adjustments", () => {
    expect(teamPaletteKey(colors)).toBe("255,0,0|0,255,0|0,0,255|h0|s0v0");
    expect(teamPaletteKey(colors, 5, -10, 20)).toBe("255,0,0|0,255,0|0,0,255|h5|s-10v20");
  });
});
