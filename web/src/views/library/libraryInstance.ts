// The main page's one library store, wired to the archive commands, the persistent thumbnail
// cache and the page's timers.
import { useStore } from "zustand";
import { getPlatformAsync } from "../../ipc/platform";
import { invoke } from "../../ipc/transport";
import { whenIdle } from "../../lib/idle";
import { extractBloEntryChecked, joinPath, writeBinaryAt } from "../../services/fileAccess";
import { batchGetThumbnails, batchPutThumbnails } from "../../services/thumbnailCache";
import {
  createLibraryStore,
  persistLibraryStore,
  type LibraryDeps,
  type LibraryStore,
  type ThumbnailAnswer,
} from "./libraryStore";

export const libraryDeps: LibraryDeps = {
  scanBloDirectory: async (folder) => (await getPlatformAsync()).scanBloDirectory(folder),
  readAllBloContents: async (paths) => (await getPlatformAsync()).readAllBloContents(paths),
  extractThumbnails: (requests, maxSize) => invoke<ThumbnailAnswer[]>("extract_zpk_thumbnails_batch", { requests, maxSize }),
  cacheGet: (keys) => batchGetThumbnails(keys),
  cachePut: (records) => batchPutThumbnails(records),
  extractEntry: extractBloEntryChecked,
  writeFile: async (folder, fileName, bytes) => writeBinaryAt(await joinPath(folder, fileName), bytes),
  idle: (ms) => whenIdle(ms),
  now: () => Date.now(),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  random: Math.random,
};

export const libraryStore = createLibraryStore(libraryDeps);
persistLibraryStore(libraryStore);

export function useLibraryStore<T>(selector: (s: LibraryStore) => T): T {
  return useStore(libraryStore, selector);
}
