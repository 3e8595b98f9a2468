import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FoundBloArchive } from "../../ipc/desktopBackend";
import type { BloArchiveListing, BloEntryListing } from "../../ipc/rawDecoders";
import { addThumbnails, searchLoaded } from "./libraryModel";
import {
  createLibraryStore,
  LIBRARY_STORE_KEY,
  persistLibraryStore,
  type LibraryDeps,
  type ThumbnailAnswer,
  type ThumbnailRequest,
} from "./libraryStore";

const entry = (name: string): BloEntryListing => ({
  name,
  size: 10,
  offset: 0,
  file_type: name.endsWith(".zpk") ? "zpk" : name.endsWith(".wav") ? "wav" : "unknown",
});
const blo = (path: string): FoundBloArchive => ({ name: path.split("/").pop()!, path, size: 1, entry_count: 1, version: 2 });

function fakeDeps(overrides: Partial<LibraryDeps> = {}) {
  let now = 1000;
  const timers: (() => void)[] = [];
  const deps: LibraryDeps = {
    scanBloDirectory: vi.fn(async () => []),
    readAllBloContents: vi.fn(async (paths: string[]) => paths.map((p) => ({ path: p, version: 2, entries: [entry("a.zpk")] }))),
    extractThumbnails: vi.fn(async (requests: ThumbnailRequest[]) =>
      requests.map((r) => ({ request_id: r.request_id, success: true, data_url: "data:image/png;base64,AA", width: 4, height: 4 })),
    ),
    cacheGet: vi.fn(async () => new Map()),
    cachePut: vi.fn(async () => {}),
    extractEntry: vi.fn(async () => new Uint8Array([1])),
    writeFile: vi.fn(async () => {}),
    idle: vi.fn(async () => {}),
    now: () => now++,
    setTimer: (fn) => timers.push(fn),
    clearTimer: () => {},
    random: () => 0.5,
    ...overrides,
  };
  return { deps, timers };
}

beforeEach(() => localStorage.clear());

describe("saved locations", () => {
  it.each([
    { remove: ["A"], left: ["B", "C"], defaultName: "B" },
    { remove: ["B"], left: ["A", "C"], defaultName: "A" },
    { remove: ["A", "B", "C"], left: [], defaultName: null },
  ])("removing $remove leaves default $defaultName", ({ remove, left, defaultName }) => {
    const store = createLibraryStore(fakeDeps().deps);
    const ids: Record<string, string> = {};
    for (const name of ["A", "B", "C"]) ids[name] = store.getState().addSavedPath(name, "/g/" + name).id;
    expect(store.getState().defaultPathId).toBe(ids.A);
    for (const name of remove) store.getState().removeSavedPath(ids[name]);
    const s = store.getState();
    expect(s.savedPaths.map((p) => p.name)).toEqual(left);
    expect(s.defaultPathId).toBe(defaultName ? ids[defaultName] : null);
    expect(s.savedPaths.filter((p) => p.isDefault).map((p) => p.name)).toEqual(defaultName ? [defaultName] : []);
  });

  it("persists only the marked fields and restores them in a new store", () => {
    const first = createLibraryStore(fakeDeps().deps);
    persistLibraryStore(first);
    first.getState().addSavedPath("Game", "/g");
    first.getState().setBackgroundOpacity(3);
    first.getState().setViewMode("grid");
    const stored = JSON.parse(localStorage.getItem(LIBRARY_STORE_KEY)!);
    expect(stored.backgroundOpacity).toBe(1);
    expect(stored).not.toHaveProperty("viewMode");
    const second = createLibraryStore(fakeDeps().deps);
    expect(second.getState().savedPaths.map((p) => p.path)).toEqual(["/g"]);
    expect(second.getState().viewMode).toBe("tree");
  });
});

