import { describe, expect, it, vi } from "vitest";
import { fromCompiledManifest, mapNameFromPath, toCompileMapInput, type MapModel } from "./compiledMapping";
import type { CompiledMapManifest, CompiledMapObject } from "./compiledRecords";
import type { EditorObject } from "./model";

const baseModel = (objects: EditorObject[] = []): MapModel => ({
  objects,
  floorTextureTiles: [{ id: "t1", textureId: "floor/f.png", x: 128, y: 384, rotation: 0, scale: 1 }],
  turrets: [{ id: "tu1", x: 5, y: 6, rotation: -Math.PI / 2, range: 750000, physicsEnabled: true, turretType: "rocket" }],
  cameraX: 10,
  cameraY: 20,
  zoom: 0.5,
  gridSize: 100,
  assetScale: 1.5,
});

const manifest = (objects: Partial<CompiledMapObject>[], extra: Partial<CompiledMapManifest> = {}): CompiledMapManifest => ({
  name: "m",
  version: 1,
  objects: objects.map((o, i) => ({ id: `o${i}`, asset_id: "a.png", x: 0, y: 0, rotation: null, scale: null, ...o })),
  floor_tiles: [],
  turrets: [],
  camera_x: 0,
  camera_y: 0,
  zoom: 1,
  grid_size: 100,
  asset_scale: 1,
  ...extra,
});

describe("model to compiler input", () => {
  it.each([
    ["/maps/arena.imap", "arena"],
    ["C:\\maps\\my.imap.imap", "my.imap"],
    ["/maps/.imap", "Untitled"],
    ["plain", "plain"],
  ])("%s is named %s", (path, name) => expect(mapNameFromPath(path)).toBe(name));

  it("maps every field by its compiled name, leaves absent and non-finite fields out", () => {
    const object: EditorObject = {
      id: "o1",
      assetId: "walls/a.png",
      x: 1,
      y: 2,
      rotation: 0.5,
      scale: 2,
      scaleX: 1.5,
      flipX: true,
      hue: Number.NaN,
      drawOrder: 3,
      sortingLayer: "static-first",
      physicsShape: { nw: true },
      light: { enabled: true, type: "spot", offsetX: 4, offsetY: 5, intensity: 1, radius: 200, falloff: 1, color: "#FFFFFF", coneAngle: 0.7, areaWidth: 9, pattern: "pulse", patternSpeed: 2 },
      warp: { enabled: true, destination: { type: "area", x: 1, y: 2, radius: 60 }, cooldown: 3, triggerRadius: 50 },
      edgeHSV: { north: { enabled: true, percentage: 25, hue: 10, saturation: 0, value: 0 } },
    };
    const input = toCompileMapInput(baseModel([object]), "/out/x.imap", (id) => (id === "walls/a.png" ? { width: 512, height: 256 } : undefined));
    const compiled = input.objects[0]!;
    expect(compiled).toEqual({
      id: "o1",
      asset_id: "walls/a.png",
      x: 1,
      y: 2,
      rotation: 0.5,
      scale: 2,
      scale_x: 1.5,
      ref_texture_width: 512,
      ref_texture_height: 256,
      flip_x: true,
      draw_order: 3,
      sorting_layer: "static-first",
      physics_shape: { nw: true },
      light: { enabled: true, type: "spot", offset_x: 4, offset_y: 5, intensity: 1, radius: 200, falloff: 1, color: "#FFFFFF", cone_angle: 0.7, area_width: 9, pattern: "pulse", pattern_speed: 2 },
      warp: { enabled: true, destination: { type: "area", x: 1, y: 2, radius: 60 }, cooldown: 3, triggerRadius: 50 },
      edge_hsv: { north: { enabled: true, percentage: 25, hue: 10, saturation: 0, value: 0 } },
    });
    expect(input).toMatchObject({
      output_path: "/out/x.imap",
      map_name: "x",
      floor_tiles: [{ id: "t1", texture_id: "floor/f.png", x: 128, y: 384, rotation: 0, scale: 1 }],
      turrets: [{ id: "tu1", x: 5, y: 6, rotation: -Math.PI / 2, type: "rocket" }],
      camera_x: 10,
      camera_y: 20,
      zoom: 0.5,
      grid_size: 100,
      asset_scale: 1.5,
      texture_paths: {},
      embedded_textures: {},
    });
    expect(JSON.stringify(input)).not.toMatch(/null|NaN|Infinity|trigger_radius/);
  });

  it("an unloaded texture gives reference size 0", () => {
    const input = toCompileMapInput(baseModel([{ id: "o", assetId: "gone.png", x: 0, y: 0, rotation: 0, scale: 1 }]), "a.imap", () => undefined);
    expect(input.objects[0]).toMatchObject({ ref_texture_width: 0, ref_texture_height: 0 });
  });
});

