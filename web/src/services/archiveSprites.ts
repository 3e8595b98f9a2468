// The archive index seen as archives and their sprites, for the pickers that choose a graphic:
// archive lists, one archive's sprite names, archive names resolved to files, and first-frame
// thumbnails from memory, the sprite cache or the archive itself.
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import { extractBloEntryChecked } from "./fileAccess";
import { archiveKeyOf, type ZpkIndexEntry } from "./mapViewerStore";
import { getCachedSprite, putCachedSprite, spriteCacheKey } from "./zpkCache";

export interface SpriteArchive {
  /** The archive's file name without ".blo", as graphics name it. */
  name: string;
  bloPath: string;
  spriteCount: number;
}

const byNameIgnoringCase = (a: string, b: string) => a.localeCompare(b, undefined, { sensitivity: "base" });

/** Object and floor archives ("o_", "f_") hold no item graphics, so pickers leave them out. */
export const isGraphicArchiveName = (name: string) => !/^[of]_/i.test(name);

/** The indexed archives that hold sprites, by name ignoring case, without object and floor archives. */
export function spriteArchives(index: ReadonlyMap<string, ZpkIndexEntry>): SpriteArchive[] {
  const entriesByArchive = new Map<string, Set<string>>();
  for (const entry of index.values()) {
    let names = entriesByArchive.get(entry.bloPath);
    if (!names) entriesByArchive.set(entry.bloPath, (names = new Set()));
    names.add(entry.entryName.toLowerCase());
  }
  return [...entriesByArchive]
    .map(([bloPath, names]) => ({ name: (bloPath.split(/[\\/]/).pop() ?? "").replace(/\.blo$/i, ""), bloPath, spriteCount: names.size }))
    .filter((a) => isGraphicArchiveName(a.name))
    .sort((a, b) => byNameIgnoringCase(a.name, b.name));
}

/** One archive's entry names without their extension (".zpk", or ".wav" for sounds), one per name ignoring case, sorted ignoring case. */
export function archiveSpriteNames(index: ReadonlyMap<string, ZpkIndexEntry>, bloPath: string, extension = "zpk"): string[] {
  const byLower = new Map<string, string>();
  const ending = new RegExp(`\\.${extension}$`, "i");
  for (const entry of index.values()) {
    if (entry.bloPath !== bloPath) continue;
    const name = entry.entryName.replace(ending, "");
    if (!byLower.has(name.toLowerCase())) byLower.set(name.toLowerCase(), name);
  }
  return [...byLower.values()].sort(byNameIgnoringCase);
}

/**
 * The archive file a graphic's archive name stands for: the indexed archive whose file name,
 * lower-cased and without ".blo", equals the name; failing that, the name inside `folder`.
 */
export function resolveArchivePath(index: ReadonlyMap<string, ZpkIndexEntry>, name: string, folder: string): string {
  const wanted = name.toLowerCase().replace(/\.blo$/, "");
  for (const entry of index.values()) if (archiveKeyOf(entry.bloPath) === wanted) return entry.bloPath;
  const file = /\.blo$/i.test(name) ? name : `${name}.blo`;
  return folder ? `${folder.replace(/[\\/]+$/, "")}/${file}` : file;
}

/** "None" (any case) or an empty name means no graphic. */
export const isNoGraphic = (name: string | undefined) => !name || name.trim() === "" || name.trim().toLowerCase() === "none";

export interface SpriteSourceDeps {
  extract(bloPath: string, entryName: string): Promise<Uint8Array>;
  getCached(key: string): Promise<ZpkSprite | null>;
  putCached(key: string, sprite: ZpkSprite): Promise<void>;
}

const realSources: SpriteSourceDeps = { extract: extractBloEntryChecked, getCached: getCachedSprite, putCached: putCachedSprite };

/** Extracts an entry as name + ".zpk" first (unless it already ends so), then as the plain name. */
export async function extractSpriteEntry(bloPath: string, entry: string, extract = realSources.extract): Promise<Uint8Array> {
  if (/\.zpk$/i.test(entry)) return extract(bloPath, entry);
  try {
    return await extract(bloPath, `${entry}.zpk`);
  } catch {
    return extract(bloPath, entry);
  }
}

/**
 * Parsed sprites by archive and entry: an in-memory map first, then the sprite cache, then the
 * archive itself; what is parsed goes into both. A failed load answers null and is tried again
 * next time.
 */
export function createSpriteSource(deps: SpriteSourceDeps = realSources) {
  const parsed = new Map<string, ZpkSprite>();
  return async function spriteOf(bloPath: string, entry: string): Promise<ZpkSprite | null> {
    const key = spriteCacheKey(bloPath, entry.toLowerCase());
    const known = parsed.get(key);
    if (known) return known;
    let sprite = await deps.getCached(key);
    if (!sprite) {
      try {
        sprite = ZPKParser.safeParse(await extractSpriteEntry(bloPath, entry, deps.extract));
      } catch {
        return null;
      }
      if (!sprite) return null;
      void deps.putCached(key, sprite);
    }
    parsed.set(key, sprite);
    return sprite;
  };
}

export const spriteOf = createSpriteSource();
