// Sprite frames baked for the world: whole logical-size RGBA frames, their chunk-ready entries, the
// trimmed records of the persistent frame cache, team recolouring, the bounded texture caches and the
// frame of a directional sprite.
import { ZpkFlags, type ZpkSprite } from "../../formats/zpk";
import { darkenRgba, type ObjectFrameEntry, type Rgba } from "./floorChunks";
import { FRAME_RECORD_VERSION, type FrameCacheRecord } from "./frameCache";
import { bakeColourTable, blitFrame, plausibleSize, type BakeOptions } from "./spriteBake";

/** A sprite baked into RGBA frames, with what drawing needs of its header. */
export interface BakedSprite {
  width: number; height: number; rowCount: number; columnCount: number; animTime: number;
  ySortAdjust: number; rowMeaning: number; blitMode: number; hasLight: boolean; lightBlend: boolean;
  frames: Rgba[];
}

/** Bakes every frame of a sprite at its logical size; null when the size is implausible or it has no frames. */
export function bakeSprite(sprite: ZpkSprite, o: BakeOptions = {}): BakedSprite | null {
  const h = sprite.header;
  if (!sprite.frames.length || !plausibleSize(h.width, h.height)) return null;
  const table = bakeColourTable(h, sprite.palette, o);
  const noCompression = (h.compressionFlags & ZpkFlags.NoCompression) !== 0;
  const frames = sprite.frames.map((frame) => {
    const data = new Uint8ClampedArray(h.width * h.height * 4);
    if (noCompression) for (let i = 0; i < data.length; i += 4) data.set(table.subarray(0, 4), i);
    blitFrame(frame, h.width, h.height, table, noCompression, data, h.width);
    return { width: h.width, height: h.height, data };
  });
  const hasLight = h.lightCount > 0;
  return {
    width: h.width, height: h.height, rowCount: Math.max(1, h.rowCount), columnCount: Math.max(1, h.columnCount),
    animTime: h.animationTime, ySortAdjust: (h.ySortAdjust << 16) >> 16, rowMeaning: h.rowMeaning, blitMode: h.blitMode,
    hasLight, lightBlend: hasLight && h.maxSolidIndex <= 1, frames,
  };
}

/** A baked frame as a chunk entry: darkened, inside a 1-px border repeating its edge. */
export function chunkEntryOf(s: BakedSprite, frame: Rgba): ObjectFrameEntry {
  const W = frame.width + 2, H = frame.height + 2;
  const data = new Uint8ClampedArray(W * H * 4);
  for (let y = 0; y < frame.height; y++) data.set(frame.data.subarray(y * frame.width * 4, (y + 1) * frame.width * 4), ((y + 1) * W + 1) * 4);
  darkenRgba(data);
  const copy = (dx: number, dy: number, sx: number, sy: number) => data.copyWithin((dy * W + dx) * 4, (sy * W + sx) * 4, (sy * W + sx) * 4 + 4);
  for (let x = 1; x <= frame.width; x++) { copy(x, 0, x, 1); copy(x, H - 1, x, H - 2); }
  for (let y = 0; y < H; y++) { copy(0, y, 1, y); copy(W - 1, y, W - 2, y); }
  return { width: W, height: H, data, frameWidth: frame.width, frameHeight: frame.height, blitMode: s.blitMode, hasLight: s.hasLight, lightBlend: s.lightBlend, bytes: W * H * 4 };
}

/** The smallest box holding every non-transparent pixel (an empty frame keeps a 0 × 0 box). */
function trim(f: Rgba): { ox: number; oy: number; w: number; h: number; pixels: Uint8ClampedArray } {
  let x0 = f.width, y0 = f.height, x1 = -1, y1 = -1;
  for (let y = 0; y < f.height; y++)
    for (let x = 0; x < f.width; x++)
      if (f.data[(y * f.width + x) * 4 + 3] !== 0) { if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y; }
  if (x1 < 0) return { ox: 0, oy: 0, w: 0, h: 0, pixels: new Uint8ClampedArray(0) };
  const w = x1 - x0 + 1, h = y1 - y0 + 1;
  const pixels = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) pixels.set(f.data.subarray(((y0 + y) * f.width + x0) * 4, ((y0 + y) * f.width + x1 + 1) * 4), y * w * 4);
  return { ox: x0, oy: y0, w, h, pixels };
}

/** The frame-cache record of a baked sprite (frames trimmed to their content). */
export function toCacheRecord(s: BakedSprite): FrameCacheRecord & { hasLight: boolean; lightBlend: boolean } {
  return {
    v: FRAME_RECORD_VERSION, frames: s.frames.map(trim), rowCount: s.rowCount, columnCount: s.columnCount, animTime: s.animTime,
    logicalWidth: s.width, logicalHeight: s.height, ySortAdjust: s.ySortAdjust, rowMeaning: s.rowMeaning, blitMode: s.blitMode,
    hasLight: s.hasLight, lightBlend: s.lightBlend,
  };
}

