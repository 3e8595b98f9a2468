import { Texture } from "pixi.js";
import { describe, expect, it } from "vitest";
import type { HdArtMapping } from "../render/hd/hdMapArt";
import type { PlacedEntity } from "../render/world/lvlScene";
import { createSceneHdMap } from "./zoneSceneHdMap";

type FakeImage = HTMLCanvasElement & { file: string };

function setup(files: string[]) {
  let enabled = false;
  let ready = false;
  const loads: string[] = [];
  const mappings: Record<string, HdArtMapping> = {
    "f_sand.blo|sand.zpk": { upscaledAssetPath: "map textures/f_sand/sand.png", scaleFactor: 2, offsetX: 0, offsetY: 0 },
    "o_rocks.blo|rock.zpk": { upscaledAssetPath: "map objects/o_rocks/rock.png", scaleFactor: 2, offsetX: 0, offsetY: 0, targetWidth: 64, targetHeight: 64 },
    "o_rocks.blo|lost.zpk": { upscaledAssetPath: "map objects/o_rocks/lost.png", scaleFactor: 1, offsetX: 0, offsetY: 0 },
  };
  const placed = (entry: string, x: number) => ({ ref: { archive: "o_rocks", entry }, x, y: 0, w: 16, h: 16 }) as unknown as PlacedEntity;
  const map = createSceneHdMap<FakeImage>({
    enabled: () => enabled,
    lookup: (b, z) => mappings[`${b.toLowerCase()}|${z}`],
    bases: async () => ["/pack"],
    exists: async (p) => files.includes(p),
    loadImage: async (p) => (loads.push(p), Object.assign(document.createElement("canvas"), { file: p, width: 64, height: 32 })),
    sizeOf: (i) => ({ width: i.width, height: i.height }),
    textureOf: () => Texture.WHITE,
    log: () => {},
  }, {
    ready: () => ready,
    floorsById: new Map([[1, { archive: "f_sand", entry: "sand" }], [2, { archive: "f_mud", entry: "mud" }]]),
    floorSize: () => ({ width: 32, height: 32 }),
    placed: () => [placed("rock", 0), placed("lost", 50), placed("rock", 100), placed("plain", 150)],
    frameOf: () => 0,
  });
  return { map, loads, on: (v: boolean) => (enabled = v), setReady: () => (ready = true) };
}

describe("HD floors and map objects of the zone scene", () => {
  it("load once HD art is on and the map is placed, only for mapped sprites whose file exists, each image once", async () => {
    const s = setup(["/pack/map textures/f_sand/sand.png", "/pack/map objects/o_rocks/rock.png"]);
    expect(s.map.frame()).toBe(false);
    s.on(true);
    expect(s.map.frame()).toBe(true);
    await s.map.settled();
    expect(s.loads).toEqual([]);
    s.setReady();
    s.map.frame();
    await s.map.settled();
    expect(s.map.frame()).toBe(true);
    expect(s.loads.sort()).toEqual(["/pack/map objects/o_rocks/rock.png", "/pack/map textures/f_sand/sand.png"]);
    expect([...s.map.floors().keys()]).toEqual([1]);
    expect(s.map.floors().get(1)).toMatchObject({ imageWidth: 64, imageHeight: 32, width: 64, height: 64 });
    expect([0, 1, 2, 3].map((i) => s.map.object(i)?.w ?? null)).toEqual([32, null, 32, null]);
    expect(s.map.object(2)).toMatchObject({ x: 92, y: -8, h: 32 });
    expect(s.map.frame()).toBe(false);

    s.on(false);
    expect(s.map.frame()).toBe(true);
    expect([s.map.floors().size, s.map.object(0)]).toEqual([0, null]);
    s.on(true);
    expect(s.map.frame()).toBe(true);
    expect(s.map.floors().size).toBe(1);
    expect(s.loads).toHaveLength(2);
  });
});
