// The content library's store: saved locations, shown folders and their archives, lazily read
// archive contents, the tree's state, search, type filter, the thumbnail cache and its loader,
// and the export queue. Created once per main page; part of it persists under
// "blo-library-store". Everything outside the page (commands, IndexedDB, timers, idle time)
// comes through `LibraryDeps`, so tests drive it with fakes.
import { createStore } from "zustand/vanilla";
import type { FoundBloArchive } from "../../ipc/desktopBackend";
import type { BloArchiveListing, BloEntryListing } from "../../ipc/rawDecoders";
import { errorText } from "../../lib/errorText";
import { readSetting, writeSetting } from "../../stores/settingsStorage";
import {
  addThumbnails,
  decodePersisted,
  encodePersisted,
  filteredBloFiles,
  filteredEntries,
  safeExportName,
  searchLoaded,
  thumbnailKey,
  type CachedThumbnail,
  type FileTypeFilter,
  type SearchResult,
  type SearchScope,
} from "./libraryModel";

export const LIBRARY_STORE_KEY = "blo-library-store";
export const DIRECTORY_KEY = "blo_library_directory";
export const THUMBNAIL_SLICE = 48;
export const THUMBNAIL_MAX_SIZE = 128;
export const TYPE_FILTER_GROUP = 30;
const SEARCH_DELAY_MS = 150;
const SEARCH_IDLE_MS = 300;
const SLICE_IDLE_MS = 120;

export interface SavedPath {
  id: string;
  name: string;
  path: string;
  isDefault: boolean;
}

export interface ThumbnailRequest {
  request_id: string;
  blo_path: string;
  entry_name: string;
  frame_index: number;
}

export interface ThumbnailAnswer {
  request_id: string;
  success: boolean;
  data_url: string;
  width: number;
  height: number;
  error?: string | null;
}

export interface ExportItem {
  bloPath: string;
  entryName: string;
}

export interface LibraryDeps {
  scanBloDirectory(folder: string): Promise<FoundBloArchive[]>;
  readAllBloContents(paths: string[]): Promise<BloArchiveListing[]>;
  extractThumbnails(requests: ThumbnailRequest[], maxSize: number): Promise<ThumbnailAnswer[]>;
  cacheGet(keys: string[]): Promise<Map<string, { dataUrl: string; width: number; height: number }>>;
  cachePut(records: { key: string; dataUrl: string; width: number; height: number }[]): Promise<void>;
  extractEntry(bloPath: string, entryName: string): Promise<Uint8Array>;
  writeFile(folder: string, fileName: string, bytes: Uint8Array): Promise<void>;
  idle(timeoutMs: number): Promise<void>;
  now(): number;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  random(): number;
}

export interface LibraryState {
  savedPaths: SavedPath[];
  defaultPathId: string | null;
  loadedDirectories: string[];
  currentDirectory: string | null;
  bloFiles: FoundBloArchive[];
  isScanning: boolean;
  scanError: string | null;
  loadedContents: Map<string, BloArchiveListing>;
  loadingPaths: Set<string>;
  expandedNodes: Set<string>;
  selectedItem: { bloPath: string | null; entryName: string | null };
  thumbnailCache: Map<string, CachedThumbnail>;
  maxCacheSize: number;
  searchQuery: string;
  searchScope: SearchScope;
  searchResults: SearchResult[];
  fileTypeFilter: FileTypeFilter;
  viewMode: "tree" | "grid";
  autoPlayAudio: boolean;
  previewBackground: string;
  backgroundOpacity: number;
  exportQueue: ExportItem[];
  isExporting: boolean;
  exportProgress: number;
  scrollPosition: number;
  preloadingBlos: Set<string>;
}

