// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { BloArchiveListing, BloEntryListing } from "../ipc/rawDecoders";
import {
  BLO_DIRECTORY_KEY,
  RECENT_LVL_KEY,
  WAV_INDEX_KEY,
  ZPK_INDEX_KEY,
  createMapViewerStore,
  type MapViewerDeps,
} from "./mapViewerStore";

class MemoryStorage {
  data = new Map<string, string>();
  /** Refuse this many writes with a quota error. */
  refuse = 0;
  get length() {
    return this.data.size;
  }
  key(i: number) {
    return [...this.data.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.data.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (this.refuse > 0) {
      this.refuse--;
      throw new DOMException("full", "QuotaExceededError");
    }
    this.data.set(k, v);
  }
  removeItem(k: string) {
    this.data.delete(k);
  }
  clear() {
    this.data.clear();
  }
}

const entry = (name: string, file_type: BloEntryListing["file_type"] = "zpk"): BloEntryListing => ({ name, size: 1, offset: 0, file_type });

function setup(archives: BloArchiveListing[], storage = new MemoryStorage()) {
  const categories = new Map<string, string>();
  const deps: MapViewerDeps = {
    storage: () => storage as unknown as Storage,
    scanBloDirectory: vi.fn(async () => archives.map((a) => ({ name: a.path, path: a.path, size: 0, entry_count: 0, version: 2 }))),
    readAllBloContents: vi.fn(async () => archives),
    extractCategory: vi.fn(async (_p: string, name: string) => {
      if (name.startsWith("bad")) throw new Error("unreadable");
      return `cat-${name}`;
    }),
    getCategory: vi.fn(async (k: string) => categories.get(k) ?? null),
    putCategory: vi.fn(async (k: string, v: string) => void categories.set(k, v)),
    now: () => 1_700_000_000_000,
  };
  return { store: createMapViewerStore(deps), deps, storage, categories };
}

const archives: BloArchiveListing[] = [
  { path: "/g/O_Doors.LVB.blo", version: 2, entries: [entry("Metac.zpk\0junk"), entry("Open.wav", "wav"), entry("bad.zpk")] },
  { path: "/g/o_more.blo", version: 2, entries: [entry("metac.zpk"), entry("notes.txt", "unknown")] },
  { path: "/g/f_floor.blo", version: 2, entries: [entry("f1.zpk")] },
];

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("archive index", () => {
  it("indexes sprites under archive-qualified and bare keys, the first archive winning bare names", async () => {
    const { store } = setup(archives);
    await store.getState().buildZpkIndex("/g");
    const { zpkIndex, wavIndex, indexBuilt } = store.getState();
    expect(indexBuilt).toBe(true);
    const first = { bloPath: "/g/O_Doors.LVB.blo", entryName: "Metac.zpk" };
    for (const key of ["o_doors::metac.zpk", "o_doors::metac", "metac.zpk", "metac"]) expect(zpkIndex.get(key)).toEqual(first);
    expect(zpkIndex.get("o_more::metac")).toEqual({ bloPath: "/g/o_more.blo", entryName: "metac.zpk" });
    expect(wavIndex.get("o_doors::open")).toEqual({ bloPath: "/g/O_Doors.LVB.blo", entryName: "Open.wav" });
    expect(zpkIndex.has("notes.txt")).toBe(false);
    expect(store.getState().getZpkEntry("METAC")).toEqual(first);
    expect(store.getState().getZpkEntry("Metac", "more")).toEqual({ bloPath: "/g/o_more.blo", entryName: "metac.zpk" });
    expect(store.getState().getZpkEntry("Metac", "nowhere")).toEqual(first);
    expect(store.getState().getZpkEntry("missing")).toBeNull();
  });

  it("reuses the index saved for the same folder and ignores one saved for another folder", async () => {
    const first = setup(archives);
    await first.store.getState().buildZpkIndex("/g");
    const saved = JSON.parse(first.storage.getItem(ZPK_INDEX_KEY)!);
    expect(saved).toMatchObject({ directory: "/g", timestamp: 1_700_000_000_000 });
    expect(saved.entries[0]).toEqual(["o_doors::metac.zpk", { bloPath: "/g/O_Doors.LVB.blo", entryName: "Metac.zpk" }]);

    const same = setup(archives, first.storage);
    await same.store.getState().buildZpkIndex("/g");
    expect(same.deps.scanBloDirectory).not.toHaveBeenCalled();
    expect(same.store.getState().zpkIndex.get("metac")?.entryName).toBe("Metac.zpk");

    const other = setup([archives[1]], first.storage);
    await other.store.getState().buildZpkIndex("/h");
    expect(other.deps.scanBloDirectory).toHaveBeenCalledWith("/h");
    expect(other.store.getState().zpkIndex.get("metac")?.bloPath).toBe("/g/o_more.blo");
  });

  it("removes every stored index cache when storage is full and saves once more", async () => {
    const { store, storage } = setup(archives);
    storage.setItem("zpk_index_cache_old", "x");
    storage.setItem("wav_index_cache", "y");
    storage.setItem("keep_me", "z");
    storage.refuse = 1;
    await store.getState().buildZpkIndex("/g");
    expect([...storage.data.keys()].sort()).toEqual([WAV_INDEX_KEY, ZPK_INDEX_KEY, "keep_me"].sort());
    expect(JSON.parse(storage.getItem(WAV_INDEX_KEY)!).directory).toBe("/g");
  });

  it("keeps the index in memory when storage refuses twice", async () => {
    const { store, storage } = setup(archives);
    storage.refuse = 10;
    await store.getState().buildZpkIndex("/g");
    expect(store.getState().indexBuilt).toBe(true);
    expect(storage.getItem(ZPK_INDEX_KEY)).toBeNull();
  });

  it("prefetches the categories of object archives only, keeping cached ones and storing failures as empty", async () => {
    const { store, deps, categories } = setup(archives);
    categories.set("/g/o_more.blo::metac.zpk", "known");
    await store.getState().buildZpkIndex("/g");
    await store.getState().categoryPrefetch;
    expect(categories.get("/g/O_Doors.LVB.blo::Metac.zpk")).toBe("cat-Metac.zpk");
    expect(categories.get("/g/O_Doors.LVB.blo::bad.zpk")).toBe("");
    expect(categories.get("/g/o_more.blo::metac.zpk")).toBe("known");
    expect(categories.has("/g/f_floor.blo::f1.zpk")).toBe(false);
    expect(deps.extractCategory).toHaveBeenCalledTimes(2);
  });

  it("reports a failed scan and keeps the indexes it had", async () => {
    const { store, deps } = setup(archives);
    await store.getState().buildZpkIndex("/g");
    vi.mocked(deps.scanBloDirectory).mockRejectedValueOnce(new Error("no such folder"));
    await store.getState().buildZpkIndex("/x", true);
    expect(store.getState()).toMatchObject({ error: "Failed to scan directory: no such folder", isIndexing: false, loadingStatus: "" });
    expect(store.getState().zpkIndex.size).toBeGreaterThan(0);
  });

  it("rebuilds only with a folder set, dropping both caches", async () => {
    const { store, storage, deps } = setup(archives);
    await store.getState().rebuildZpkIndex();
    expect(deps.scanBloDirectory).not.toHaveBeenCalled();
    store.getState().setBloDirectory("/g");
    expect(storage.getItem(BLO_DIRECTORY_KEY)).toBe("/g");
    await store.getState().buildZpkIndex("/g");
    await store.getState().rebuildZpkIndex();
    expect(deps.scanBloDirectory).toHaveBeenCalledTimes(2);
  });
});

describe("recent maps and progress", () => {
  it("moves a repeated map to the front and keeps ten", () => {
    const { store, storage } = setup([]);
    for (let i = 1; i <= 10; i++) store.getState().addRecentMap(`/m${i}.lvl`);
    store.getState().addRecentMap("/m3.lvl");
    expect(store.getState().recentMaps.slice(0, 3)).toEqual(["/m3.lvl", "/m10.lvl", "/m9.lvl"]);
    expect(store.getState().recentMaps).toHaveLength(10);
    store.getState().addRecentMap("/m11.lvl");
    expect(store.getState().recentMaps).not.toContain("/m1.lvl");
    expect(JSON.parse(storage.getItem(RECENT_LVL_KEY)!)[0]).toBe("/m11.lvl");
  });

  it("starts from stored settings and treats unreadable JSON as empty", () => {
    const storage = new MemoryStorage();
    storage.setItem(RECENT_LVL_KEY, "{oops");
    storage.setItem(BLO_DIRECTORY_KEY, "/g");
    const { store } = setup([], storage);
    expect(store.getState()).toMatchObject({ recentMaps: [], bloDirectory: "/g", zoom: 1, showMinimap: true });
  });

  it("merges stage progress and resets all five stages", () => {
    const { store } = setup([]);
    store.getState().updateLoadingProgress("floors", { current: 3, total: 9 });
    expect(store.getState().loadingProgress.floors).toEqual({ current: 3, total: 9, status: "pending" });
    store.getState().resetLoadingProgress();
    expect(Object.values(store.getState().loadingProgress)).toEqual(new Array(5).fill({ current: 0, total: 0, status: "pending" }));
  });
});
