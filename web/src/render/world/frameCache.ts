// Persistent cache of decoded sprite frames (IndexedDB). A record of another version is a miss;
// a database that cannot be opened switches the cache off for the session, reported once.

export const FRAME_CACHE_DB = "morvask-texture-cache";
export const FRAME_CACHE_DB_VERSION = 3;
export const FRAME_RECORD_VERSION = 51;
const STORE = "textures";
/** Byte sizes and write times of the records, so eviction never reads pixels. */
const SIZES = "sizes";
export const DEFAULT_CACHE_BYTES = 256 * 1024 * 1024;

export interface CachedFrame { ox: number; oy: number; w: number; h: number; pixels: Uint8ClampedArray }
export interface FrameCacheRecord {
  v: number; frames: CachedFrame[]; rowCount: number; columnCount: number; animTime: number;
  logicalWidth: number; logicalHeight: number; ySortAdjust: number; rowMeaning: number; blitMode: number;
}

export interface FrameKeyOptions { lightPermutation?: number; hsv?: { h: number; s: number; v: number }; lightBrightness?: number }

export function frameCacheKey(archive: string, entry: string, o: FrameKeyOptions = {}): string {
  let k = `v${FRAME_RECORD_VERSION}|${archive}|${entry}`;
  const lp = o.lightPermutation;
  if (lp !== undefined && Number.isInteger(lp) && lp >= 0 && lp <= 95) k += `|lp${lp}`;
  if (o.hsv && (o.hsv.h || o.hsv.s || o.hsv.v)) k += `|hsv${o.hsv.h},${o.hsv.s},${o.hsv.v}`;
  if (o.lightBrightness !== undefined && o.lightBrightness !== 1) k += `|lb${o.lightBrightness.toFixed(1)}`;
  return k;
}

export const recordUsable = (r: unknown): r is FrameCacheRecord =>
  !!r && typeof r === "object" && (r as FrameCacheRecord).v === FRAME_RECORD_VERSION && Array.isArray((r as FrameCacheRecord).frames);

export const recordBytes = (r: FrameCacheRecord) => r.frames.reduce((s, f) => s + (f.pixels?.byteLength ?? 0), 0) + 64;

/** The full logical-size image of a cached frame. */
export function restoreFrame(r: FrameCacheRecord, f: CachedFrame): Uint8ClampedArray | null {
  const W = r.logicalWidth, H = r.logicalHeight;
  if (!(W > 0 && H > 0 && W <= 4096 && H <= 4096)) return null;
  const out = new Uint8ClampedArray(W * H * 4);
  for (let y = 0; y < f.h; y++) {
    const ty = f.oy + y;
    if (ty < 0 || ty >= H) continue;
    for (let x = 0; x < f.w; x++) {
      const tx = f.ox + x;
      if (tx < 0 || tx >= W) continue;
      out.set(f.pixels.subarray((y * f.w + x) * 4, (y * f.w + x) * 4 + 4), (ty * W + tx) * 4);
    }
  }
  return out;
}

const done = (req: IDBRequest) => new Promise<unknown>((res, rej) => { req.onsuccess = () => res(req.result); req.onerror = () => rej(req.error); });
const txDone = (tx: IDBTransaction) => new Promise<void>((res, rej) => { tx.oncomplete = () => res(); tx.onerror = () => rej(tx.error); tx.onabort = () => rej(tx.error); });

export class FrameCache {
  private db: Promise<IDBDatabase | null> | null = null;
  private off = false;

  constructor(
    private factory: IDBFactory | null,
    private maxBytes = DEFAULT_CACHE_BYTES,
    private log: (m: string) => void = (m) => console.warn(m),
    private now: () => number = () => Date.now(),
  ) {}

  get disabled() { return this.off; }

  private open(): Promise<IDBDatabase | null> {
    if (this.db) return this.db;
    this.db = new Promise<IDBDatabase>((res, rej) => {
      if (!this.factory) throw new Error("IndexedDB unavailable");
      const req = this.factory.open(FRAME_CACHE_DB, FRAME_CACHE_DB_VERSION);
      req.onupgradeneeded = () => {
        const db = req.result;
        for (const name of [STORE, SIZES]) {
          if (db.objectStoreNames.contains(name)) db.deleteObjectStore(name);
          db.createObjectStore(name);
        }
      };
      req.onsuccess = () => res(req.result);
      req.onerror = () => rej(req.error);
      req.onblocked = () => rej(new Error("open blocked"));
    }).catch((err: unknown) => {
      this.off = true;
      this.log(`[TextureCache] frame cache off for this session: ${err instanceof Error ? err.message : String(err)}`);
      return null;
    });
    return this.db;
  }

  /** Reads many keys in transactions of 50; misses (and records of another version) are undefined. */
  async getMany(keys: readonly string[]): Promise<(FrameCacheRecord | undefined)[]> {
    const out: (FrameCacheRecord | undefined)[] = new Array(keys.length).fill(undefined);
    const db = await this.open();
    if (!db) return out;
    for (let i = 0; i < keys.length; i += 50) {
      try {
        const tx = db.transaction(STORE, "readonly");
        const store = tx.objectStore(STORE);
        const batch = await Promise.all(keys.slice(i, i + 50).map((k) => done(store.get(k))));
        batch.forEach((r, j) => { if (recordUsable(r)) out[i + j] = r; });
      } catch {
        // a failed read is a miss
      }
    }
    return out;
  }

  async get(key: string) { return (await this.getMany([key]))[0]; }

  /** Writes a record, evicting the oldest ones while the total would exceed the bound. Failures are ignored. */
  async put(key: string, record: FrameCacheRecord): Promise<void> {
    const db = await this.open();
    if (!db) return;
    const bytes = recordBytes(record);
    if (bytes > this.maxBytes) return;
    try {
      const sizes = await this.sizes(db);
      let total = sizes.reduce((s, e) => (e.key === key ? s : s + e.bytes), 0);
      const victims: string[] = [];
      for (const e of sizes.filter((e) => e.key !== key).sort((a, b) => a.at - b.at)) {
        if (total + bytes <= this.maxBytes) break;
        victims.push(e.key);
        total -= e.bytes;
      }
      const tx = db.transaction([STORE, SIZES], "readwrite");
      for (const v of victims) { tx.objectStore(STORE).delete(v); tx.objectStore(SIZES).delete(v); }
      tx.objectStore(STORE).put({ ...record, v: FRAME_RECORD_VERSION }, key);
      tx.objectStore(SIZES).put({ bytes, at: this.now() }, key);
      await txDone(tx);
    } catch {
      // write failures only cost a rebuild later
    }
  }

  private async sizes(db: IDBDatabase): Promise<{ key: string; bytes: number; at: number }[]> {
    const tx = db.transaction(SIZES, "readonly");
    const store = tx.objectStore(SIZES);
    const [keys, values] = (await Promise.all([done(store.getAllKeys()), done(store.getAll())])) as [string[], { bytes: number; at: number }[]];
    return keys.map((key, i) => ({ key, bytes: values[i]?.bytes ?? 0, at: values[i]?.at ?? 0 }));
  }

  close() {
    void this.db?.then((d) => d?.close());
    this.db = null;
  }
}
