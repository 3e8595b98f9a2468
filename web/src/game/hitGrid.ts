// A uniform grid of 128 px cells over the frame's hit targets, rebuilt every frame from recycled arrays,
// so a projectile tests only the targets in the cells around it instead of every dummy.

export const HIT_CELL_PX = 128;
/** Reach added to a projectile's proximity radius when it looks up cells (hull radii are smaller). */
export const HIT_REACH_PX = 32;

export interface HitGrid {
  /** Cell key → indices into the target list, in list order. */
  cells: Map<number, number[]>;
  /** Emptied cell arrays kept for the next rebuild. */
  spare: number[][];
  /** Targets that are always tested (the local player), in list order. */
  always: number[];
  /** Scratch list returned by `hitCandidates`. */
  out: number[];
  /** Reach beyond a projectile's proximity radius: 32 px, or the largest hull of this frame's targets. */
  reach: number;
}

export const createHitGrid = (): HitGrid => ({ cells: new Map(), spare: [], always: [], out: [], reach: HIT_REACH_PX });

// Cell coordinates stay well inside ±2^15 for any map the game draws; packing them keeps the key a number.
const cellKey = (cx: number, cy: number) => (cx + 32768) * 65536 + (cy + 32768);

/**
 * Rebuilds the grid over the targets' positions. `inGrid(i)` false keeps target i out of the cells and
 * tests it for every projectile instead. A hull wider than 32 px widens every look-up, so no hull that
 * reaches into a neighbouring cell is missed.
 */
export function rebuildHitGrid(g: HitGrid, count: number, xOf: (i: number) => number, yOf: (i: number) => number, inGrid: (i: number) => boolean, largestHull = 0): void {
  g.reach = Math.max(HIT_REACH_PX, largestHull);
  for (const list of g.cells.values()) {
    list.length = 0;
    g.spare.push(list);
  }
  g.cells.clear();
  g.always.length = 0;
  for (let i = 0; i < count; i++) {
    if (!inGrid(i)) {
      g.always.push(i);
      continue;
    }
    const key = cellKey(Math.floor(xOf(i) / HIT_CELL_PX), Math.floor(yOf(i) / HIT_CELL_PX));
    let list = g.cells.get(key);
    if (!list) {
      list = g.spare.pop() ?? [];
      g.cells.set(key, list);
    }
    list.push(i);
  }
}

/**
 * The target indices in the cells within `radius` + the reach of (x, y), plus the always-tested ones, in
 * ascending order (the list order the hit tests give priority by). The returned array is reused.
 */
export function hitCandidates(g: HitGrid, x: number, y: number, radius: number): number[] {
  const out = g.out;
  out.length = 0;
  const reach = Math.max(0, radius) + g.reach;
  const x0 = Math.floor((x - reach) / HIT_CELL_PX);
  const x1 = Math.floor((x + reach) / HIT_CELL_PX);
  // The hit tests stretch vertical offsets by 1 / 0.7, so a target this far up or down is still reachable.
  const y0 = Math.floor((y - reach) / HIT_CELL_PX);
  const y1 = Math.floor((y + reach) / HIT_CELL_PX);
  for (let cx = x0; cx <= x1; cx++) {
    for (let cy = y0; cy <= y1; cy++) {
      const list = g.cells.get(cellKey(cx, cy));
      if (list) for (const i of list) out.push(i);
    }
  }
  for (const i of g.always) out.push(i);
  if (out.length > 1) out.sort((a, b) => a - b);
  return out;
}
