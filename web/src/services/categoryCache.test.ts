import { beforeEach, describe, expect, it, vi } from "vitest";
import { CATEGORY_CACHE_KEY, createCategoryCache, type BloCategoriesAnswer, type CategoryBackend } from "./categoryCache";

function fakeBackend(mtimes: Record<string, number | null>, categories: Record<string, string> = {}) {
  const backend = {
    getMtimes: vi.fn(async (paths: string[]) => paths.map((p): [string, number | null] => [p, mtimes[p] ?? null])),
    getCategoriesBatch: vi.fn(async (paths: string[]) =>
      paths.map(
        (p): BloCategoriesAnswer => ({
          blo_path: p,
          mtime: mtimes[p] ?? null,
          categories: Object.entries(categories).map(([entry_name, category]) => ({ entry_name, category })),
        }),
      ),
    ),
  } satisfies CategoryBackend;
  return backend;
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("category lookup", () => {
  it("asks only for archives whose time changed, also after a reload", async () => {
    const first = fakeBackend({ "/a.blo": 10, "/b.blo": 20 }, { "rock.zpk": "Landscape" });
    const expected = new Map([
      ["/a.blo", { "rock.zpk": "Landscape" }],
      ["/b.blo", { "rock.zpk": "Landscape" }],
    ]);
    expect(await createCategoryCache(first).lookup(["/a.blo", "/b.blo"])).toEqual(expected);
    expect(first.getCategoriesBatch).toHaveBeenCalledWith(["/a.blo", "/b.blo"]);

    // a new page reads the stored manifests
    const reloaded = fakeBackend({ "/a.blo": 10, "/b.blo": 20 });
    expect(await createCategoryCache(reloaded).lookup(["/a.blo", "/b.blo"])).toEqual(expected);
    expect(reloaded.getCategoriesBatch).not.toHaveBeenCalled();

    const touched = fakeBackend({ "/a.blo": 10, "/b.blo": 21 }, { "crate.zpk": "Crates" });
    const cache = createCategoryCache(touched);
    const result = await cache.lookup(["/a.blo", "/b.blo"]);
    expect(touched.getCategoriesBatch).toHaveBeenCalledWith(["/b.blo"]);
    expect(result.get("/b.blo")).toEqual({ "crate.zpk": "Crates" });
    await cache.lookup(["/a.blo", "/b.blo"]);
    expect(touched.getCategoriesBatch).toHaveBeenCalledTimes(1);
  });

  it("skips archives without a time and keeps going when the batch fails", async () => {
    const backend = fakeBackend({ "/a.blo": 1, "/gone.blo": null });
    backend.getCategoriesBatch.mockRejectedValueOnce(new Error("down"));
    const cache = createCategoryCache(backend);
    expect((await cache.lookup(["/a.blo", "/gone.blo"])).size).toBe(0);
    expect(backend.getCategoriesBatch).toHaveBeenCalledWith(["/a.blo"]);
    expect(console.warn).toHaveBeenCalledWith("[categoryCache] Batch category fetch failed:", expect.any(Error));
    expect(localStorage.getItem(CATEGORY_CACHE_KEY)).toBeNull();
    expect([...(await cache.lookup(["/a.blo"])).keys()]).toEqual(["/a.blo"]);
  });

  it.each([
    ["another version", JSON.stringify({ version: 2, manifests: { "/a.blo": { mtime: 5, categories: {} } } })],
    ["broken JSON", "{"],
  ])("ignores a stored cache with %s", async (_label, stored) => {
    localStorage.setItem(CATEGORY_CACHE_KEY, stored);
    const backend = fakeBackend({ "/a.blo": 5 });
    await createCategoryCache(backend).lookup(["/a.blo"]);
    expect(backend.getCategoriesBatch).toHaveBeenCalledWith(["/a.blo"]);
    expect(JSON.parse(localStorage.getItem(CATEGORY_CACHE_KEY)!)).toEqual({
      version: 1,
      manifests: { "/a.blo": { mtime: 5, categories: {} } },
    });
  });

  it("works from memory when storage refuses writes", async () => {
    const storage = { getItem: () => null, setItem: () => { throw new Error("full"); } };
    const backend = fakeBackend({ "/a.blo": 3 }, { "x.zpk": "X" });
    const cache = createCategoryCache(backend, storage);
    await cache.lookup(["/a.blo"]);
    expect((await cache.lookup(["/a.blo"])).get("/a.blo")).toEqual({ "x.zpk": "X" });
    expect(backend.getCategoriesBatch).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith("[categoryCache] Failed to save to localStorage:", expect.any(Error));
  });
});
