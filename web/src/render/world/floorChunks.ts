// Floor tiles and static objects baked into square chunk textures (CPU path, plain RGBA buffers).
import { ZpkFlags, type ZpkSprite } from "../../formats/zpk";
import { bakeColourTable, blitFrame, plausibleSize } from "./spriteBake";

export const TILE = 16;
export const CHUNK_TILES = 32;
export const CHUNK_PX = TILE * CHUNK_TILES;
export const CHUNK_TEX = CHUNK_PX + 2;

export const darken = (c: number) => (c * 237 + 128) >> 8;

/** Darkens every non-transparent pixel in place. */
export function darkenRgba(data: Uint8ClampedArray) {
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) continue;
    data[i] = darken(data[i]);
    data[i + 1] = darken(data[i + 1]);
    data[i + 2] = darken(data[i + 2]);
  }
}

export const chunkKey = (col: number, row: number) => col * 10000 + row;

/** Chunks an entity at (x, y) of the given size touches. */
export function entityChunkSpan(x: number, y: number, w: number, h: number) {
  return {
    c0: Math.floor((x - 1) / CHUNK_PX), c1: Math.floor((x + w - 1 + 1) / CHUNK_PX),
    r0: Math.floor((y - 1) / CHUNK_PX), r1: Math.floor((y + h - 1 + 1) / CHUNK_PX),
  };
}

export interface Rgba { width: number; height: number; data: Uint8ClampedArray }

export interface ObjectFrameEntry extends Rgba {
  frameWidth: number; frameHeight: number; blitMode: number; hasLight: boolean; lightBlend: boolean; bytes: number;
}

/** Warns once per (frame count, index) when a frame index is clamped. */
export class FrameClampWarner {
  private seen = new Set<string>();
  constructor(private warn: (m: string) => void = (m) => console.warn(m)) {}
  clamp(index: number, count: number): number {
    const clamped = Math.max(0, Math.min(count - 1, Math.trunc(index) || 0));
    if (clamped !== index) {
      const key = `${count}|${index}`;
      if (!this.seen.has(key)) {
        this.seen.add(key);
        this.warn(`[lvlChunkRenderer] frame ${index} out of range (${count} frames) — clamped to ${clamped}`);
      }
    }
    return clamped;
  }
}

/**
 * One sprite frame as a chunk-ready texture: the logical-size frame inside a 1-px border that
 * repeats the outermost rows, columns and corners. Null for empty or implausibly sized sprites.
 */
export function objectFrameEntry(sprite: ZpkSprite, frameIndex: number, warner: FrameClampWarner): ObjectFrameEntry | null {
  const h = sprite.header;
  if (!sprite.frames.length || !plausibleSize(h.width, h.height)) return null;
  const frame = sprite.frames[warner.clamp(frameIndex, sprite.frames.length)];
  const hasLight = h.lightCount > 0;
  const lightBlend = hasLight && h.maxSolidIndex <= 1;
  const table = bakeColourTable(h, sprite.palette);
  const W = h.width + 2, H = h.height + 2;
  const data = new Uint8ClampedArray(W * H * 4);
  const noCompression = (h.compressionFlags & ZpkFlags.NoCompression) !== 0;
  if (noCompression) {
    const v = sprite.palette[0] ?? 0;
    for (let y = 1; y <= h.height; y++)
      for (let x = 1; x <= h.width; x++) {
        const o = (y * W + x) * 4;
        data[o] = (v >>> 16) & 255; data[o + 1] = (v >>> 8) & 255; data[o + 2] = v & 255; data[o + 3] = 255;
      }
  }
  blitFrame(frame, h.width, h.height, table, noCompression, data, W, 1, 1);
  darkenRgba(data);
  const copy = (dx: number, dy: number, sx: number, sy: number) => data.copyWithin((dy * W + dx) * 4, (sy * W + sx) * 4, (sy * W + sx) * 4 + 4);
  for (let x = 1; x <= h.width; x++) { copy(x, 0, x, 1); copy(x, H - 1, x, H - 2); }
  for (let y = 0; y < H; y++) { copy(0, y, 1, y); copy(W - 1, y, W - 2, y); }
  return { width: W, height: H, data, frameWidth: h.width, frameHeight: h.height, blitMode: h.blitMode, hasLight, lightBlend, bytes: W * H * 4 };
}

export interface ChunkLevel {
  /** Size in tiles. */
  width: number; height: number; offsetX: number; offsetY: number;
  /** Floor id of a tile (0 = empty). */
  floorAt(tx: number, ty: number): number;
  terrainAt(tx: number, ty: number): number;
  /** Content size in tiles; terrain 0 outside it is not drawn. */
  contentWidth: number; contentHeight: number;
  overrideFloors?: ReadonlySet<number>;
}

