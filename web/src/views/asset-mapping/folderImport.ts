// The folder import's rules: the recent archives list and the PNG files of a folder in order.
import { readStored, writeStored } from "../../stores/persisted";
import type { FolderEntry } from "../../stores/assetMappingTasks";

export const RECENT_BLOS_KEY = "morvask-recent-blos";
export const DRILLED_ZPK_KEY = "morvask-folder-import-drilled-zpk";
export const RECENT_LIMIT = 5;

/** The list with `path` first, no duplicates, at most five. */
export function withRecent(list: readonly string[], path: string): string[] {
  return [path, ...list.filter((p) => p !== path)].slice(0, RECENT_LIMIT);
}

export function readRecentBlos(): string[] {
  const raw = readStored(RECENT_BLOS_KEY);
  return Array.isArray(raw) ? raw.filter((p): p is string => typeof p === "string").slice(0, RECENT_LIMIT) : [];
}

export function rememberRecentBlo(path: string): string[] {
  const list = withRecent(readRecentBlos(), path);
  writeStored(RECENT_BLOS_KEY, list);
  return list;
}

const numericOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** The PNG file names of a listing, "img2" before "img10". */
export function pngFilesInOrder(entries: readonly FolderEntry[]): string[] {
  return entries.filter((e) => !e.isDirectory && /\.png$/i.test(e.name)).map((e) => e.name).sort(numericOrder.compare);
}
