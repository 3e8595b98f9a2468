// The physics polygon tool: corners snapped to 45° segments, the inside filled by tiles, and
// tiles along diagonal edges given the matching triangle shape of the group.
import { TILE } from "./canvasRules";
import { PHYSICS_GROUPS, groupIndexOf } from "./tileEdits";

export interface Point {
  x: number;
  y: number;
}

export const CLOSE_DISTANCE = 24;

/** Snaps a new corner to the tile grid with its segment from `from` turned to the nearest multiple of 45°. */
export function snapCorner(from: Point | null, p: Point): Point {
  const grid = (v: number) => Math.round(v / TILE) * TILE;
  if (!from) return { x: grid(p.x), y: grid(p.y) };
  const dx = p.x - from.x;
  const dy = p.y - from.y;
  const angle = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
  const len = Math.hypot(dx, dy);
  const ux = Math.round(Math.cos(angle));
  const uy = Math.round(Math.sin(angle));
  const steps = Math.round((ux !== 0 && uy !== 0 ? len / Math.SQRT2 : len) / TILE);
  return { x: from.x + ux * steps * TILE, y: from.y + uy * steps * TILE };
}

const area2 = (pts: readonly Point[]) => pts.reduce((s, p, i) => { const q = pts[(i + 1) % pts.length]; return s + p.x * q.y - q.x * p.y; }, 0);

function inside(pts: readonly Point[], x: number, y: number): boolean {
  let c = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const a = pts[i];
    const b = pts[j];
    if ((a.y > y) !== (b.y > y) && x < ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x) c = !c;
  }
  return c;
}

function onSegment(a: Point, b: Point, x: number, y: number): boolean {
  const cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  if (Math.abs(cross) > 1e-6) return false;
  return x >= Math.min(a.x, b.x) - 1e-6 && x <= Math.max(a.x, b.x) + 1e-6 && y >= Math.min(a.y, b.y) - 1e-6 && y <= Math.max(a.y, b.y) + 1e-6;
}

/** The tiles (x, y) whose centre lies inside the polygon or on its outline. */
export function polygonTiles(pts: readonly Point[]): Map<string, { x: number; y: number }> {
  const out = new Map<string, { x: number; y: number }>();
  if (pts.length < 3) return out;
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  for (let ty = Math.floor(Math.min(...ys) / TILE); ty <= Math.floor(Math.max(...ys) / TILE); ty++) {
    for (let tx = Math.floor(Math.min(...xs) / TILE); tx <= Math.floor(Math.max(...xs) / TILE); tx++) {
      const cx = tx * TILE + TILE / 2;
      const cy = ty * TILE + TILE / 2;
      if (inside(pts, cx, cy) || pts.some((p, i) => onSegment(p, pts[(i + 1) % pts.length], cx, cy))) out.set(`${tx},${ty}`, { x: tx, y: ty });
    }
  }
  return out;
}

export function isDiagonalEdge(a: Point, b: Point): boolean {
  const ax = Math.abs(b.x - a.x);
  const ay = Math.abs(b.y - a.y);
  return ax >= TILE && ay >= TILE && Math.abs(ax - ay) <= 0.3 * Math.max(ax, ay);
}

/** Physics value per tile ("x,y") for the closed polygon filled with `value`. */
export function fillPolygon(pts: readonly Point[], value: number): Map<string, number> {
  const tiles = polygonTiles(pts);
  const result = new Map<string, number>();
  const g = groupIndexOf(value);
  if (g < 0 || g > 4) {
    for (const key of tiles.keys()) result.set(key, value);
    return result;
  }
  const b = PHYSICS_GROUPS[g].base;
  const positive = area2(pts) > 0;
  for (const key of tiles.keys()) result.set(key, b);
  const diagonal = new Map<string, { shape: number; outer: [number, number] }>();
  pts.forEach((a, i) => {
    const c = pts[(i + 1) % pts.length];
    if (!isDiagonalEdge(a, c)) return;
    const sx = Math.sign(c.x - a.x);
    const sy = Math.sign(c.y - a.y);
    const steps = Math.round(Math.max(Math.abs(c.x - a.x), Math.abs(c.y - a.y)) / TILE);
    const shape =
      sx > 0 && sy > 0 ? (positive ? b + 3 : b + 2)
        : sx > 0 && sy < 0 ? (positive ? b + 4 : b + 1)
          : sx < 0 && sy > 0 ? (positive ? b + 1 : b + 4)
            : positive ? b + 2 : b + 3;
    // The outer side lies left of the travel direction for a positive (clockwise on screen) outline.
    const outer: [number, number] = positive ? [sy, -sx] : [-sy, sx];
    const x0 = Math.floor(a.x / TILE) - (sx < 0 ? 1 : 0);
    const y0 = Math.floor(a.y / TILE) - (sy < 0 ? 1 : 0);
    for (let k = 0; k < steps; k++) {
      const key = `${x0 + k * sx},${y0 + k * sy}`;
      if (tiles.has(key)) diagonal.set(key, { shape, outer: [Math.sign(outer[0]), Math.sign(outer[1])] });
    }
  });
  for (const [key, d] of diagonal) {
    const [x, y] = key.split(",").map(Number);
    const across = `${x + d.outer[0]},${y + d.outer[1]}`;
    result.set(key, tiles.has(across) ? b : d.shape);
  }
  return result;
}
