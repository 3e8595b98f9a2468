// Where things go: grid snapping, repeat lines, paste alignment, connected placement, the
// floor grid, the camera's zoom and the resize handles. Pure functions over numbers.
import { FLOOR_TILE_SIZE, type SnapEdge } from "./model";

export interface Point {
  x: number;
  y: number;
}

function roundTo(value: number, grid: number): number {
  return Math.round(value / grid) * grid;
}

/** Snaps an object's centre so that its chosen edge (or centre) lies on the grid. */
export function snapToGrid(x: number, y: number, width: number, height: number, grid: number, edge: SnapEdge): Point {
  if (!(grid > 0)) return { x, y };
  const cx = roundTo(x, grid);
  const cy = roundTo(y, grid);
  switch (edge) {
    case "left":
      return { x: roundTo(x - width / 2, grid) + width / 2, y: cy };
    case "right":
      return { x: roundTo(x + width / 2, grid) - width / 2, y: cy };
    case "top":
      return { x: cx, y: roundTo(y - height / 2, grid) + height / 2 };
    case "bottom":
      return { x: cx, y: roundTo(y + height / 2, grid) - height / 2 };
    default:
      return { x: cx, y: cy };
  }
}

export const REPEAT_LINE_MAX = 100;
export const REPEAT_PREVIEW_MAX = 50;

/** Step of a repeat line: the placed size across the dominant axis of the drag. */
export function repeatStep(dx: number, dy: number, width: number, height: number): number {
  return Math.abs(dx) >= Math.abs(dy) ? width : height;
}

/** Positions of a repeat line from a to b: floor(|ab| / step) + 1 objects, at most 100, evenly spread. */
export function repeatLinePositions(a: Point, b: Point, width: number, height: number): Point[] {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const step = repeatStep(dx, dy, width, height);
  const length = Math.hypot(dx, dy);
  const count = step > 0 ? Math.min(REPEAT_LINE_MAX, Math.floor(length / step) + 1) : 1;
  if (count <= 1) return [{ x: a.x, y: a.y }];
  return Array.from({ length: count }, (_, i) => ({ x: a.x + (dx * i) / (count - 1), y: a.y + (dy * i) / (count - 1) }));
}

/** The smallest shift (within half a grid step) that brings `placed` to `original`'s place within the grid. */
export function alignmentShift(placed: number, original: number, grid: number): number {
  if (!(grid > 0)) return 0;
  let shift = (original - placed) % grid;
  if (shift > grid / 2) shift -= grid;
  if (shift < -grid / 2) shift += grid;
  return shift;
}

export interface CopiedPlacement {
  offsetX: number;
  offsetY: number;
  originalX: number;
  originalY: number;
}

/** Where pasted copies go: view centre + offset, rounded; with snapping, shifted so the first copy keeps its grid alignment. */
export function pastePositions(copies: readonly CopiedPlacement[], centerX: number, centerY: number, snapGrid: number | null): Point[] {
  const placed = copies.map((c) => ({ x: Math.round(centerX + c.offsetX), y: Math.round(centerY + c.offsetY) }));
  const first = copies[0];
  if (!first || snapGrid === null) return placed;
  const sx = alignmentShift(placed[0]!.x, first.originalX, snapGrid);
  const sy = alignmentShift(placed[0]!.y, first.originalY, snapGrid);
  return placed.map((p) => ({ x: p.x + sx, y: p.y + sy }));
}

/** The centroid of the given positions. */
export function centroid(points: readonly Point[]): Point {
  if (points.length === 0) return { x: 0, y: 0 };
  const sum = points.reduce((acc, p) => ({ x: acc.x + p.x, y: acc.y + p.y }), { x: 0, y: 0 });
  return { x: sum.x / points.length, y: sum.y / points.length };
}

/** A texture's opaque box size and centre offset, in texture pixels. */
export interface PlacementBox {
  width: number;
  height: number;
  centerOffsetX: number;
  centerOffsetY: number;
}

export interface PlacedSide {
  box: PlacementBox;
  scaleX: number;
  scaleY: number;
}

/** Centre of an asset placed next to `current` (at cx, cy) in the direction (sx, sy), plus the connection's offset. */
export function connectedPosition(
  cx: number,
  cy: number,
  current: PlacedSide,
  next: PlacedSide,
  step: readonly [number, number],
  offsetX = 0,
  offsetY = 0,
): Point {
  const [sx, sy] = step;
  const startX = cx + current.box.centerOffsetX * current.scaleX;
  const startY = cy + current.box.centerOffsetY * current.scaleY;
  const halfW = (current.box.width * Math.abs(current.scaleX) + next.box.width * Math.abs(next.scaleX)) / 2;
  const halfH = (current.box.height * Math.abs(current.scaleY) + next.box.height * Math.abs(next.scaleY)) / 2;
  return {
    x: startX + sx * halfW - next.box.centerOffsetX * next.scaleX + offsetX,
    y: startY + sy * halfH - next.box.centerOffsetY * next.scaleY + offsetY,
  };
}