export interface ChunkEntity { x: number; y: number; entry: Rgba; alpha: number; lightBlend: boolean }

/** Whether any tile of the chunk has a terrain in the set. */
export function chunkHoldsTerrain(level: ChunkLevel, col: number, row: number, set: ReadonlySet<number>): boolean {
  for (let ty = row * CHUNK_TILES; ty < (row + 1) * CHUNK_TILES; ty++)
    for (let tx = col * CHUNK_TILES; tx < (col + 1) * CHUNK_TILES; tx++)
      if (tx >= 0 && ty >= 0 && tx < level.width && ty < level.height && set.has(level.terrainAt(tx, ty))) return true;
  return false;
}

/** Bakes one chunk (514 × 514 with its 1-px border) on the CPU. */
export function bakeChunk(level: ChunkLevel, col: number, row: number, floors: ReadonlyMap<number, Rgba>, entities: readonly ChunkEntity[] = []) {
  const S = CHUNK_TEX;
  const data = new Uint8ClampedArray(S * S * 4);
  const ov = level.overrideFloors;
  let transparent = false;
  if (ov?.size)
    for (let ty = row * CHUNK_TILES; ty < (row + 1) * CHUNK_TILES && !transparent; ty++)
      for (let tx = col * CHUNK_TILES; tx < (col + 1) * CHUNK_TILES; tx++)
        if (tx >= 0 && ty >= 0 && tx < level.width && ty < level.height && ov.has(level.floorAt(tx, ty))) { transparent = true; break; }
  if (!transparent) for (let i = 3; i < data.length; i += 4) data[i] = 255;
  const originX = col * CHUNK_PX - 1, originY = row * CHUNK_PX - 1;
  for (let ly = -1; ly <= CHUNK_TILES; ly++) {
    for (let lx = -1; lx <= CHUNK_TILES; lx++) {
      const tx = col * CHUNK_TILES + lx, ty = row * CHUNK_TILES + ly;
      if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) continue;
      const id = level.floorAt(tx, ty);
      if (!id || ov?.has(id)) continue;
      if (level.terrainAt(tx, ty) === 0 && (tx >= level.contentWidth || ty >= level.contentHeight)) continue;
      const tex = floors.get(id);
      if (!tex || !tex.width || !tex.height) continue;
      const wx0 = tx * TILE, wy0 = ty * TILE;
      const is16 = tex.width === TILE && tex.height === TILE;
      for (let py = 0; py < TILE; py++) {
        const dy = wy0 + py - originY;
        if (dy < 0 || dy >= S) continue;
        const sy = is16 ? py : (((wy0 + py + level.offsetY * TILE) % tex.height) + tex.height) % tex.height;
        for (let px = 0; px < TILE; px++) {
          const dx = wx0 + px - originX;
          if (dx < 0 || dx >= S) continue;
          const sx = is16 ? px : (((wx0 + px + level.offsetX * TILE) % tex.width) + tex.width) % tex.width;
          const s = (sy * tex.width + sx) * 4;
          blend(data, (dy * S + dx) * 4, tex.data, s, 1, false);
        }
      }
    }
  }
  for (const e of entities) {
    const a = Math.min(1, Math.max(0, e.alpha));
    for (let y = 0; y < e.entry.height; y++) {
      const dy = e.y + y - originY;
      if (dy < 0 || dy >= S) continue;
      for (let x = 0; x < e.entry.width; x++) {
        const dx = e.x + x - originX;
        if (dx < 0 || dx >= S) continue;
        blend(data, (dy * S + dx) * 4, e.entry.data, (y * e.entry.width + x) * 4, a, e.lightBlend);
      }
    }
  }
  return { width: S, height: S, data, transparent };
}

function blend(dst: Uint8ClampedArray, d: number, src: Uint8ClampedArray, s: number, alpha: number, screen: boolean) {
  const sa = (src[s + 3] / 255) * alpha;
  if (sa <= 0) return;
  const da = dst[d + 3] / 255;
  const oa = sa + da * (1 - sa);
  for (let c = 0; c < 3; c++) {
    const sc = src[s + c], dc = dst[d + c];
    const top = screen ? 255 - ((255 - sc) * (255 - dc)) / 255 : sc;
    dst[d + c] = oa > 0 ? Math.round((top * sa + dc * da * (1 - sa)) / oa) : 0;
  }
  dst[d + 3] = Math.round(oa * 255);
}
