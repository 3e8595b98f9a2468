// Persistent cache of parsed sprites and sprite categories in the web view's IndexedDB.
// Every failure is logged and acts as a miss or a no-op; the views never see it.
import type { ZpkSprite } from "../formats/zpk";

export const ZPK_CACHE_DB = "morvask-zpk-cache";
export const ZPK_CACHE_VERSION = 7;
const SPRITES = "zpk-files";
const CATEGORIES = "zpk-categories";

let factory: IDBFactory | null = typeof indexedDB === "undefined" ? null : indexedDB;
let opening: Promise<IDBDatabase> | null = null;
let unavailable = false;

/** Key of an archive entry in both stores. */
export const spriteCacheKey = (bloPath: string, entryName: string) => `${bloPath}::${entryName}`;

/** Points the cache at another IndexedDB (tests); forgets the open connection. */
export function setZpkCacheFactory(next: IDBFactory | null): void {
  factory = next;
  opening = null;
  unavailable = false;
}

function openOnce(f: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = f.open(ZPK_CACHE_DB, ZPK_CACHE_VERSION);
    request.onupgradeneeded = () => {
      // A new version drops all cached data: both stores are made afresh.
      const db = request.result;
      for (const name of [SPRITES, CATEGORIES]) {
        if (db.objectStoreNames.contains(name)) db.deleteObjectStore(name);
        db.createObjectStore(name);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error("IndexedDB open blocked"));
  });
}

function deleteDatabase(f: IDBFactory): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = f.deleteDatabase(ZPK_CACHE_DB);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
  });
}

async function openDatabase(): Promise<IDBDatabase> {
  const f = factory;
  if (!f) throw new Error("IndexedDB unavailable");
  try {
    return await openOnce(f);
  } catch (err) {
    if ((err as { name?: string } | null)?.name !== "VersionError") throw err;
    console.warn("[zpkCache] Version mismatch, deleting and recreating database");
    await deleteDatabase(f);
    return openOnce(f);
  }
}

function database(): Promise<IDBDatabase> {
  if (unavailable) return Promise.reject(new Error("IndexedDB unavailable"));
  if (!opening) {
    opening = openDatabase();
    opening.catch(() => {
      unavailable = true;
    });
  }
  return opening;
}

async function run<T>(store: string, mode: IDBTransactionMode, act: (s: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await database();
  return new Promise<T>((resolve, reject) => {
    const tx = db.transaction(store, mode);
    const request = act(tx.objectStore(store));
    tx.oncomplete = () => resolve(request.result);
    tx.onerror = () => reject(tx.error ?? request.error);
    tx.onabort = () => reject(tx.error ?? new Error("transaction aborted"));
  });
}

export async function getCachedSprite(key: string): Promise<ZpkSprite | null> {
  try {
    return ((await run(SPRITES, "readonly", (s) => s.get(key))) as ZpkSprite | undefined) ?? null;
  } catch (err) {
    console.warn("[zpkCache] Failed to get from IndexedDB:", err);
    return null;
  }
}

export async function putCachedSprite(key: string, sprite: ZpkSprite): Promise<void> {
  try {
    await run(SPRITES, "readwrite", (s) => s.put(sprite, key));
  } catch (err) {
    console.warn("[zpkCache] Failed to store in IndexedDB:", err);
  }
}

export async function getCachedCategory(key: string): Promise<string | null> {
  try {
    const value = (await run(CATEGORIES, "readonly", (s) => s.get(key))) as string | undefined;
    return value ?? null;
  } catch (err) {
    console.warn("[zpkCache] Failed to get category from IndexedDB:", err);
    return null;
  }
}

export async function putCachedCategory(key: string, category: string): Promise<void> {
  try {
    await run(CATEGORIES, "readwrite", (s) => s.put(category, key));
  } catch (err) {
    console.warn("[zpkCache] Failed to store category in IndexedDB:", err);
  }
}
