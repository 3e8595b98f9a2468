// Tile edits of the level canvas as pure operations: painting, flood fill, placing lifted tiles,
// physics group conversion and bulk vision. Each answers the tile changes; the caller applies
// them and records one history entry.
import type { LvlLevel, LvlTile } from "../formats/lvl";
import type { TileChange } from "./editHistory";
import { floorOf, physicsOf, visionOf } from "./canvasRules";

export const LARGE_FILL = 10000;
export type TileLayer = "floors" | "physics" | "vision";

export interface TileValue {
  layer: TileLayer;
  value: number;
}

export function valueOf(t: LvlTile, layer: TileLayer): number {
  return layer === "floors" ? floorOf(t) : layer === "physics" ? physicsOf(t) : visionOf(t);
}

/** The tile with one field replaced; bit 7 of bitsA and bitsB stay. */
export function withValue(t: LvlTile, layer: TileLayer, value: number): LvlTile {
  if (layer === "floors") return { ...t, bitsA: (t.bitsA & 0x80) | (value & 127) };
  if (layer === "physics") return { ...t, bitsC: (t.bitsC & ~31) | (value & 31) };
  return { ...t, bitsC: (t.bitsC & ~(7 << 5)) | ((value & 7) << 5) };
}

function change(tiles: readonly LvlTile[], index: number, next: LvlTile): TileChange | null {
  const before = tiles[index];
  if (!before || (before.bitsA === next.bitsA && before.bitsB === next.bitsB && before.bitsC === next.bitsC)) return null;
  return { index, before: { ...before }, after: next };
}

export function applyChanges(tiles: LvlTile[], changes: readonly TileChange[]): void {
  for (const c of changes) tiles[c.index] = { ...c.after };
}

/** Paints the target tiles (indices) with the value. */
export function paintTiles(level: Pick<LvlLevel, "tiles">, targets: readonly number[], v: TileValue): TileChange[] {
  const out: TileChange[] = [];
  for (const i of targets) {
    const c = change(level.tiles, i, withValue(level.tiles[i], v.layer, v.value));
    if (c) out.push(c);
  }
  return out;
}

/** Tile indices of a rectangle of tiles, clipped to the level. */
export function rectTiles(level: Pick<LvlLevel, "width" | "height">, x0: number, y0: number, x1: number, y1: number): number[] {
  const out: number[] = [];
  for (let y = Math.max(0, Math.min(y0, y1)); y <= Math.min(level.height - 1, Math.max(y0, y1)); y++)
    for (let x = Math.max(0, Math.min(x0, x1)); x <= Math.min(level.width - 1, Math.max(x0, x1)); x++) out.push(y * level.width + x);
  return out;
}

export type FillResult = { changes: TileChange[] } | { confirm: number; changes: TileChange[] } | { changes: [] };

/** The 4-connected region of tiles with the start tile's value becomes `v`; more than 10000 tiles ask first. */
export function floodFill(level: Pick<LvlLevel, "tiles" | "width" | "height">, start: { x: number; y: number }, v: TileValue): FillResult {
  const { width, height, tiles } = level;
  if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height) return { changes: [] };
  const from = valueOf(tiles[start.y * width + start.x], v.layer);
  if (from === v.value) return { changes: [] };
  const seen = new Uint8Array(width * height);
  const stack = [start.y * width + start.x];
  const region: number[] = [];
  seen[stack[0]] = 1;
  while (stack.length > 0) {
    const i = stack.pop()!;
    region.push(i);
    const x = i % width;
    const y = (i - x) / width;
    const next = [x > 0 ? i - 1 : -1, x < width - 1 ? i + 1 : -1, y > 0 ? i - width : -1, y < height - 1 ? i + width : -1];
    for (const n of next) {
      if (n < 0 || seen[n] || valueOf(tiles[n], v.layer) !== from) continue;
      seen[n] = 1;
      stack.push(n);
    }
  }
  const changes = paintTiles(level, region, v);
  return changes.length > LARGE_FILL ? { confirm: changes.length, changes } : { changes };
}

export interface MoveLayers {
  floors: boolean;
  physics: boolean;
  vision: boolean;
  objects: boolean;
}