export interface LibraryActions {
  addSavedPath(name: string, path: string): SavedPath;
  removeSavedPath(id: string): void;
  updateSavedPath(id: string, patch: Partial<Pick<SavedPath, "name" | "path">>): void;
  setDefaultPath(id: string): void;
  loadFromSavedPath(id: string): Promise<void>;
  loadDefaultPath(): Promise<boolean>;
  setCurrentDirectory(path: string | null): Promise<void>;
  addDirectory(path: string): Promise<void>;
  removeDirectory(path: string): void;
  scanDirectory(path: string, additive: boolean): Promise<void>;
  loadBloContents(path: string, opts?: { preloadThumbs?: boolean }): Promise<BloArchiveListing | null>;
  /** Reads the archives of `paths` not read or being read yet, in one call. */
  loadBloContentsMany(paths: string[]): Promise<void>;
  toggleExpanded(path: string): void;
  setExpanded(path: string, open: boolean): void;
  expandAll(): Promise<void>;
  collapseAll(): void;
  selectItem(bloPath: string | null, entryName: string | null): void;
  setSearchQuery(query: string): void;
  setSearchScope(scope: SearchScope): void;
  performSearch(): void;
  setFileTypeFilter(type: FileTypeFilter): Promise<void>;
  getFilteredBloFiles(): FoundBloArchive[];
  getFilteredEntries(bloPath: string): BloEntryListing[];
  cacheThumbnailsBatch(items: { bloPath: string; entryName: string; dataUrl: string }[]): void;
  getThumbnail(bloPath: string, entryName: string): string | null;
  clearCache(): void;
  preloadThumbnails(bloPath: string): Promise<void>;
  preloadThumbnailsFor(bloPath: string, entryNames: string[]): Promise<void>;
  cancelThumbnailPreload(bloPath: string): void;
  setViewMode(mode: "tree" | "grid"): void;
  setAutoPlayAudio(on: boolean): void;
  setPreviewBackground(value: string): void;
  setBackgroundOpacity(value: number): void;
  setMaxCacheSize(value: number): void;
  setScrollPosition(value: number): void;
  addToExportQueue(item: ExportItem): void;
  removeFromExportQueue(index: number): void;
  clearExportQueue(): void;
  exportSelected(folder: string): Promise<string[]>;
}

export type LibraryStore = LibraryState & LibraryActions;

const PERSISTED = [
  "savedPaths",
  "defaultPathId",
  "loadedDirectories",
  "currentDirectory",
  "maxCacheSize",
  "autoPlayAudio",
  "previewBackground",
  "backgroundOpacity",
] as const;

type Persisted = Pick<LibraryState, (typeof PERSISTED)[number]>;

const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);
const isText = (v: unknown): v is string => typeof v === "string";

function readPersisted(): Partial<Persisted> {
  const text = readSetting(LIBRARY_STORE_KEY);
  if (text === null) return {};
  let raw: unknown;
  try {
    raw = decodePersisted(text);
  } catch {
    console.error(`[Store] '${LIBRARY_STORE_KEY}' is not readable; its defaults are used`);
    return {};
  }
  // A record written by an older wrapper may hold the fields under "state".
  const rec = (raw && typeof raw === "object" && "state" in raw ? (raw as { state: unknown }).state : raw) as
    | Record<string, unknown>
    | null;
  if (!rec || typeof rec !== "object") return {};
  const out: Partial<Persisted> = {};
  if (Array.isArray(rec.savedPaths)) {
    out.savedPaths = rec.savedPaths
      .filter((p): p is SavedPath => !!p && typeof p === "object" && isText(p.id) && isText(p.path))
      .map((p) => ({ id: p.id, name: isText(p.name) ? p.name : p.path, path: p.path, isDefault: p.isDefault === true }));
  }
  if (isText(rec.defaultPathId) || rec.defaultPathId === null) out.defaultPathId = rec.defaultPathId as string | null;
  if (Array.isArray(rec.loadedDirectories)) out.loadedDirectories = rec.loadedDirectories.filter(isText);
  if (isText(rec.currentDirectory) || rec.currentDirectory === null) out.currentDirectory = rec.currentDirectory as string | null;
  if (typeof rec.maxCacheSize === "number" && rec.maxCacheSize > 0) out.maxCacheSize = Math.floor(rec.maxCacheSize);
  if (typeof rec.autoPlayAudio === "boolean") out.autoPlayAudio = rec.autoPlayAudio;
  if (isText(rec.previewBackground)) out.previewBackground = rec.previewBackground;
  if (typeof rec.backgroundOpacity === "number") out.backgroundOpacity = clamp01(rec.backgroundOpacity);
  return out;
}

