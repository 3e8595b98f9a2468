// The map viewer's store: view state, the archive folder, recent level files, and the archive
// index that maps sprite and sound names to the archive and entry holding them. The index is
// kept in local storage per archive folder and fills the category cache in the background.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { BloArchiveListing } from "../ipc/rawDecoders";
import type { FoundBloArchive } from "../ipc/desktopBackend";
import type { LvlLevel } from "../formats/lvl";
import { getPlatformAsync } from "../ipc/platform";
import { invoke } from "../ipc/transport";
import { getCachedCategory, putCachedCategory, spriteCacheKey } from "./zpkCache";

export const ZPK_INDEX_KEY = "zpk_index_cache";
export const WAV_INDEX_KEY = "wav_index_cache";
export const RECENT_LVL_KEY = "recent_lvl_files";
export const BLO_DIRECTORY_KEY = "lvl_blo_directory";
const MAX_RECENT = 10;
const PREFETCH_BATCH = 50;

export interface ZpkIndexEntry {
  bloPath: string;
  entryName: string;
}

export type LoadingStage = "floors" | "objects" | "physics" | "vision" | "rendering";
export interface StageProgress {
  current: number;
  total: number;
  status: string;
}

export interface MapViewerState {
  loadedMap: LvlLevel | null;
  cameraX: number;
  cameraY: number;
  zoom: number;
  showPhysics: boolean;
  showVision: boolean;
  showMinimap: boolean;
  bloDirectory: string;
  zpkIndex: Map<string, ZpkIndexEntry>;
  wavIndex: Map<string, ZpkIndexEntry>;
  isIndexing: boolean;
  indexBuilt: boolean;
  isLoading: boolean;
  loadingStatus: string;
  error: string | null;
  recentMaps: string[];
  loadingProgress: Record<LoadingStage, StageProgress>;
  /** The running category prefetch, if any (never awaited by the build). */
  categoryPrefetch: Promise<void> | null;
}

export interface MapViewerActions {
  setLoadedMap(level: LvlLevel | null): void;
  setCamera(x: number, y: number, zoom: number): void;
  setZoom(zoom: number): void;
  setShowPhysics(show: boolean): void;
  setShowVision(show: boolean): void;
  setShowMinimap(show: boolean): void;
  setBloDirectory(folder: string): void;
  buildZpkIndex(folder: string, force?: boolean): Promise<void>;
  rebuildZpkIndex(): Promise<void>;
  setLoading(flag: boolean, status?: string): void;
  setError(text: string | null): void;
  addRecentMap(path: string): void;
  updateLoadingProgress(stage: LoadingStage, progress: Partial<StageProgress>): void;
  resetLoadingProgress(): void;
  getZpkEntry(name: string, archiveHint?: string): ZpkIndexEntry | null;
}

export type MapViewerStore = MapViewerState & MapViewerActions;

export interface MapViewerDeps {
  storage(): Storage | null;
  scanBloDirectory(folder: string): Promise<FoundBloArchive[]>;
  readAllBloContents(paths: string[]): Promise<BloArchiveListing[]>;
  extractCategory(bloPath: string, entryName: string): Promise<string>;
  getCategory(key: string): Promise<string | null>;
  putCategory(key: string, category: string): Promise<void>;
  now(): number;
}

const defaultDeps: MapViewerDeps = {
  storage: () => (typeof localStorage === "undefined" ? null : localStorage),
  scanBloDirectory: async (folder) => (await getPlatformAsync()).scanBloDirectory(folder),
  readAllBloContents: async (paths) => (await getPlatformAsync()).readAllBloContents(paths),
  extractCategory: (bloPath, entryName) => invoke<string>("extract_zpk_category", { bloPath, entryName }),
  getCategory: getCachedCategory,
  putCategory: putCachedCategory,
  now: () => Date.now(),
};

const STAGES: LoadingStage[] = ["floors", "objects", "physics", "vision", "rendering"];
const freshProgress = () =>
  Object.fromEntries(STAGES.map((s) => [s, { current: 0, total: 0, status: "pending" }])) as Record<
    LoadingStage,
    StageProgress
  >;

const fileNameOf = (p: string) => p.split(/[\\/]/).pop() ?? "";

/** The archive's file name, lower-cased, without ".blo" and then ".lvb", trimmed. */
export function archiveKeyOf(bloPath: string): string {
  return fileNameOf(bloPath)
    .toLowerCase()
    .replace(/\.blo$/, "")
    .replace(/\.lvb$/, "")
    .trim();
}

const cleanEntryName = (name: string) => {
  const nul = name.indexOf("\0");
  return (nul >= 0 ? name.slice(0, nul) : name).trim();
};

