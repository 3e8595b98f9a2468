// @vitest-environment node
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  getCachedCategory,
  getCachedSprite,
  putCachedCategory,
  putCachedSprite,
  setZpkCacheFactory,
  spriteCacheKey,
  ZPK_CACHE_DB,
} from "./zpkCache";
import { ZPKParser } from "../formats/zpk";
import { buildZpk, encodeRows } from "../formats/testing/zpkFixtures";

const sprite = () => ZPKParser.parse(buildZpk({ version: 4, category: "Trees", frames: [{ width: 2, height: 1, payload: encodeRows([4, 5], 2, 1) }] }));

function openAt(factory: IDBFactory, version: number, stores: string[]): Promise<void> {
  return new Promise((resolve, reject) => {
    const r = factory.open(ZPK_CACHE_DB, version);
    r.onupgradeneeded = () => stores.forEach((s) => r.result.createObjectStore(s));
    r.onsuccess = () => {
      const db = r.result;
      if (stores.length) {
        const tx = db.transaction(stores[0], "readwrite");
        tx.objectStore(stores[0]).put("old", "k");
        tx.oncomplete = () => (db.close(), resolve());
      } else {
        db.close();
        resolve();
      }
    };
    r.onerror = () => reject(r.error);
  });
}

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => setZpkCacheFactory(null));

describe("sprite and category cache", () => {
  it("stores parsed sprites and categories under archive::entry keys", async () => {
    setZpkCacheFactory(new IDBFactory());
    const key = spriteCacheKey("/a/o_trees.blo", "oak.zpk");
    expect(key).toBe("/a/o_trees.blo::oak.zpk");
    expect(await getCachedSprite(key)).toBeNull();
    expect(await getCachedCategory(key)).toBeNull();
    await putCachedSprite(key, sprite());
    await putCachedCategory(key, "");
    const back = await getCachedSprite(key);
    expect(back?.header.category).toBe("Trees");
    expect(Array.from(back!.frames[0].pixels)).toEqual([4, 5]);
    expect(await getCachedCategory(key)).toBe("");
  });

  it("drops every cached value when the stored database is older", async () => {
    const factory = new IDBFactory();
    await openAt(factory, 6, ["zpk-categories"]);
    setZpkCacheFactory(factory);
    expect(await getCachedCategory("k")).toBeNull();
  });

  it("deletes and recreates a database newer than ours", async () => {
    const factory = new IDBFactory();
    await openAt(factory, 9, ["zpk-categories"]);
    setZpkCacheFactory(factory);
    expect(await getCachedCategory("k")).toBeNull();
    await putCachedCategory("k", "new");
    expect(await getCachedCategory("k")).toBe("new");
    expect(warn).toHaveBeenCalledWith("[zpkCache] Version mismatch, deleting and recreating database");
  });

  it("acts as a miss and a no-op when IndexedDB is unavailable", async () => {
    setZpkCacheFactory(null);
    await putCachedSprite("k", sprite());
    expect(await getCachedSprite("k")).toBeNull();
    expect(warn).toHaveBeenCalledWith("[zpkCache] Failed to store in IndexedDB:", new Error("IndexedDB unavailable"));
    expect(warn).toHaveBeenCalledWith("[zpkCache] Failed to get from IndexedDB:", new Error("IndexedDB unavailable"));
  });
});
