import { describe, expect, it } from "vitest";
import { bakeEdgeTint, bakeEdgeTintAsync, bakeKey, hasEnabledEdge, hsvToRgb, rgbToHsv, smoothstep, type EdgeBakeParams } from "./edgeTintBake";

const neutral: EdgeBakeParams = { hue: 0, saturation: 1, value: 1, rotation: 0, flipX: false, flipY: false, edges: {} };
const tint = (hue: number, percentage = 25) => ({ enabled: true, percentage, hue, saturation: 0, value: 0 });

function image(width: number, height: number, rgba: [number, number, number, number]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) data.set(rgba, i * 4);
  return data;
}
const px = (data: Uint8ClampedArray, width: number, x: number, y: number) => [...data.slice((y * width + x) * 4, (y * width + x) * 4 + 4)];

describe("edge-tint bake", () => {
  it("converts colours both ways", () => {
    for (const rgb of [[1, 0, 0], [0.2, 0.6, 0.4], [0, 0, 0], [1, 1, 1], [0.1, 0.1, 0.9]] as [number, number, number][]) {
      const back = hsvToRgb(...rgbToHsv(rgb[0], rgb[1], rgb[2]));
      back.forEach((c, i) => expect(c).toBeCloseTo(rgb[i]!));
    }
    expect(smoothstep(0, 0.25, 0)).toBe(0);
    expect(smoothstep(0, 0.25, 0.3)).toBe(1);
  });

  it("keeps nearly transparent pixels and leaves a neutral bake unchanged", () => {
    const src = image(4, 4, [200, 100, 50, 255]);
    src.set([9, 8, 7, 2], 0);
    const out = bakeEdgeTint(src, 4, 4, neutral);
    expect(px(out, 4, 0, 0)).toEqual([9, 8, 7, 2]);
    expect(px(out, 4, 2, 2)).toEqual([200, 100, 50, 255]);
  });

  it("tints the north edge strongest at the edge and not past its reach", () => {
    const red = image(1, 100, [255, 0, 0, 255]);
    const out = bakeEdgeTint(red, 1, 100, { ...neutral, edges: { north: tint(120) } });
    expect(px(out, 1, 0, 0)).toEqual([1, 255, 0, 255]);
    expect(px(out, 1, 0, 50)).toEqual([255, 0, 0, 255]);
    const mid = px(out, 1, 0, 12);
    expect(mid[1]).toBeGreaterThan(0);
    expect(mid[0]).toBeGreaterThan(0);
  });

  it("follows the object's rotation and flips: a half turn moves north's tint to the bottom rows", () => {
    const red = image(1, 100, [255, 0, 0, 255]);
    const turned = bakeEdgeTint(red, 1, 100, { ...neutral, rotation: Math.PI, edges: { north: tint(120) } });
    expect(px(turned, 1, 0, 99)).toEqual([1, 255, 0, 255]);
    expect(px(turned, 1, 0, 0)).toEqual([255, 0, 0, 255]);
    const flipped = bakeEdgeTint(red, 1, 100, { ...neutral, flipY: true, edges: { north: tint(120) } });
    expect(px(flipped, 1, 0, 99)).toEqual([1, 255, 0, 255]);
  });

  it("applies the object's own hue and value, and skips disabled or tiny edges", () => {
    const red = image(2, 2, [255, 0, 0, 255]);
    expect(px(bakeEdgeTint(red, 2, 2, { ...neutral, hue: 240, value: 0.5, edges: { west: { ...tint(120), enabled: false }, east: tint(120, 0.05) } }), 2, 0, 0)).toEqual([0, 0, 128, 255]);
  });

  it("bakes in slices between turns with the same result", async () => {
    const src = image(3, 200, [10, 200, 30, 255]);
    const params = { ...neutral, edges: { south: tint(-60, 50) } };
    let turns = 0;
    const out = await bakeEdgeTintAsync(src, 3, 200, params, async () => void turns++);
    expect(turns).toBeGreaterThan(1);
    expect(out).toEqual(bakeEdgeTint(src, 3, 200, params));
    expect(bakeKey("a.png", params)).not.toBe(bakeKey("a.png", { ...params, hue: 1 }));
    expect([hasEnabledEdge(undefined), hasEnabledEdge({ north: { ...tint(1), enabled: false } }), hasEnabledEdge(params.edges)]).toEqual([false, false, true]);
  });
});
