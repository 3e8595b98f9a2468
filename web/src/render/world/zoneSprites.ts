// Sprites of a zone: entries taken out of the zone's archives through the back end, parsed, baked
// into RGBA frames and kept in the persistent frame cache, with the loading progress texts.
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";
import type { FrameCache } from "./frameCache";
import { frameCacheKey } from "./frameCache";
import { bakeSprite, fromCacheRecord, toCacheRecord, type BakedSprite } from "./spriteTextures";

export interface SpriteRef {
  archive: string;
  entry: string;
  lightPermutation?: number;
  hsv?: { h: number; s: number; v: number };
}

/** Key of a baked sprite: the frame cache's key (archive, entry, light permutation, HSV). */
export const bakedKey = (r: SpriteRef) => frameCacheKey(r.archive, r.entry, { lightPermutation: r.lightPermutation, hsv: r.hsv });
/** Key of the parsed entry: archive and entry joined by "::". */
export const entryKey = (archive: string, entry: string) => `${archive.toLowerCase()}::${entry.toLowerCase()}`;

/** Placeholder archive names that never name a file. */
const NO_ARCHIVE = new Set(["", "none", "none.blo", ".blo"]);
export const usableRef = (archive: string | null | undefined, entry: string | null | undefined) =>
  !!archive && !!entry && !NO_ARCHIVE.has(archive.trim().toLowerCase());

/** Where entry bytes come from: one answer per request, the bytes or the error. */
export interface SpriteSource {
  extract(requests: readonly { archive: string; entry: string }[]): Promise<(Uint8Array | Error)[]>;
}

/** Object and vehicle files may name archives and entries without their extensions. */
export const withExtension = (name: string, ext: string) => (/\.[a-z0-9]{1,4}$/i.test(name) ? name : name + ext);

/**
 * Archive paths by lower-cased file name (levels and vehicle files name archives without regard
 * to case), from the scans of several folders in order: a name found in an earlier folder wins.
 */
export function archivesByName(scans: readonly (readonly { name: string; path: string }[])[]): Map<string, string> {
  const byName = new Map<string, string>();
  for (const found of scans) for (const f of found) if (!byName.has(f.name.toLowerCase())) byName.set(f.name.toLowerCase(), f.path);
  return byName;
}

/**
 * Entries of the zone's archives through the back end's batch extraction. An archive is looked
 * for in the zone folder first, then in `sharedFolders` (where the game keeps the archives that
 * many zones use); a folder that cannot be scanned adds nothing.
 */
export function backendSpriteSource(folder: string, sharedFolders: readonly string[] = []): SpriteSource {
  let names: Promise<Map<string, string>> | null = null;
  return {
    async extract(requests) {
      const { getPlatformAsync } = await import("../../ipc/platform");
      const platform = await getPlatformAsync();
      names ??= Promise.all(
        [folder, ...sharedFolders.filter((f) => f && f !== folder)].map((f) => platform.scanBloDirectory(f).catch(() => [])),
      ).then(archivesByName);
      const byName = await names;
      const batch = await Promise.all(
        requests.map(async (r, index) => {
          const archive = withExtension(r.archive, ".blo");
          return {
            // an absolute path names an archive outside the zone (the shield variants that ship with the application)
            blo_path: r.archive.startsWith("/") ? r.archive : byName.get(r.archive.toLowerCase()) ?? byName.get(archive.toLowerCase()) ?? (await platform.joinPath(folder, archive)),
            entry_name: withExtension(r.entry, ".zpk"),
            index,
          };
        }),
      );
      const out: (Uint8Array | Error)[] = requests.map((r) => new Error(`no answer for ${r.archive}::${r.entry}`));
      if (!batch.length) return out;
      for (const res of await platform.extractBloEntriesBatch(batch)) {
        if (res.index < 0 || res.index >= out.length) continue;
        out[res.index] = res.success && res.data ? res.data : new Error(res.error ?? "extraction failed");
      }
      return out;
    },
  };
}

const pause = () => new Promise<void>((r) => setTimeout(r, 0));

