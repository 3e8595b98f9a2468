import { describe, expect, it } from "vitest";
import { parseTeamColorLine } from "../formats/teamColorLine";
import { recolorPalette } from "./paletteRecolor";

// Every entry a reddish colour, so hue turns and value shifts show.
function palette(): Uint8Array {
  const p = new Uint8Array(1024);
  for (let i = 0; i < 256; i++) p.set([200, 40, 40, 255], i * 4);
  return p;
}
const entry = (p: Uint8Array, i: number) => Array.from(p.slice(i * 4, i * 4 + 4));
const NO_SHIFT = { hue: 0, saturation: 0, value: 0 };

describe("recolorPalette", () => {
  it("turns a 3-colour line into three ramps from black to each colour", () => {
    const colors = parseTeamColorLine("Colors=0x003000,0x008000,0x00ff00")!;
    const out = recolorPalette(palette(), { colors, hsv: NO_SHIFT });
    expect(entry(out, 1)).toEqual([0, 0, 0, 255]);
    expect(entry(out, 16)).toEqual([0, 0x30, 0, 255]);
    expect(entry(out, 24)).toEqual([0, Math.round((0x80 * 7) / 15), 0, 255]);
    expect(entry(out, 48)).toEqual([0, 255, 0, 255]);
    expect(entry(out, 49)).toEqual([200, 40, 40, 255]);
    expect(entry(out, 0)).toEqual([200, 40, 40, 255]);
  });

  it("sets only the ranges of set colours and skips entries beyond 255", () => {
    const ranges = {
      primary: { start: 250, count: 16 }, secondary: { start: 17, count: 16 },
      tertiary: { start: 33, count: 16 }, hue: { start: 49, count: 16 },
    };
    const out = recolorPalette(palette(), { colors: [0xffffff, null, null], hsv: NO_SHIFT, ranges });
    expect(entry(out, 255)).toEqual([85, 85, 85, 255]);
    expect(entry(out, 17)).toEqual([200, 40, 40, 255]);
    expect(out.length).toBe(1024);
  });

  it("a 50 % hue shift turns entries 49..64 by 180 degrees and leaves entry 10", () => {
    const src = palette();
    const out = recolorPalette(src, { colors: [null, null, null], hsv: { hue: 50, saturation: 0, value: 0 } });
    for (const i of [49, 56, 64]) expect(entry(out, i)).toEqual([40, 200, 200, 255]);
    expect(entry(out, 65)).toEqual([200, 40, 40, 255]);
    expect(entry(out, 10)).toEqual([200, 40, 40, 255]);
    expect(entry(src, 49)).toEqual([200, 40, 40, 255]);
  });

  it("a value shift changes entry 60 but not entry 10, and never entry 0", () => {
    const out = recolorPalette(palette(), { colors: [null, null, null], hsv: { hue: 0, saturation: 0, value: -20 } });
    expect(entry(out, 60)).toEqual([149, 30, 30, 255]);
    expect(entry(out, 10)).toEqual([200, 40, 40, 255]);
    expect(entry(out, 0)).toEqual([200, 40, 40, 255]);
  });
});
