// The worker's archives and art keys. Archives are read once over the roots (first hit wins) and
// indexed by trimmed, lower-cased entry name; sprites come only from archives of root 0. An art
// key names a sprite's look: its first frame's RGB pixels and size, else its raw bytes, else its
// name, so identical art in different archives can share one floor.
import { BLOParser, ZPKParser, ZpkFlags, type ZpkSprite } from "../formats/zpk";
import type { AssetRequester } from "./protocol";

export interface BlobEntry {
  name: string;
  offset: number;
  size: number;
}

export interface BlobRecord {
  name: string;
  bytes: Uint8Array;
  root: number;
  entries: Map<string, BlobEntry>;
}

const entryKey = (name: string) => name.trim().toLowerCase();
const blobKey = (name: string) => name.trim().toLowerCase();

export async function sha1Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-1", bytes as Uint8Array<ArrayBuffer>);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

/** The first frame as RGB, three bytes a pixel; pixels that are not solid, or have no palette entry, are black. */
export function firstFrameRgb(sprite: ZpkSprite): { rgb: Uint8Array; width: number; height: number } | null {
  const frame = sprite.frames[0];
  if (!frame) return null;
  const n = frame.width * frame.height;
  const rgb = new Uint8Array(n * 3);
  const opaqueZero = (sprite.header.compressionFlags & ZpkFlags.NoCompression) !== 0;
  for (let i = 0; i < n; i++) {
    const index = frame.pixels[i];
    const colour = sprite.palette[index];
    if ((index === 0 && !opaqueZero) || colour === undefined) continue;
    rgb[i * 3] = (colour >>> 16) & 255;
    rgb[i * 3 + 1] = (colour >>> 8) & 255;
    rgb[i * 3 + 2] = colour & 255;
  }
  return { rgb, width: frame.width, height: frame.height };
}

/** The sprite in an entry's bytes; null when they do not parse as one. */
export function parseQuietly(raw: Uint8Array): ZpkSprite | null {
  try {
    return ZPKParser.parse(raw);
  } catch {
    return null;
  }
}

export async function artKeyOfBytes(raw: Uint8Array): Promise<string> {
  const sprite = parseQuietly(raw);
  const frame = sprite ? firstFrameRgb(sprite) : null;
  if (!frame) return `bytes:${await sha1Hex(raw)}`;
  const size = new TextEncoder().encode(`${frame.width}x${frame.height}`);
  const hashed = new Uint8Array(frame.rgb.length + size.length);
  hashed.set(frame.rgb);
  hashed.set(size, frame.rgb.length);
  return `px:${await sha1Hex(hashed)}`;
}

export interface BlobStore {
  preload(names: Iterable<string>, onEach?: (index: number, total: number) => void): Promise<void>;
  has(name: string): boolean;
  get(name: string): BlobRecord;
  entryBytes(blob: string, entry: string): Uint8Array | null;
  sprite(blob: string, entry: string): ZpkSprite | null;
  artKey(blob: string, entry: string): Promise<string>;
}

export function createBlobStore(assets: Pick<AssetRequester, "readFile">): BlobStore {
  const blobs = new Map<string, BlobRecord | null>();
  const sprites = new Map<string, ZpkSprite | null>();
  const artKeys = new Map<string, Promise<string>>();

  const load = async (name: string) => {
    const found = await assets.readFile(name).catch(() => null);
    if (!found) return null;
    try {
      const directory = BLOParser.parse(found.bytes);
      const entries = new Map<string, BlobEntry>();
      for (const e of directory.entries) if (!entries.has(entryKey(e.name))) entries.set(entryKey(e.name), e);
      return { name, bytes: found.bytes, root: found.root, entries };
    } catch {
      return null;
    }
  };

  const store: BlobStore = {
    async preload(names, onEach) {
      const wanted = [...new Set([...names].filter((n) => n && !blobs.has(blobKey(n))))];
      for (let i = 0; i < wanted.length; i++) {
        onEach?.(i + 1, wanted.length);
        const key = blobKey(wanted[i]);
        if (!blobs.has(key)) blobs.set(key, await load(wanted[i]));
      }
    },
    has: (name) => Boolean(blobs.get(blobKey(name))),
    get(name) {
      const key = blobKey(name);
      if (!blobs.has(key)) throw new Error(`megamap BlobStore: blob not preloaded: ${name}`);
      const found = blobs.get(key);
      if (!found) throw new Error(`megamap BlobStore: blob not found: ${name}`);
      return found;
    },
    entryBytes(blob, entry) {
      const record = blobs.get(blobKey(blob));
      const e = record?.entries.get(entryKey(entry));
      if (!record || !e || e.offset + e.size > record.bytes.length) return null;
      return record.bytes.subarray(e.offset, e.offset + e.size);
    },
    sprite(blob, entry) {
      const key = `${blobKey(blob)}|${entryKey(entry)}`;
      if (!sprites.has(key)) {
        const record = blobs.get(blobKey(blob));
        const bytes = record && record.root === 0 ? store.entryBytes(blob, entry) : null;
        sprites.set(key, bytes ? parseQuietly(bytes) : null);
      }
      return sprites.get(key) ?? null;
    },
    artKey(blob, entry) {
      const key = `${blobKey(blob)}|${entryKey(entry)}`;
      let found = artKeys.get(key);
      if (!found) {
        const bytes = store.entryBytes(blob, entry);
        found = bytes ? artKeyOfBytes(bytes) : Promise.resolve(`name:${blob.toLowerCase()}|${entry.toLowerCase()}`);
        artKeys.set(key, found);
      }
      return found;
    },
  };
  return store;
}
