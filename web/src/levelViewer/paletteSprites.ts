// Sprites of the palette's cells: a page-wide memory cache in front of the persistent sprite cache,
// extraction and off-thread parsing; and a frame drawn through its palette for a thumbnail.
import type { ZpkSprite } from "../formats/zpk";
import { extractBloEntryChecked } from "../services/fileAccess";
import { getCachedSprite, putCachedSprite, spriteCacheKey } from "../services/zpkCache";
import { parseZpkOffThread } from "../services/zpkParsePool";

export type LoadFailure = "empty" | "parse" | "network";
export type SpriteLoad = { sprite: ZpkSprite } | { error: LoadFailure };

export interface SpriteLoadDeps {
  getCached(key: string): Promise<ZpkSprite | null>;
  putCached(key: string, sprite: ZpkSprite): Promise<void>;
  extract(bloPath: string, entryName: string): Promise<Uint8Array>;
  parse(bytes: Uint8Array): Promise<ZpkSprite | null>;
}

export const backendSpriteLoadDeps: SpriteLoadDeps = {
  getCached: (key) => getCachedSprite(key).catch(() => null),
  putCached: (key, sprite) => putCachedSprite(key, sprite).catch(() => {}),
  extract: extractBloEntryChecked,
  parse: (bytes) => parseZpkOffThread(bytes),
};

export function createPaletteSpriteLoader(deps: SpriteLoadDeps = backendSpriteLoadDeps) {
  const memory = new Map<string, ZpkSprite>();
  return {
    peek: (bloPath: string, entryName: string) => memory.get(spriteCacheKey(bloPath, entryName)) ?? null,
    async load(bloPath: string, entryName: string): Promise<SpriteLoad> {
      const key = spriteCacheKey(bloPath, entryName);
      const known = memory.get(key);
      if (known) return { sprite: known };
      try {
        const cached = await deps.getCached(key);
        if (cached) {
          memory.set(key, cached);
          return { sprite: cached };
        }
        const bytes = await deps.extract(bloPath, entryName);
        if (!bytes || bytes.length === 0) return { error: "empty" };
        const sprite = await deps.parse(bytes);
        if (!sprite) return { error: "parse" };
        memory.set(key, sprite);
        void deps.putCached(key, sprite);
        return { sprite };
      } catch {
        console.warn(`Failed to load ZPK: ${bloPath}/${entryName}`);
        return { error: "network" };
      }
    },
  };
}

export const paletteSprites = createPaletteSpriteLoader();

export type ThumbResult = { image: { width: number; height: number; data: Uint8ClampedArray } } | { problem: string };

/** The frame in its palette's colours, index 0 transparent; or why it cannot be drawn (the tooltip's tail). */
export function frameThumbnail(sprite: ZpkSprite, frameIndex: number): ThumbResult {
  if (!sprite.palette || sprite.palette.length === 0) return { problem: "No palette in ZPK" };
  if (sprite.frames.length === 0) return { problem: "No frames in ZPK" };
  const frame = sprite.frames[frameIndex];
  if (!frame) return { problem: `Frame ${frameIndex} out of range` };
  const width = frame.width || sprite.header.width;
  const height = frame.height || sprite.header.height;
  if (width <= 0 || height <= 0) return { problem: "Frame has 0x0 dimensions" };
  if (!frame.pixels || frame.pixels.length === 0) return { problem: "No pixel data in frame" };
  const data = new Uint8ClampedArray(width * height * 4);
  const n = Math.min(width * height, frame.pixels.length);
  for (let i = 0; i < n; i++) {
    const index = frame.pixels[i];
    if (index === 0) continue;
    const c = sprite.palette[index] ?? 0;
    data[i * 4] = (c >>> 16) & 255;
    data[i * 4 + 1] = (c >>> 8) & 255;
    data[i * 4 + 2] = c & 255;
    data[i * 4 + 3] = 255;
  }
  return { image: { width, height, data } };
}

export const failureTooltip = (label: string, reason: LoadFailure) => `${label} - Load failed (${reason})`;
