import { describe, expect, it, vi } from "vitest";
import { defaultEntity, type LvlEntity, type LvlLevel } from "../../formats/lvl";
import { newLevel } from "../../levelViewer/newLevel";
import type { AssetMapping } from "../../stores/assetMappingStore";
import {
  compileInputOf,
  conversionJson,
  convertLevel,
  exportFileNameOf,
  findConversionMapping,
  resolveTexturePath,
} from "./lvlConversion";
import { DEFAULT_CONVERTER_SETTINGS } from "./converterStore";

function mapping(bloFileName: string, zpkName: string, upscaledAssetPath: string, extra: Partial<AssetMapping> = {}): AssetMapping {
  return {
    id: `${bloFileName}/${zpkName}/${upscaledAssetPath}`,
    zpkRef: { bloFileName, zpkName },
    upscaledAssetPath,
    scaleFactor: 4,
    offsetX: 0,
    offsetY: 0,
    createdAt: 0,
    modifiedAt: 0,
    ...extra,
  };
}

function levelWith(width: number, height: number, floorIndex: number, entities: Partial<LvlEntity>[] = []): LvlLevel {
  const level = newLevel(width, height);
  level.floors.push({ fileName: "f_rock.blo", id: "rock.zpk" });
  level.objects.push({ fileName: "o_trees.blo", id: "tree.zpk" });
  for (const t of level.tiles) t.bitsA = floorIndex;
  level.entities = entities.map((e) => ({ ...defaultEntity(), ...e }));
  return level;
}

const settings = DEFAULT_CONVERTER_SETTINGS;

describe("finding the mapping of a sprite frame", () => {
  const numbered = [mapping("o_trees.blo", "tree.zpk", "map objects/o_trees/tree_01.png"), mapping("o_trees.blo", "Tree.ZPK", "map objects/o_trees/tree_02.png")];

  it.each([
    ["frame 0 takes _01", numbered, 0, "tree_01.png", false],
    ["frame 1 takes _02", numbered, 1, "tree_02.png", false],
    ["frame 3 falls back to the first with a warning", numbered, 3, "tree_01.png", true],
    ["frame 0 takes the un-numbered image over a foreign number", [mapping("o_trees.blo", "tree.zpk", "x/tree_05.png"), mapping("o_trees.blo", "tree.zpk", "x/tree.png")], 0, "tree.png", false],
    // The un-numbered image serves frame 0 only; other frames take the first with a warning.
    ["frame 2 does not take the un-numbered image", [mapping("o_trees.blo", "tree.zpk", "x/tree_01.png"), mapping("o_trees.blo", "tree.zpk", "x/tree.png")], 2, "tree_01.png", true],
  ])("%s", (_name, mappings, frame, expected, warned) => {
    const warn = vi.fn();
    const found = findConversionMapping(mappings, "o_trees.blo", "tree.zpk", frame, warn);
    expect(found?.upscaledAssetPath.endsWith(expected)).toBe(true);
    expect(warn).toHaveBeenCalledTimes(warned ? 1 : 0);
    if (warned) expect(warn.mock.calls[0][0]).toBe(`[LvlConverter] No frame-specific mapping for o_trees.blo:tree.zpk frame ${frame}, using first available`);
  });

  it("finds nothing for another archive or entry", () => {
    expect(findConversionMapping(numbered, "o_rocks.blo", "tree.zpk", 0)).toBeUndefined();
    expect(findConversionMapping(numbered, "o_trees.blo", "bush.zpk", 0)).toBeUndefined();
  });
});

