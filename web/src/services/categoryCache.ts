// Sprite categories per object archive, remembered in local storage with the archive's
// modification time so unchanged archives are never asked again, also after a reload.
import { invoke } from "../ipc/transport";

export const CATEGORY_CACHE_KEY = "blo-category-manifests";
const CACHE_VERSION = 1;

/** Entry name to category text. */
export type CategoryMap = Record<string, string>;

export interface CategoryManifest {
  mtime: number;
  categories: CategoryMap;
}

interface StoredCache {
  version: number;
  manifests: Record<string, CategoryManifest>;
}

export interface BloCategoriesAnswer {
  blo_path: string;
  mtime: number | null;
  categories: { entry_name: string; category: string }[];
}

export interface CategoryBackend {
  getMtimes(paths: string[]): Promise<[string, number | null][]>;
  getCategoriesBatch(paths: string[]): Promise<BloCategoriesAnswer[]>;
}

export const backendCategorySource: CategoryBackend = {
  getMtimes: (bloPaths) => invoke<[string, number | null][]>("get_blo_mtimes", { bloPaths }),
  getCategoriesBatch: (bloPaths) => invoke<BloCategoriesAnswer[]>("get_blo_categories_batch", { bloPaths }),
};

type Storage = Pick<globalThis.Storage, "getItem" | "setItem">;

function readStored(storage: Storage): Record<string, CategoryManifest> {
  try {
    const text = storage.getItem(CATEGORY_CACHE_KEY);
    if (!text) return {};
    const parsed = JSON.parse(text) as Partial<StoredCache> | null;
    if (!parsed || parsed.version !== CACHE_VERSION || typeof parsed.manifests !== "object" || !parsed.manifests) {
      return {};
    }
    return { ...parsed.manifests };
  } catch (err) {
    console.warn("[categoryCache] Failed to parse localStorage cache:", err);
    return {};
  }
}

export interface CategoryCache {
  /** Categories of each archive that has them; archives whose fetch failed are left out. */
  lookup(bloPaths: string[]): Promise<Map<string, CategoryMap>>;
}

export function createCategoryCache(backend: CategoryBackend, storage: Storage = localStorage): CategoryCache {
  let manifests: Record<string, CategoryManifest> | null = null;
  const loaded = () => (manifests ??= readStored(storage));
  const save = () => {
    try {
      storage.setItem(CATEGORY_CACHE_KEY, JSON.stringify({ version: CACHE_VERSION, manifests: loaded() }));
    } catch (err) {
      console.warn("[categoryCache] Failed to save to localStorage:", err);
    }
  };

  return {
    async lookup(bloPaths) {
      const result = new Map<string, CategoryMap>();
      if (bloPaths.length === 0) return result;
      const cache = loaded();
      const stale: string[] = [];
      for (const [path, mtime] of await backend.getMtimes(bloPaths)) {
        if (mtime === null || mtime === undefined) continue;
        const known = cache[path];
        if (known && known.mtime === mtime) result.set(path, known.categories);
        else stale.push(path);
      }
      if (stale.length === 0) return result;
      let answers: BloCategoriesAnswer[];
      try {
        answers = await backend.getCategoriesBatch(stale);
      } catch (err) {
        console.warn("[categoryCache] Batch category fetch failed:", err);
        return result;
      }
      let changed = false;
      for (const answer of answers) {
        if (answer.mtime === null || answer.mtime === undefined) continue;
        const categories: CategoryMap = {};
        for (const c of answer.categories ?? []) categories[c.entry_name] = c.category;
        cache[answer.blo_path] = { mtime: answer.mtime, categories };
        result.set(answer.blo_path, categories);
        changed = true;
      }
      if (changed) save();
      return result;
    },
  };
}

let pageCache: CategoryCache | null = null;

/** The page's category lookup over the back end. */
export function lookupBloCategories(bloPaths: string[]): Promise<Map<string, CategoryMap>> {
  pageCache ??= createCategoryCache(backendCategorySource);
  return pageCache.lookup(bloPaths);
}
