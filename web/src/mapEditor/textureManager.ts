// The map editor's one texture store: every object image, floor texture and texture of an opened
// compiled map, by id. It keeps at most maxTextures entries within a memory budget, evicting the
// least recently used; answers lookups with a tolerant id match; and knows each texture's opaque
// box. The renderer's side (decoding, GPU textures, read-back) is behind TextureBackend, so the
// bookkeeping here runs without a GPU.
import { computeOpaqueBounds, wholeImageBounds } from "./geometry";
import type { ImageDataLike, OpaqueBounds } from "./model";
import { DEFAULT_MEMORY_BUDGET, detailLevelFor, findTextureMatch, formatBytes, lastComponent, normalizeId } from "./textureRules";

export interface LoadedImage<T> {
  texture: T;
  width: number;
  height: number;
  /** Reads the image's pixels back (for opaque bounds); null when that is not possible. */
  readPixels?: () => ImageDataLike | null;
}

export interface TextureBackend<T> {
  loadUrl(url: string): Promise<LoadedImage<T>>;
  fromPixels(pixels: ImageDataLike): LoadedImage<T>;
  /** Frees the GPU side; `url` is set for textures loaded from an address. */
  destroy(texture: T, url?: string): void;
  extractPixels(texture: T): ImageDataLike | null;
  nextFrame(run: () => void): void;
  /** Whether an address is the web view's own file protocol (its images skip the bounds pass). */
  isFileUrl(url: string): boolean;
}

export interface TextureEntry<T> {
  id: string;
  original: T;
  width: number;
  height: number;
  lod1024?: T;
  lod512?: T;
  lod256?: T;
  /** undefined: not computed yet; null: computed, none. */
  opaqueBounds: OpaqueBounds | null | undefined;
  url?: string;
  pendingPixels?: ImageDataLike;
}

export interface ImageDataOptions {
  skipOpaqueBounds?: boolean;
  calculateOpaqueBoundsNow?: boolean;
}

const LAZY_BOUNDS_MAX_PIXELS = 1024 * 1024;
const LOD_THRESHOLD = 1024;