export class ZoneSprites {
  private baked = new Map<string, BakedSprite | null>();
  private parsed = new Map<string, ZpkSprite | null>();
  private warned = new Set<string>();
  /** Entries whose extraction or parse failed, with the error text. */
  readonly failures = new Map<string, string>();

  constructor(
    private source: SpriteSource,
    private cache: FrameCache | null = null,
    private status: (text: string | null) => void = () => {},
    private warn: (m: string) => void = (m) => console.warn(m),
  ) {}

  get(ref: SpriteRef): BakedSprite | null { return this.baked.get(bakedKey(ref)) ?? null; }
  parsedSprite(archive: string, entry: string): ZpkSprite | null { return this.parsed.get(entryKey(archive, entry)) ?? null; }
  has(ref: SpriteRef) { return this.baked.has(bakedKey(ref)); }

  /**
   * Loads and bakes the sprites not loaded yet: cached bakes first, then one extraction batch for the
   * rest. `needParsed` entries are always parsed too (team recolouring needs the palette indices).
   */
  async load(refs: readonly SpriteRef[], needParsed: readonly SpriteRef[] = []): Promise<void> {
    const todo = new Map<string, SpriteRef>();
    for (const r of refs) if (usableRef(r.archive, r.entry) && !this.baked.has(bakedKey(r))) todo.set(bakedKey(r), r);
    const keys = [...todo.keys()];
    if (keys.length && this.cache) {
      this.status("Reading sprite cache");
      const records = await this.cache.getMany(keys);
      records.forEach((rec, i) => {
        const s = rec ? fromCacheRecord(rec) : null;
        if (s) { this.baked.set(keys[i], s); todo.delete(keys[i]); }
      });
    }
    const wanted = new Map<string, { archive: string; entry: string }>();
    for (const r of [...todo.values(), ...needParsed])
      if (usableRef(r.archive, r.entry) && !this.parsed.has(entryKey(r.archive, r.entry))) wanted.set(entryKey(r.archive, r.entry), { archive: r.archive, entry: r.entry });
    if (wanted.size) {
      this.status("Extracting ZPK assets...");
      const list = [...wanted.values()];
      let answers: (Uint8Array | Error)[];
      try {
        answers = await this.source.extract(list);
      } catch (err) {
        answers = list.map(() => (err instanceof Error ? err : new Error(String(err))));
      }
      list.forEach((r, i) => {
        const key = entryKey(r.archive, r.entry);
        const a = answers[i];
        try {
          if (!(a instanceof Uint8Array)) throw a ?? new Error("no answer");
          this.parsed.set(key, ZPKParser.parse(a));
          this.failures.delete(key);
        } catch (err) {
          this.parsed.set(key, null);
          const text = err instanceof Error ? err.message : String(err);
          this.failures.set(key, text);
          if (!this.warned.has(key)) { this.warned.add(key); this.warn(`[Sprites] ${r.archive}::${r.entry} unavailable: ${text}`); }
        }
      });
    }
    if (todo.size) {
      this.status(`Rendering ${todo.size} new sprites...`);
      let n = 0;
      for (const [key, r] of todo) {
        const sprite = this.parsed.get(entryKey(r.archive, r.entry));
        let baked: BakedSprite | null = null;
        if (sprite) {
          baked = bakeSprite(sprite, { lightPermutation: r.lightPermutation, hsv: r.hsv });
          if (!baked) this.warn(`[bake] skipping sprite with implausible dims ${r.archive}::${r.entry} ${sprite.header.width}x${sprite.header.height}`);
          else void this.cache?.put(key, toCacheRecord(baked));
        }
        this.baked.set(key, baked);
        if (++n % 20 === 0) await pause();
      }
    }
  }

  /** Forgets failed entries so that a later `load` tries them again. */
  forgetFailed(ref: SpriteRef) {
    const k = entryKey(ref.archive, ref.entry);
    if (this.parsed.get(k) === null) this.parsed.delete(k);
    if (this.baked.get(bakedKey(ref)) === null) this.baked.delete(bakedKey(ref));
  }
}