export const ZOOM_MIN = 0.01;
export const ZOOM_MAX = 10;

/** The zoom after one wheel notch: x0.9 down, x1.1 up, kept within 0.01 to 10. */
export function wheelZoom(zoom: number, deltaY: number): number {
  const next = zoom * (deltaY > 0 ? 0.9 : 1.1);
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, next));
}

// ---- floor grid ------------------------------------------------------------------------------

export interface Cell {
  cx: number;
  cy: number;
}

export function cellAt(x: number, y: number): Cell {
  return { cx: Math.floor(x / FLOOR_TILE_SIZE), cy: Math.floor(y / FLOOR_TILE_SIZE) };
}

export function cellCenter(cell: Cell): Point {
  return { x: cell.cx * FLOOR_TILE_SIZE + FLOOR_TILE_SIZE / 2, y: cell.cy * FLOOR_TILE_SIZE + FLOOR_TILE_SIZE / 2 };
}

/** Nine random base-36 characters. */
export function randomSuffix(random: () => number = Math.random): string {
  let out = "";
  for (let i = 0; i < 9; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}

export function newObjectId(now: number, random?: () => number): string {
  return `obj-${now}-${randomSuffix(random)}`;
}

export function newPaintedTileId(now: number, cell: Cell, random?: () => number): string {
  return `floor-${now}-${cell.cx}-${cell.cy}-${randomSuffix(random)}`;
}

export function newTurretId(now: number, random?: () => number): string {
  return `turret_${now}_${randomSuffix(random)}`;
}

export interface TileRef {
  id: string;
  textureId: string;
  x: number;
  y: number;
}

/** Ids of the tiles 4-connected to `start` that share its texture (the fill tool). */
export function fillRegion(tiles: readonly TileRef[], start: TileRef): string[] {
  const key = (c: Cell) => `${c.cx},${c.cy}`;
  const byCell = new Map<string, TileRef>();
  for (const t of tiles) {
    const k = key(cellAt(t.x, t.y));
    if (!byCell.has(k)) byCell.set(k, t);
  }
  const seen = new Set<string>();
  const out: string[] = [];
  const queue: Cell[] = [cellAt(start.x, start.y)];
  while (queue.length > 0) {
    const cell = queue.pop()!;
    const k = key(cell);
    if (seen.has(k)) continue;
    seen.add(k);
    const tile = byCell.get(k);
    if (!tile || tile.textureId !== start.textureId) continue;
    out.push(tile.id);
    queue.push({ cx: cell.cx + 1, cy: cell.cy }, { cx: cell.cx - 1, cy: cell.cy }, { cx: cell.cx, cy: cell.cy + 1 }, { cx: cell.cx, cy: cell.cy - 1 });
  }
  return out;
}

// ---- resize handles --------------------------------------------------------------------------

export type Handle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";

export const HANDLE_PICK_PIXELS = 6;
export const HANDLE_MIN_ZOOM = 0.3;
const HANDLE_RATE = 0.005;
const RESIZE_MIN = 0.1;
const RESIZE_MAX = 3;

/** The eight handle points of a box (corners and edge middles). */
export function handlePoints(box: { x: number; y: number; width: number; height: number }): Record<Handle, Point> {
  const { x, y, width: w, height: h } = box;
  return {
    nw: { x, y },
    n: { x: x + w / 2, y },
    ne: { x: x + w, y },
    e: { x: x + w, y: y + h / 2 },
    se: { x: x + w, y: y + h },
    s: { x: x + w / 2, y: y + h },
    sw: { x, y: y + h },
    w: { x, y: y + h / 2 },
  };
}

const clampScale = (v: number) => Math.min(RESIZE_MAX, Math.max(RESIZE_MIN, v));

/** Per-axis scales after dragging a handle by (dx, dy) world units, keeping the aspect ratio. */
export function resizeByHandle(handle: Handle, scaleX: number, scaleY: number, dx: number, dy: number): { scaleX: number; scaleY: number } {
  const horizontal = handle.includes("e") ? dx : handle.includes("w") ? -dx : 0;
  const vertical = handle.includes("s") ? dy : handle.includes("n") ? -dy : 0;
  const hasX = handle.includes("e") || handle.includes("w");
  const hasY = handle.includes("n") || handle.includes("s");
  const relX = scaleX !== 0 ? (scaleX + horizontal * HANDLE_RATE) / scaleX : 1;
  const relY = scaleY !== 0 ? (scaleY + vertical * HANDLE_RATE) / scaleY : 1;
  const factor = hasX && hasY ? (relX + relY) / 2 : hasX ? relX : relY;
  return { scaleX: clampScale(scaleX * factor), scaleY: clampScale(scaleY * factor) };
}