describe("converting a level", () => {
  it("turns every mapped tile into 4 × 4 compiled tiles and centres the camera", () => {
    const level = levelWith(10, 10, 1);
    const result = convertLevel(level, [mapping("f_rock.blo", "rock.zpk", "map textures/f_rock/rock.png", { scaleFactor: 0 })], settings);
    expect(result.floorTiles).toHaveLength(1600);
    expect(result.unmappedFloors).toEqual([]);
    const input = compileInputOf("C:/maps/arena.lvl", result, settings, "C:/up");
    expect([input.camera_x, input.camera_y]).toEqual([5120, 5120]);
    const tile = result.floorTiles.find((t) => t.id === "floor_11_2_3")!;
    expect(tile).toMatchObject({ x: 1024 + 2 * 256 + 128, y: 1024 + 3 * 256 + 128, textureId: "f_rock.blo:rock.zpk", scaleFactor: 4 });
  });

  it("makes no tiles for floor index 0 and does not count them as unmapped", () => {
    const result = convertLevel(levelWith(4, 4, 0), [], settings);
    expect(result.floorTiles).toEqual([]);
    expect(result.unmappedFloors).toEqual([]);
  });

  it("counts unmapped floors and objects per sprite", () => {
    const result = convertLevel(levelWith(2, 2, 1, [{ x: 1 }, { x: 2 }]), [], settings);
    expect(result.unmappedFloors).toEqual([{ bloName: "f_rock.blo", zpkName: "rock.zpk", count: 4 }]);
    expect(result.unmappedObjects).toEqual([{ bloName: "o_trees.blo", zpkName: "tree.zpk", count: 2 }]);
  });

  it("places, layers, scales and colours objects", () => {
    const level = levelWith(2, 2, 0, [{ x: 100, y: 50, frameIndex: 0, sortOrder: 4, hue: 127, saturation: 0, value: -64, transluency: 1 }, { x: 0, y: 0, sortOrder: 9 }]);
    const m = mapping("o_trees.blo", "tree.zpk", "map objects/o_trees/tree.png", { targetWidth: 200, naturalWidth: 400 });
    const result = convertLevel(level, [m], settings);
    const [first, second] = result.objects;
    expect(first).toMatchObject({ id: "obj_0", assetId: "o_trees.blo:tree.zpk:frame_01", x: 10496, y: 7296, sortingLayer: "dynamic-sorted", hue: 360, saturation: 1, value: 0.5, opacity: 0.5 });
    expect(first.targetScale).toBeCloseTo(0.235, 10);
    expect(second.sortingLayer).toBe("static-sorted");
  });

  it("warns about a mapping with only one of its two widths and uses the object scale", () => {
    const warn = vi.fn();
    const level = levelWith(1, 1, 0, [{ x: 1 }]);
    const result = convertLevel(level, [mapping("o_trees.blo", "tree.zpk", "t.png", { targetWidth: 200 })], settings, warn);
    expect(result.objects[0].targetScale).toBeUndefined();
    expect(warn.mock.calls[0][0]).toContain("Re-save mapping in Asset Mapping editor to fix");
    expect(compileInputOf("/m/a.lvl", result, settings, "").objects[0].scale).toBe(0.47);
  });
});

describe("texture paths", () => {
  it.each([
    ["C:/up/map textures", "map textures/floor.png", "C:/up/map textures/floor.png"],
    ["C:/up/map objects", "map textures/f_a/floor.png", "C:/up/map textures/f_a/floor.png"],
    ["C:\\up\\O_Trees", "o_trees/tree.png", "C:/up/O_Trees/tree.png"],
    ["/home/u/hd/", "map objects/o_a/a_01.png", "/home/u/hd/map objects/o_a/a_01.png"],
    ["/hd", "D:\\art\\a.png", "D:/art/a.png"],
    ["/hd", "/abs/a.png", "/abs/a.png"],
  ])("%s + %s", (folder, path, expected) => {
    expect(resolveTexturePath(path, folder)).toBe(expected);
  });
});

describe("the compile input and the JSON export", () => {
  const level = levelWith(1, 1, 1, [{ x: 2, y: 3, frameIndex: 1 }]);
  const mappings = [mapping("f_rock.blo", "rock.zpk", "map textures/f_rock/rock.png"), mapping("o_trees.blo", "tree.zpk", "map objects/o_trees/tree_02.png")];
  const result = convertLevel(level, mappings, settings);

  it("fills the compiled-map input", () => {
    const input = compileInputOf("/maps/Arena.LVL", result, settings, "/hd/map textures");
    expect(input).toMatchObject({ output_path: "/maps/Arena.imap", map_name: "Arena", zoom: 0.02, grid_size: 256, asset_scale: 4, turrets: [], embedded_textures: {} });
    expect(input.texture_paths).toEqual({
      "f_rock.blo:rock.zpk": "/hd/map textures/f_rock/rock.png",
      "o_trees.blo:tree.zpk:frame_02": "/hd/map objects/o_trees/tree_02.png",
    });
    expect(input.floor_tiles).toHaveLength(16);
    expect(input.objects[0]).toEqual({ id: "obj_0", asset_id: "o_trees.blo:tree.zpk:frame_02", x: 4224, y: 4288, rotation: 0, scale: 0.47, sorting_layer: "static-first", physics_enabled: true });
  });

  it("exports the documented JSON", () => {
    const json = JSON.parse(conversionJson("/maps/arena.lvl", result));
    expect(json).toMatchObject({ name: "arena", version: 1, scaleFactor: 64, originalDimensions: { width: 16, height: 16 }, unmapped: { floors: [], objects: [] } });
    expect(json.objects[0]).toEqual({ id: "obj_0", assetId: "o_trees.blo:tree.zpk:frame_02", path: "map objects/o_trees/tree_02.png", x: 4224, y: 4288, frame: 1, sortingLayer: "static-first", rotation: 0, scale: 1 });
    expect(json.floorTiles[0]).toEqual({ id: "floor_0_0_0", textureId: "f_rock.blo:rock.zpk", path: "map textures/f_rock/rock.png", x: 128, y: 128 });
    expect(exportFileNameOf("/maps/arena.lvl")).toBe("/maps/arena_converted.json");
    expect(exportFileNameOf(null)).toBe("converted_map.json");
  });
});
