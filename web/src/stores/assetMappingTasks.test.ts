import { describe, expect, it, vi } from "vitest";
import type { AssetMapping } from "./assetMappingStore";
import {
  alignment,
  spriteOfImageName,
  autoAlignMappings,
  autoAlignMessage,
  autoDetectMappings,
  migrateHdFolder,
  resolveMappingImagePath,
  type FolderEntry,
  type MigrationRequest,
  type RgbaImage,
} from "./assetMappingTasks";

/** A folder tree given as paths of files ("a/b.png"); folders are implied. */
function tree(root: string, files: string[]) {
  return async (path: string): Promise<FolderEntry[]> => {
    const rel = path === root ? "" : path.slice(root.length + 1);
    const prefix = rel === "" ? "" : `${rel}/`;
    const seen = new Map<string, boolean>();
    for (const f of files) {
      if (!f.startsWith(prefix)) continue;
      const rest = f.slice(prefix.length).split("/");
      seen.set(rest[0], rest.length > 1 || seen.get(rest[0]) === true);
    }
    if (seen.size === 0) throw new Error(`no folder ${path}`);
    return [...seen].map(([name, isDirectory]) => ({ name, isDirectory }));
  };
}

const mapping = (id: string, fields: Partial<AssetMapping> = {}): AssetMapping => ({
  id, zpkRef: { bloFileName: "o_rocks.blo", zpkName: "rock.zpk" }, upscaledAssetPath: `${id}.png`,
  scaleFactor: 1, offsetX: 0, offsetY: 0, createdAt: 0, modifiedAt: 0, ...fields,
});

describe("auto-detect", () => {
  const archives = [{ fileName: "o_rocks.blo", entries: ["Rock.zpk", "tree.zpk"] }];
  const files = [
    "map objects/o_rocks/rock_3.png",
    "map objects/o_rocks/tree/tree.png",
    "map objects/o_rocks/tree/_normals/tree.png",
    "map objects/o_rocks/_normals/rock_3.png",
    "map objects/o_rocks/bush_1.png",
    "map objects/o_gone/rock_1.png",
    "map textures/readme.txt",
  ];

  it("maps o_rocks/rock_3.png once to rock.zpk's third frame (index 2), and a sprite folder's image without a frame", async () => {
    const deps = { archives, listFolder: tree("/a", files) };
    const first = await autoDetectMappings("/a", [], deps);
    expect(first.mappings).toEqual([
      { zpkRef: { bloFileName: "o_rocks.blo", zpkName: "Rock.zpk", frameIndex: 2 }, upscaledAssetPath: "map objects/o_rocks/rock_3.png", scaleFactor: 1, offsetX: 0, offsetY: 0 },
      { zpkRef: { bloFileName: "o_rocks.blo", zpkName: "tree.zpk" }, upscaledAssetPath: "map objects/o_rocks/tree/tree.png", scaleFactor: 1, offsetX: 0, offsetY: 0 },
    ]);
    expect(first.imagesSeen).toBe(4);
    const existing = first.mappings.map((m, i) => mapping(`m${i}`, m));
    expect((await autoDetectMappings("/a", existing, deps)).mappings).toEqual([]);
  });
});

/** An image with an opaque rectangle of the given colour at (x, y, w, h). */
function image(width: number, height: number, box: [number, number, number, number], rgba: [number, number, number, number]): RgbaImage {
  const data = new Uint8Array(width * height * 4);
  for (let y = box[1]; y < box[1] + box[3]; y++) for (let x = box[0]; x < box[0] + box[2]; x++) data.set(rgba, (y * width + x) * 4);
  return { width, height, data };
}