describe("folders", () => {
  it("scans additively per folder, keeps what was read, and drops a removed folder's archives", async () => {
    const scans: Record<string, unknown> = {
      "/a": { directory: "/a", files: [{ name: "z.blo", path: "/a/z.blo" }], total_count: 1 },
      "/b": [blo("/b/m.blo")],
    };
    const { deps } = fakeDeps({ scanBloDirectory: vi.fn(async (p: string) => scans[p] as FoundBloArchive[]) });
    const store = createLibraryStore(deps);
    await store.getState().setCurrentDirectory("/a");
    await store.getState().loadBloContents("/a/z.blo");
    await store.getState().addDirectory("/b");
    let s = store.getState();
    expect(s.bloFiles.map((b) => b.path)).toEqual(["/b/m.blo", "/a/z.blo"]);
    expect(s.bloFiles[1]).toMatchObject({ size: 0, entry_count: 0, version: 0 });
    expect(s.loadedContents.has("/a/z.blo")).toBe(true);
    store.getState().removeDirectory("/a");
    s = store.getState();
    expect(s.bloFiles.map((b) => b.path)).toEqual(["/b/m.blo"]);
    expect(s.loadedContents.size).toBe(0);
    expect(s.currentDirectory).toBe("/b");
  });

  it("keeps a failed scan's text and reads an archive only once at a time", async () => {
    let release: (v: BloArchiveListing[]) => void = () => {};
    const { deps } = fakeDeps({
      scanBloDirectory: vi.fn(async () => Promise.reject("Directory does not exist: /x")),
      readAllBloContents: vi.fn(() => new Promise<BloArchiveListing[]>((r) => (release = r))),
    });
    const store = createLibraryStore(deps);
    await store.getState().setCurrentDirectory("/x");
    expect(store.getState().scanError).toBe("Directory does not exist: /x");
    const first = store.getState().loadBloContents("/x/a.blo");
    expect(await store.getState().loadBloContents("/x/a.blo")).toBeNull();
    release([]);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await first).toBeNull();
    expect(errors).toHaveBeenCalledWith("Failed to load BLO contents: /x/a.blo", expect.objectContaining({ message: "Failed to read BLO: /x/a.blo" }));
  });
});

describe("search", () => {
  it("caps 300 matches at 200, entry-name matches before archive-name matches, without repeats", () => {
    const files = [blo("/g/gfx_a.blo"), blo("/g/other.blo")];
    const contents = new Map<string, BloArchiveListing>([
      ["/g/gfx_a.blo", { path: "/g/gfx_a.blo", version: 2, entries: Array.from({ length: 150 }, (_, i) => entry(`gfx${i}.zpk`)) }],
      ["/g/other.blo", { path: "/g/other.blo", version: 2, entries: Array.from({ length: 150 }, (_, i) => entry(`GFX_${i}.wav`)) }],
    ]);
    const results = searchLoaded("  Gfx ", files, contents);
    expect(results).toHaveLength(200);
    expect(new Set(results.map((r) => r.bloPath + r.entry.name)).size).toBe(200);
    expect(results.every((r) => r.match === "entry")).toBe(true);

    const byArchive = searchLoaded("gfx_a", files, contents);
    expect(byArchive).toHaveLength(150);
    expect(byArchive.every((r) => r.match === "blo")).toBe(true);
  });

  it("runs 150 ms after the last change, at an idle moment", async () => {
    const { deps, timers } = fakeDeps();
    const store = createLibraryStore(deps);
    store.setState({ bloFiles: [blo("/g/a.blo")], loadedContents: new Map([["/g/a.blo", { path: "/g/a.blo", version: 2, entries: [entry("gun.zpk")] }]]) });
    store.getState().setSearchQuery("g");
    store.getState().setSearchQuery("gun");
    expect(store.getState().searchResults).toEqual([]);
    timers[0]();
    timers[1]();
    await Promise.resolve();
    await Promise.resolve();
    expect(deps.idle).toHaveBeenCalledWith(300);
    expect(store.getState().searchResults.map((r) => r.entry.name)).toEqual(["gun.zpk"]);
  });
});

describe("type filter", () => {
  it("asks for an unreadable archive once and goes on with the others", async () => {
    const files = Array.from({ length: 70 }, (_, i) => blo(`/g/a${String(i).padStart(3, "0")}.blo`));
    const groups: string[][] = [];
    const { deps } = fakeDeps({
      readAllBloContents: vi.fn(async (paths: string[]) => {
        groups.push(paths);
        // The first 40 archives cannot be opened and are left out of the answer.
        return paths.filter((p) => p >= files[40].path).map((p) => ({ path: p, version: 2, entries: [entry("s.wav")] }));
      }),
    });
    const store = createLibraryStore(deps);
    store.setState({ bloFiles: files });
    await store.getState().setFileTypeFilter("wav");
    expect(groups.map((g) => g.length)).toEqual([30, 30, 10]);
    expect(store.getState().loadedContents.size).toBe(30);
  });

  it('reads unread archives in groups of 30 for "wav" and stops when the filter goes back to "all"', async () => {
    const files = Array.from({ length: 95 }, (_, i) => blo(`/g/a${String(i).padStart(3, "0")}.blo`));
    const groups: string[][] = [];
    let store: ReturnType<typeof createLibraryStore>;
    const { deps } = fakeDeps({
      readAllBloContents: vi.fn(async (paths: string[]) => {
        groups.push(paths);
        if (groups.length === 2) void store.getState().setFileTypeFilter("all");
        return paths.map((p, i) => ({ path: p, version: 2, entries: [entry(i % 2 ? "s.wav" : "s.zpk")] }));
      }),
    });
    store = createLibraryStore(deps);
    store.setState({ bloFiles: files, loadedContents: new Map([[files[0].path, { path: files[0].path, version: 2, entries: [] }]]) });
    await store.getState().setFileTypeFilter("wav");
    expect(groups.map((g) => g.length)).toEqual([30, 30]);
    expect(groups[0][0]).toBe(files[1].path);

    // Of the 61 archives read, those holding a sound are listed under "wav".
    store.setState({ fileTypeFilter: "wav" });
    expect(store.getState().getFilteredBloFiles().length).toBe(30);
  });
});

