// HD art of the map: which HD image (by its asset mapping) stands for a floor or map-object sprite,
// where that image's file lies, the parts of a floor image that cover a tile (the image repeats over
// its logical size across the world), and where an object's image is drawn.
import { resolveHdCandidatePaths } from "./hdPaths";

/** What the renderer needs of an asset mapping. */
export interface HdArtMapping {
  upscaledAssetPath: string;
  scaleFactor: number;
  offsetX: number;
  offsetY: number;
  targetWidth?: number;
  targetHeight?: number;
}

export type HdMappingLookup = (bloFileName: string, zpkName: string, frameIndex?: number) => HdArtMapping | undefined;

const withExtension = (name: string, ext: string) => (name.toLowerCase().endsWith(ext) ? name : name + ext);

/** The mapping of a sprite as a level names it (the archive and entry may lack ".blo" and ".zpk"). */
export function hdMappingOf(lookup: HdMappingLookup, archive: string, entry: string, frame?: number): HdArtMapping | null {
  const m = lookup(withExtension(archive, ".blo"), withExtension(entry, ".zpk"), frame);
  return m && m.upscaledAssetPath ? m : null;
}

/** The first candidate file of a mapped image that exists; null when none does. */
export async function findHdFile(path: string, bases: readonly string[], exists: (p: string) => Promise<boolean>): Promise<string | null> {
  for (const candidate of resolveHdCandidatePaths(path, bases)) if (await exists(candidate).catch(() => false)) return candidate;
  return null;
}

/** A floor's HD image laid over the world: it repeats every `width` x `height` world pixels from its offset. */
export interface HdFloorArt<I> {
  image: I;
  imageWidth: number;
  imageHeight: number;
  /** Logical size in world pixels. */
  width: number;
  height: number;
  offsetX: number;
  offsetY: number;
}

/** The logical size of a floor's HD image: the legacy sprite's size times the mapping's scale, at least 16. */
export function hdFloorSize(spriteWidth: number, spriteHeight: number, m: HdArtMapping): { width: number; height: number } {
  const scale = Number.isFinite(m.scaleFactor) && m.scaleFactor > 0 ? m.scaleFactor : 1;
  return { width: Math.max(16, spriteWidth * scale), height: Math.max(16, spriteHeight * scale) };
}

/** One piece of a tile: a rectangle of the image (image pixels) and where it lands in the tile (world pixels from its corner). */
export interface TilePiece { sx: number; sy: number; sw: number; sh: number; dx: number; dy: number; dw: number; dh: number }

/** Splits a span of `len` world pixels from `start` at the edges of a texture that repeats every `size`. */
function spans(start: number, len: number, size: number): { from: number; at: number; len: number }[] {
  const out = [];
  let at = 0;
  while (at < len) {
    const from = ((((start + at) % size) + size) % size);
    const n = Math.min(len - at, size - from);
    out.push({ from, at, len: n });
    at += n;
  }
  return out;
}

/** The parts of the HD image that cover the world rectangle (x, y, w, h), split where the image repeats. */
export function hdTilePieces(art: Omit<HdFloorArt<unknown>, "image">, x: number, y: number, w: number, h: number): TilePiece[] {
  const kx = art.imageWidth / art.width, ky = art.imageHeight / art.height;
  const out: TilePiece[] = [];
  for (const row of spans(y - art.offsetY, h, art.height))
    for (const col of spans(x - art.offsetX, w, art.width))
      out.push({ sx: col.from * kx, sy: row.from * ky, sw: col.len * kx, sh: row.len * ky, dx: col.at, dy: row.at, dw: col.len, dh: row.len });
  return out;
}

/**
 * Where an object's HD image is drawn, in world pixels: over the legacy frame's box (x, y, w, h) at the
 * mapping's target size (else the box's size), centred on the box and moved back by the mapping's
 * offset (HD pixels, so divided by its scale): auto-align records how far the HD art's opaque centre
 * lies from the legacy frame's.
 */
export function hdObjectBox(box: { x: number; y: number; w: number; h: number }, m: HdArtMapping): { x: number; y: number; w: number; h: number } {
  const scale = Number.isFinite(m.scaleFactor) && m.scaleFactor > 0 ? m.scaleFactor : 1;
  const w = m.targetWidth && m.targetWidth > 0 ? m.targetWidth / scale : box.w;
  const h = m.targetHeight && m.targetHeight > 0 ? m.targetHeight / scale : box.h;
  return { x: box.x + (box.w - w) / 2 - m.offsetX / scale, y: box.y + (box.h - h) / 2 - m.offsetY / scale, w, h };
}