export function createTextureManager<T>(backend: TextureBackend<T>, memoryBudget = DEFAULT_MEMORY_BUDGET) {
  const entries = new Map<string, TextureEntry<T>>();
  /** Least recently used first. */
  const order: string[] = [];
  const inFlight = new Map<string, Promise<TextureEntry<T> | null>>();
  const pixelCache = new Map<string, ImageDataLike>();
  const uses = new Map<T, number>();
  /** Textures that left the lists while a sprite still showed them. */
  const awaitingRelease = new Map<T, string | undefined>();
  let maxTextures = 500;
  let maxMemoryBytes = memoryBudget;
  let currentMemoryBytes = 0;

  const bytesOf = (e: TextureEntry<T>) => e.width * e.height * 4;

  function touch(id: string) {
    const at = order.indexOf(id);
    if (at >= 0) order.splice(at, 1);
    order.push(id);
  }

  function releaseGpu(entry: TextureEntry<T>) {
    if ((uses.get(entry.original) ?? 0) > 0) {
      awaitingRelease.set(entry.original, entry.url);
      return;
    }
    backend.nextFrame(() => backend.destroy(entry.original, entry.url));
  }

  function drop(id: string): boolean {
    const entry = entries.get(id);
    if (!entry) return false;
    entries.delete(id);
    const at = order.indexOf(id);
    if (at >= 0) order.splice(at, 1);
    pixelCache.delete(id);
    currentMemoryBytes -= bytesOf(entry);
    releaseGpu(entry);
    return true;
  }

  function evict() {
    while (entries.size > maxTextures && order.length > 0) {
      const id = order[0]!;
      console.log(`[TextureManager] Evicting texture ${id} (count limit exceeded)`);
      drop(id);
    }
    while (currentMemoryBytes > maxMemoryBytes && order.length > 1) {
      const id = order[0]!;
      console.log(`[TextureManager] Evicting texture ${id} (memory limit exceeded: ${formatBytes(currentMemoryBytes)})`);
      drop(id);
    }
  }

  function add(id: string, loaded: LoadedImage<T>, bounds: OpaqueBounds | null | undefined, url?: string): TextureEntry<T> {
    const entry: TextureEntry<T> = { id, original: loaded.texture, width: loaded.width, height: loaded.height, opaqueBounds: bounds, url };
    if (loaded.width > LOD_THRESHOLD || loaded.height > LOD_THRESHOLD) {
      entry.lod1024 = loaded.texture;
      entry.lod512 = loaded.texture;
      entry.lod256 = loaded.texture;
    }
    entries.set(id, entry);
    currentMemoryBytes += bytesOf(entry);
    touch(id);
    evict();
    return entry;
  }

  function resolveId(id: string): string | undefined {
    if (entries.has(id)) return id;
    return findTextureMatch(normalizeId(id), entries.keys());
  }

  function lookup(id: string): TextureEntry<T> | undefined {
    const found = resolveId(id);
    if (found === undefined) return undefined;
    touch(found);
    return entries.get(found);
  }

  const manager = {
    /** Loads an image from a data URL or a file URL; none on failure. */
    loadFromDataUrl(id: string, url: string, _withLevels = true): Promise<TextureEntry<T> | null> {
      const existing = entries.get(id);
      if (existing) {
        touch(id);
        return Promise.resolve(existing);
      }
      const running = inFlight.get(id);
      if (running) return running;
      const load = backend
        .loadUrl(url)
        .then((loaded) => {
          const skip = backend.isFileUrl(url);
          const entry = add(id, loaded, skip ? null : undefined, url);
          if (!skip) {
            // bounds in the background: the whole image when nothing is opaque
            setTimeout(() => {
              if (entries.get(id) !== entry) return;
              const pixels = loaded.readPixels?.() ?? null;
              entry.opaqueBounds = pixels ? (computeOpaqueBounds(pixels.data, pixels.width, pixels.height) ?? wholeImageBounds(entry.width, entry.height)) : null;
            }, 0);
          }
          return entry;
        })
        .catch((err: unknown) => {
          console.error(`[TextureManager] Failed to load texture ${id}`, err);
          return null;
        })
        .finally(() => inFlight.delete(id));
      inFlight.set(id, load);
      return load;
    },

    loadFromImageData(id: string, pixels: ImageDataLike, options: ImageDataOptions = {}): TextureEntry<T> {
      const existing = entries.get(id);
      if (existing) {
        touch(id);
        return existing;
      }
      const loaded = backend.fromPixels(pixels);
      let bounds: OpaqueBounds | null | undefined;
      if (options.skipOpaqueBounds) bounds = null;
      else if (options.calculateOpaqueBoundsNow) bounds = computeOpaqueBounds(pixels.data, pixels.width, pixels.height);
      const entry = add(id, loaded, bounds);
      if (bounds === undefined) {
        if (pixels.width * pixels.height <= LAZY_BOUNDS_MAX_PIXELS) entry.pendingPixels = pixels;
        else entry.opaqueBounds = null;
      }
      return entry;
    },

    loadFromRGBA(id: string, width: number, height: number, bytes: Uint8Array | Uint8ClampedArray): TextureEntry<T> {
      return manager.loadFromImageData(id, { width, height, data: bytes });
    },

    /** Loads in groups of `batchSize`; results in input order. */
    async loadBatch(items: { id: string; dataUrl: string }[], batchSize = 10, progress?: (done: number, total: number) => void) {
      const results: (TextureEntry<T> | null)[] = [];
      for (let i = 0; i < items.length; i += batchSize) {
        const group = items.slice(i, i + batchSize);
        results.push(...(await Promise.all(group.map((item) => manager.loadFromDataUrl(item.id, item.dataUrl)))));
        progress?.(Math.min(items.length, i + batchSize), items.length);
      }
      return results;
    },

    getTexture(id: string): T | undefined {
      return lookup(id)?.original;
    },

    getTextureForZoom(id: string, zoom: number, scale = 1): T | undefined {
      const entry = lookup(id);
      if (!entry) return undefined;
      const level = detailLevelFor(zoom, scale);
      return (level === "original" ? undefined : entry[level]) ?? entry.original;
    },

    hasTexture(id: string): boolean {
      return resolveId(id) !== undefined;
    },

    getEntry(id: string): TextureEntry<T> | undefined {
      return entries.get(id);
    },

    /** The texture's opaque box; computed on first request for small images kept as pixels. */
    getOpaqueBounds(id: string): OpaqueBounds | null {
      const found = resolveId(id);
      const entry = found === undefined ? undefined : entries.get(found);
      if (!entry) return null;
      if (entry.opaqueBounds === undefined && entry.pendingPixels) {
        const p = entry.pendingPixels;
        entry.opaqueBounds = computeOpaqueBounds(p.data, p.width, p.height);
        entry.pendingPixels = undefined;
      }
      return entry.opaqueBounds ?? null;
    },

    extractImageData(id: string): ImageDataLike | null {
      const found = resolveId(id);
      if (found === undefined) return null;
      const cached = pixelCache.get(found);
      if (cached) return cached;
      const entry = entries.get(found)!;
      const pixels = entry.pendingPixels ?? backend.extractPixels(entry.original);
      if (pixels) pixelCache.set(found, pixels);
      return pixels;
    },

    clearImageDataCache(id?: string): void {
      if (id === undefined) pixelCache.clear();
      else pixelCache.delete(id);
    },

    removeTexture(id: string): boolean {
      return drop(id);
    },

    removeTextures(ids: readonly string[]): number {
      let count = 0;
      for (const id of ids) if (drop(id)) count++;
      console.log(`[TextureManager] Batch removed ${count} textures`);
      return count;
    },

    clear(): void {
      for (const id of [...entries.keys()]) drop(id);
    },

    setLimits(textures: number, megabytes: number): void {
      maxTextures = textures;
      maxMemoryBytes = megabytes * 1024 * 1024;
      evict();
    },

    setMemoryBudget(bytes: number): void {
      maxMemoryBytes = bytes;
      evict();
    },

    /** A sprite started showing `texture`. */
    retain(texture: T): void {
      uses.set(texture, (uses.get(texture) ?? 0) + 1);
    },

    /** A sprite stopped showing `texture`; an evicted texture is freed once nothing shows it. */
    release(texture: T): void {
      const left = (uses.get(texture) ?? 0) - 1;
      if (left > 0) {
        uses.set(texture, left);
        return;
      }
      uses.delete(texture);
      if (awaitingRelease.has(texture)) {
        const url = awaitingRelease.get(texture);
        awaitingRelease.delete(texture);
        backend.nextFrame(() => backend.destroy(texture, url));
      }
    },

    ids(): string[] {
      return [...order];
    },

    getStats() {
      return { count: entries.size, maxTextures, loading: inFlight.size };
    },

    getMemoryStats() {
      return { currentBytes: currentMemoryBytes, maxBytes: maxMemoryBytes, current: formatBytes(currentMemoryBytes), max: formatBytes(maxMemoryBytes) };
    },

    getMemoryUsagePercent(): number {
      return maxMemoryBytes > 0 ? (currentMemoryBytes / maxMemoryBytes) * 100 : 0;
    },

    /** Ids in memory whose last path component matches (used by the asset lists). */
    idsNamed(name: string): string[] {
      return [...entries.keys()].filter((id) => lastComponent(id) === lastComponent(name));
    },
  };
  return manager;
}

export type TextureManager<T> = ReturnType<typeof createTextureManager<T>>;
