// The part of a level its minimap shows: the tiles with a floor, the placed objects within 10
// tiles of them (every object when no tile has a floor), grown by one tile; and the level cut to it.
import type { LvlLevel } from "../formats/lvl";

export interface TileBounds {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

const TILE = 16;
const ENTITY_REACH = 10;

export function minimapBounds(level: Pick<LvlLevel, "width" | "height" | "tiles" | "entities">): TileBounds | null {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let y = 0; y < level.height; y++) {
    const row = y * level.width;
    for (let x = 0; x < level.width; x++) {
      if ((level.tiles[row + x].bitsA & 127) === 0) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  const floors = x0 !== Infinity;
  const near = floors ? { x0: x0 - ENTITY_REACH, y0: y0 - ENTITY_REACH, x1: x1 + ENTITY_REACH, y1: y1 + ENTITY_REACH } : null;
  for (const e of level.entities) {
    const tx = Math.floor(e.x / TILE);
    const ty = Math.floor(e.y / TILE);
    if (near && (tx < near.x0 || tx > near.x1 || ty < near.y0 || ty > near.y1)) continue;
    x0 = Math.min(x0, tx);
    y0 = Math.min(y0, ty);
    x1 = Math.max(x1, tx);
    y1 = Math.max(y1, ty);
  }
  if (x0 === Infinity) return null;
  return { x0: Math.max(0, x0 - 1), y0: Math.max(0, y0 - 1), x1: Math.min(level.width - 1, x1 + 1), y1: Math.min(level.height - 1, y1 + 1) };
}

/** The level cut to the bounds: tiles copied by reference, offsets and entities moved with the cut. */
export function cropLevel(level: LvlLevel, b: TileBounds): LvlLevel {
  const width = b.x1 - b.x0 + 1;
  const height = b.y1 - b.y0 + 1;
  const tiles = new Array(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) tiles[y * width + x] = level.tiles[(y + b.y0) * level.width + x + b.x0];
  return {
    ...level,
    width,
    height,
    tiles,
    offsetX: level.offsetX + b.x0,
    offsetY: level.offsetY + b.y0,
    entities: level.entities.map((e) => ({ ...e, x: e.x - b.x0 * TILE, y: e.y - b.y0 * TILE })),
  };
}
