// A source map's landmass crop (the largest connected body of blocked tiles, widened a little),
// the built-in crop overrides, and the insets from a rect's edges to its first walkable tiles.
import type { LvlLevel } from "../formats/lvl";
import type { TileRect } from "./megamapTables";

const BLOCK = 8;
const MIN_BLOCK_COUNT = 2;
const CROP_MARGIN = 10;

export interface Insets {
  insetL: number;
  insetR: number;
  insetT: number;
  insetB: number;
}

export const physicsOf = (bitsC: number) => bitsC & 31;
export const floorOf = (bitsA: number) => bitsA & 127;

/** Open ground a player can stand on: physics 0 over a real floor. */
export const isWalkable = (level: Pick<LvlLevel, "tiles">, index: number) => {
  const t = level.tiles[index];
  return physicsOf(t.bitsC) === 0 && floorOf(t.bitsA) > 0;
};

export function landmassCrop(level: Pick<LvlLevel, "width" | "height" | "tiles">): TileRect {
  const { width, height } = level;
  const bw = Math.ceil(width / BLOCK);
  const bh = Math.ceil(height / BLOCK);
  const counts = new Uint32Array(bw * bh);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (physicsOf(level.tiles[y * width + x].bitsC) !== 0) counts[Math.floor(y / BLOCK) * bw + Math.floor(x / BLOCK)]++;
    }
  }
  const seen = new Uint8Array(bw * bh);
  let best: { total: number; bx0: number; by0: number; bx1: number; by1: number } | null = null;
  for (let start = 0; start < counts.length; start++) {
    if (seen[start] || counts[start] < MIN_BLOCK_COUNT) continue;
    const group = { total: 0, bx0: bw, by0: bh, bx1: -1, by1: -1 };
    const stack = [start];
    seen[start] = 1;
    while (stack.length > 0) {
      const b = stack.pop()!;
      const bx = b % bw;
      const by = Math.floor(b / bw);
      group.total += counts[b];
      group.bx0 = Math.min(group.bx0, bx);
      group.by0 = Math.min(group.by0, by);
      group.bx1 = Math.max(group.bx1, bx);
      group.by1 = Math.max(group.by1, by);
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const nx = bx + dx;
          const ny = by + dy;
          if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) continue;
          const n = ny * bw + nx;
          if (seen[n] || counts[n] < MIN_BLOCK_COUNT) continue;
          seen[n] = 1;
          stack.push(n);
        }
      }
    }
    if (!best || group.total > best.total) best = group;
  }
  if (!best) return { x0: 0, y0: 0, x1: width - 1, y1: height - 1 };
  return {
    x0: Math.max(0, best.bx0 * BLOCK - CROP_MARGIN),
    y0: Math.max(0, best.by0 * BLOCK - CROP_MARGIN),
    x1: Math.min(width - 1, (best.bx1 + 1) * BLOCK - 1 + CROP_MARGIN),
    y1: Math.min(height - 1, (best.by1 + 1) * BLOCK - 1 + CROP_MARGIN),
  };
}

export function applyCropOverride(crop: TileRect, override: Partial<TileRect> | undefined, level: Pick<LvlLevel, "width" | "height">): TileRect {
  if (!override) return crop;
  const next = { ...crop, ...override };
  next.x1 = Math.min(next.x1, level.width - 1);
  next.y1 = Math.min(next.y1, level.height - 1);
  return next;
}

/** Columns or rows from each edge of `rect` to the first one holding a walkable tile. */
export function insetsOf(level: Pick<LvlLevel, "width" | "tiles">, rect: TileRect): Insets {
  const w = rect.x1 - rect.x0 + 1;
  const h = rect.y1 - rect.y0 + 1;
  const columnOpen = (x: number) => {
    for (let y = rect.y0; y <= rect.y1; y++) if (isWalkable(level, y * level.width + x)) return true;
    return false;
  };
  const rowOpen = (y: number) => {
    for (let x = rect.x0; x <= rect.x1; x++) if (isWalkable(level, y * level.width + x)) return true;
    return false;
  };
  const count = (span: number, open: (i: number) => boolean) => {
    for (let i = 0; i < span; i++) if (open(i)) return i;
    return span;
  };
  return {
    insetL: count(w, (i) => columnOpen(rect.x0 + i)),
    insetR: count(w, (i) => columnOpen(rect.x1 - i)),
    insetT: count(h, (i) => rowOpen(rect.y0 + i)),
    insetB: count(h, (i) => rowOpen(rect.y1 - i)),
  };
}