function initialState(): LibraryState {
  return {
    savedPaths: [],
    defaultPathId: null,
    loadedDirectories: [],
    currentDirectory: readSetting(DIRECTORY_KEY),
    bloFiles: [],
    isScanning: false,
    scanError: null,
    loadedContents: new Map(),
    loadingPaths: new Set(),
    expandedNodes: new Set(),
    selectedItem: { bloPath: null, entryName: null },
    thumbnailCache: new Map(),
    maxCacheSize: 2000,
    searchQuery: "",
    searchScope: "blo",
    searchResults: [],
    fileTypeFilter: "all",
    viewMode: "tree",
    autoPlayAudio: true,
    previewBackground: "checkerboard",
    backgroundOpacity: 0,
    exportQueue: [],
    isExporting: false,
    exportProgress: 0,
    scrollPosition: 0,
    preloadingBlos: new Set(),
    ...readPersisted(),
  };
}

/** True when `path` is `folder` or lies below it (either separator). */
export function isUnder(path: string, folder: string): boolean {
  const base = folder.replace(/[\\/]+$/, "");
  if (path === base) return true;
  return path.startsWith(base + "/") || path.startsWith(base + "\\");
}

const withAdded = <T>(set: Set<T>, value: T) => new Set(set).add(value);
const withRemoved = <T>(set: Set<T>, value: T) => {
  const next = new Set(set);
  next.delete(value);
  return next;
};

function normaliseFound(found: unknown): FoundBloArchive[] {
  const list = Array.isArray(found) ? found : ((found as { files?: unknown } | null)?.files ?? []);
  if (!Array.isArray(list)) return [];
  return list
    .filter((f): f is Partial<FoundBloArchive> & { path: string } => !!f && typeof f === "object" && isText(f.path))
    .map((f) => ({
      name: isText(f.name) ? f.name : f.path,
      path: f.path,
      size: typeof f.size === "number" ? f.size : 0,
      entry_count: typeof f.entry_count === "number" ? f.entry_count : 0,
      version: typeof f.version === "number" ? f.version : 0,
    }));
}

const byName = (a: FoundBloArchive, b: FoundBloArchive) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

