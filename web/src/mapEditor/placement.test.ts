import { describe, expect, it } from "vitest";
import { DIRECTIONS } from "./model";
import {
  alignmentShift,
  cellAt,
  cellCenter,
  connectedPosition,
  fillRegion,
  newObjectId,
  newPaintedTileId,
  pastePositions,
  repeatLinePositions,
  resizeByHandle,
  snapToGrid,
  wheelZoom,
} from "./placement";

describe("snapping", () => {
  it.each([
    ["center", 130, 170, { x: 100, y: 200 }],
    ["left", 130, 170, { x: 132, y: 200 }],
    ["right", 130, 170, { x: 168, y: 200 }],
    ["top", 130, 170, { x: 100, y: 160 }],
    ["bottom", 130, 170, { x: 100, y: 140 }],
    ["center", -149, -51, { x: -100, y: -100 }],
  ] as const)("grid 100, a 64 x 120 object, %s edge, at (%d, %d)", (edge, x, y, expected) => {
    expect(snapToGrid(x, y, 64, 120, 100, edge)).toEqual(expected);
  });

  it("a grid of 0 leaves the point", () => expect(snapToGrid(13, 7, 10, 10, 0, "center")).toEqual({ x: 13, y: 7 }));
});

describe("repeat line", () => {
  it.each([
    [50, 1],
    [63.9, 1],
    [64, 2],
    [640, 11],
    [100_000, 100],
  ])("step 64 over %d places %d", (length, count) => {
    expect(repeatLinePositions({ x: 0, y: 0 }, { x: length, y: 0 }, 64, 32)).toHaveLength(count);
  });

  it("spreads the objects evenly from A to B and steps by height on a mostly vertical drag", () => {
    const points = repeatLinePositions({ x: 10, y: 0 }, { x: 20, y: 300 }, 64, 100);
    expect(points).toHaveLength(4);
    expect(points[0]).toEqual({ x: 10, y: 0 });
    expect(points[3]).toEqual({ x: 20, y: 300 });
    expect(points[1]!.y).toBeCloseTo(100);
  });
});

describe("paste alignment", () => {
  it.each([
    [37, 0, 100, -37],
    [0, 37, 100, 37],
    [0, 80, 100, -20],
    [250, 250, 100, 0],
    [10, 60, 100, 50],
    [-30, 45, 100, -25],
    [1013, 150, 64, -31],
  ])("placed %d, original %d, grid %d shifts by %d", (placed, original, grid, shift) => {
    expect(alignmentShift(placed, original, grid) + 0).toBe(shift);
  });

  it("an off-grid view centre keeps the copies' alignment and their relative places", () => {
    const copies = [
      { offsetX: -50, offsetY: 0, originalX: 150, originalY: 230 },
      { offsetX: 50, offsetY: 10, originalX: 250, originalY: 240 },
    ];
    const pasted = pastePositions(copies, 1013.4, 577.8, 100);
    expect(pasted[0]!.x % 100).toBe(50);
    expect(pasted[0]!.y % 100).toBe(30);
    expect(pasted[1]!.x - pasted[0]!.x).toBe(100);
    expect(pasted[1]!.y - pasted[0]!.y).toBe(10);
    expect(pastePositions(copies, 1013.4, 577.8, null)[0]).toEqual({ x: 963, y: 578 });
  });
});

describe("connected placement", () => {
  const box = (width: number, height: number, centerOffsetX = 0, centerOffsetY = 0) => ({ width, height, centerOffsetX, centerOffsetY });
  const step = (id: string) => DIRECTIONS.find((d) => d.id === id)!.step;

  it("places the next asset edge to edge by the opaque boxes, in every direction", () => {
    const current = { box: box(100, 50), scaleX: 1, scaleY: 1 };
    const next = { box: box(60, 30), scaleX: 2, scaleY: 1 };
    expect(connectedPosition(0, 0, current, next, step("e"))).toEqual({ x: 110, y: 0 });
    expect(connectedPosition(0, 0, current, next, step("n"))).toEqual({ x: 0, y: -40 });
    expect(connectedPosition(0, 0, current, next, step("sw"))).toEqual({ x: -110, y: 40 });
  });

  it("accounts for both opaque centre offsets and the connection's own offset", () => {
    const current = { box: box(100, 100, 10, -5), scaleX: 2, scaleY: 2 };
    const next = { box: box(50, 50, -4, 0), scaleX: 1, scaleY: 1 };
    // 0 + 10 x 2 + (200 + 50) / 2 - (-4) + 7
    expect(connectedPosition(0, 0, current, next, step("e"), 7, 3)).toEqual({ x: 156, y: -7 });
  });
});

describe("zoom and handles", () => {
  it("the wheel never leaves 0.01 to 10", () => {
    let zoom = 1;
    for (let i = 0; i < 200; i++) zoom = wheelZoom(zoom, 100);
    expect(zoom).toBe(0.01);
    for (let i = 0; i < 200; i++) zoom = wheelZoom(zoom, -100);
    expect(zoom).toBe(10);
    expect(wheelZoom(1, 1)).toBeCloseTo(0.9);
    expect(wheelZoom(1, -1)).toBeCloseTo(1.1);
  });

  it.each([
    ["e", 100, 0, { scaleX: 1.5, scaleY: 1.5 }],
    ["w", 100, 0, { scaleX: 0.5, scaleY: 0.5 }],
    ["s", 0, 40, { scaleX: 1.2, scaleY: 1.2 }],
    ["se", 100, 40, { scaleX: 1.35, scaleY: 1.35 }],
    ["e", 10_000, 0, { scaleX: 3, scaleY: 3 }],
    ["n", 0, 10_000, { scaleX: 0.1, scaleY: 0.1 }],
  ] as const)("handle %s by (%d, %d)", (handle, dx, dy, expected) => {
    const result = resizeByHandle(handle, 1, 1, dx, dy);
    expect(result.scaleX).toBeCloseTo(expected.scaleX);
    expect(result.scaleY).toBeCloseTo(expected.scaleY);
  });

  it("keeps the aspect ratio of unequal scales", () => {
    const { scaleX, scaleY } = resizeByHandle("e", 2, 1, 100, 0);
    expect(scaleX / scaleY).toBeCloseTo(2);
  });
});

describe("floor grid", () => {
  it("cells of 256 units have their centre at cx x 256 + 128", () => {
    expect(cellAt(-1, 256)).toEqual({ cx: -1, cy: 1 });
    expect(cellCenter({ cx: -1, cy: 1 })).toEqual({ x: -128, y: 384 });
    expect(newPaintedTileId(5, { cx: -1, cy: 2 }, () => 0.5)).toBe("floor-5--1-2-iiiiiiiii");
    expect(newObjectId(7, () => 0)).toBe("obj-7-000000000");
  });

  it("fill takes the 4-connected tiles of the same texture only", () => {
    const t = (id: string, cx: number, cy: number, textureId: string) => ({ id, textureId, x: cx * 256 + 128, y: cy * 256 + 128 });
    const tiles = [t("a", 0, 0, "g"), t("b", 1, 0, "g"), t("c", 1, 1, "g"), t("d", 3, 3, "g"), t("e", 0, 1, "s"), t("f", 2, 1, "g")];
    expect(fillRegion(tiles, tiles[0]!).sort()).toEqual(["a", "b", "c", "f"]);
    expect(fillRegion(tiles, tiles[4]!)).toEqual(["e"]);
  });
});