/** Fills the sprite and sound indexes from archive listings; the first archive wins bare names. */
export function indexArchives(archives: BloArchiveListing[]): {
  zpk: Map<string, ZpkIndexEntry>;
  wav: Map<string, ZpkIndexEntry>;
} {
  const zpk = new Map<string, ZpkIndexEntry>();
  const wav = new Map<string, ZpkIndexEntry>();
  for (const archive of archives) {
    const archiveKey = archiveKeyOf(archive.path);
    for (const entry of archive.entries) {
      const target = entry.file_type === "zpk" ? zpk : entry.file_type === "wav" ? wav : null;
      if (!target) continue;
      const entryName = cleanEntryName(entry.name);
      const n = entryName.toLowerCase();
      const m = n.replace(entry.file_type === "zpk" ? ".zpk" : ".wav", "");
      const value = { bloPath: archive.path, entryName };
      target.set(`${archiveKey}::${n}`, value);
      target.set(`${archiveKey}::${m}`, value);
      if (!target.has(n)) target.set(n, value);
      if (!target.has(m)) target.set(m, value);
    }
  }
  return { zpk, wav };
}

export function createMapViewerStore(deps: MapViewerDeps = defaultDeps): StoreApi<MapViewerStore> {
  let builtFor: string | null = null;

  const storage = () => {
    try {
      return deps.storage();
    } catch {
      return null;
    }
  };
  const readKey = (key: string) => {
    try {
      return storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  };
  const writeKey = (key: string, value: string) => {
    try {
      storage()?.setItem(key, value);
    } catch (err) {
      console.warn(`[MapViewerStore] Failed to save ${key}:`, err);
    }
  };

  const initialRecent = (): string[] => {
    try {
      const parsed = JSON.parse(readKey(RECENT_LVL_KEY) ?? "[]") as unknown;
      return Array.isArray(parsed) ? parsed.filter((p): p is string => typeof p === "string") : [];
    } catch {
      return [];
    }
  };

  function loadIndexCache(key: string, folder: string): Map<string, ZpkIndexEntry> | null {
    const raw = readKey(key);
    if (raw === null) return null;
    try {
      const cached = JSON.parse(raw) as { directory?: unknown; timestamp?: unknown; entries?: unknown };
      if (cached.directory !== folder || !Array.isArray(cached.entries)) return null;
      const map = new Map<string, ZpkIndexEntry>(cached.entries as [string, ZpkIndexEntry][]);
      console.log(
        "[MapViewerStore] Loaded ",
        map.size,
        " entries from ",
        key,
        " (cached ",
        new Date(Number(cached.timestamp)).toLocaleString(),
        ")",
      );
      return map;
    } catch (err) {
      console.warn(`[MapViewerStore] Failed to load cached ${key}:`, err);
      return null;
    }
  }

  function saveIndexCache(key: string, folder: string, index: Map<string, ZpkIndexEntry>): void {
    const value = JSON.stringify({ directory: folder, timestamp: deps.now(), entries: [...index] });
    const s = storage();
    if (!s) return;
    try {
      s.setItem(key, value);
      return;
    } catch {
      // Storage is full: drop every stored index cache and try once more.
    }
    try {
      for (let i = s.length - 1; i >= 0; i--) {
        const k = s.key(i);
        if (k && (k.startsWith(ZPK_INDEX_KEY) || k.startsWith(WAV_INDEX_KEY))) s.removeItem(k);
      }
      s.setItem(key, value);
    } catch {
      // A second refusal is ignored: the index stays in memory.
    }
  }

  async function prefetchCategories(index: Map<string, ZpkIndexEntry>): Promise<void> {
    const pairs = new Map<string, ZpkIndexEntry>();
    for (const entry of index.values()) {
      if (!fileNameOf(entry.bloPath).toLowerCase().startsWith("o_")) continue;
      pairs.set(spriteCacheKey(entry.bloPath, entry.entryName), entry);
    }
    const list = [...pairs];
    for (let i = 0; i < list.length; i += PREFETCH_BATCH) {
      await Promise.all(
        list.slice(i, i + PREFETCH_BATCH).map(async ([key, entry]) => {
          if ((await deps.getCategory(key)) !== null) return;
          let category = "";
          try {
            category = (await deps.extractCategory(entry.bloPath, entry.entryName)) ?? "";
          } catch {
            category = "";
          }
          await deps.putCategory(key, category);
        }),
      );
    }
  }

  return createStore<MapViewerStore>()((set, get) => {
    const startPrefetch = (index: Map<string, ZpkIndexEntry>) => {
      const running = prefetchCategories(index).catch((err) => console.warn("[MapViewerStore] Category prefetch failed:", err));
      set({ categoryPrefetch: running });
    };

    return {
      loadedMap: null,
      cameraX: 0,
      cameraY: 0,
      zoom: 1,
      showPhysics: false,
      showVision: false,
      showMinimap: true,
      bloDirectory: readKey(BLO_DIRECTORY_KEY) ?? "",
      zpkIndex: new Map(),
      wavIndex: new Map(),
      isIndexing: false,
      indexBuilt: false,
      isLoading: false,
      loadingStatus: "",
      error: null,
      recentMaps: initialRecent(),
      loadingProgress: freshProgress(),
      categoryPrefetch: null,

      setLoadedMap: (level) => set({ loadedMap: level }),
      setCamera: (x, y, zoom) => set({ cameraX: x, cameraY: y, zoom }),
      setZoom: (zoom) => set({ zoom }),
      setShowPhysics: (showPhysics) => set({ showPhysics }),
      setShowVision: (showVision) => set({ showVision }),
      setShowMinimap: (showMinimap) => set({ showMinimap }),
      setBloDirectory: (folder) => {
        writeKey(BLO_DIRECTORY_KEY, folder);
        set({ bloDirectory: folder });
      },
      setLoading: (flag, status = "") => set({ isLoading: flag, loadingStatus: status }),
      setError: (text) => set({ error: text }),

      addRecentMap: (path) => {
        const recentMaps = [path, ...get().recentMaps.filter((p) => p !== path)].slice(0, MAX_RECENT);
        writeKey(RECENT_LVL_KEY, JSON.stringify(recentMaps));
        set({ recentMaps });
      },

      updateLoadingProgress: (stage, progress) =>
        set({ loadingProgress: { ...get().loadingProgress, [stage]: { ...get().loadingProgress[stage], ...progress } } }),
      resetLoadingProgress: () => set({ loadingProgress: freshProgress() }),

      async buildZpkIndex(folder, force = false) {
        const state = get();
        if (!force && builtFor === folder && state.indexBuilt && state.zpkIndex.size > 0 && state.wavIndex.size > 0) return;
        if (!force) {
          const zpk = loadIndexCache(ZPK_INDEX_KEY, folder);
          const wav = loadIndexCache(WAV_INDEX_KEY, folder);
          if (zpk && wav && zpk.size > 0 && wav.size > 0) {
            builtFor = folder;
            set({ zpkIndex: zpk, wavIndex: wav, indexBuilt: true, isIndexing: false, loadingStatus: "" });
            startPrefetch(zpk);
            return;
          }
        }
        set({ isIndexing: true, loadingStatus: "Scanning BLO files..." });
        try {
          const found = await deps.scanBloDirectory(folder);
          set({ loadingStatus: `Indexing ${found.length} BLO files...` });
          const listings = await deps.readAllBloContents(found.map((f) => f.path));
          const { zpk, wav } = indexArchives(listings);
          if (zpk.size > 0) {
            saveIndexCache(ZPK_INDEX_KEY, folder, zpk);
            saveIndexCache(WAV_INDEX_KEY, folder, wav);
          }
          builtFor = folder;
          set({ zpkIndex: zpk, wavIndex: wav, indexBuilt: true, isIndexing: false, loadingStatus: "" });
          startPrefetch(zpk);
        } catch (err) {
          console.error("[MapViewerStore] Failed to scan BLO directory:", err);
          set({ error: `Failed to scan directory: ${err instanceof Error ? err.message : String(err)}`, isIndexing: false, loadingStatus: "" });
        }
      },

      async rebuildZpkIndex() {
        const folder = get().bloDirectory;
        if (!folder) return;
        try {
          storage()?.removeItem(ZPK_INDEX_KEY);
          storage()?.removeItem(WAV_INDEX_KEY);
        } catch (err) {
          console.warn("[MapViewerStore] Failed to clear cache:", err);
        }
        builtFor = null;
        set({ zpkIndex: new Map(), wavIndex: new Map(), indexBuilt: false });
        await get().buildZpkIndex(folder, true);
      },

      getZpkEntry(name, archiveHint) {
        const lowered = name.toLowerCase();
        const index = get().zpkIndex;
        if (archiveHint) {
          // Hints pick among the archive-qualified keys, whose name part is the lowered name.
          const hint = archiveHint.toLowerCase();
          for (const [key, entry] of index) {
            const sep = key.indexOf("::");
            if (sep >= 0 && key.slice(sep + 2) === lowered && entry.bloPath.toLowerCase().includes(hint)) return entry;
          }
        }
        return index.get(lowered) ?? null;
      },
    };
  });
}

export const mapViewerStore = createMapViewerStore();

type Selector<T> = (state: MapViewerStore) => T;
function useMapViewerStoreHook(): MapViewerStore;
function useMapViewerStoreHook<T>(selector: Selector<T>): T;
function useMapViewerStoreHook<T>(selector?: Selector<T>) {
  return useStore(mapViewerStore, selector ?? ((s: MapViewerStore) => s as unknown as T));
}

/** The map viewer store as a React hook; getState/setState/subscribe work outside components too. */
export const useMapViewerStore = Object.assign(useMapViewerStoreHook, mapViewerStore);