export function createLibraryStore(deps: LibraryDeps) {
  return createStore<LibraryStore>()((set, get) => {
    // Loader bookkeeping that no view draws: kept outside the state so it costs no renders.
    const thumbsLoading = new Set<string>();
    const thumbsFailed = new Set<string>();
    const generations = new Map<string, number>();
    const preloadCounts = new Map<string, number>();
    let searchTimer: unknown = null;
    let searchSeq = 0;
    let filterSeq = 0;

    const newId = () => {
      let tail = "";
      for (let i = 0; i < 9; i++) tail += Math.floor(deps.random() * 36).toString(36);
      return `path_${deps.now()}_${tail}`;
    };

    const scheduleSearch = () => {
      if (searchTimer !== null) deps.clearTimer(searchTimer);
      const seq = ++searchSeq;
      searchTimer = deps.setTimer(() => {
        searchTimer = null;
        void deps.idle(SEARCH_IDLE_MS).then(() => {
          if (seq === searchSeq) get().performSearch();
        });
      }, SEARCH_DELAY_MS);
    };

    const storeListings = (listings: BloArchiveListing[]) => {
      if (listings.length === 0) return;
      set((s) => {
        const next = new Map(s.loadedContents);
        for (const l of listings) next.set(l.path, l);
        return { loadedContents: next };
      });
    };

    const readGroup = async (paths: string[]) => {
      set((s) => {
        const loading = new Set(s.loadingPaths);
        for (const p of paths) loading.add(p);
        return { loadingPaths: loading };
      });
      try {
        storeListings(await deps.readAllBloContents(paths));
      } catch (err) {
        console.error("Failed to load BLO contents: " + paths.join(", "), err);
      } finally {
        set((s) => {
          const loading = new Set(s.loadingPaths);
          for (const p of paths) loading.delete(p);
          return { loadingPaths: loading };
        });
      }
    };

    const loadThumbs = async (bloPath: string, entryNames: string[], background: boolean) => {
      const cache = get().thumbnailCache;
      const todo = entryNames.filter((name) => {
        const key = thumbnailKey(bloPath, name);
        return !thumbsLoading.has(key) && !thumbsFailed.has(key) && !cache.has(key);
      });
      if (todo.length === 0) return;
      for (const name of todo) thumbsLoading.add(thumbnailKey(bloPath, name));
      const generation = generations.get(bloPath) ?? 0;
      preloadCounts.set(bloPath, (preloadCounts.get(bloPath) ?? 0) + 1);
      set((s) => ({ preloadingBlos: withAdded(s.preloadingBlos, bloPath) }));
      const current = () => (generations.get(bloPath) ?? 0) === generation;
      try {
        for (let start = 0; start < todo.length && current(); start += THUMBNAIL_SLICE) {
          if (background && start > 0) {
            await deps.idle(SLICE_IDLE_MS);
            if (!current()) break;
          }
          await loadSlice(bloPath, todo.slice(start, start + THUMBNAIL_SLICE));
        }
      } finally {
        for (const name of todo) thumbsLoading.delete(thumbnailKey(bloPath, name));
        const left = (preloadCounts.get(bloPath) ?? 1) - 1;
        if (left > 0) preloadCounts.set(bloPath, left);
        else {
          preloadCounts.delete(bloPath);
          set((s) => ({ preloadingBlos: withRemoved(s.preloadingBlos, bloPath) }));
        }
      }
    };

    const loadSlice = async (bloPath: string, names: string[]) => {
      try {
        const keys = names.map((n) => thumbnailKey(bloPath, n));
        const stored = await deps.cacheGet(keys);
        const hits = names.filter((n) => stored.has(thumbnailKey(bloPath, n)));
        if (hits.length > 0) {
          get().cacheThumbnailsBatch(
            hits.map((n) => ({ bloPath, entryName: n, dataUrl: stored.get(thumbnailKey(bloPath, n))!.dataUrl })),
          );
        }
        const misses = names.filter((n) => !stored.has(thumbnailKey(bloPath, n)));
        if (misses.length === 0) return;
        const answers = await deps.extractThumbnails(
          misses.map((n) => ({ request_id: thumbnailKey(bloPath, n), blo_path: bloPath, entry_name: n, frame_index: 0 })),
          THUMBNAIL_MAX_SIZE,
        );
        const byId = new Map(misses.map((n) => [thumbnailKey(bloPath, n), n]));
        const good = answers.filter((a) => a.success && a.data_url && byId.has(a.request_id));
        for (const a of answers) if (!a.success && byId.has(a.request_id)) thumbsFailed.add(a.request_id);
        if (good.length === 0) return;
        get().cacheThumbnailsBatch(good.map((a) => ({ bloPath, entryName: byId.get(a.request_id)!, dataUrl: a.data_url })));
        await deps.cachePut(good.map((a) => ({ key: a.request_id, dataUrl: a.data_url, width: a.width, height: a.height })));
      } catch (err) {
        console.error("[preloadThumbnails] slice failed for " + bloPath + ":", err);
      }
    };

    const spriteNames = (bloPath: string) =>
      (get().loadedContents.get(bloPath)?.entries ?? []).filter((e) => e.file_type === "zpk").map((e) => e.name);

    return {
      ...initialState(),

      addSavedPath(name, path) {
        const first = get().savedPaths.length === 0;
        const entry: SavedPath = { id: newId(), name, path, isDefault: first };
        set((s) => ({ savedPaths: [...s.savedPaths, entry], defaultPathId: first ? entry.id : s.defaultPathId }));
        return entry;
      },

      removeSavedPath(id) {
        const { savedPaths, defaultPathId } = get();
        const rest = savedPaths.filter((p) => p.id !== id);
        if (defaultPathId !== id) {
          set({ savedPaths: rest });
          return;
        }
        const nextDefault = rest[0]?.id ?? null;
        set({ savedPaths: rest.map((p) => ({ ...p, isDefault: p.id === nextDefault })), defaultPathId: nextDefault });
      },

      updateSavedPath(id, patch) {
        set((s) => ({ savedPaths: s.savedPaths.map((p) => (p.id === id ? { ...p, ...patch } : p)) }));
      },

      setDefaultPath(id) {
        if (!get().savedPaths.some((p) => p.id === id)) return;
        set((s) => ({ defaultPathId: id, savedPaths: s.savedPaths.map((p) => ({ ...p, isDefault: p.id === id })) }));
      },

      async loadFromSavedPath(id) {
        const saved = get().savedPaths.find((p) => p.id === id);
        if (saved) await get().setCurrentDirectory(saved.path);
      },

      async loadDefaultPath() {
        const { savedPaths, defaultPathId } = get();
        const saved = savedPaths.find((p) => p.id === defaultPathId);
        if (!saved) return false;
        await get().setCurrentDirectory(saved.path);
        return true;
      },

      async setCurrentDirectory(path) {
        if (path === null) {
          set({
            currentDirectory: null,
            loadedDirectories: [],
            bloFiles: [],
            loadedContents: new Map(),
            expandedNodes: new Set(),
            selectedItem: { bloPath: null, entryName: null },
          });
          return;
        }
        const failure = writeSetting(DIRECTORY_KEY, path);
        if (failure) console.error("Failed to persist directory:", failure);
        set({ currentDirectory: path, loadedDirectories: [path] });
        await get().scanDirectory(path, false);
      },

      async addDirectory(path) {
        if (get().loadedDirectories.includes(path)) return;
        set((s) => ({ loadedDirectories: [...s.loadedDirectories, path], currentDirectory: path }));
        await get().scanDirectory(path, true);
      },

      removeDirectory(path) {
        set((s) => {
          const dirs = s.loadedDirectories.filter((d) => d !== path);
          const contents = new Map([...s.loadedContents].filter(([p]) => !isUnder(p, path)));
          const selectionGone = s.selectedItem.bloPath !== null && isUnder(s.selectedItem.bloPath, path);
          return {
            loadedDirectories: dirs,
            bloFiles: s.bloFiles.filter((b) => !isUnder(b.path, path)),
            loadedContents: contents,
            expandedNodes: new Set([...s.expandedNodes].filter((p) => !isUnder(p, path))),
            currentDirectory: dirs[dirs.length - 1] ?? null,
            selectedItem: selectionGone ? { bloPath: null, entryName: null } : s.selectedItem,
          };
        });
      },

      async scanDirectory(path, additive) {
        set({ isScanning: true, scanError: null });
        try {
          const found = normaliseFound(await deps.scanBloDirectory(path));
          if (additive) {
            set((s) => ({ bloFiles: [...s.bloFiles.filter((b) => !isUnder(b.path, path)), ...found].sort(byName) }));
          } else {
            set({ bloFiles: found.sort(byName), loadedContents: new Map(), expandedNodes: new Set() });
          }
        } catch (err) {
          set({ scanError: errorText(err) });
        } finally {
          set({ isScanning: false });
        }
      },

      async loadBloContents(path, opts) {
        const known = get().loadedContents.get(path);
        if (known) {
          if (opts?.preloadThumbs) void get().preloadThumbnails(path);
          return known;
        }
        if (get().loadingPaths.has(path)) return null;
        set((s) => ({ loadingPaths: withAdded(s.loadingPaths, path) }));
        try {
          const listings = await deps.readAllBloContents([path]);
          const listing = listings.find((l) => l.path === path) ?? listings[0];
          if (!listing) throw new Error("Failed to read BLO: " + path);
          storeListings([{ ...listing, path }]);
          if (opts?.preloadThumbs) void get().preloadThumbnails(path);
          return get().loadedContents.get(path) ?? null;
        } catch (err) {
          console.error("Failed to load BLO contents: " + path, err);
          return null;
        } finally {
          set((s) => ({ loadingPaths: withRemoved(s.loadingPaths, path) }));
        }
      },

      async loadBloContentsMany(paths) {
        const { loadedContents, loadingPaths } = get();
        const unread = [...new Set(paths)].filter((p) => !loadedContents.has(p) && !loadingPaths.has(p));
        if (unread.length > 0) await readGroup(unread);
      },

      toggleExpanded(path) {
        get().setExpanded(path, !get().expandedNodes.has(path));
      },

      setExpanded(path, open) {
        set((s) => ({ expandedNodes: open ? withAdded(s.expandedNodes, path) : withRemoved(s.expandedNodes, path) }));
        if (open) void get().loadBloContents(path);
      },

      async expandAll() {
        const paths = get().bloFiles.map((b) => b.path);
        set({ expandedNodes: new Set(paths) });
        const unread = paths.filter((p) => !get().loadedContents.has(p) && !get().loadingPaths.has(p));
        for (let i = 0; i < unread.length; i += TYPE_FILTER_GROUP) await readGroup(unread.slice(i, i + TYPE_FILTER_GROUP));
      },

      collapseAll() {
        set({ expandedNodes: new Set() });
      },

      selectItem(bloPath, entryName) {
        set({ selectedItem: { bloPath, entryName } });
        if (bloPath !== null) get().setExpanded(bloPath, true);
      },

      setSearchQuery(query) {
        set({ searchQuery: query });
        scheduleSearch();
      },

      setSearchScope(scope) {
        set({ searchScope: scope });
        scheduleSearch();
      },

      performSearch() {
        const { searchQuery, bloFiles, loadedContents } = get();
        set({ searchResults: searchLoaded(searchQuery, bloFiles, loadedContents) });
      },

      async setFileTypeFilter(type) {
        set({ fileTypeFilter: type });
        const seq = ++filterSeq;
        if (type === "all") return;
        const stillOn = () => seq === filterSeq && get().fileTypeFilter === type;
        // Archives that cannot be read stay unread; each is asked for once per filter change.
        const tried = new Set<string>();
        while (stillOn()) {
          const { bloFiles, loadedContents, loadingPaths } = get();
          const group = bloFiles
            .map((b) => b.path)
            .filter((p) => !loadedContents.has(p) && !loadingPaths.has(p) && !tried.has(p))
            .slice(0, TYPE_FILTER_GROUP);
          if (group.length === 0) return;
          for (const p of group) tried.add(p);
          await readGroup(group);
        }
      },

      getFilteredBloFiles() {
        return filteredBloFiles(get());
      },

      getFilteredEntries(bloPath) {
        return filteredEntries(get(), bloPath);
      },

      cacheThumbnailsBatch(items) {
        if (items.length === 0) return;
        set((s) => ({ thumbnailCache: addThumbnails(s.thumbnailCache, items, s.maxCacheSize, deps.now()) }));
      },

      getThumbnail(bloPath, entryName) {
        return get().thumbnailCache.get(thumbnailKey(bloPath, entryName))?.dataUrl ?? null;
      },

      clearCache() {
        thumbsFailed.clear();
        set({ thumbnailCache: new Map() });
      },

      preloadThumbnails(bloPath) {
        return loadThumbs(bloPath, spriteNames(bloPath), true);
      },

      preloadThumbnailsFor(bloPath, entryNames) {
        return loadThumbs(bloPath, entryNames, false);
      },

      cancelThumbnailPreload(bloPath) {
        generations.set(bloPath, (generations.get(bloPath) ?? 0) + 1);
      },

      setViewMode(mode) {
        set({ viewMode: mode });
      },
      setAutoPlayAudio(on) {
        set({ autoPlayAudio: on });
      },
      setPreviewBackground(value) {
        set({ previewBackground: value });
      },
      setBackgroundOpacity(value) {
        set({ backgroundOpacity: clamp01(value) });
      },
      setMaxCacheSize(value) {
        if (Number.isFinite(value) && value > 0) set({ maxCacheSize: Math.floor(value) });
      },
      setScrollPosition(value) {
        set({ scrollPosition: value });
      },

      addToExportQueue(item) {
        const exists = get().exportQueue.some((q) => q.bloPath === item.bloPath && q.entryName === item.entryName);
        if (!exists) set((s) => ({ exportQueue: [...s.exportQueue, item] }));
      },
      removeFromExportQueue(index) {
        set((s) => ({ exportQueue: s.exportQueue.filter((_, i) => i !== index) }));
      },
      clearExportQueue() {
        set({ exportQueue: [] });
      },

      async exportSelected(folder) {
        const queue = get().exportQueue;
        const exported: string[] = [];
        set({ isExporting: true, exportProgress: 0 });
        try {
          for (let i = 0; i < queue.length; i++) {
            const { bloPath, entryName } = queue[i];
            try {
              const name = safeExportName(entryName);
              if (name === null) throw new Error(`Refused entry name '${entryName}': it would leave the folder`);
              await deps.writeFile(folder, name, await deps.extractEntry(bloPath, entryName));
              exported.push(entryName);
            } catch (err) {
              console.error("Bulk export failed:", err);
            }
            set({ exportProgress: Math.round(((i + 1) / queue.length) * 100) });
          }
        } finally {
          set({ isExporting: false });
        }
        return exported;
      },
    };
  });
}

export type LibraryStoreApi = ReturnType<typeof createLibraryStore>;

/** Writes the persisted fields whenever one of them changes. */
export function persistLibraryStore(store: LibraryStoreApi): () => void {
  return store.subscribe((state, prev) => {
    if (PERSISTED.every((k) => state[k] === prev[k])) return;
    const record: Record<string, unknown> = {};
    for (const k of PERSISTED) record[k] = state[k];
    const failure = writeSetting(LIBRARY_STORE_KEY, encodePersisted(record));
    if (failure) console.error("Failed to persist library store:", failure);
  });
}
