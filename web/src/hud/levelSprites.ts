// Loads the floor and object sprites of a level for the map panel: cached parsed sprites first,
// the rest through the binary batch render (floors frame 0 only, objects every frame); when that
// command fails, the raw entries are extracted in one batch and parsed here. References missing
// from the archive index are looked up in the directories of the index's archives.
import type { LvlLevel, SpriteReference } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import type { BatchEntryRequest } from "../ipc/desktopBackend";
import type { BatchEntryResult, BloArchiveListing } from "../ipc/rawDecoders";
import type { ZpkIndexEntry } from "../services/mapViewerStore";
import { decodeFrameBatch, type FrameBatchRequest } from "./frameBatch";
import type { SpriteRef } from "./spriteRefLookup";

export const OBJECT_INDEX_OFFSET = 100000;
const YIELD_EVERY = 20;
const PROGRESS_EVERY = 10;

export interface LevelSpriteDeps {
  lookup(ref: SpriteRef): ZpkIndexEntry | null;
  /** The page-wide parsed-sprite cache, keyed archive path + "::" + entry name. */
  cache: Map<string, ZpkSprite>;
  /** Every archive path the index knows, for references missing from it. */
  archivePaths(): string[];
  renderFramesBatch(requests: FrameBatchRequest[]): Promise<Uint8Array>;
  extractEntriesBatch(requests: BatchEntryRequest[]): Promise<BatchEntryResult[]>;
  readAllBloContents(paths: string[]): Promise<BloArchiveListing[]>;
  parseZpk(bytes: Uint8Array): ZpkSprite;
  progress(text: string): void;
  pause(): Promise<void>;
  log(...args: unknown[]): void;
  warn(...args: unknown[]): void;
}

export interface LevelSprites {
  floorSprites: Map<number, ZpkSprite>;
  objectSprites: Map<number, ZpkSprite>;
  cacheHits: number;
}

interface Wanted {
  index: number;
  entry: ZpkIndexEntry;
}

export const spriteCacheKeyOf = (e: ZpkIndexEntry) => `${e.bloPath}::${e.entryName}`;
const lower = (s: string) => s.toLowerCase().trim();
const bare = (s: string) => lower(s).replace(/\.zpk$/, "");
const archiveStem = (p: string) => lower(p.split(/[\\/]/).pop() ?? "").replace(/\.(blo|lvb)$/, "");

/** Finds references missing from the index in the directories of the index's archives (ZPK entries only). */
async function findInDirectories(missing: { index: number; ref: SpriteReference }[], deps: LevelSpriteDeps): Promise<Wanted[]> {
  if (missing.length === 0) return [];
  let listings: BloArchiveListing[];
  try {
    listings = await deps.readAllBloContents(deps.archivePaths());
  } catch (err) {
    deps.warn("[MapPanel] Reading the archive directories failed:", err);
    return [];
  }
  const found: Wanted[] = [];
  for (const { index, ref } of missing) {
    const want = bare(ref.id);
    const stem = archiveStem(ref.fileName ?? "");
    const candidates = listings.filter((l) => !stem || archiveStem(l.path) === stem);
    for (const listing of candidates.length > 0 ? candidates : listings) {
      const hit = listing.entries.find((e) => e.file_type === "zpk" && (lower(e.name) === lower(ref.id) || bare(e.name) === want));
      if (hit) {
        found.push({ index, entry: { bloPath: listing.path, entryName: hit.name } });
        break;
      }
    }
  }
  if (found.length > 0) deps.log(`[MapPanel] Resolved ${found.length} sprite references from archive directories`);
  return found;
}

async function renderBatch(wanted: Wanted[], deps: LevelSpriteDeps, assign: (index: number, entry: ZpkIndexEntry, sprite: ZpkSprite) => void) {
  const requests: FrameBatchRequest[] = wanted.map((w) => ({
    blo_path: w.entry.bloPath,
    entry_name: w.entry.entryName,
    index: w.index,
    frame_indices: w.index >= OBJECT_INDEX_OFFSET ? [] : [0],
  }));
  const byIndex = new Map(wanted.map((w) => [w.index, w.entry]));
  deps.progress("Extracting sprites...");
  const results = decodeFrameBatch(await deps.renderFramesBatch(requests));
  let done = 0;
  for (const r of results) {
    const entry = byIndex.get(r.index);
    if (entry && "sprite" in r) assign(r.index, entry, r.sprite);
    done++;
    if (done % PROGRESS_EVERY === 0) deps.progress(`Building sprites (${done}/${results.length})...`);
    if (done % YIELD_EVERY === 0) await deps.pause();
  }
}

