import { describe, expect, it } from "vitest";
import { findHdFile, hdFloorSize, hdMappingOf, hdObjectBox, hdTilePieces, type HdArtMapping } from "./hdMapArt";

const mapping = (fields: Partial<HdArtMapping> = {}): HdArtMapping => ({ upscaledAssetPath: "map textures/f_sand/sand.png", scaleFactor: 1, offsetX: 0, offsetY: 0, ...fields });

describe("HD map art", () => {
  it("looks a level's sprite up with the archive and entry extensions the mappings carry", () => {
    const asked: unknown[] = [];
    const lookup = (b: string, z: string, f?: number) => (asked.push([b, z, f]), z === "sand.zpk" ? mapping() : undefined);
    expect(hdMappingOf(lookup, "f_sand", "sand", 0)).not.toBeNull();
    expect(hdMappingOf(lookup, "F_SAND.BLO", "sand.zpk")).not.toBeNull();
    expect(hdMappingOf(lookup, "f_sand.blo", "rock")).toBeNull();
    expect(hdMappingOf(() => mapping({ upscaledAssetPath: "" }), "f", "linked")).toBeNull();
    expect(asked).toEqual([["f_sand.blo", "sand.zpk", 0], ["F_SAND.BLO", "sand.zpk", undefined], ["f_sand.blo", "rock.zpk", undefined]]);
  });

  it("finds the first candidate file that exists; a failing test counts as missing", async () => {
    const seen: string[] = [];
    const exists = async (p: string) => {
      seen.push(p);
      if (p.startsWith("/pack/")) throw new Error("denied");
      return p === "/up/map textures/sand.png";
    };
    expect(await findHdFile("Map Textures/sand.png", ["/pack/hd", "/up"], exists)).toBe("/up/map textures/sand.png");
    expect(seen[0]).toBe("/pack/hd/Map Textures/sand.png");
    expect(await findHdFile("gone.png", ["/up"], async () => false)).toBeNull();
  });

  it("a floor image spans the legacy sprite times the mapping's scale, at least 16 px", () => {
    expect(hdFloorSize(64, 32, mapping({ scaleFactor: 2 }))).toEqual({ width: 128, height: 64 });
    expect(hdFloorSize(8, 8, mapping({ scaleFactor: 0 }))).toEqual({ width: 16, height: 16 });
  });

  // a 128 x 128 image over 32 x 32 world pixels (4 image pixels per world pixel), shifted by (4, 0)
  const art = { imageWidth: 128, imageHeight: 128, width: 32, height: 32, offsetX: 4, offsetY: 0 };
  it.each([
    ["inside one repeat", 4, 0, [{ sx: 0, sy: 0, sw: 64, sh: 64, dx: 0, dy: 0, dw: 16, dh: 16 }]],
    ["across the repeat's right edge", 28, 40, [
      { sx: 96, sy: 32, sw: 32, sh: 64, dx: 0, dy: 0, dw: 8, dh: 16 },
      { sx: 0, sy: 32, sw: 32, sh: 64, dx: 8, dy: 0, dw: 8, dh: 16 },
    ]],
    ["left of the world's origin, wrapped", -12, 24, [
      { sx: 64, sy: 96, sw: 64, sh: 32, dx: 0, dy: 0, dw: 16, dh: 8 },
      { sx: 64, sy: 0, sw: 64, sh: 32, dx: 0, dy: 8, dw: 16, dh: 8 },
    ]],
  ])("a tile %s takes the matching image parts", (_, x, y, want) => {
    expect(hdTilePieces(art, x as number, y as number, 16, 16)).toEqual(want);
  });

  it("an object's image is drawn at its target size, centred on the legacy box and moved back by the offset", () => {
    const box = { x: 100, y: 50, w: 40, h: 20 };
    expect(hdObjectBox(box, mapping())).toEqual(box);
    expect(hdObjectBox(box, mapping({ scaleFactor: 4, targetWidth: 240, targetHeight: 80, offsetX: 8, offsetY: -4 }))).toEqual({ x: 88, y: 51, w: 60, h: 20 });
  });
});
