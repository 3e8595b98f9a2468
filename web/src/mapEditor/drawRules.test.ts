import { describe, expect, it } from "vitest";
import { ambientLayer, baseOpacity, floorTileOffset, hsvFilterSettings, lightInView, lightIntensity, lightRings, objectDepth, parseLightColor, textureVariant } from "./drawRules";
import { DEFAULT_LIGHT, SORTING_LAYERS } from "./model";

describe("object depth", () => {
  it("static-first with drawOrder 5 at y 100 is 15,100, below a static-sorted object at the origin", () => {
    const low = objectDepth({ y: 100, drawOrder: 5, sortingLayer: "static-first" }, 256, 1);
    expect(low).toBe(15_100);
    expect(low).toBeLessThan(objectDepth({ y: 0, drawOrder: 0, sortingLayer: "static-sorted" }, 256, 1));
  });

  it("dynamic-sorted adds 15% of the drawn height; other layers do not", () => {
    expect(objectDepth({ y: 100, scale: 2, scaleY: -0.5 }, 200, 1.5)).toBe(50_000 + 100 + 200 * 0.5 * 2 * 1.5 * 0.15);
    expect(objectDepth({ y: 100, sortingLayer: "dynamic-last" }, 200, 1)).toBe(200_100);
  });

  it("the layers' base depths keep their drawing order", () => {
    const depths = SORTING_LAYERS.map((l) => objectDepth({ y: 0, sortingLayer: l.id }, 0, 1));
    expect([...depths].sort((a, b) => a - b)).toEqual(depths);
  });
});

describe("floor pattern alignment", () => {
  it.each([
    [200, -72],
    [-72, -56],
    [128, 0],
    [384, 0],
    [256, -128 + 0],
  ])("x %d with a 128-px texture gives offset %d", (x, offset) => {
    expect(floorTileOffset(x, 128, 128, 128).x).toBe(offset === -128 ? 0 : offset);
  });

  it("two adjacent tiles with one texture continue the pattern", () => {
    for (const size of [128, 100, 300]) {
      const a = floorTileOffset(128, 128, size, size);
      const b = floorTileOffset(384, 128, size, size);
      // the pattern phase at world x is (x - left edge - offset) mod size; equal across the seam
      const phase = (worldX: number, left: number, offset: number) => ((((worldX - left - offset) % size) + size) % size);
      expect(phase(256, 0, a.x)).toBe(phase(256, 256, b.x));
      expect(a.x).toBeLessThanOrEqual(0);
      expect(b.x).toBeLessThanOrEqual(0);
    }
  });
});

describe("colour and opacity", () => {
  it.each([
    [{}, null],
    [{ hue: 0, saturation: 1, value: 1 }, null],
    [{ hue: 90 }, { hue: 25, saturation: 0, value: 0 }],
    [{ saturation: 0, value: 2 }, { hue: 0, saturation: -128, value: 128 }],
  ])("HSV filter settings of %j", (object, expected) => {
    expect(hsvFilterSettings(object)).toEqual(expected);
  });

  it.each([
    [0, 1],
    [undefined, 1],
    [0.4, 0.4],
    [-1, 1],
  ])("opacity %s is drawn at %d", (opacity, drawn) => expect(baseOpacity({ opacity })).toBe(drawn));
});

describe("lights", () => {
  const light = (pattern: string, extra = {}) => ({ ...DEFAULT_LIGHT, enabled: true, pattern, ...extra });

  it("a flicker never drops below 0.1", () => {
    const dim = light("flicker", { intensity: 0.05, patternIntensity: 1, patternSpeed: 3 });
    let lowest = Infinity;
    for (let t = 0; t < 20; t += 0.003) lowest = Math.min(lowest, lightIntensity(dim, t));
    expect(lowest).toBe(0.1);
  });

  it.each([
    ["steady", 0.7, 1],
    ["unknown", 0.7, 1],
    ["pulse", 0, 1 * (1 - 0.15) + 0.3 * 0.5],
    ["strobe", Math.PI / 20, 1],
    ["strobe", (3 * Math.PI) / 20, 0.7],
  ])("%s at %d s gives %d", (pattern, t, expected) => {
    expect(lightIntensity(light(pattern), t)).toBeCloseTo(expected);
  });

  it.each([
    ["#FF8800", 0xff8800],
    ["00ff00", 0x00ff00],
    ["#F80", 0xffffff],
    ["red", 0xffffff],
    [undefined, 0xffffff],
  ])("colour %s", (text, color) => expect(parseLightColor(text)).toBe(color));

  it("draws ten point discs and a core, eight spot sectors, eight area rectangles", () => {
    const point = lightRings({ ...DEFAULT_LIGHT, radius: 100, falloff: 1 }, 1);
    expect(point).toHaveLength(11);
    expect(point[0]).toMatchObject({ radius: 100, alpha: 0 });
    expect(point[9]).toMatchObject({ radius: 10 });
    expect(point[9]!.alpha).toBeCloseTo(0.45);
    expect(point[10]).toMatchObject({ radius: 10, alpha: 0.8 });
    const spot = lightRings({ ...DEFAULT_LIGHT, type: "spot", angle: 1 }, 1);
    expect(spot.filter((r) => r.shape === "sector")).toHaveLength(8);
    expect(spot[0]).toMatchObject({ startAngle: 1 - Math.PI / 8, endAngle: 1 + Math.PI / 8 });
    const area = lightRings({ ...DEFAULT_LIGHT, type: "area" }, 2);
    expect(area).toHaveLength(8);
    expect(area[0]).toMatchObject({ width: 200, height: 100, cornerRadius: 20, alpha: 0.8 });
    expect(area[7]).toMatchObject({ width: 200 * 1.4375 });
  });

  it("the ambient square covers the view at any zoom; far lights are skipped", () => {
    expect(ambientLayer(0.01, 0.3)).toEqual({ side: 400_000, alpha: 0.7 * 0.85 });
    expect(ambientLayer(2, 5).side).toBe(8000);
    expect(ambientLayer(2, 5).alpha).toBe(0);
    const view = { x: 0, y: 0, width: 800, height: 600 };
    expect(lightInView(-200, 300, 100, view)).toBe(true);
    expect(lightInView(-200.5, 300, 100, view)).toBe(false);
    expect(lightInView(1000, 800, 100, view)).toBe(true);
  });
});

describe("per-object texture switches", () => {
  it("only objects with nearest filtering or without mipmaps get their own texture copy", () => {
    expect(textureVariant({})).toBeNull();
    expect(textureVariant({ useNearestFiltering: false, disableMipmaps: false })).toBeNull();
    expect(textureVariant({ disableMipmaps: true })).toEqual({ key: "linear|nomip", nearest: false, mipmaps: false });
    expect(textureVariant({ useNearestFiltering: true })).toEqual({ key: "nearest|mip", nearest: true, mipmaps: true });
    expect(textureVariant({ useNearestFiltering: true, disableMipmaps: true })!.key).toBe("nearest|nomip");
  });
});
