// The bots' per-machine cache of downloaded zone files: IndexedDB "morvask-assets", store
// "files" keyed by the lower-cased name. Where IndexedDB does not exist every file counts as
// cached, so a headless bot never downloads.

export interface CachedAsset {
  name: string;
  data: Uint8Array;
  crc32: number;
  updatedAt: number;
}

export interface AssetCache {
  /** False when there is no real cache: every file then counts as cached. */
  readonly available: boolean;
  get(name: string): Promise<CachedAsset | null>;
  put(record: CachedAsset): Promise<void>;
}

const DB_NAME = "morvask-assets";
const STORE = "files";

export const noAssetCache: AssetCache = {
  available: false,
  get: async () => null,
  put: async () => {},
};

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((ok, fail) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
}

export function indexedDbAssetCache(factory: IDBFactory): AssetCache {
  let db: Promise<IDBDatabase> | null = null;
  const open = () => {
    if (!db) {
      const r = factory.open(DB_NAME, 1);
      r.onupgradeneeded = () => {
        if (!r.result.objectStoreNames.contains(STORE)) r.result.createObjectStore(STORE, { keyPath: "name" });
      };
      db = request(r);
    }
    return db;
  };
  return {
    available: true,
    async get(name) {
      const store = (await open()).transaction(STORE, "readonly").objectStore(STORE);
      return ((await request(store.get(name.toLowerCase()))) as CachedAsset | undefined) ?? null;
    },
    async put(record) {
      const store = (await open()).transaction(STORE, "readwrite").objectStore(STORE);
      await request(store.put({ ...record, name: record.name.toLowerCase() }));
    },
  };
}

export function defaultAssetCache(): AssetCache {
  return typeof indexedDB === "undefined" ? noAssetCache : indexedDbAssetCache(indexedDB);
}