describe("compiled manifest to model", () => {
  it("fills absent object fields and reads nulls as absent", () => {
    const { objects } = fromCompiledManifest(manifest([{ hue: null, light: null, warp: null, edge_hsv: null }]), new Map());
    expect(objects[0]).toEqual({ id: "o0", assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, scaleX: 1, scaleY: 1, flipX: false, flipY: false });
  });

  it.each([
    ["ref 512 on a 256-px texture doubles scaleX", { ref_texture_width: 512, ref_texture_height: 256, scale_x: 1.5 }, { width: 256, height: 256 }, 3, 1],
    ["same size keeps the scales", { ref_texture_width: 256, ref_texture_height: 256, scale_x: 1.5 }, { width: 256, height: 256 }, 1.5, 1],
    ["ref 0 keeps the scales", { ref_texture_width: 0, ref_texture_height: 256 }, { width: 128, height: 128 }, 1, 1],
    ["texture not loaded keeps the scales", { ref_texture_width: 512, ref_texture_height: 512 }, undefined, 1, 1],
    ["ref height 100 on 400 quarters scaleY", { ref_texture_width: 64, ref_texture_height: 100 }, { width: 64, height: 400 }, 1, 0.25],
  ])("%s", (_name, fields, size, scaleX, scaleY) => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const textures = new Map(size ? [["a.png", size]] : []);
    const { objects } = fromCompiledManifest(manifest([fields]), textures);
    expect(objects[0]).toMatchObject({ scaleX, scaleY });
  });

  it("shows only the first three scale corrections", () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const five = Array.from({ length: 5 }, () => ({ ref_texture_width: 512, ref_texture_height: 512 }));
    fromCompiledManifest(manifest(five), new Map([["a.png", { width: 256, height: 256 }]]));
    expect(log).toHaveBeenCalledTimes(3);
  });

  it("fills light defaults", () => {
    const { objects } = fromCompiledManifest(manifest([{ light: { enabled: true, type: "", color: null, pattern: "", angle: 1.2, cone_angle: null } }]), new Map());
    expect(objects[0]!.light).toEqual({ enabled: true, type: "point", offsetX: 0, offsetY: 0, intensity: 1, radius: 200, falloff: 1, color: "#FFFFFF", angle: 1.2, pattern: "steady" });
  });

  it.each([
    ["radius 5 becomes 10", { type: "area", radius: 5 }, { type: "area", radius: 10, shape: "circle" }],
    ["absent radius becomes 100", { type: "area", radius: null }, { type: "area", radius: 100, shape: "circle" }],
    ["radius above the cap is kept at 150,000", { type: "area", radius: 1e9 }, { type: "area", radius: 150000, shape: "circle" }],
    ["empty type is an object", { type: "", objectId: "o9" }, { type: "object", objectId: "o9", radius: 100, shape: "circle" }],
    ["square sizes are clamped when present", { type: "area", shape: "square", width: 3, height: 200 }, { type: "area", shape: "square", radius: 100, width: 10, height: 200 }],
  ])("warp destination: %s", (_name, destination, expected) => {
    const { objects } = fromCompiledManifest(manifest([{ warp: { destination: destination as never } }]), new Map());
    expect(objects[0]!.warp).toEqual({ enabled: true, destination: expected, cooldown: 3, triggerRadius: 50 });
  });

  it("keeps triggerRadius camelCase both ways", () => {
    const { objects } = fromCompiledManifest(manifest([{ warp: { enabled: false, triggerRadius: 80, cooldown: 1 } }]), new Map());
    expect(objects[0]!.warp).toEqual({ enabled: false, cooldown: 1, triggerRadius: 80 });
    const input = toCompileMapInput({ ...baseModel(objects) }, "m.imap", () => undefined);
    expect(input.objects[0]!.warp).toEqual({ enabled: false, cooldown: 1, triggerRadius: 80 });
  });

  it("fills the edge tint of each given side", () => {
    const { objects } = fromCompiledManifest(manifest([{ edge_hsv: { north: { enabled: true }, south: null, east: { hue: 30 } } }]), new Map());
    expect(objects[0]!.edgeHSV).toEqual({
      north: { enabled: true, percentage: 25, hue: 0, saturation: 0, value: 0 },
      east: { enabled: false, percentage: 25, hue: 30, saturation: 0, value: 0 },
    });
  });

  it("reads turrets, tiles and the view with their defaults", () => {
    const loaded = fromCompiledManifest(
      manifest([], {
        turrets: [{ id: "t", x: 1, y: 2, rotation: null, type: null }],
        floor_tiles: [
          { id: "f1", texture_id: "old/dir/stone.png", x: 128, y: 128, rotation: null, scale: null },
          { id: "f2", texture_id: "grass.png", x: 384, y: 128 },
        ],
        camera_x: null,
        camera_y: null,
        zoom: null,
        grid_size: null,
        asset_scale: null,
      }),
      new Map([
        ["tiles/stone.png", { width: 128, height: 128 }],
        ["grass.png", { width: 64, height: 64 }],
      ]),
    );
    expect(loaded).toEqual({
      objects: [],
      turrets: [{ id: "t", x: 1, y: 2, rotation: 0, turretType: "machinegun", range: 1500, physicsEnabled: true }],
      floorTextureTiles: [
        { id: "f1", textureId: "tiles/stone.png", x: 128, y: 128, rotation: 0, scale: 1 },
        { id: "f2", textureId: "grass.png", x: 384, y: 128, rotation: 0, scale: 1 },
      ],
      assetScale: 1,
      gridSize: 100,
      cameraX: 0,
      cameraY: 0,
      zoom: 1,
    });
  });
});
