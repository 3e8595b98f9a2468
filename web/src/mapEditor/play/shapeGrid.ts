// A uniform grid over fixed shapes (obstacles, turret hit circles) so a bullet only tests the
// shapes near it. Each shape is listed in every cell its reach box overlaps, in shape order, so
// a query meets candidates in the order a full scan would. Shapes too large to grid, or not
// finite, are listed as "everywhere" and tested by every query.
import type { Box } from "../geometry";

export const GRID_CELL = 512;
/** A shape spanning more cells than this is tested everywhere instead of filling the grid. */
const MAX_CELLS_PER_SHAPE = 4096;

/**
 * Cells hash into buckets held in two flat arrays: bucket b's shapes are
 * members[start[b] .. start[b + 1]). Cells that share a bucket only add candidates, and every
 * bucket lists its shapes in shape order.
 */
export interface ShapeGrid {
  mask: number;
  start: Int32Array;
  members: Int32Array;
  everywhere: number[];
  count: number;
}

const cellOf = (value: number) => Math.floor(value / GRID_CELL);
const bucketOf = (cx: number, cy: number, mask: number) => (Math.imul(cx, 73856093) ^ Math.imul(cy, 19349663)) & mask;

interface CellRange {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
}

/** Grids shapes by their reach boxes (box i is shape i; null means "test it everywhere"). */
export function buildShapeGrid(reach: readonly (Box | null)[]): ShapeGrid {
  const everywhere: number[] = [];
  const ranges: (CellRange | null)[] = [];
  let entries = 0;
  reach.forEach((box, index) => {
    const finite = box && [box.x, box.y, box.width, box.height].every(Number.isFinite);
    const range = finite ? { x0: cellOf(box.x), x1: cellOf(box.x + box.width), y0: cellOf(box.y), y1: cellOf(box.y + box.height) } : null;
    const cells = range ? (range.x1 - range.x0 + 1) * (range.y1 - range.y0 + 1) : Infinity;
    if (!range || cells > MAX_CELLS_PER_SHAPE) {
      everywhere.push(index);
      ranges.push(null);
      return;
    }
    ranges.push(range);
    entries += cells;
  });
  let size = 16;
  while (size < entries * 2) size *= 2;
  const mask = size - 1;
  const start = new Int32Array(size + 1);
  const each = (visit: (bucket: number, index: number) => void) => {
    ranges.forEach((r, index) => {
      if (!r) return;
      for (let cx = r.x0; cx <= r.x1; cx++) for (let cy = r.y0; cy <= r.y1; cy++) visit(bucketOf(cx, cy, mask), index);
    });
  };
  each((bucket) => void (start[bucket + 1]! += 1));
  for (let b = 0; b < size; b++) start[b + 1]! += start[b]!;
  const members = new Int32Array(entries);
  const fill = start.slice(0, size);
  let previous = new Int32Array(size).fill(-1);
  // A shape met twice in one bucket (two of its cells hash alike) is listed once.
  each((bucket, index) => {
    if (previous[bucket] === index) return;
    previous[bucket] = index;
    members[fill[bucket]!++] = index;
  });
  previous = new Int32Array(0);
  // Buckets may end short of their space when duplicates were skipped: mark the rest unused.
  for (let b = 0; b < size; b++) for (let k = fill[b]!; k < start[b + 1]!; k++) members[k] = -1;
  return { mask, start, members, everywhere, count: reach.length };
}

/**
 * The first shape, in shape order, that `hits` accepts among those whose reach box may hold the
 * point; -1 when none. A point that is not finite tests every shape, as a full scan would.
 */
export function firstHitNear(grid: ShapeGrid, x: number, y: number, hits: (index: number) => boolean): number {
  if (!Number.isFinite(x) || !Number.isFinite(y)) {
    for (let i = 0; i < grid.count; i++) if (hits(i)) return i;
    return -1;
  }
  const bucket = bucketOf(cellOf(x), cellOf(y), grid.mask);
  let best = -1;
  for (let k = grid.start[bucket]!, end = grid.start[bucket + 1]!; k < end; k++) {
    const i = grid.members[k]!;
    if (i >= 0 && hits(i)) {
      best = i;
      break;
    }
  }
  for (const i of grid.everywhere) {
    if (best >= 0 && i > best) break;
    if (hits(i)) return i;
  }
  return best;
}

/** A box grown by `margin` on every side. */
export function grown(box: Box, margin: number): Box {
  return { x: box.x - margin, y: box.y - margin, width: box.width + 2 * margin, height: box.height + 2 * margin };
}
