import { describe, expect, it } from "vitest";
import {
  customGrid,
  defaultFrameGrid,
  dropSpritePicks,
  frameSheetLayout,
  packLayout,
  pickAllFrames,
  pickClick,
  siblingEntries,
  sheetAspect,
  sheetCellOrigin,
  sheetCellSize,
  sheetFrameSavePath,
  vehicleSheetDefaults,
  vehicleSheetPrompt,
  vehicleSheetRows,
  type PickedFrame,
} from "./aiSheets";

describe("sheet layout", () => {
  it.each([
    [3, 1, 1820, 1024],
    [1, 4, 1024, 1820],
    [1, 1, 1024, 1024],
    [3, 2, 1536, 1024],
    [5, 5, 1024, 1024],
    [2, 3, 1024, 1536],
  ])("%ix%i picks %ix%i", (c, r, w, h) => expect(sheetAspect(c, r)).toEqual({ width: w, height: h }));

  it("samples rows 0, 8, 16, 24 of a 32-row vehicle, 90° apart", () => {
    expect(vehicleSheetRows(32, 4)).toEqual([0, 8, 16, 24]);
    expect(vehicleSheetRows(3, 8)).toEqual([0, 1, 2]);
    expect(vehicleSheetPrompt(8, 4)).toContain("(4 angles, 90° apart)");
    expect(vehicleSheetPrompt(8, 4)).toMatch(/^Upscale this 8×4 sprite sheet\./);
    expect(vehicleSheetDefaults(8, 32)).toEqual({ columns: 8, totalRows: 32, sampleRows: 4 });
    expect(vehicleSheetDefaults(1, 1)).toEqual({ columns: 12, totalRows: 64, sampleRows: 8 });
    expect(vehicleSheetDefaults(1, 200).sampleRows).toBe(16);
  });

  it("cuts cells from the aspect canvas when the sheet matches it, else from the image", () => {
    const grid = { columns: 7, rows: 7, spacing: 4, gridStartX: 4, gridStartY: 4 };
    expect(sheetCellSize(1024, 1024, grid)).toEqual({ width: (1020 - 28) / 7, height: (1020 - 28) / 7 });
    expect(sheetCellSize(700, 700, grid)).toEqual({ width: (696 - 28) / 7, height: (696 - 28) / 7 });
    expect(sheetCellSize(700, 700, { ...grid, scaledSpriteWidth: 50, scaledSpriteHeight: 60 })).toEqual({ width: 50, height: 60 });
    expect(sheetCellOrigin(8, grid, { width: 100, height: 90 })).toEqual({ x: 108, y: 98 });
  });

  it.each([
    ["tanks/heavy.png", 0, "/up/vehicles/tanks/heavy_01.png"],
    ["heavy.png", 11, "/up/vehicles/heavy_12.png"],
    ["../x.png", 0, null],
  ])("frame of %s at %i saves to %s", (rel, i, expected) => expect(sheetFrameSavePath("/up/", "vehicles", rel, i)).toBe(expected));
});

describe("sibling sheets", () => {
  it("a single-frame sprite in an archive of 40 sprites is shown with 19 siblings", () => {
    const entries = [...Array.from({ length: 40 }, (_, i) => `s${i}.zpk`), "beep.wav"];
    const siblings = siblingEntries(entries, "s5.zpk");
    expect(siblings).toHaveLength(19);
    expect(siblings).not.toContain("s5.zpk");
    expect(siblings).not.toContain("beep.wav");
    expect(siblingEntries(["a.zpk"], "a.zpk")).toEqual([]);
  });
});

describe("frame reference sheets", () => {
  it("fits whole-number scales and keeps fractions below 1", () => {
    expect(frameSheetLayout(3, 1, 100, 100)).toEqual({ width: 1820, height: 1024, scale: 6, cellWidth: 600, cellHeight: 600 });
    const shrunk = frameSheetLayout(2, 2, 1000, 1000);
    expect(shrunk.scale).toBeCloseTo((1024 - 12) / 2000);
    expect(shrunk.cellWidth).toBe(506);
    expect(defaultFrameGrid(10)).toEqual({ columns: 4, rows: 3 });
    expect(defaultFrameGrid(1)).toEqual({ columns: 1, rows: 1 });
  });
});

describe("custom picker sheets", () => {
  it("packs one large frame up to the canvas less the spacing", () => {
    const { scale, placements } = packLayout([{ width: 100, height: 50 }]);
    expect(placements).toHaveLength(1);
    const [p] = placements;
    expect([p.x, p.y]).toEqual([4, 4]);
    expect(p.x + p.width).toBeLessThanOrEqual(1020);
    expect(p.width).toBeGreaterThan(1010);
    expect(scale).toBeGreaterThan(10);
  });

  it("shelves frames tallest first, inside the canvas and without overlap", () => {
    const sizes = [{ width: 30, height: 10 }, { width: 20, height: 40 }, { width: 50, height: 25 }, { width: 1, height: 1 }];
    const { placements } = packLayout(sizes);
    expect(placements.map((p) => p.index)).toEqual([1, 2, 0, 3]);
    for (const p of placements) {
      expect(p.width).toBeGreaterThanOrEqual(1);
      expect(p.x + p.width).toBeLessThanOrEqual(1020);
      expect(p.y + p.height).toBeLessThanOrEqual(1020);
    }
    for (const a of placements)
      for (const b of placements)
        if (a !== b) expect(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y).toBe(true);
    // A second shelf starts below the tallest frame of the first.
    const below = placements.filter((p) => p.y > 4);
    if (below.length) expect(Math.min(...below.map((p) => p.y))).toBe(4 + placements[0].height + 4);
  });

  const f = (zpkName: string, frameIndex: number): PickedFrame => ({ bloPath: "/g/a.blo", zpkName, frameIndex });
  it.each([
    ["a click picks a frame", [], f("x.zpk", 2), null, false, [f("x.zpk", 2)]],
    ["a second click drops it", [f("x.zpk", 2)], f("x.zpk", 2), f("x.zpk", 2), false, []],
    ["Shift adds the range after the last click", [f("x.zpk", 2)], f("x.zpk", 5), f("x.zpk", 2), true, [2, 3, 4, 5].map((i) => f("x.zpk", i))],
    ["a backwards range keeps earlier picks once", [f("x.zpk", 3)], f("x.zpk", 1), f("x.zpk", 4), true, [f("x.zpk", 3), f("x.zpk", 1), f("x.zpk", 2), f("x.zpk", 4)]],
    ["Shift on another sprite is a plain click", [f("x.zpk", 2)], f("y.zpk", 5), f("x.zpk", 2), true, [f("x.zpk", 2), f("y.zpk", 5)]],
  ])("%s", (_, picks, frame, anchor, shift, expected) => {
    expect(pickClick(picks as PickedFrame[], frame as PickedFrame, anchor as PickedFrame | null, shift as boolean)).toEqual(expected);
  });

  it("selects all frames of a sprite once, deselects one sprite, and sizes the grid", () => {
    const all = pickAllFrames([f("x.zpk", 1), f("y.zpk", 0)], "/g/a.blo", "x.zpk", 3);
    expect(all).toEqual([f("x.zpk", 1), f("y.zpk", 0), f("x.zpk", 0), f("x.zpk", 2)]);
    expect(dropSpritePicks(all, "/g/a.blo", "x.zpk")).toEqual([f("y.zpk", 0)]);
    expect(customGrid(5, true, 9, 9)).toEqual({ columns: 3, rows: 2 });
    expect(customGrid(5, false, 4, 0)).toEqual({ columns: 4, rows: 1 });
  });
});
