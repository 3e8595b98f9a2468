import { describe, expect, it, vi } from "vitest";
import { createPaletteStore, type PaletteDeps } from "./paletteStore";

function memoryStorage(seed: Record<string, string> = {}) {
  const data = new Map(Object.entries(seed));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

function deps(over: Partial<PaletteDeps> = {}): PaletteDeps {
  const storage = memoryStorage();
  return {
    readBloContents: async (path) => ({
      path,
      version: 2,
      entries: [
        { name: "b.zpk", size: 1, offset: 0, file_type: "zpk" },
        { name: "a.zpk", size: 1, offset: 0, file_type: "zpk" },
        { name: "s.wav", size: 1, offset: 0, file_type: "wav" },
      ],
    }),
    extractAllCategories: async () => [{ entry_name: "a.zpk", category: "Crates" }, { entry_name: "b.zpk", category: " " }],
    storage: () => storage,
    ...over,
  };
}

describe("palette store", () => {
  it("starts from the stored overlay switches and stores both on each change", () => {
    const storage = memoryStorage({ zpkPalette_overlaySettings: JSON.stringify({ alwaysShowPhysics: true }) });
    const store = createPaletteStore(deps({ storage: () => storage }));
    expect(store.getState()).toMatchObject({ alwaysShowPhysics: true, alwaysShowVision: false, activeTab: "floors", selectedCategory: "Used Objects" });
    store.getState().setAlwaysShowVision(true);
    expect(JSON.parse(storage.data.get("zpkPalette_overlaySettings")!)).toEqual({ alwaysShowPhysics: true, alwaysShowVision: true });
  });

  it("indexes floor and object archives with their sprites, skipping others and failures", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createPaletteStore(deps({
      readBloContents: async (path) => {
        if (path.includes("bad")) throw new Error("gone");
        return deps().readBloContents(path);
      },
    }));
    await store.getState().indexBlosByType([
      { name: "O_z.blo", path: "/O_z.blo" }, { name: "o_a.blo", path: "/o_a.blo" }, { name: "f_g.blo", path: "/f_g.blo" },
      { name: "ui.blo", path: "/ui.blo" }, { name: "o_bad.blo", path: "/o_bad.blo" },
    ]);
    const s = store.getState();
    expect(s.objectBlos.map((b) => b.name)).toEqual(["o_a.blo", "O_z.blo"]);
    expect(s.floorBlos.map((b) => [b.name, b.entries])).toEqual([["f_g.blo", ["b.zpk", "a.zpk"]]]);
    expect(warn).toHaveBeenCalledWith("Failed to read BLO contents for o_bad.blo:", expect.any(Error));
  });

  it("builds the category index once per archive and reuses known categories", async () => {
    const extract = vi.fn(deps().extractAllCategories);
    const store = createPaletteStore(deps({ extractAllCategories: extract }));
    await store.getState().indexBlosByType([{ name: "o_a.blo", path: "/o_a.blo" }]);
    await store.getState().buildCategoryIndex([{ fileName: "O_A.blo", id: "a" }], new Set([0]));
    const cats = store.getState().objectCategories;
    expect(cats.map((c) => [c.id, c.name, c.entries.map((e) => e.zpkName)])).toEqual([
      ["all", "All Objects", ["b.zpk", "a.zpk"]],
      ["unnamed", "Unnamed Objects", ["b.zpk"]],
      ["used", "Used Objects", ["a.zpk"]],
      ["crates", "Crates", ["a.zpk"]],
    ]);
    expect(cats[0].entries.map((e) => e.objectIndex)).toEqual([-1, 0]);
    await store.getState().buildCategoryIndex([], new Set());
    expect(extract).toHaveBeenCalledTimes(1);
    expect(store.getState().isLoading).toBe(false);
  });

  it("gives every sprite of an archive an empty category when the extraction fails", async () => {
    const store = createPaletteStore(deps({ extractAllCategories: async () => { throw new Error("x"); } }));
    await store.getState().indexBlosByType([{ name: "o_a.blo", path: "/o_a.blo" }]);
    await store.getState().buildCategoryIndex([], new Set());
    expect(store.getState().objectCategories.find((c) => c.id === "unnamed")!.entries).toHaveLength(2);
  });
});
