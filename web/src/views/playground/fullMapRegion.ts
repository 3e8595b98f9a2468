// The full-map overlay's region selection: a rectangle dragged over the map picture becomes the
// tile bounds of a map image export.
import type { MapImageRequest } from "../game/mapImageExport";

export interface Point {
  x: number;
  y: number;
}

/**
 * Corners in picture pixels (picture `box` px drawing a level of `tiles`) → tile bounds: floor for
 * the minimum, ceiling minus one for the maximum, kept within the level; null for an empty rectangle.
 */
export function regionFromDrag(a: Point, b: Point, box: { width: number; height: number }, tiles: { width: number; height: number }): MapImageRequest | null {
  if (box.width <= 0 || box.height <= 0 || tiles.width <= 0 || tiles.height <= 0) return null;
  const tx = (px: number) => (Math.min(box.width, Math.max(0, px)) / box.width) * tiles.width;
  const ty = (py: number) => (Math.min(box.height, Math.max(0, py)) / box.height) * tiles.height;
  const minTileX = Math.floor(tx(Math.min(a.x, b.x)));
  const minTileY = Math.floor(ty(Math.min(a.y, b.y)));
  const maxTileX = Math.min(tiles.width - 1, Math.ceil(tx(Math.max(a.x, b.x))) - 1);
  const maxTileY = Math.min(tiles.height - 1, Math.ceil(ty(Math.max(a.y, b.y))) - 1);
  if (maxTileX < minTileX || maxTileY < minTileY) return null;
  return { minTileX, minTileY, maxTileX, maxTileY };
}

/** How long the export modal stays after the export ends. */
export const EXPORT_MODAL_CLOSE_MS = 1500;
