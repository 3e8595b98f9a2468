// Persistent cache of rendered preview images in the web view's IndexedDB, shared by the views
// that show sprite or map thumbnails. Keys are the callers' own ("<archive>::<entry>" for
// sprites). It never evicts, and no failure reaches the caller: a failed read is a miss.

export const THUMBNAIL_DB = "morvask-zpk-studio-thumbnails";
const THUMBNAIL_DB_VERSION = 1;
const STORE = "thumbnails";

export interface ThumbnailRecord {
  key: string;
  dataUrl: string;
  width: number;
  height: number;
  timestamp: number;
}

export type ThumbnailInput = Omit<ThumbnailRecord, "timestamp">;

let factory: IDBFactory | null = typeof indexedDB === "undefined" ? null : indexedDB;
let opening: Promise<IDBDatabase> | null = null;

/** Points the cache at another IndexedDB (tests); forgets the open connection. */
export function setThumbnailCacheFactory(next: IDBFactory | null): void {
  factory = next;
  opening = null;
}

function open(): Promise<IDBDatabase> {
  if (opening) return opening;
  opening = new Promise<IDBDatabase>((resolve, reject) => {
    if (!factory) return reject(new Error("IndexedDB unavailable"));
    const request = factory.open(THUMBNAIL_DB, THUMBNAIL_DB_VERSION);
    request.onupgradeneeded = () => {
      const store = request.result.createObjectStore(STORE, { keyPath: "key" });
      store.createIndex("timestamp", "timestamp", { unique: false });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  opening.catch((err) => {
    console.error("[ThumbnailCache] Failed to open IndexedDB:", err);
    opening = null;
  });
  return opening;
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error("transaction aborted"));
  });
}

export async function getThumbnail(key: string): Promise<ThumbnailRecord | null> {
  try {
    const found = await getThumbnails([key], true);
    return found.get(key) ?? null;
  } catch (err) {
    console.warn("[ThumbnailCache] Failed to get cached thumbnail:", err);
    return null;
  }
}

async function getThumbnails(keys: string[], rethrow: boolean): Promise<Map<string, ThumbnailRecord>> {
  const found = new Map<string, ThumbnailRecord>();
  if (keys.length === 0) return found;
  try {
    const db = await open();
    const tx = db.transaction(STORE, "readonly");
    const store = tx.objectStore(STORE);
    for (const key of keys) {
      const request = store.get(key);
      request.onsuccess = () => {
        if (request.result) found.set(key, request.result as ThumbnailRecord);
      };
      // A key whose read fails is left out; the others still count.
      request.onerror = (e) => {
        e.preventDefault();
        e.stopPropagation();
      };
    }
    await done(tx);
  } catch (err) {
    if (rethrow) throw err;
    console.warn("[ThumbnailCache] Failed to batch get thumbnails:", err);
  }
  return found;
}

/** The records found for `keys`, read in one transaction. */
export function batchGetThumbnails(keys: string[]): Promise<Map<string, ThumbnailRecord>> {
  return getThumbnails(keys, false);
}

export async function putThumbnail(key: string, dataUrl: string, width: number, height: number): Promise<void> {
  try {
    await writeThumbnails([{ key, dataUrl, width, height }]);
  } catch (err) {
    console.warn("[ThumbnailCache] Failed to cache thumbnail:", err);
  }
}

async function writeThumbnails(records: ThumbnailInput[]): Promise<void> {
  const db = await open();
  const tx = db.transaction(STORE, "readwrite");
  const store = tx.objectStore(STORE);
  const timestamp = Date.now();
  for (const r of records) store.put({ ...r, timestamp });
  await done(tx);
}

/** Stores every record in one transaction, all with the same time. */
export async function batchPutThumbnails(records: ThumbnailInput[]): Promise<void> {
  if (records.length === 0) return;
  try {
    await writeThumbnails(records);
  } catch (err) {
    console.warn("[ThumbnailCache] Failed to batch cache thumbnails:", err);
  }
}

/** Removes the records under `keys` in one transaction; missing keys are no error. */
export async function removeThumbnails(keys: string[]): Promise<void> {
  if (keys.length === 0) return;
  try {
    const db = await open();
    const tx = db.transaction(STORE, "readwrite");
    const store = tx.objectStore(STORE);
    for (const key of keys) store.delete(key);
    await done(tx);
  } catch (err) {
    console.warn("[ThumbnailCache] Failed to remove thumbnails:", err);
  }
}
