// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { LVLParser } from "../formats/lvl";
import { findReference, loadLevelFile, overlayEntries, saveLevelFile, type LoadDeps, type LoadedLevel } from "./levelFiles";
import { newLevel } from "./newLevel";

// Padding to the full 2080-tile editing size is slow in a test; the pipeline only needs it padded.
vi.mock("../formats/levelTools", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../formats/levelTools")>();
  return { ...actual, padLevel: (level: Parameters<typeof actual.padLevel>[0]) => actual.padLevel(level, 16, 16) };
});

function loaded(over: Partial<LoadedLevel> = {}): LoadedLevel {
  const data = newLevel(4, 4);
  return { path: "/z/a.lvl", name: "a.lvl", data, originalWidth: 4, originalHeight: 4, floorSprites: new Map(), objectSprites: new Map(), physicsZpk: null, visionZpk: null, ...over };
}

const index = [
  { bloPath: "/c/f_grass.blo", entryName: "grass.zpk" },
  { bloPath: "/c/misc.blo", entryName: "vision.zpk" },
  { bloPath: "/c/uiart.blo", entryName: "vision.zpk" },
  { bloPath: "/c/misc.blo", entryName: "physics.zpk" },
];
const lookup: Pick<LoadDeps, "findEntry" | "indexEntries"> = {
  indexEntries: () => index,
  findEntry: (name, hint) =>
    index.find((e) => e.entryName.toLowerCase() === name.toLowerCase() && (!hint || e.bloPath.toLowerCase().includes(hint))) ??
    index.find((e) => e.entryName.toLowerCase() === `${name.toLowerCase()}.zpk` && !hint) ??
    null,
};

describe("level files", () => {
  it("finds references by archive and entry, and overlays preferring uiart", () => {
    expect(findReference({ fileName: "F_Grass.blo", id: "GRASS.zpk" }, lookup)).toEqual(index[0]);
    expect(findReference({ fileName: "f_other.blo", id: "grass" }, lookup)).toEqual(index[0]);
    expect(overlayEntries(lookup)).toEqual({ physics: index[3], vision: index[2] });
  });

  it("loads a level, pads it for editing and tells a parse failure", async () => {
    const bytes = LVLParser.serialize(newLevel(8, 4));
    const deps: LoadDeps = { ...lookup, readBytes: async () => bytes, indexSize: () => 0, extractBatch: async () => [], progress: () => {}, pause: async () => {} };
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const level = await loadLevelFile("/z/dunes.lvl", deps);
    expect([level.name, level.originalWidth, level.originalHeight, level.data._contentWidth, level.data.width]).toEqual(["dunes.lvl", 8, 4, 8, 16]);
    await expect(loadLevelFile("/z/x.lvl", { ...deps, readBytes: async () => new Uint8Array(3) })).rejects.toThrow(/^Failed to parse LVL: /);
  });

  it("saves floor 12 beyond the table as 0, keeps a legacy imported palette and removes an old radar image", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const level = loaded();
    level.data.tiles[0].bitsA = 12;
    level.data.tiles[1].bitsA = 0;
    level.data.minimapPalette[0] = 0xff000002;
    level.data.minimapPalette[5] = 0x123456;
    const written = new Map<string, Uint8Array>();
    const removed: string[] = [];
    const result = await saveLevelFile(level, "/z/a.lvl", { generateBmp: false, gamma: 0.75 }, {
      writeBytes: async (p, b) => void written.set(p, b),
      remove: async (p) => void removed.push(p),
    });
    expect(result.cleanup.cleaned).toBe(1);
    expect(removed).toEqual(["/z/a.bmp"]);
    const back = LVLParser.parse(written.get("/z/a.lvl")!, "a.lvl");
    expect(back.tiles.every((t) => (t.bitsA & 127) === 0)).toBe(true);
    expect([back.minimapPalette[0] >>> 0, back.minimapPalette[5]]).toEqual([0xff000002, 0x123456]);
  });

  it("writes the radar image beside the level when asked", async () => {
    const written: string[] = [];
    await saveLevelFile(loaded(), "/z/b.map", { generateBmp: true, gamma: 0.75 }, { writeBytes: async (p) => void written.push(p), remove: async () => {} });
    expect(written).toEqual(["/z/b.map", "/z/b.bmp"]);
  });
});
