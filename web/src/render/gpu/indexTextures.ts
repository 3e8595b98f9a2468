// Index textures of paletted sprite frames: one texel per pixel, red = palette index, alpha 0 for
// index 0 and 255 otherwise. A sheet's frames go into one atlas of cells when it fits the largest
// texture side, else each frame keeps its own texture.
import type { ZpkFrame } from "../../formats/zpk";

export const MAX_INDEX_TEXTURE_SIDE = 4096;

export interface IndexImage {
  width: number;
  height: number;
  /** RGBA bytes; empty for the empty texture. */
  data: Uint8Array;
}

export const EMPTY_INDEX_IMAGE: IndexImage = { width: 0, height: 0, data: new Uint8Array(0) };

const usableSide = (n: number) => Number.isInteger(n) && n > 0 && n <= MAX_INDEX_TEXTURE_SIDE;

function blitIndices(frame: ZpkFrame, cellW: number, cellH: number, data: Uint8Array, stride: number, left: number, top: number): void {
  for (let fy = 0; fy < frame.height; fy++) {
    const y = frame.y + fy;
    if (y < 0 || y >= cellH) continue;
    for (let fx = 0; fx < frame.width; fx++) {
      const x = frame.x + fx;
      if (x < 0 || x >= cellW) continue;
      const index = frame.pixels[fy * frame.width + fx] ?? 0;
      if (index === 0) continue;
      const o = ((top + y) * stride + left + x) * 4;
      data[o] = index;
      data[o + 3] = 255;
    }
  }
}

/** The index texture of a frame drawn at its offset in a width × height picture (the sprite's size). */
export function indexTextureOf(frame: ZpkFrame, width: number, height: number): IndexImage {
  if (!usableSide(width) || !usableSide(height)) return EMPTY_INDEX_IMAGE;
  const data = new Uint8Array(width * height * 4);
  blitIndices(frame, width, height, data, width, 0, 0);
  return { width, height, data };
}

export interface AtlasLayout {
  width: number;
  height: number;
  columns: number;
  rows: number;
}

/** Cells of `frameCount` frames in `columns` columns, or null when the atlas would be too large. */
export function atlasLayout(frameCount: number, cellW: number, cellH: number, columns: number): AtlasLayout | null {
  if (!usableSide(cellW) || !usableSide(cellH) || frameCount <= 0) return null;
  const cols = Math.max(1, Math.min(Math.trunc(columns) || 1, frameCount));
  const rows = Math.ceil(frameCount / cols);
  const width = cols * cellW, height = rows * cellH;
  if (width > MAX_INDEX_TEXTURE_SIDE || height > MAX_INDEX_TEXTURE_SIDE) return null;
  return { width, height, columns: cols, rows };
}

export interface SheetTextures {
  /** The atlas and each frame's cell in it, or null when the frames have textures of their own. */
  atlas: { image: IndexImage; cells: { x: number; y: number; w: number; h: number }[] } | null;
  /** Per-frame textures (only without an atlas). */
  frames: IndexImage[];
}

/** The index textures of a sheet: one atlas when it fits, else one texture per frame (with a warning). */
export function sheetIndexTextures(
  frames: readonly ZpkFrame[], width: number, height: number, columns: number, warn: (line: string) => void = (l) => console.warn(l),
): SheetTextures {
  const layout = atlasLayout(frames.length, width, height, columns);
  if (!layout) {
    if (usableSide(width) && usableSide(height) && frames.length > 0) {
      const cols = Math.max(1, Math.min(Math.trunc(columns) || 1, frames.length));
      warn(`[PaletteIndexFilter] Atlas size ${cols * width} x ${Math.ceil(frames.length / cols) * height} exceeds ${MAX_INDEX_TEXTURE_SIDE}; using one texture per frame`);
    }
    return { atlas: null, frames: frames.map((f) => indexTextureOf(f, width, height)) };
  }
  const data = new Uint8Array(layout.width * layout.height * 4);
  const cells = frames.map((f, i) => {
    const x = (i % layout.columns) * width, y = Math.floor(i / layout.columns) * height;
    blitIndices(f, width, height, data, layout.width, x, y);
    return { x, y, w: width, h: height };
  });
  return { atlas: { image: { width: layout.width, height: layout.height, data }, cells }, frames: [] };
}
