import { describe, expect, it } from "vitest";
import { defaultFrameGrid, frameSheetLayout, siblingEntries, sheetAspect, sheetCellOrigin, sheetCellSize, sheetFrameSavePath, vehicleSheetDefaults, vehicleSheetPrompt, vehicleSheetRows } from "./aiSheets";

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
