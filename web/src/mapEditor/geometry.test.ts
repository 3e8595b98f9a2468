import { describe, expect, it } from "vitest";
import { computeOpaqueBounds, footprint, hitTestDrawn, hitTestModel, hitTestTile, physicsPolygon, worldOpaqueBox } from "./geometry";
import type { EditorObject } from "./model";

const object = (id: string, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...extra });

function rgba(width: number, height: number, opaque: (x: number, y: number) => boolean): Uint8ClampedArray {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data[(y * width + x) * 4 + 3] = opaque(x, y) ? 255 : 10;
  return data;
}

describe("opaque bounds", () => {
  it("boxes the pixels with alpha above 10 and gives its centre offset", () => {
    const data = rgba(10, 8, (x, y) => x >= 6 && x <= 8 && y >= 1 && y <= 2);
    expect(computeOpaqueBounds(data, 10, 8)).toEqual({ x: 6, y: 1, width: 3, height: 2, centerOffsetX: 2.5, centerOffsetY: -2 });
    expect(computeOpaqueBounds(rgba(4, 4, () => false), 4, 4)).toBeNull();
  });

  it("in the world: scaled, its centre offset turned by the rotation, the box unrotated", () => {
    const opaque = { x: 0, y: 0, width: 10, height: 20, centerOffsetX: 5, centerOffsetY: 0 };
    const box = worldOpaqueBox(object("o", { x: 100, y: 50, rotation: Math.PI / 2, scale: 2 }), 40, 40, opaque, 1);
    expect(box.x).toBeCloseTo(90);
    expect(box.y).toBeCloseTo(40);
    expect([box.width, box.height]).toEqual([20, 40]);
    expect(worldOpaqueBox(object("o", { x: 100, y: 50, flipX: true }), 40, 20, null, 0.5)).toEqual({ x: 90, y: 45, width: 20, height: 10 });
  });
});

describe("collision shapes", () => {
  const opaque = { x: 0, y: 0, width: 100, height: 80 };

  it.each([
    ["default half height on the bottom", {}, 0.5, { x: 0, y: 40, width: 100, height: 40 }],
    ["fraction 0.25", {}, 0.25, { x: 0, y: 60, width: 100, height: 20 }],
    ["scaled and moved", { physicsScaleX: 0.5, physicsScaleY: 0.25, physicsOffsetX: 0.5, physicsOffsetY: -0.5 }, 0.5, { x: 50, y: 40, width: 50, height: 20 }],
  ])("footprint: %s", (_name, fields, fraction, expected) => {
    expect(footprint(opaque, fields, fraction)).toEqual(expected);
  });

  it("the cut-corner polygon starts after nw and closes on its second point", () => {
    const box = { x: 0, y: 0, width: 100, height: 50 };
    const c = 17.5;
    expect(physicsPolygon(box, { nw: true })).toEqual([
      { x: c, y: 0 },
      { x: 100, y: 0 },
      { x: 100, y: 50 },
      { x: 0, y: 50 },
      { x: 0, y: c },
    ]);
    expect(physicsPolygon(box, { ne: true, sw: true })).toEqual([
      { x: 0, y: 0 },
      { x: 100 - c, y: 0 },
      { x: 100, y: c },
      { x: 100, y: 50 },
      { x: c, y: 50 },
      { x: 0, y: 50 - c },
    ]);
    expect(physicsPolygon(box, {})).toBeNull();
  });

  it("a physics rotation turns the rectangle about its centre", () => {
    const points = physicsPolygon({ x: 0, y: 0, width: 100, height: 50 }, undefined, 90)!;
    expect(points).toHaveLength(4);
    expect(points[0]!.x).toBeCloseTo(75);
    expect(points[0]!.y).toBeCloseTo(-25);
  });
});

describe("hit tests", () => {
  it("the upper of two overlapping boxes wins anywhere inside it, transparent pixels included", () => {
    const items = [
      { id: "lower", depth: 50_100, bounds: { x: 0, y: 0, width: 200, height: 200 } },
      { id: "upper", depth: 50_300, bounds: { x: 100, y: 100, width: 200, height: 200 } },
    ];
    expect(hitTestDrawn(items, 150, 150)).toBe("upper");
    expect(hitTestDrawn(items, 299, 299)).toBe("upper");
    expect(hitTestDrawn(items, 50, 50)).toBe("lower");
    expect(hitTestDrawn(items, 400, 400)).toBeNull();
  });

  it("the model fallback orders by layer, then draw order, then y, and skips transparent pixels", () => {
    const objects = [
      object("late", { sortingLayer: "static-first", drawOrder: 9, y: 10 }),
      object("top", { sortingLayer: "dynamic-last" }),
      object("orderHigh", { drawOrder: 2 }),
      object("lowY", { y: -5 }),
    ];
    const plain = () => ({ width: 40, height: 40 });
    expect(hitTestModel(objects, plain, 1, 0, 0)).toBe("top");
    expect(hitTestModel(objects.slice(2), plain, 1, 0, 0)).toBe("orderHigh");
    expect(hitTestModel([objects[3]!, object("highY", { y: 5 })], plain, 1, 0, 0)).toBe("highY");

    const leftHalf = { width: 40, height: 40, pixels: { width: 40, height: 40, data: rgba(40, 40, (x) => x < 20) } };
    expect(hitTestModel([object("o")], () => leftHalf, 1, -10, 0)).toBe("o");
    expect(hitTestModel([object("o")], () => leftHalf, 1, 10, 0)).toBeNull();
    expect(hitTestModel([object("o", { rotation: Math.PI })], () => leftHalf, 1, 10, 0)).toBe("o");
  });

  it("a floor tile is hit within its cell, the first in list order", () => {
    const tiles = [{ id: "a", x: 128, y: 128 }, { id: "b", x: 128, y: 128 }, { id: "c", x: 384, y: 128 }];
    expect(hitTestTile(tiles, 250, 5)?.id).toBe("a");
    expect(hitTestTile(tiles, 260, 5)?.id).toBe("c");
    expect(hitTestTile(tiles, 0, 300)).toBeNull();
  });
});