/** A baked sprite back from a cache record; null when the record's sizes are implausible. */
export function fromCacheRecord(r: FrameCacheRecord & { hasLight?: boolean; lightBlend?: boolean }): BakedSprite | null {
  const W = r.logicalWidth, H = r.logicalHeight;
  if (!plausibleSize(W, H) || !r.frames.length) return null;
  const frames: Rgba[] = [];
  for (const f of r.frames) {
    const data = new Uint8ClampedArray(W * H * 4);
    if (!(f.w >= 0 && f.h >= 0 && f.pixels && f.pixels.length >= f.w * f.h * 4)) return null;
    for (let y = 0; y < f.h; y++) {
      const ty = f.oy + y;
      if (ty < 0 || ty >= H) continue;
      for (let x = 0; x < f.w; x++) {
        const tx = f.ox + x;
        if (tx >= 0 && tx < W) data.set(f.pixels.subarray((y * f.w + x) * 4, (y * f.w + x) * 4 + 4), (ty * W + tx) * 4);
      }
    }
    frames.push({ width: W, height: H, data });
  }
  return {
    width: W, height: H, rowCount: Math.max(1, r.rowCount), columnCount: Math.max(1, r.columnCount), animTime: r.animTime,
    ySortAdjust: r.ySortAdjust, rowMeaning: r.rowMeaning, blitMode: r.blitMode, hasLight: !!r.hasLight, lightBlend: !!r.lightBlend, frames,
  };
}

export type TeamColours = readonly [number, number, number];
export const DEFAULT_TEAM_COLOURS: TeamColours = [0xc8c8c8, 0xa0a0a0, 0x787878];
/** First palette index and length of the three team-colour ramps. */
export const TEAM_RANGES: readonly (readonly [number, number])[] = [[1, 16], [17, 16], [33, 16]];

/**
 * Palette replacement of a soldier sprite for a team: each ramp takes the team colour, each entry
 * keeping its brightness relative to the brightest entry of its ramp.
 */
export function teamPaletteOverride(palette: Uint32Array, colours: TeamColours): Map<number, number> {
  const out = new Map<number, number>();
  const value = (v: number) => Math.max((v >>> 16) & 255, (v >>> 8) & 255, v & 255);
  TEAM_RANGES.forEach(([start, count], k) => {
    let top = 0;
    for (let i = start; i < start + count; i++) top = Math.max(top, value(palette[i] ?? 0));
    const c = colours[k] ?? DEFAULT_TEAM_COLOURS[k];
    for (let i = start; i < start + count; i++) {
      const f = top > 0 ? value(palette[i] ?? 0) / top : 1;
      const ch = (s: number) => Math.round(((c >>> s) & 255) * f);
      out.set(i, (ch(16) << 16) | (ch(8) << 8) | ch(0));
    }
  });
  return out;
}

/** Team-texture byte budget: 512 MB on desktop, 24 MB on touch devices. */
export const teamTextureBudget = (touch: boolean) => (touch ? 24 : 512) * 1024 * 1024;
/** Most HSV-shifted textures kept: 2048 on desktop, 256 on touch devices. */
export const hsvTextureLimit = (touch: boolean) => (touch ? 256 : 2048);
/** Pre-baking team textures stops at this share of the budget; the rest bakes on first use. */
export const PREBAKE_SHARE = 0.85;

/** A cache bounded by bytes and by entries; the least recently used go first, through `onEvict`. */
export class BoundedCache<V> {
  private map = new Map<string, { value: V; bytes: number }>();
  bytes = 0;
  constructor(
    readonly maxBytes: number,
    readonly maxEntries: number,
    private onEvict: (v: V, key: string) => void = () => {},
  ) {}
  get size() { return this.map.size; }
  get(key: string): V | undefined {
    const e = this.map.get(key);
    if (!e) return undefined;
    this.map.delete(key);
    this.map.set(key, e);
    return e.value;
  }
  has(key: string) { return this.map.has(key); }
  set(key: string, value: V, bytes: number) {
    const old = this.map.get(key);
    if (old) { this.map.delete(key); this.bytes -= old.bytes; if (old.value !== value) this.onEvict(old.value, key); }
    this.map.set(key, { value, bytes });
    this.bytes += bytes;
    for (const [k, e] of this.map) {
      if (this.bytes <= this.maxBytes && this.map.size <= this.maxEntries) break;
      if (k === key) continue;
      this.map.delete(k);
      this.bytes -= e.bytes;
      this.onEvict(e.value, k);
    }
  }
  /** Whether pre-baking may still add to the cache. */
  get prebakeRoom() { return this.bytes < this.maxBytes * PREBAKE_SHARE; }
  clear() {
    for (const [k, e] of this.map) this.onEvict(e.value, k);
    this.map.clear();
    this.bytes = 0;
  }
}

/** A failed key is tried again on demand, at most once per `everyMs`. */
export class RetryGate {
  private failedAt = new Map<string, number>();
  constructor(private everyMs = 1000) {}
  fail(key: string, now: number) { this.failedAt.set(key, now); }
  succeed(key: string) { this.failedAt.delete(key); }
  failed(key: string) { return this.failedAt.has(key); }
  mayTry(key: string, now: number): boolean {
    const t = this.failedAt.get(key);
    return t === undefined || now - t >= this.everyMs;
  }
}

/**
 * Frame of a directional sprite: with rows as directions (or several rows), the row is the heading's
 * sector, row 0 facing up and turning clockwise; the column is the animation column.
 */
export function directionalFrame(s: Pick<BakedSprite, "rowCount" | "columnCount" | "rowMeaning" | "frames">, heading: number, column: number): number {
  const rows = Math.max(1, s.rowCount), cols = Math.max(1, s.columnCount);
  let row = 0;
  if (rows > 1 && Number.isFinite(heading)) {
    const turn = (((heading + Math.PI / 2) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
    row = Math.round((turn / (2 * Math.PI)) * rows) % rows;
  }
  const col = Math.max(0, Math.min(cols - 1, Math.trunc(column) || 0));
  return Math.max(0, Math.min(s.frames.length - 1, row * cols + col));
}

/** Whether the sprite turns by its rows (so the drawn sprite is not rotated). */
export const turnsByRows = (s: Pick<BakedSprite, "rowCount" | "rowMeaning">) => s.rowMeaning === 1 || s.rowCount > 1;
