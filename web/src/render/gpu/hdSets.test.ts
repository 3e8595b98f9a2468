import { describe, expect, it } from "vitest";
import { hdAnimForColumns, hdDirectionImage, hdFrameGeometry, hdSetOfSprite, hdSetOfVehicleType, parseHdManifest } from "./hdSets";

describe("HD set choice", () => {
  it.each([
    ["HeavyMan_Walk", "heavy"], ["medicman", "medic"], ["JTMAN2", "jt"], ["infilMan", "infil"], ["EngMan", "eng"], ["slman_x", "sl"],
    ["Man", "man"], ["Heavy", "man"], ["", "man"],
  ])("sprite %s → %s", (name, set) => {
    expect(hdSetOfSprite(name)).toBe(set);
  });

  it.each([
    [10, 0, "heavy"], [54, 0, "medic"], [55, 0, "medic"], [15, 0, "infil"], [20, 0, "infil"], [50, 0, "eng"],
    [65, -1, "jt"], [65, 0, "sl"], [65, 5, "sl"], [60, 0, "sl"], [70, 0, "sl"], [30, 0, "man"], [35, 0, "man"], [11, 0, null],
  ])("vehicle type %i (saturation %i) → %s", (type, sat, set) => {
    expect(hdSetOfVehicleType(type, sat)).toBe(set);
  });
});

describe("HD manifests", () => {
  const rect = { x: 2, y: 4, w: 60, h: 80 };
  it("reads cell, scale, kinds and the animations' frame grids", () => {
    const m = parseHdManifest({ truecolor: true, recolor: { classPlateHue: 30 }, indexed: false, cell: 128, scale: 2, anims: { walk: { dirs: 2, cols: 2, frames: [[rect, { x: 0, y: 0, w: 0, h: 0 }], [rect]] } } });
    expect(m).toMatchObject({ truecolor: true, recolor: { classPlateHue: 30 }, indexed: false, cell: 128, scale: 2 });
    expect(m!.anims.walk!.frames).toEqual([[rect, { x: 0, y: 0, w: 0, h: 0 }], [rect, null]]);
    expect(m!.anims.death).toBeUndefined();
  });

  it.each([
    ["not an object", "x"],
    ["no cell", { scale: 1 }],
    ["zero scale", { cell: 64, scale: 0 }],
  ])("%s is no manifest", (_n, raw) => {
    expect(parseHdManifest(raw)).toBeNull();
  });

  it("truecolor without recolour parameters is not a true-colour set; bad animations are left out", () => {
    const m = parseHdManifest({ truecolor: true, indexed: true, cell: 64, scale: 1, anims: { walk: { dirs: 0, cols: 2, frames: [] }, standing: { dirs: 1, cols: 1, frames: [[{ x: -1, y: 0, w: 1, h: 1 }]] } } })!;
    expect(m.truecolor).toBe(false);
    expect(m.indexed).toBe(true);
    expect(m.anims.walk).toBeUndefined();
    expect(m.anims.standing!.frames).toEqual([[null]]);
  });

  it("names direction images and places frames against the cell", () => {
    expect([hdDirectionImage(3), hdDirectionImage(12, true)]).toEqual(["d03.png", "d12_band.png"]);
    // a 60 × 80 frame at (2, 4) of a 128-px cell at scale 2: 30 × 40 logical, centre (16, 22) against the cell's (32, 32)
    expect(hdFrameGeometry({ x: 2, y: 4, w: 60, h: 80 }, 128, 2)).toEqual({ lw: 30, lh: 40, ox: -16, oy: -10 });
    expect([12, 4, 8, 6].map(hdAnimForColumns)).toEqual(["walk", "standing", "death", null]);
  });
});
