import { describe, expect, it } from "vitest";
import { defaultZpkHeader, ZpkFlags, type ZpkSprite } from "../../formats/zpk";
import { palettable, paletteVariant } from "./palettedSprites";

describe("palette variants", () => {
  const palette = Uint32Array.from([0, 0x80ff0000, 0x00336699, 0x00808080]);

  it("team colours replace their entries and keep the stored alpha; other entries stay", () => {
    const out = paletteVariant(palette, new Map([[1, 0x00ff00], [2, 0x123456], [9, 0xffffff]]));
    expect(Array.from(out)).toEqual([0, 0x8000ff00, 0x00123456, 0x00808080]);
    expect(out).not.toBe(palette);
    expect(palette[1]).toBe(0x80ff0000);
  });

  it("an HSV shift turns every entry but index 0, after the team colours", () => {
    const out = paletteVariant(palette, new Map([[3, 0xff0000]]), { h: 100 / 3, s: 0, v: 0 });
    expect(out[0]).toBe(0);
    expect(out[1] >>> 0).toBe(0x8000ff00);
    expect(out[3]).toBe(0x0000ff00);
    expect(Array.from(paletteVariant(palette, null, { h: 0, s: 0, v: 0 }))).toEqual(Array.from(palette));
  });

  it("sprites whose index 0 is a colour, or without frames, keep the CPU bake", () => {
    const sprite = (flags: number, frames: number): ZpkSprite => ({
      version: 1, header: { ...defaultZpkHeader(), compressionFlags: flags }, palette: new Uint32Array(256), userData: new Uint8Array(0),
      frames: Array.from({ length: frames }, () => ({ x: 0, y: 0, width: 1, height: 1, pixels: new Uint8Array(1) })),
    });
    expect(palettable(sprite(0, 1))).toBe(true);
    expect(palettable(sprite(ZpkFlags.NoCompression, 1))).toBe(false);
    expect(palettable(sprite(0, 0))).toBe(false);
  });
});
