import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { FRAME_CACHE_DB, FrameCache, frameCacheKey, restoreFrame, type FrameCacheRecord } from "./frameCache";

const record = (bytes: number, over: Partial<FrameCacheRecord> = {}): FrameCacheRecord => ({
  v: 51, frames: [{ ox: 1, oy: 0, w: 1, h: 1, pixels: new Uint8ClampedArray(bytes).fill(7) }], rowCount: 1, columnCount: 1, animTime: 0,
  logicalWidth: 3, logicalHeight: 2, ySortAdjust: 0, rowMeaning: 0, blitMode: 0, ...over,
});

describe("frame cache keys", () => {
  it.each([
    [{}, "v51|a.blo|e"],
    [{ lightPermutation: 30 }, "v51|a.blo|e|lp30"],
    [{ lightPermutation: 96 }, "v51|a.blo|e"],
    [{ hsv: { h: 0, s: 0, v: 0 } }, "v51|a.blo|e"],
    [{ hsv: { h: 10, s: -5, v: 0 } }, "v51|a.blo|e|hsv10,-5,0"],
    [{ lightBrightness: 1 }, "v51|a.blo|e"],
    [{ lightBrightness: 0.75, lightPermutation: 0 }, "v51|a.blo|e|lp0|lb0.8"],
  ])("%j", (o, key) => expect(frameCacheKey("a.blo", "e", o)).toBe(key));
});

describe("frame cache", () => {
  it("stores and reads records; a record of another version is ignored", async () => {
    const f = new IDBFactory();
    const c = new FrameCache(f);
    await c.put("k1", record(4));
    expect((await c.get("k1"))?.frames[0].pixels[0]).toBe(7);
    // an older writer's record under the same key
    const db: IDBDatabase = await new Promise((res) => { const r = f.open(FRAME_CACHE_DB, 3); r.onsuccess = () => res(r.result); });
    await new Promise<void>((res) => { const tx = db.transaction("textures", "readwrite"); tx.objectStore("textures").put({ ...record(4), v: 50 }, "k2"); tx.oncomplete = () => res(); });
    db.close();
    expect(await c.getMany(["k2", "k1", "missing"])).toEqual([undefined, expect.anything(), undefined]);
  });

  it("reads more than 50 keys across batches", async () => {
    const c = new FrameCache(new IDBFactory());
    for (let i = 0; i < 60; i++) await c.put(`k${i}`, record(4));
    const got = await c.getMany(Array.from({ length: 60 }, (_, i) => `k${i}`));
    expect(got.every(Boolean)).toBe(true);
  });

  it("evicts the oldest records to stay within its size bound", async () => {
    let t = 0;
    const c = new FrameCache(new IDBFactory(), 3 * (400 + 64), () => {}, () => ++t);
    for (const k of ["a", "b", "c", "d"]) await c.put(k, record(400));
    expect((await c.getMany(["a", "b", "c", "d"])).map(Boolean)).toEqual([false, true, true, true]);
    await c.put("huge", record(10_000));
    expect(await c.get("huge")).toBeUndefined();
  });

  it("a database that cannot be opened is reported once and every read misses", async () => {
    const logs: string[] = [];
    const broken = { open: () => { throw new Error("denied"); } } as unknown as IDBFactory;
    const c = new FrameCache(broken, undefined, (m) => logs.push(m));
    expect(await c.get("x")).toBeUndefined();
    await c.put("x", record(4));
    expect(await c.getMany(["x", "y"])).toEqual([undefined, undefined]);
    expect(c.disabled).toBe(true);
    expect(logs).toEqual(["[TextureCache] frame cache off for this session: denied"]);
  });

  it("restores a trimmed frame into the logical-size image", () => {
    const r = record(4);
    const img = restoreFrame(r, r.frames[0])!;
    expect(img.length).toBe(3 * 2 * 4);
    expect(Array.from(img.slice(4, 8))).toEqual([7, 7, 7, 7]);
    expect(img[0]).toBe(0);
    expect(restoreFrame({ ...r, logicalWidth: 0 }, r.frames[0])).toBeNull();
  });
});