describe("thumbnail cache", () => {
  it("evicts the 201 oldest when one more joins a full cache of 2,000", () => {
    const items = (from: number, n: number) => Array.from({ length: n }, (_, i) => ({ bloPath: "/g/a.blo", entryName: `e${from + i}.zpk`, dataUrl: "d" }));
    let cache = new Map();
    for (let i = 0; i < 20; i++) cache = addThumbnails(cache, items(i * 100, 100), 2000, i);
    expect(cache.size).toBe(2000);
    cache = addThumbnails(cache, items(5000, 1), 2000, 99);
    expect(cache.size).toBe(1800);
    expect(cache.has("/g/a.blo::e200.zpk")).toBe(false);
    expect(cache.has("/g/a.blo::e201.zpk")).toBe(true);
    expect(cache.has("/g/a.blo::e5000.zpk")).toBe(true);
  });
});

describe("thumbnail loading", () => {
  const names = Array.from({ length: 100 }, (_, i) => `s${i}.zpk`);
  const seeded = (deps: LibraryDeps) => {
    const store = createLibraryStore(deps);
    store.setState({ loadedContents: new Map([["/g/a.blo", { path: "/g/a.blo", version: 2, entries: [...names.map(entry), entry("x.wav")] }]]) });
    return store;
  };

  it("takes the persistent cache first and asks the back end for the rest, 48 a call", async () => {
    const { deps } = fakeDeps({
      cacheGet: vi.fn(async (keys: string[]) => new Map(keys.filter((k) => k.endsWith("s0.zpk")).map((k) => [k, { dataUrl: "cached", width: 1, height: 1 }]))),
    });
    const store = seeded(deps);
    await store.getState().preloadThumbnails("/g/a.blo");
    const calls = vi.mocked(deps.extractThumbnails).mock.calls;
    expect(calls.map(([r]) => r.length)).toEqual([47, 48, 4]);
    expect(calls[0][0][0]).toEqual({ request_id: "/g/a.blo::s1.zpk", blo_path: "/g/a.blo", entry_name: "s1.zpk", frame_index: 0 });
    expect(calls[0][1]).toBe(128);
    expect(store.getState().getThumbnail("/g/a.blo", "s0.zpk")).toBe("cached");
    expect(store.getState().thumbnailCache.size).toBe(100);
    expect(deps.idle).toHaveBeenCalledTimes(2);
    expect(store.getState().preloadingBlos.size).toBe(0);
  });

  it("logs a failed slice and goes on; a cancelled archive stops between slices", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    let calls = 0;
    let store: ReturnType<typeof createLibraryStore>;
    const { deps } = fakeDeps({
      extractThumbnails: vi.fn(async (requests: ThumbnailRequest[]) => {
        calls++;
        if (calls === 1) throw new Error("busy");
        if (calls === 2) store.getState().cancelThumbnailPreload("/g/a.blo");
        return requests.map((r): ThumbnailAnswer => ({ request_id: r.request_id, success: true, data_url: "d", width: 1, height: 1 }));
      }),
    });
    store = seeded(deps);
    await store.getState().preloadThumbnails("/g/a.blo");
    expect(calls).toBe(2);
    expect(errors).toHaveBeenCalledWith("[preloadThumbnails] slice failed for /g/a.blo:", expect.any(Error));
    expect(store.getState().thumbnailCache.size).toBe(48);
    // Entries of the cancelled run are free again for a later, visible load.
    await store.getState().preloadThumbnailsFor("/g/a.blo", ["s0.zpk"]);
    expect(store.getState().getThumbnail("/g/a.blo", "s0.zpk")).toBe("d");
  });
});

describe("bulk export", () => {
  it("writes each queued entry into the folder, refusing names that would leave it", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { deps } = fakeDeps();
    const store = createLibraryStore(deps);
    for (const entryName of ["a.zpk", "../evil.zpk", "b.wav"]) store.getState().addToExportQueue({ bloPath: "/g/a.blo", entryName });
    store.getState().addToExportQueue({ bloPath: "/g/a.blo", entryName: "a.zpk" });
    expect(await store.getState().exportSelected("/out")).toEqual(["a.zpk", "b.wav"]);
    expect(vi.mocked(deps.writeFile).mock.calls.map((c) => c[1])).toEqual(["a.zpk", "b.wav"]);
    expect(errors).toHaveBeenCalledWith("Bulk export failed:", expect.any(Error));
    expect(store.getState().exportProgress).toBe(100);
  });
});
