import { beforeEach, describe, expect, it } from "vitest";
import { findSheets, readGrid, saveSheetFrame, storeGrid, DEFAULT_GRID, type SheetFs } from "./upscaledSheets";

function memoryFs(tree: Record<string, string[]>, unreadable: string[] = []) {
  const written: Record<string, Uint8Array> = {};
  const made: string[] = [];
  const fs: SheetFs = {
    readDir: async (p) => {
      if (unreadable.includes(p) || !(p in tree)) throw new Error(`cannot read ${p}`);
      return tree[p].map((name) => ({ name, isDirectory: !name.includes("."), isFile: name.includes("."), isSymlink: false }));
    },
    mkdir: async (p) => void made.push(p),
    writeFile: async (p, b) => void (written[p] = b),
  };
  return { fs, written, made };
}

beforeEach(() => localStorage.clear());

describe("upscaled sheets", () => {
  it("finds PNGs of any case recursively, sorted, skipping unreadable folders", async () => {
    const { fs } = memoryFs({ "/s": ["b.PNG", "tanks", "notes.txt", "locked"], "/s/tanks": ["heavy.png"] }, ["/s/locked"]);
    expect(await findSheets("/s", fs)).toEqual(["b.PNG", "tanks/heavy.png"]);
    await expect(findSheets("/missing", fs)).rejects.toThrow("cannot read /missing");
  });

  it("keeps each sheet's grid under its own key", () => {
    expect(readGrid("/s/a.png")).toEqual(DEFAULT_GRID);
    storeGrid("/s/a.png", { ...DEFAULT_GRID, columns: 3 });
    expect(readGrid("/s/a.png").columns).toBe(3);
    expect(JSON.parse(localStorage.getItem("upscaled-spritesheet-/s/a.png")!).columns).toBe(3);
  });

  it("needs the assets folder, then cuts the cell and saves it in the upscaled layout", async () => {
    const { fs, written, made } = memoryFs({});
    const cuts: number[][] = [];
    const req = {
      assetsFolder: "", category: "vehicles", relativePath: "tanks/heavy.png", index: 8, image: { width: 1024, height: 1024 },
      grid: DEFAULT_GRID, cutPng: async (...r: number[]) => (cuts.push(r), new Uint8Array([1])),
    };
    expect(await saveSheetFrame(req, fs)).toBe("Error: No asset path configured");
    expect(cuts).toEqual([]);
    expect(await saveSheetFrame({ ...req, assetsFolder: "/up" }, fs)).toBe("Saved: /up/vehicles/tanks/heavy_09.png");
    expect(cuts).toEqual([[Math.round(4 + 992 / 7 + 4), Math.round(4 + 992 / 7 + 4), Math.round(992 / 7), Math.round(992 / 7)]]);
    expect(made).toEqual(["/up/vehicles/tanks"]);
    expect(Object.keys(written)).toEqual(["/up/vehicles/tanks/heavy_09.png"]);
    expect(await saveSheetFrame({ ...req, assetsFolder: "/up", cutPng: async () => { throw new Error("canvas lost"); } }, fs)).toBe("Error: canvas lost");
  });
});
