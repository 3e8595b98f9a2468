import { describe, expect, it } from "vitest";
import { applyPivot, bulkScaleFields, meanChannel, movedWarpArea, warpAreaAt, nextFlips, parseWarpSize, sliderPivot, stepChannel, switchAreaShape, warpBack } from "./propertyRules";
import type { EditorObject } from "./model";

const object = (id: string, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...extra });

describe("warp destination entries", () => {
  it.each([
    ["abc", 100],
    ["", 100],
    ["5", 10],
    ["250", 250],
    ["1e9", 150_000],
    ["-3", 10],
  ])("%j becomes %d", (text, value) => expect(parseWarpSize(text)).toBe(value));

  it("circle to square keeps the radius as width and height; existing sides win", () => {
    expect(switchAreaShape({ type: "area", x: 1, y: 2, radius: 70, shape: "circle" }, "square")).toEqual({ type: "area", x: 1, y: 2, radius: 70, shape: "square", width: 70, height: 70 });
    expect(switchAreaShape({ type: "area", shape: "circle" }, "square")).toMatchObject({ width: 100, height: 100 });
    expect(switchAreaShape({ type: "area", radius: 70, width: 30, height: 40 }, "square")).toMatchObject({ width: 30, height: 40 });
  });

  it("the two-way warp gives the destination a warp back, keeping its other fields", () => {
    const source = object("s", { warp: { enabled: true, cooldown: 1, triggerRadius: 20, destination: { type: "object", objectId: "d" } } });
    expect(warpBack(source, [source, object("d")])).toEqual({ objectId: "d", warp: { enabled: true, cooldown: 3, triggerRadius: 50, destination: { type: "object", objectId: "s" } } });
    const withWarp = object("d", { warp: { enabled: false, cooldown: 7, triggerRadius: 90, exitVelocityMultiplier: 2 } });
    expect(warpBack(source, [source, withWarp])!.warp).toEqual({ enabled: true, cooldown: 7, triggerRadius: 90, exitVelocityMultiplier: 2, destination: { type: "object", objectId: "s" } });
    expect(warpBack(source, [source])).toBeNull();
    expect(warpBack(object("s", { warp: { enabled: true, cooldown: 3, triggerRadius: 50, destination: { type: "area", x: 1, y: 1 } } }), [])).toBeNull();
  });
});

describe("bulk scale", () => {
  const objects = [object("a", { x: 100, y: 300, scaleX: 2 }), object("b", { x: 200, y: 100 }), object("c", { x: 50, y: 400 })];

  it("the slider pivots about the object with the smallest x + y, Apply about (min x, min y)", () => {
    expect(sliderPivot(objects)).toEqual({ x: 200, y: 100 });
    expect(applyPivot(objects)).toEqual({ x: 50, y: 100 });
  });

  it("multiplies per-axis scales and, when asked, positions about the pivot", () => {
    const sizesOnly = bulkScaleFields(objects, 2, null);
    expect(sizesOnly.get("a")).toEqual({ scaleX: 4, scaleY: 2 });
    const withPositions = bulkScaleFields(objects, 2, { x: 50, y: 100 });
    expect(withPositions.get("a")).toEqual({ scaleX: 4, scaleY: 2, x: 150, y: 500 });
    expect(withPositions.get("c")).toMatchObject({ x: 50, y: 700 });
  });
});

describe("HSV and flips", () => {
  it("the popup shows the mean, absent hue as 0 and absent saturation as 1", () => {
    expect(meanChannel([object("a", { hue: 30 }), object("b")], "hue")).toBe(15);
    expect(meanChannel([object("a", { saturation: 0 }), object("b")], "saturation")).toBe(0.5);
  });

  it.each([
    [178, "hue", 1, 180],
    [-178, "hue", -1, -180],
    [1.98, "value", 1, 2],
    [0.03, "saturation", -1, 0],
    [1, "saturation", 1, 1.05],
  ] as const)("%d %s stepped %d gives %d", (value, channel, dir, expected) => expect(stepChannel(value, channel, dir)).toBe(expected));

  it("Alt+F cycles none, X, Y, both, none", () => {
    let flips = { flipX: false, flipY: false };
    const seen: string[] = [];
    for (let i = 0; i < 4; i++) {
      flips = nextFlips(flips.flipX, flips.flipY);
      seen.push(`${+flips.flipX}${+flips.flipY}`);
    }
    expect(seen).toEqual(["10", "01", "11", "00"]);
  });
});

describe("dragging an area destination", () => {
  const warp = (destination: EditorObject["warp"] extends infer W ? (W extends { destination?: infer D } ? D : never) : never) => ({ enabled: true, cooldown: 3, triggerRadius: 50, destination });
  const objects = [
    object("circle", { warp: warp({ type: "area", x: 1000, y: 0, radius: 40 }) }),
    object("square", { warp: warp({ type: "area", x: 0, y: 1000, shape: "square", width: 200, height: 20 }) }),
    object("linked", { warp: warp({ type: "object", objectId: "circle" }) }),
    object("off", { warp: { ...warp({ type: "area", x: 1000, y: 0, radius: 40 }), enabled: false } }),
  ];
  const all = new Set(objects.map((o) => o.id));

  it.each([
    [1030, 0, "circle"],
    [1041, 0, null],
    [90, 1005, "square"],
    [90, 1011, null],
  ] as const)("(%d, %d) holds %s", (x, y, id) => expect(warpAreaAt(objects, all, false, x, y)).toBe(id));

  it("only selected warps can be dragged unless all warps are shown", () => {
    expect(warpAreaAt(objects, new Set(), false, 1000, 0)).toBeNull();
    expect(warpAreaAt(objects, new Set(), true, 1000, 0)).toBe("circle");
  });

  it("moves the area to whole units and leaves object destinations alone", () => {
    expect(movedWarpArea(objects[0]!.warp!, 10.4, -3.6).destination).toEqual({ type: "area", x: 1010, y: -4, radius: 40 });
    expect(movedWarpArea(objects[2]!.warp!, 10, 10)).toBe(objects[2]!.warp);
  });
});
