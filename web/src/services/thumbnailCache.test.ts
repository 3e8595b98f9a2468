// @vitest-environment node
import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";
import { batchGetThumbnails, batchPutThumbnails, getThumbnail, putThumbnail, removeThumbnails, setThumbnailCacheFactory } from "./thumbnailCache";

afterEach(() => setThumbnailCacheFactory(null));

describe("thumbnail cache", () => {
  it("stores a batch under one time stamp and reads back only the keys found", async () => {
    setThumbnailCacheFactory(new IDBFactory());
    await batchPutThumbnails([
      { key: "/g/a.blo::x.zpk", dataUrl: "data:x", width: 4, height: 2 },
      { key: "/g/a.blo::y.zpk", dataUrl: "data:y", width: 1, height: 1 },
    ]);
    const found = await batchGetThumbnails(["/g/a.blo::x.zpk", "/g/a.blo::y.zpk", "/g/a.blo::missing.zpk"]);
    expect([...found.keys()]).toEqual(["/g/a.blo::x.zpk", "/g/a.blo::y.zpk"]);
    expect(found.get("/g/a.blo::x.zpk")).toMatchObject({ dataUrl: "data:x", width: 4, height: 2 });
    expect(found.get("/g/a.blo::x.zpk")!.timestamp).toBe(found.get("/g/a.blo::y.zpk")!.timestamp);
    await putThumbnail("/g/a.blo::x.zpk", "data:new", 8, 8);
    expect((await getThumbnail("/g/a.blo::x.zpk"))?.dataUrl).toBe("data:new");
    expect(await batchGetThumbnails([])).toEqual(new Map());
  });

  it("removes records by key and leaves the others", async () => {
    setThumbnailCacheFactory(new IDBFactory());
    await batchPutThumbnails(["a", "b", "c"].map((key) => ({ key, dataUrl: `data:${key}`, width: 1, height: 1 })));
    await removeThumbnails(["a", "c", "never-stored"]);
    expect([...(await batchGetThumbnails(["a", "b", "c"])).keys()]).toEqual(["b"]);
    await removeThumbnails([]);
  });

  it("answers misses and does nothing, with a warning, when no database can be opened", async () => {
    setThumbnailCacheFactory(null);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    await batchPutThumbnails([{ key: "k", dataUrl: "d", width: 1, height: 1 }]);
    await removeThumbnails(["k"]);
    expect(await batchGetThumbnails(["k"])).toEqual(new Map());
    expect(await getThumbnail("k")).toBeNull();
    expect(warn).toHaveBeenCalledWith("[ThumbnailCache] Failed to batch get thumbnails:", expect.any(Error));
  });
});
