// A* over a grid of 16 px tiles, shared by the offline bots and the in-app bot brains. Tiles are
// physics values: 0 and the one-way values 26..29 are walkable, everything else blocks. Node
// storage grows with the search instead of being fixed up front, so a budget never outruns it.

export const NAV_TILE_PX = 16;
const DIAGONAL_COST = 1.4142135;
const OCTILE_EXTRA = 0.4142135;
const START_RINGS = 10;
const GOAL_RINGS = 15;

export interface NavGrid {
  width: number;
  height: number;
  /** One physics value per tile, row by row. */
  tiles: Uint8Array;
}

export interface TileXY {
  tx: number;
  ty: number;
}

export interface GridPath {
  /** Tile centres in pixels, start first. */
  points: { x: number; y: number }[];
  /** False when the budget ran out first: the path then ends at the closed tile nearest the goal. */
  reached: boolean;
}

export const isWalkableValue = (value: number) => value === 0 || (value >= 26 && value <= 29);

export function walkableAt(grid: NavGrid, tx: number, ty: number): boolean {
  if (tx < 0 || ty < 0 || tx >= grid.width || ty >= grid.height) return false;
  return isWalkableValue(grid.tiles[ty * grid.width + tx]);
}

/** One-way tiles allow only moves along their direction: 26 +x, 27 −x, 28 +y, 29 −y. */
export function oneWayAllows(value: number, dx: number, dy: number): boolean {
  switch (value) {
    case 26:
      return dx > 0;
    case 27:
      return dx < 0;
    case 28:
      return dy > 0;
    case 29:
      return dy < 0;
    default:
      return true;
  }
}

/** The walkable tile nearest to the given one, searched ring by ring out to `rings`. */
export function nearestWalkableTile(grid: NavGrid, tx: number, ty: number, rings: number): TileXY | null {
  if (walkableAt(grid, tx, ty)) return { tx, ty };
  for (let r = 1; r <= rings; r++) {
    let best: TileXY | null = null;
    let bestD = Infinity;
    for (let y = ty - r; y <= ty + r; y++) {
      for (let x = tx - r; x <= tx + r; x++) {
        if (Math.max(Math.abs(x - tx), Math.abs(y - ty)) !== r || !walkableAt(grid, x, y)) continue;
        const d = (x - tx) * (x - tx) + (y - ty) * (y - ty);
        if (d < bestD) {
          bestD = d;
          best = { tx: x, ty: y };
        }
      }
    }
    if (best) return best;
  }
  return null;
}

const octile = (ax: number, ay: number, bx: number, by: number) => {
  const dx = Math.abs(ax - bx);
  const dy = Math.abs(ay - by);
  return Math.max(dx, dy) + OCTILE_EXTRA * Math.min(dx, dy);
};

const NEIGHBOURS: readonly (readonly [number, number])[] = [
  [1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [1, -1], [-1, 1], [-1, -1],
];

/** Open list: (estimate, slot) entries, earlier slots first on ties; stale entries are skipped by the caller. */
class OpenList {
  private keys: number[] = [];
  private slots: number[] = [];
  get size() {
    return this.slots.length;
  }
  private less(i: number, j: number) {
    const k = this.keys;
    return k[i] < k[j] || (k[i] === k[j] && this.slots[i] < this.slots[j]);
  }
  private swap(i: number, j: number) {
    [this.keys[i], this.keys[j]] = [this.keys[j], this.keys[i]];
    [this.slots[i], this.slots[j]] = [this.slots[j], this.slots[i]];
  }
  push(key: number, slot: number) {
    this.keys.push(key);
    this.slots.push(slot);
    let i = this.slots.length - 1;
    while (i > 0) {
      const p = (i - 1) >> 1;
      if (!this.less(i, p)) break;
      this.swap(i, p);
      i = p;
    }
  }
  pop(): number {
    const top = this.slots[0];
    const n = this.slots.length - 1;
    this.swap(0, n);
    this.keys.pop();
    this.slots.pop();
    let i = 0;
    for (;;) {
      const l = 2 * i + 1;
      const r = l + 1;
      let m = i;
      if (l < n && this.less(l, m)) m = l;
      if (r < n && this.less(r, m)) m = r;
      if (m === i) break;
      this.swap(i, m);
      i = m;
    }
    return top;
  }
}

const centre = (tx: number, ty: number) => ({ x: tx * NAV_TILE_PX + NAV_TILE_PX / 2, y: ty * NAV_TILE_PX + NAV_TILE_PX / 2 });

/**
 * Finds a path between two tiles. A blocked start moves to the nearest walkable tile within 10
 * rings and a blocked goal within 15; with none there is no path (null). The search stops when
 * the goal is closed or `budget` tiles are closed.
 */
export function findGridPath(grid: NavGrid, start: TileXY, goal: TileXY, budget: number): GridPath | null {
  const from = nearestWalkableTile(grid, start.tx, start.ty, START_RINGS);
  const to = nearestWalkableTile(grid, goal.tx, goal.ty, GOAL_RINGS);
  if (!from || !to) return null;
  const { width, tiles } = grid;
  const slotOfTile = new Map<number, number>();
  const tileOf: number[] = [];
  const g: number[] = [];
  const parent: number[] = [];
  const closed: boolean[] = [];
  const open = new OpenList();
  const addSlot = (tile: number, cost: number, estimate: number, from: number) => {
    const slot = tileOf.length;
    tileOf.push(tile);
    g.push(cost);
    parent.push(from);
    closed.push(false);
    slotOfTile.set(tile, slot);
    open.push(cost + estimate, slot);
  };
  const goalTile = to.ty * width + to.tx;
  addSlot(from.ty * width + from.tx, 0, octile(from.tx, from.ty, to.tx, to.ty), -1);
  let closedCount = 0;
  let nearest = 0;
  let nearestH = Infinity;
  let reachedSlot = -1;
  while (open.size > 0 && closedCount < budget) {
    const slot = open.pop();
    if (closed[slot]) continue;
    closed[slot] = true;
    closedCount++;
    const tile = tileOf[slot];
    if (tile === goalTile) {
      reachedSlot = slot;
      break;
    }
    const x = tile % width;
    const y = (tile - x) / width;
    const h = octile(x, y, to.tx, to.ty);
    if (h < nearestH) {
      nearestH = h;
      nearest = slot;
    }
    const here = tiles[tile];
    for (const [dx, dy] of NEIGHBOURS) {
      const nx = x + dx;
      const ny = y + dy;
      if (!walkableAt(grid, nx, ny)) continue;
      const diagonal = dx !== 0 && dy !== 0;
      if (diagonal && !(walkableAt(grid, nx, y) && walkableAt(grid, x, ny))) continue;
      const next = ny * width + nx;
      if (!oneWayAllows(here, dx, dy) || !oneWayAllows(tiles[next], dx, dy)) continue;
      const cost = g[slot] + (diagonal ? DIAGONAL_COST : 1);
      const known = slotOfTile.get(next);
      if (known === undefined) {
        addSlot(next, cost, octile(nx, ny, to.tx, to.ty), slot);
      } else if (!closed[known] && cost < g[known]) {
        g[known] = cost;
        parent[known] = slot;
        open.push(cost + octile(nx, ny, to.tx, to.ty), known);
      }
    }
  }
  const end = reachedSlot >= 0 ? reachedSlot : nearest;
  const points: { x: number; y: number }[] = [];
  for (let s = end; s >= 0; s = parent[s]) {
    const tile = tileOf[s];
    const x = tile % width;
    points.push(centre(x, (tile - x) / width));
  }
  points.reverse();
  return { points, reached: reachedSlot >= 0 };
}