/** Copies lifted tiles to their offset, per enabled layer; tiles landing outside the level are skipped. */
export function placeLiftedTiles(
  level: Pick<LvlLevel, "tiles" | "width" | "height">,
  lifted: readonly { x: number; y: number; tile: LvlTile }[],
  dx: number,
  dy: number,
  layers: MoveLayers,
): TileChange[] {
  const out: TileChange[] = [];
  for (const { x, y, tile } of lifted) {
    const tx = x + dx;
    const ty = y + dy;
    if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) continue;
    const i = ty * level.width + tx;
    let next = level.tiles[i];
    if (layers.floors) next = withValue(next, "floors", floorOf(tile));
    if (layers.physics) next = withValue(next, "physics", physicsOf(tile));
    if (layers.vision) next = withValue(next, "vision", visionOf(tile));
    const c = change(level.tiles, i, next);
    if (c) out.push(c);
  }
  return out;
}

// ---- physics groups -----------------------------------------------------------------

export const PHYSICS_GROUPS: { name: string; base: number; count: number }[] = [
  { name: "Red", base: 1, count: 5 }, { name: "Green", base: 6, count: 5 }, { name: "Yellow", base: 11, count: 5 },
  { name: "Orange", base: 16, count: 5 }, { name: "Purple", base: 21, count: 5 }, { name: "Red Arrow", base: 26, count: 5 },
  { name: "Teal", base: 31, count: 1 },
];

export const groupIndexOf = (v: number) => PHYSICS_GROUPS.findIndex((g) => v >= g.base && v < g.base + g.count);

/** A value moved from its group to another, keeping its shape when the target has it. */
export function convertValue(v: number, target: number): number {
  const src = PHYSICS_GROUPS[groupIndexOf(v)];
  const tgt = PHYSICS_GROUPS[target];
  if (!src || !tgt) return v;
  const offset = v - src.base;
  return offset < tgt.count ? tgt.base + offset : tgt.base;
}

/** The most common group among the tiles, and the default target (the group before it; green for red). */
export function defaultConversion(level: Pick<LvlLevel, "tiles">, indices: readonly number[] | null): { source: number; target: number } {
  const counts = new Array(PHYSICS_GROUPS.length).fill(0);
  const scan = indices ?? level.tiles.map((_, i) => i);
  for (const i of scan) {
    const g = groupIndexOf(physicsOf(level.tiles[i]));
    if (g >= 0) counts[g]++;
  }
  const source = counts.indexOf(Math.max(...counts));
  return { source, target: source === 0 ? 1 : source - 1 };
}

/** Converts the tiles of the source group, either the 4-connected region from a tile or every listed tile. */
export function convertGroup(level: Pick<LvlLevel, "tiles" | "width" | "height">, source: number, target: number, area: { start: { x: number; y: number } } | { indices: readonly number[] | null }): TileChange[] {
  const inSource = (i: number) => groupIndexOf(physicsOf(level.tiles[i])) === source;
  let region: number[];
  if ("start" in area) {
    const s = area.start.y * level.width + area.start.x;
    if (!inSource(s)) return [];
    const seen = new Set([s]);
    const stack = [s];
    region = [];
    while (stack.length) {
      const i = stack.pop()!;
      region.push(i);
      const x = i % level.width;
      for (const n of [x > 0 ? i - 1 : -1, x < level.width - 1 ? i + 1 : -1, i - level.width, i + level.width]) {
        if (n < 0 || n >= level.tiles.length || seen.has(n) || !inSource(n)) continue;
        seen.add(n);
        stack.push(n);
      }
    }
  } else {
    region = (area.indices ?? level.tiles.map((_, i) => i)).filter(inSource);
  }
  const out: TileChange[] = [];
  for (const i of region) {
    const c = change(level.tiles, i, withValue(level.tiles[i], "physics", convertValue(physicsOf(level.tiles[i]), target)));
    if (c) out.push(c);
  }
  return out;
}

/** Bulk vision: square-shaped tiles of the group (its base value) inside the selection get the vision value. */
export function bulkVision(level: Pick<LvlLevel, "tiles">, indices: readonly number[], group: number, vision: number): TileChange[] {
  const base = PHYSICS_GROUPS[group]?.base;
  const out: TileChange[] = [];
  for (const i of indices) {
    const t = level.tiles[i];
    if (physicsOf(t) !== base || visionOf(t) === vision) continue;
    const c = change(level.tiles, i, withValue(t, "vision", vision));
    if (c) out.push(c);
  }
  return out;
}
