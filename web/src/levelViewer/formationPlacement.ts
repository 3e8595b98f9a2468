// Placing a formation set along a drawn path: pieces by role along straight and diagonal
// segments with corner and bend pieces at the turns (path placement), or by the neighbour mask of
// each grid cell the path crosses, with wall tiles and an interior fill (bitmask placement).
// Pure: the canvas turns the result into entities and tile changes.

export const PIECE_ROLES = [
  "straight-h", "straight-v", "diagonal-ne", "diagonal-nw",
  "corner-ne", "corner-nw", "corner-se", "corner-sw",
  "bend-n-ne", "bend-e-ne", "bend-n-nw", "bend-w-nw", "bend-e-se", "bend-s-se", "bend-w-sw", "bend-s-sw",
  "t-n", "t-s", "t-e", "t-w", "end-n", "end-s", "end-e", "end-w", "cross",
] as const;
export type PieceRole = (typeof PIECE_ROLES)[number];

export interface SpriteRef {
  blo: string;
  zpk: string;
}

export interface SlotVariant {
  sprite: SpriteRef;
  frameIndex: number;
  thumbnail?: string;
  frameX?: number;
  frameY?: number;
}

export interface PieceConnection {
  role: PieceRole;
  dx: number;
  dy: number;
}

export interface FormationSlot {
  role: PieceRole;
  variants: SlotVariant[];
  offset?: { x: number; y: number };
  connections?: PieceConnection[];
}

export interface BitmaskEntry {
  mask: number;
  variant: SlotVariant;
  role?: PieceRole;
  /** Tile offsets (from the piece's tile) that carry the physics and vision. */
  footprint?: { dx: number; dy: number }[];
  physics?: number;
  vision?: number;
}

export interface FormationPack {
  id: string;
  name: string;
  spanX: number;
  spanY: number;
  slots: FormationSlot[];
  createdAt: string;
  updatedAt: string;
  gridSize?: number;
  bitmaskEntries?: BitmaskEntry[];
  interiorFloor?: number;
  interiorPhysics?: number;
  interiorVision?: number;
  wallFloorRef?: SpriteRef;
}

export interface PlacedPiece {
  x: number;
  y: number;
  variant: SlotVariant;
}

export interface FormationTile {
  tx: number;
  ty: number;
  floor?: number;
  physics?: number;
  vision?: number;
}

export interface Placement {
  pieces: PlacedPiece[];
  tiles: FormationTile[];
}

export interface Point {
  x: number;
  y: number;
}

export const TILE = 16;
export const MAX_PIECES_PER_SEGMENT = 200;
export const MAX_INTERIOR_CELLS = 10000;
export const CLOSE_LOOP_DISTANCE = 24;

// ---- drawing the path ------------------------------------------------------------------------

/** A waypoint on the 16-pixel grid, the segment from the previous one turned to the nearest 45°. */
export function snapWaypoint(previous: Point | null, p: Point): Point {
  const grid = (v: number) => Math.round(v / TILE) * TILE;
  if (!previous) return { x: grid(p.x), y: grid(p.y) };
  const dx = p.x - previous.x;
  const dy = p.y - previous.y;
  const length = Math.hypot(dx, dy);
  const angle = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
  const ux = Math.round(Math.cos(angle));
  const uy = Math.round(Math.sin(angle));
  const steps = ux !== 0 && uy !== 0 ? Math.round(length / Math.SQRT2 / TILE) : Math.round(length / TILE);
  return { x: previous.x + ux * steps * TILE, y: previous.y + uy * steps * TILE };
}

// ---- path placement --------------------------------------------------------------------------

type Direction = "e" | "se" | "s" | "sw" | "w" | "nw" | "n" | "ne";
const DIRECTIONS: Direction[] = ["e", "se", "s", "sw", "w", "nw", "n", "ne"];
const UNIT: Record<Direction, [number, number]> = { e: [1, 0], se: [1, 1], s: [0, 1], sw: [-1, 1], w: [-1, 0], nw: [-1, -1], n: [0, -1], ne: [1, -1] };

/** One of eight directions by angle (east from −22.5° to 22.5°, then clockwise on screen). */
export function directionOf(dx: number, dy: number): Direction {
  const eighth = ((Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) % 8) + 8) % 8;
  return DIRECTIONS[eighth];
}

const SEGMENT_ROLE: Record<Direction, PieceRole> = {
  e: "straight-h", w: "straight-h", n: "straight-v", s: "straight-v",
  ne: "diagonal-ne", sw: "diagonal-ne", nw: "diagonal-nw", se: "diagonal-nw",
};