describe("auto-align", () => {
  it("matches the HD opaque box to the ZPK frame's", () => {
    // ZPK 20x20 with a 10x10 body at (2, 4); HD 100x100 with a 40x40 body at (10, 30); scale 2.
    const zpk = image(20, 20, [2, 4, 10, 10], [200, 100, 50, 255]);
    const hd = image(100, 100, [10, 30, 40, 40], [1, 1, 1, 200]);
    // m = 10*2/40 = 0.5; target 50x50; offsetX = (30*0.5 - 25) - (7*2 - 20) = -4; offsetY = (50*0.5 - 25) - (9*2 - 20) = 2
    expect(alignment(zpk, hd, 2)).toEqual({ targetWidth: 50, targetHeight: 50, offsetX: -4, offsetY: 2 });
    // Dark ZPK pixels and faint HD pixels are not body; a scale of 0 counts as 1.
    expect(alignment(image(4, 4, [0, 0, 4, 4], [10, 10, 10, 255]), hd, 1)).toBeUndefined();
    expect(alignment(zpk, image(8, 8, [0, 0, 8, 8], [255, 255, 255, 128]), 1)).toBeUndefined();
    expect(alignment(zpk, hd, 0)).toEqual(alignment(zpk, hd, 1));
  });

  it("counts a mapping whose image cannot be read as one failure and goes on", async () => {
    const zpk = image(20, 20, [2, 4, 10, 10], [200, 100, 50, 255]);
    const hd = image(100, 100, [10, 30, 40, 40], [1, 1, 1, 200]);
    const list = ["a", "b", "c", "d", "e", "f", "g"].map((id) => mapping(id));
    const update = vi.fn();
    const yieldToPage = vi.fn(async () => {});
    const result = await autoAlignMappings(list, {
      renderFrame: async () => zpk,
      readImage: async (m) => (m.id === "c" ? null : m.id === "d" ? Promise.reject(new Error("bad png")) : hd),
      update,
      yieldToPage,
    });
    expect(result).toEqual({ aligned: 5, failed: 2 });
    expect(update).toHaveBeenCalledTimes(5);
    expect(yieldToPage).toHaveBeenCalledTimes(1);
    expect(autoAlignMessage(result)).toBe("Auto-aligned 5 mappings (2 failed)");
    expect(autoAlignMessage({ aligned: 3, failed: 0 })).toBe("Auto-aligned 3 mappings");
  });

  it("resolves relative and absolute image paths", () => {
    expect(resolveMappingImagePath("/assets/", "map objects/o/r.png")).toBe("/assets/map objects/o/r.png");
    expect(resolveMappingImagePath("/assets", "C:\\hd\\r.png")).toBe("C:\\hd\\r.png");
    expect(resolveMappingImagePath("/assets", "/hd/r.png")).toBe("/hd/r.png");
  });
});

describe("HD migrator", () => {
  const request = (fields: Partial<MigrationRequest> = {}): MigrationRequest => ({
    sourceFolder: "/src", assetFolder: "/assets", category: "map objects", kind: "diffuse",
    bloName: "o_rocks.blo", zpkName: "rock.zpk", firstFrameIndex: 5, ...fields,
  });
  const deps = (copyFile = vi.fn(async (_from: string, _to: string): Promise<void> => {})) => ({
    listFolder: tree("/src", ["B10.png", "b2.PNG", "a1.png", "notes.txt"]),
    makeFolder: vi.fn(async () => {}),
    copyFile,
  });

  it("numbers three files from first index 5 as 005, 006 and 007 in numeric order", async () => {
    const d = deps();
    const result = await migrateHdFolder(request(), d);
    expect(d.makeFolder).toHaveBeenCalledWith("/assets/map objects/o_rocks/rock");
    expect(d.copyFile.mock.calls).toEqual([
      ["/src/a1.png", "/assets/map objects/o_rocks/rock/rock_005.png"],
      ["/src/b2.PNG", "/assets/map objects/o_rocks/rock/rock_006.png"],
      ["/src/B10.png", "/assets/map objects/o_rocks/rock/rock_007.png"],
    ]);
    expect(result.log.slice(-2)).toEqual(["Done. Copied 3/3 (0 failed).", "Next: click Auto-Detect to create mappings for the new HD sprites."]);
  });

  it("puts normal maps in _normals and lists each failed copy", async () => {
    const d = deps(vi.fn(async (from: string, _to: string): Promise<void> => {
      if (from.endsWith("b2.PNG")) throw new Error("disk full");
    }));
    const result = await migrateHdFolder(request({ kind: "normal", firstFrameIndex: 1 }), d);
    expect(d.copyFile.mock.calls[0][1]).toBe("/assets/map objects/o_rocks/rock/_normals/rock_001.png");
    expect(result).toMatchObject({ copied: 2, failed: 1, total: 3 });
    expect(result.log).toContain("Failed: b2.PNG: disk full");
    expect(result.log.slice(-2)).toEqual(["Done. Copied 2/3 (1 failed).", "Next: reload the map in Playground — normals will auto-pair."]);
  });

  it("refuses target names that could leave the asset tree and copies nothing", async () => {
    for (const [bloName, zpkName] of [["../o_rocks.blo", "rock.zpk"], ["o_rocks.blo", "a/b.zpk"], ["o_rocks.blo", "a\\b.zpk"], ["o\0.blo", "rock.zpk"], ["..", "rock.zpk"]]) {
      const d = deps();
      const result = await migrateHdFolder(request({ bloName, zpkName }), d);
      expect(result.copied).toBe(0);
      expect(result.log[0]).toMatch(/^Refused (archive|sprite) name ".*": it may hold no separator, "\.\." or NUL$/);
      expect(d.copyFile).not.toHaveBeenCalled();
      expect(d.makeFolder).not.toHaveBeenCalled();
    }
  });
});

describe("HD file names", () => {
  it.each([
    ["rock_3.png", { zpkName: "rock.zpk", frameIndex: 2 }],
    ["rock_1.PNG", { zpkName: "rock.zpk", frameIndex: 0 }],
    ["rock_0.png", { zpkName: "rock_0.zpk" }],
    ["rock.png", { zpkName: "rock.zpk" }],
    ["rock.jpg", undefined],
  ])("%s stands for %o", (name, sprite) => {
    expect(spriteOfImageName(name)).toEqual(sprite);
  });
});
