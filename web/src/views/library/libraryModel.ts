// Pure rules of the content library: search, filters, the thumbnail cache's eviction and the
// persisted record's encoding. The store calls these; tests call them directly.
import type { BloArchiveListing, BloEntryListing } from "../../ipc/rawDecoders";
import type { FoundBloArchive } from "../../ipc/desktopBackend";

export type SearchScope = "blo" | "entries" | "all";
export type FileTypeFilter = "all" | "zpk" | "wav";

export interface SearchResult {
  bloPath: string;
  bloName: string;
  entry: BloEntryListing;
  /** "entry" when the entry's own name matched, "blo" when its archive's did. */
  match: "entry" | "blo";
}

export interface CachedThumbnail {
  bloPath: string;
  entryName: string;
  dataUrl: string;
  timestamp: number;
}

export const MAX_SEARCH_RESULTS = 200;
export const thumbnailKey = (bloPath: string, entryName: string) => `${bloPath}::${entryName}`;

/** The last path segment, with either separator. */
export function lastSegment(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const parts = trimmed.split(/[\\/]/);
  return parts[parts.length - 1] || trimmed;
}

/**
 * Up to 200 results without repeats: first the entries of loaded archives whose names contain
 * the query, then the entries of loaded archives whose own names contain it.
 */
export function searchLoaded(
  query: string,
  bloFiles: readonly FoundBloArchive[],
  contents: ReadonlyMap<string, BloArchiveListing>,
): SearchResult[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const results: SearchResult[] = [];
  const seen = new Set<string>();
  const push = (blo: FoundBloArchive, entry: BloEntryListing, match: SearchResult["match"]) => {
    const key = thumbnailKey(blo.path, entry.name);
    if (seen.has(key)) return;
    seen.add(key);
    results.push({ bloPath: blo.path, bloName: blo.name, entry, match });
  };
  for (const blo of bloFiles) {
    const listing = contents.get(blo.path);
    if (!listing) continue;
    for (const entry of listing.entries) {
      if (results.length >= MAX_SEARCH_RESULTS) return results;
      if (entry.name.toLowerCase().includes(q)) push(blo, entry, "entry");
    }
  }
  for (const blo of bloFiles) {
    const listing = contents.get(blo.path);
    if (!listing || !blo.name.toLowerCase().includes(q)) continue;
    for (const entry of listing.entries) {
      if (results.length >= MAX_SEARCH_RESULTS) return results;
      push(blo, entry, "blo");
    }
  }
  return results;
}

export interface FilterInput {
  bloFiles: readonly FoundBloArchive[];
  loadedContents: ReadonlyMap<string, BloArchiveListing>;
  searchQuery: string;
  searchScope: SearchScope;
  fileTypeFilter: FileTypeFilter;
}

const entryMatches = (entry: BloEntryListing, q: string) => entry.name.toLowerCase().includes(q);

/** The archives the browser lists under the current search and type filter. */
export function filteredBloFiles(s: FilterInput): FoundBloArchive[] {
  const q = s.searchQuery.trim().toLowerCase();
  return s.bloFiles.filter((blo) => {
    const listing = s.loadedContents.get(blo.path);
    if (s.fileTypeFilter !== "all") {
      if (!listing || !listing.entries.some((e) => e.file_type === s.fileTypeFilter)) return false;
    }
    if (q === "") return true;
    const nameMatch = blo.name.toLowerCase().includes(q);
    // Archives not read yet may hold a match, so they stay listed.
    const entryMatch = listing ? listing.entries.some((e) => entryMatches(e, q)) : true;
    if (s.searchScope === "blo") return nameMatch;
    if (s.searchScope === "entries") return entryMatch;
    return nameMatch || entryMatch;
  });
}

/** An archive's entries under the type filter and, outside the "blo" scope, the query. */
export function filteredEntries(s: FilterInput, bloPath: string): BloEntryListing[] {
  const listing = s.loadedContents.get(bloPath);
  if (!listing) return [];
  const q = s.searchQuery.trim().toLowerCase();
  return listing.entries.filter((e) => {
    if (s.fileTypeFilter !== "all" && e.file_type !== s.fileTypeFilter) return false;
    if (s.searchScope !== "blo" && q !== "" && !entryMatches(e, q)) return false;
    return true;
  });
}

/**
 * Adds thumbnails stamped with `now`; past `maxSize` the oldest go until the cache holds
 * `maxSize` less 10 % (rounded up), so a full cache is not trimmed again at every insert.
 */
export function addThumbnails(
  cache: ReadonlyMap<string, CachedThumbnail>,
  items: readonly { bloPath: string; entryName: string; dataUrl: string }[],
  maxSize: number,
  now: number,
): Map<string, CachedThumbnail> {
  const next = new Map(cache);
  for (const item of items) {
    const key = thumbnailKey(item.bloPath, item.entryName);
    next.delete(key);
    next.set(key, { ...item, timestamp: now });
  }
  if (next.size <= maxSize) return next;
  const target = Math.max(0, maxSize - Math.ceil(maxSize * 0.1));
  // Map order is insertion order, and stamps only grow, so a stable sort keeps ties in order.
  const oldestFirst = [...next.entries()].sort((a, b) => a[1].timestamp - b[1].timestamp);
  for (const [key] of oldestFirst.slice(0, next.size - target)) next.delete(key);
  return next;
}

// Sets are written as {"__type": "Set", "values": [...]} in the persisted record.
export function encodePersisted(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    v instanceof Set ? { __type: "Set", values: [...(v as Set<unknown>)] } : v,
  );
}

export function decodePersisted(text: string): unknown {
  return JSON.parse(text, (_key, v: unknown) => {
    if (v && typeof v === "object" && (v as { __type?: unknown }).__type === "Set") {
      const values = (v as { values?: unknown }).values;
      return new Set(Array.isArray(values) ? values : []);
    }
    return v;
  });
}

/** Size as the audio player shows it: bytes below 1,024, else KB or MB with one decimal. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** Entry names from an archive become file names in a chosen folder only when they stay in it. */
export function safeExportName(entryName: string): string | null {
  if (entryName === "" || entryName === "." || entryName === "..") return null;
  if (/[\\/\0]/.test(entryName) || entryName.includes("..")) return null;
  return entryName;
}