const isDiagonal = (d: Direction) => d.length === 2;
const pair = (a: Direction, b: Direction) => [a, b].sort().join("/");

const CORNERS: Record<string, PieceRole> = { [pair("e", "n")]: "corner-ne", [pair("w", "n")]: "corner-nw", [pair("e", "s")]: "corner-se", [pair("w", "s")]: "corner-sw" };
const BENDS: Record<string, PieceRole> = {
  [pair("n", "ne")]: "bend-n-ne", [pair("n", "nw")]: "bend-n-nw", [pair("e", "ne")]: "bend-e-ne", [pair("e", "se")]: "bend-e-se",
  [pair("s", "se")]: "bend-s-se", [pair("s", "sw")]: "bend-s-sw", [pair("w", "nw")]: "bend-w-nw", [pair("w", "sw")]: "bend-w-sw",
};
// Two diagonals meet in a corner that no role names; the set's bends stand in, in this order.
const DIAGONAL_CORNER_BENDS: Record<string, PieceRole[]> = {
  [pair("ne", "nw")]: ["bend-n-ne", "bend-n-nw"],
  [pair("ne", "se")]: ["bend-e-ne", "bend-e-se"],
  [pair("se", "sw")]: ["bend-s-se", "bend-s-sw"],
  [pair("nw", "sw")]: ["bend-w-nw", "bend-w-sw"],
};

const slotOf = (pack: FormationPack, role: PieceRole) => pack.slots.find((s) => s.role === role && s.variants.length > 0) ?? null;

/** The corner or bend piece for a turn from one direction to the next, if the set has one. */
export function turnSlot(pack: FormationPack, from: Direction, to: Direction): FormationSlot | null {
  if (from === to) return null;
  const key = pair(from, to);
  if (!isDiagonal(from) && !isDiagonal(to)) return CORNERS[key] ? slotOf(pack, CORNERS[key]) : null;
  if (isDiagonal(from) !== isDiagonal(to)) return BENDS[key] ? slotOf(pack, BENDS[key]) : null;
  for (const role of DIAGONAL_CORNER_BENDS[key] ?? []) {
    const slot = slotOf(pack, role);
    if (slot) return slot;
  }
  return null;
}

const round16 = (v: number) => Math.round(v / TILE) * TILE;

function stepOf(pack: FormationPack, slot: FormationSlot, dir: Direction): [number, number] {
  const self = slot.connections?.find((c) => c.role === slot.role);
  let sx: number;
  let sy: number;
  if (self) {
    sx = Math.abs(self.dx) || 16;
    sy = Math.abs(self.dy) || 16;
  } else if (isDiagonal(dir)) {
    sx = sy = Math.max(16, round16((pack.spanX || 32) / 2));
  } else {
    sx = pack.spanX || 32;
    sy = pack.spanY || 32;
  }
  const [ux, uy] = UNIT[dir];
  return [ux * sx, uy * sy];
}

/** Pieces along the waypoints of a set without bitmask entries. */
export function placeAlongPath(pack: FormationPack, points: readonly Point[]): PlacedPiece[] {
  const segments: { from: Point; to: Point; dir: Direction }[] = [];
  for (let i = 1; i < points.length; i++) {
    const from = points[i - 1];
    const to = points[i];
    if (Math.hypot(to.x - from.x, to.y - from.y) < 4) continue;
    segments.push({ from, to, dir: directionOf(to.x - from.x, to.y - from.y) });
  }
  const pieces: PlacedPiece[] = [];
  // the corner piece placed at the start of each segment, if any
  const corners: ({ slot: FormationSlot; at: Point } | null)[] = segments.map(() => null);
  for (let i = 1; i < segments.length; i++) {
    const slot = turnSlot(pack, segments[i - 1].dir, segments[i].dir);
    if (!slot) continue;
    const at = { x: segments[i].from.x + (slot.offset?.x ?? 0), y: segments[i].from.y + (slot.offset?.y ?? 0) };
    corners[i] = { slot, at };
    pieces.push({ ...at, variant: slot.variants[0] });
  }
  segments.forEach((seg, i) => {
    const slot = slotOf(pack, SEGMENT_ROLE[seg.dir]);
    if (!slot) return;
    const [sx, sy] = stepOf(pack, slot, seg.dir);
    const fits = [sx !== 0 ? Math.floor(Math.abs(seg.to.x - seg.from.x) / Math.abs(sx)) : Infinity, sy !== 0 ? Math.floor(Math.abs(seg.to.y - seg.from.y) / Math.abs(sy)) : Infinity];
    let count = Math.min(...fits);
    if (corners[i + 1]) count--;
    count = Math.min(MAX_PIECES_PER_SEGMENT, Math.max(0, count));
    const corner = corners[i];
    const link = corner?.slot.connections?.find((c) => c.role === slot.role);
    const start = corner && link ? { x: corner.at.x + link.dx, y: corner.at.y + link.dy } : { x: seg.from.x + sx, y: seg.from.y + sy };
    for (let k = 0; k < count; k++) pieces.push({ x: start.x + k * sx, y: start.y + k * sy, variant: slot.variants[k % slot.variants.length] });
  });
  return pieces;
}