async function extractBatch(wanted: Wanted[], deps: LevelSpriteDeps, assign: (index: number, entry: ZpkIndexEntry, sprite: ZpkSprite) => void) {
  const byIndex = new Map(wanted.map((w) => [w.index, w.entry]));
  deps.progress("Extracting sprites...");
  const results = await deps.extractEntriesBatch(wanted.map((w) => ({ blo_path: w.entry.bloPath, entry_name: w.entry.entryName, index: w.index })));
  let done = 0;
  for (const r of results) {
    const entry = byIndex.get(r.index);
    if (entry && r.success && r.data) {
      try {
        assign(r.index, entry, deps.parseZpk(r.data));
      } catch (err) {
        deps.warn(`[MapPanel] Could not parse ${entry.entryName}:`, err);
      }
    }
    done++;
    if (done % PROGRESS_EVERY === 0) deps.progress(`Building sprites (${done}/${results.length})...`);
    if (done % YIELD_EVERY === 0) await deps.pause();
  }
}

export async function loadLevelSprites(level: LvlLevel, deps: LevelSpriteDeps): Promise<LevelSprites> {
  const out: LevelSprites = { floorSprites: new Map(), objectSprites: new Map(), cacheHits: 0 };
  const assign = (index: number, entry: ZpkIndexEntry, sprite: ZpkSprite) => {
    deps.cache.set(spriteCacheKeyOf(entry), sprite);
    if (index >= OBJECT_INDEX_OFFSET) out.objectSprites.set(index - OBJECT_INDEX_OFFSET, sprite);
    else out.floorSprites.set(index, sprite);
  };
  const refs = [
    ...level.floors.map((ref, i) => ({ index: i, ref })),
    ...level.objects.map((ref, i) => ({ index: OBJECT_INDEX_OFFSET + i, ref })),
  ].filter(({ ref }) => ref && ref.id);

  const wanted: Wanted[] = [];
  const missing: { index: number; ref: SpriteReference }[] = [];
  for (const { index, ref } of refs) {
    const entry = deps.lookup({ archive: ref.fileName ?? "", entry: ref.id });
    if (entry) wanted.push({ index, entry });
    else missing.push({ index, ref });
  }
  wanted.push(...(await findInDirectories(missing, deps)));
  const floorRefs = refs.filter((r) => r.index < OBJECT_INDEX_OFFSET).length;
  if (floorRefs > 0 && !wanted.some((w) => w.index < OBJECT_INDEX_OFFSET))
    deps.warn("[MapPanel] No floor sprite reference resolved: map floors will not render");

  const toLoad: Wanted[] = [];
  for (const w of wanted) {
    const cached = deps.cache.get(spriteCacheKeyOf(w.entry));
    if (cached) {
      assign(w.index, w.entry, cached);
      out.cacheHits++;
    } else toLoad.push(w);
  }
  if (toLoad.length > 0) {
    try {
      await renderBatch(toLoad, deps, assign);
    } catch (err) {
      deps.warn("[MapPanel] Batch render failed, extracting the entries instead:", err);
      try {
        await extractBatch(toLoad, deps, assign);
      } catch (err2) {
        deps.warn("[MapPanel] Extracting the sprites failed:", err2);
      }
    }
  }
  const floorsWanted = wanted.filter((w) => w.index < OBJECT_INDEX_OFFSET).length;
  if (floorsWanted > 0 && out.floorSprites.size === 0) deps.warn(`[MapPanel] All ${floorsWanted} floor sprites failed to load`);
  const loaded = out.floorSprites.size + out.objectSprites.size;
  if (loaded < refs.length) deps.warn(`[MapPanel] ${refs.length - loaded} of ${refs.length} sprites are missing`);
  return out;
}
