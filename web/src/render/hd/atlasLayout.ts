// The baked HD atlas without the GPU: sizes of baked sprites, shelf packing onto pages, page names,
// the manifest record with its reading, merging and tidying rules, and the key look-up of the loader.
import { isAbsoluteHdPath, keyTail, normaliseKey } from "./hdPaths";

export const BAKE_SCALE = 4;
export const PAGE_SIZE = 4096;
export const PACK_GAP = 8;
export const EDGE_PAD = 6;
export const BAKED_FOLDER = "_baked";
export const MANIFEST_NAME = "manifest.json";
/** The largest baked side whose padded, gapped box still fits a page. */
export const MAX_BAKED_SIDE = PAGE_SIZE - 2 * EDGE_PAD - PACK_GAP;

export interface SolidRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface AtlasEntry {
  page: string;
  x: number;
  y: number;
  w: number;
  h: number;
  s?: SolidRect;
}

export interface AtlasManifest {
  version: 1;
  lighting: unknown;
  entries: Record<string, AtlasEntry>;
  bakedAt: string;
}

/**
 * Size of a baked sprite: the source size, reduced (never enlarged) to fit 4 × the legacy frame in
 * both directions with its proportions kept. A sprite too large for a page is reduced further so its
 * padded box fits one page.
 */
export function bakeTargetSize(srcW: number, srcH: number, frW: number, frH: number): { w: number; h: number } {
  const sw = Math.max(1, srcW), sh = Math.max(1, srcH);
  let scale = Math.min(1, (frW * BAKE_SCALE) / sw, (frH * BAKE_SCALE) / sh);
  scale = Math.min(scale, MAX_BAKED_SIDE / sw, MAX_BAKED_SIDE / sh);
  return { w: Math.min(MAX_BAKED_SIDE, Math.max(1, Math.round(sw * scale))), h: Math.min(MAX_BAKED_SIDE, Math.max(1, Math.round(sh * scale))) };
}

export interface Placement {
  page: number;
  /** Top-left corner of the baked sprite inside the page (inside its padding). */
  x: number;
  y: number;
}

/** Shelf packing, tallest first (equal heights keep their order); placements come back in the items' order. */
export function packShelves(sizes: readonly { w: number; h: number }[]): { placements: Placement[]; pages: number } {
  const order = sizes.map((_, i) => i).sort((a, b) => sizes[b].h - sizes[a].h || a - b);
  const placements: Placement[] = new Array(sizes.length);
  let page = 0, x = 0, y = 0, shelf = 0;
  for (const i of order) {
    const stepW = sizes[i].w + 2 * EDGE_PAD + PACK_GAP;
    const stepH = sizes[i].h + 2 * EDGE_PAD + PACK_GAP;
    if (x + stepW > PAGE_SIZE) {
      y += shelf;
      x = 0;
      shelf = 0;
    }
    if (y + stepH > PAGE_SIZE) {
      page++;
      x = y = shelf = 0;
    }
    placements[i] = { page, x: x + EDGE_PAD, y: y + EDGE_PAD };
    x += stepW;
    shelf = Math.max(shelf, stepH);
  }
  return { placements, pages: sizes.length ? page + 1 : 0 };
}

/** "page_" + the bake's start time in base 36 + "_" + the page number + ".png". */
export function pageName(startMs: number, page: number): string {
  return `page_${startMs.toString(36)}_${page}.png`;
}

/** A page name is a plain file name "page_*.png" inside the atlas folder: no separators, drive colons or NUL. */
export function isPageName(name: unknown): name is string {
  return typeof name === "string" && /^page_[^\\/:\0]*\.png$/.test(name);
}

const isCount = (v: unknown): v is number => typeof v === "number" && Number.isInteger(v) && v >= 0 && v <= PAGE_SIZE;
const isFraction = (v: unknown) => typeof v === "number" && Number.isFinite(v);

function readEntry(v: unknown): AtlasEntry | null {
  if (!v || typeof v !== "object") return null;
  const e = v as Record<string, unknown>;
  if (!isPageName(e.page) || !isCount(e.x) || !isCount(e.y) || !isCount(e.w) || !isCount(e.h) || e.w < 1 || e.h < 1) return null;
  if (e.x + e.w > PAGE_SIZE || e.y + e.h > PAGE_SIZE) return null;
  const entry: AtlasEntry = { page: e.page, x: e.x, y: e.y, w: e.w, h: e.h };
  const s = e.s as Record<string, unknown> | undefined;
  if (s && typeof s === "object" && isFraction(s.x) && isFraction(s.y) && isFraction(s.w) && isFraction(s.h)) entry.s = { x: s.x as number, y: s.y as number, w: s.w as number, h: s.h as number };
  return entry;
}

/** The manifest in `text`, or null when it does not parse or has no entries object; entries that are not well formed are left out. */
export function parseManifest(text: string): AtlasManifest | null {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== "object") return null;
  const m = raw as Record<string, unknown>;
  if (!m.entries || typeof m.entries !== "object" || Array.isArray(m.entries)) return null;
  const entries: Record<string, AtlasEntry> = {};
  for (const [key, v] of Object.entries(m.entries as Record<string, unknown>)) {
    const e = readEntry(v);
    if (e) entries[key] = e;
  }
  return { version: 1, lighting: m.lighting ?? null, entries, bakedAt: typeof m.bakedAt === "string" ? m.bakedAt : "" };
}

/** Entries of the old manifest for keys not baked now whose page file still exists (each page tested once; a failed test counts as missing). */
export async function keptEntries(
  old: AtlasManifest | null,
  bakedKeys: ReadonlySet<string>,
  pageExists: (page: string) => Promise<boolean>,
): Promise<Record<string, AtlasEntry>> {
  const kept: Record<string, AtlasEntry> = {};
  if (!old) return kept;
  const known = new Map<string, boolean>();
  for (const [key, e] of Object.entries(old.entries)) {
    if (bakedKeys.has(key)) continue;
    if (!known.has(e.page)) known.set(e.page, await pageExists(e.page).catch(() => false));
    if (known.get(e.page)) kept[key] = e;
  }
  return kept;
}

/** Page files of the folder listing that no entry names any more. */
export function stalePages(fileNames: readonly string[], entries: Record<string, AtlasEntry>): string[] {
  const named = new Set(Object.values(entries).map((e) => e.page));
  return fileNames.filter((n) => n.startsWith("page_") && n.endsWith(".png") && !named.has(n));
}

export interface EntryLookup {
  find(key: string): AtlasEntry | null;
}

/** Finds a requested key's entry: exact, normalised, joined to each base, or by its map-folder tail. */
export function entryLookup(entries: Record<string, AtlasEntry>, bases: readonly string[]): EntryLookup {
  const byNorm = new Map<string, AtlasEntry>();
  const byTail = new Map<string, AtlasEntry>();
  for (const [key, e] of Object.entries(entries)) {
    byNorm.set(normaliseKey(key), e);
    const tail = keyTail(key);
    if (tail !== null && !byTail.has(tail)) byTail.set(tail, e);
  }
  const usable = bases.filter((b) => b);
  return {
    find(key) {
      if (Object.prototype.hasOwnProperty.call(entries, key)) return entries[key];
      const hit = byNorm.get(normaliseKey(key));
      if (hit) return hit;
      if (!isAbsoluteHdPath(key.replace(/\\/g, "/"))) {
        for (const base of usable) {
          const joined = byNorm.get(normaliseKey(base.replace(/[\\/]+$/, "") + "/" + key));
          if (joined) return joined;
        }
      }
      const tail = keyTail(key);
      return (tail !== null && byTail.get(tail)) || null;
    },
  };
}