// ---- bitmask placement -----------------------------------------------------------------------

export const NEIGHBOUR_BITS: [dx: number, dy: number, bit: number][] = [
  [0, -1, 1], [1, 0, 2], [0, 1, 4], [-1, 0, 8], [1, -1, 16], [1, 1, 32], [-1, 1, 64], [-1, -1, 128],
];

/** The cells of a line between two cells (Bresenham), both ends included. */
export function lineCells(x0: number, y0: number, x1: number, y1: number): [number, number][] {
  const cells: [number, number][] = [];
  const dx = Math.abs(x1 - x0);
  const dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  let x = x0;
  let y = y0;
  for (;;) {
    cells.push([x, y]);
    if (x === x1 && y === y1) return cells;
    const e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

const cellKey = (x: number, y: number) => `${x},${y}`;

/** The grid cells a path crosses, in order, each once. */
export function pathCells(points: readonly Point[], grid: number): [number, number][] {
  const cells = points.map((p) => [Math.round(p.x / grid), Math.round(p.y / grid)] as [number, number]);
  const seen = new Set<string>();
  const out: [number, number][] = [];
  const add = (c: [number, number]) => {
    const k = cellKey(c[0], c[1]);
    if (seen.has(k)) return;
    seen.add(k);
    out.push(c);
  };
  if (cells.length === 1) add(cells[0]);
  for (let i = 1; i < cells.length; i++) for (const c of lineCells(cells[i - 1][0], cells[i - 1][1], cells[i][0], cells[i][1])) add(c);
  return out;
}

/** A cell's mask: the sum of the bits of its occupied neighbours. */
export function neighbourMask(occupied: ReadonlySet<string>, x: number, y: number): number {
  let mask = 0;
  for (const [dx, dy, bit] of NEIGHBOUR_BITS) if (occupied.has(cellKey(x + dx, y + dy))) mask |= bit;
  return mask;
}

const bitCount = (v: number) => {
  let n = 0;
  for (let b = v; b; b &= b - 1) n++;
  return n;
};

const DIAGONAL_PAIR_BENDS: [mask: number, roles: PieceRole[]][] = [
  [16 | 128, ["bend-n-ne", "bend-n-nw"]],
  [16 | 32, ["bend-e-ne", "bend-e-se"]],
  [32 | 64, ["bend-s-se", "bend-s-sw"]],
  [128 | 64, ["bend-w-nw", "bend-w-sw"]],
];

/** The entry for a mask: exact; a bend for two diagonal neighbours only; else the best partial match (the first on ties). */
export function entryForMask(entries: readonly BitmaskEntry[], mask: number): BitmaskEntry | null {
  const exact = entries.find((e) => e.mask === mask);
  if (exact) return exact;
  const bends = DIAGONAL_PAIR_BENDS.find(([m]) => m === mask);
  if (bends) {
    const bend = entries.find((e) => e.role !== undefined && bends[1].includes(e.role));
    if (bend) return bend;
  }
  let best: BitmaskEntry | null = null;
  let bestScore = -Infinity;
  for (const e of entries) {
    const score = 2 * bitCount(e.mask & mask) - bitCount(e.mask & ~mask);
    if (score > bestScore) {
      bestScore = score;
      best = e;
    }
  }
  return best;
}

function markTiles(tiles: Map<string, FormationTile>, tx: number, ty: number, values: Omit<FormationTile, "tx" | "ty">) {
  const key = cellKey(tx, ty);
  tiles.set(key, { ...tiles.get(key), tx, ty, ...values });
}

function block(tiles: Map<string, FormationTile>, cx: number, cy: number, grid: number, k: number, values: Omit<FormationTile, "tx" | "ty">) {
  const tx0 = Math.floor((cx * grid) / TILE);
  const ty0 = Math.floor((cy * grid) / TILE);
  for (let y = 0; y < k; y++) for (let x = 0; x < k; x++) markTiles(tiles, tx0 + x, ty0 + y, values);
}

const wallValues = (e: BitmaskEntry) => {
  const v: Omit<FormationTile, "tx" | "ty"> = {};
  if (e.physics) v.physics = e.physics;
  if (e.vision) v.vision = e.vision;
  return v;
};

/** Pieces and tiles of a set with a grid size and bitmask entries along the waypoints. */
export function placeByBitmask(pack: FormationPack, points: readonly Point[]): Placement {
  const grid = pack.gridSize || 32;
  const entries = pack.bitmaskEntries ?? [];
  const k = Math.max(1, Math.round(grid / TILE));
  const cells = pathCells(points, grid);
  const occupied = new Set(cells.map(([x, y]) => cellKey(x, y)));
  const pieces: PlacedPiece[] = [];
  const tiles = new Map<string, FormationTile>();
  const entryAt = new Map<string, BitmaskEntry>();
  for (const [cx, cy] of cells) {
    const entry = entryForMask(entries, neighbourMask(occupied, cx, cy));
    if (!entry) continue;
    entryAt.set(cellKey(cx, cy), entry);
    pieces.push({ x: cx * grid, y: cy * grid, variant: entry.variant });
    const values = wallValues(entry);
    if (values.physics === undefined && values.vision === undefined) continue;
    if (entry.footprint && entry.footprint.length > 0) {
      const tx0 = Math.floor((cx * grid) / TILE);
      const ty0 = Math.floor((cy * grid) / TILE);
      for (const f of entry.footprint) markTiles(tiles, tx0 + f.dx, ty0 + f.dy, values);
    } else block(tiles, cx, cy, grid, k, values);
  }
  // Cells that touch only at a corner leave a diagonal gap: both cells beside the corner get the wall.
  for (let i = 1; i < cells.length; i++) {
    const [ax, ay] = cells[i - 1];
    const [bx, by] = cells[i];
    if (Math.abs(ax - bx) !== 1 || Math.abs(ay - by) !== 1) continue;
    const values = wallValues(entryAt.get(cellKey(bx, by)) ?? entryAt.get(cellKey(ax, ay)) ?? ({} as BitmaskEntry));
    if (values.physics === undefined && values.vision === undefined) continue;
    block(tiles, bx, ay, grid, k, values);
    block(tiles, ax, by, grid, k, values);
  }
  if (pack.interiorFloor !== undefined && points.length >= 3) {
    const inside = interiorCells(points, cells, grid);
    const values: Omit<FormationTile, "tx" | "ty"> = { floor: pack.interiorFloor };
    if (pack.interiorPhysics !== undefined) values.physics = pack.interiorPhysics;
    if (pack.interiorVision !== undefined) values.vision = pack.interiorVision;
    for (const [cx, cy] of inside) block(tiles, cx, cy, grid, k, values);
  }
  return { pieces, tiles: [...tiles.values()] };
}

/**
 * The cells reachable from the mean waypoint cell without crossing the path and inside the path's
 * bounding box, at most 10000.
 */
export function interiorCells(points: readonly Point[], path: readonly [number, number][], grid: number): [number, number][] {
  if (points.length < 3 || path.length === 0) return [];
  const wp = points.map((p) => [Math.round(p.x / grid), Math.round(p.y / grid)]);
  const start: [number, number] = [Math.round(wp.reduce((s, c) => s + c[0], 0) / wp.length), Math.round(wp.reduce((s, c) => s + c[1], 0) / wp.length)];
  const walls = new Set(path.map(([x, y]) => cellKey(x, y)));
  const xs = path.map((c) => c[0]);
  const ys = path.map((c) => c[1]);
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const inBox = (x: number, y: number) => x >= x0 && x <= x1 && y >= y0 && y <= y1;
  if (walls.has(cellKey(...start)) || !inBox(...start)) return [];
  const seen = new Set([cellKey(...start)]);
  const out: [number, number][] = [];
  const queue: [number, number][] = [start];
  for (let head = 0; head < queue.length && out.length < MAX_INTERIOR_CELLS; head++) {
    const [x, y] = queue[head];
    out.push([x, y]);
    for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
      const nx = x + dx;
      const ny = y + dy;
      const key = cellKey(nx, ny);
      if (seen.has(key) || walls.has(key) || !inBox(nx, ny)) continue;
      seen.add(key);
      queue.push([nx, ny]);
    }
  }
  return out;
}

/** Path or bitmask placement, by what the set holds. */
export function placeFormation(pack: FormationPack, points: readonly Point[]): Placement {
  if (pack.gridSize && pack.bitmaskEntries && pack.bitmaskEntries.length > 0) return placeByBitmask(pack, points);
  return { pieces: placeAlongPath(pack, points), tiles: [] };
}
