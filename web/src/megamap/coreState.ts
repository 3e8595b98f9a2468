// The megamap worker's state: source maps with their crops and insets, archives and art keys,
// floor swaps and canonical re-points, object files and radar colours, all cached for the
// worker's lifetime; and the measures and overlaps read from them.
import { LIOParser, type LioEntry } from "../formats/lio";
import { DEFAULT_FLOOR, LVLParser, type LvlLevel } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { createBlobStore, type BlobStore } from "./blobStore";
import { applyCropOverride, floorOf, insetsOf, isWalkable, landmassCrop, physicsOf } from "./mapInfo";
import { BUILTIN_MAPS, ENTITY_MARGIN_PX, FONT_ARCHIVE, INNER, TILE_PX, type TileRect } from "./megamapTables";
import type { FullMeasure, MapSummary, Overlap, Piece } from "./megamapTypes";
import { canonicalPhysics, type Pair, type PhysicsSource } from "./physics";
import { insideCropPx, warpFieldPositions } from "./lioMerge";
import type { AssetRequester } from "./protocol";

export interface SourceMap extends MapSummary {
  level: LvlLevel;
}

export interface FloorSwap {
  /** Art key of the kept floor + "|" + its terrain. */
  key: string;
  archive: string;
  entry: string;
}

export interface CanonicalRef {
  blob: string;
  zpk: string;
}

export interface CoreState {
  assets: AssetRequester;
  progress: (text: string, frac?: number) => void;
  blobs: BlobStore;
  maps: Map<string, SourceMap>;
  swaps: Map<string, FloorSwap>;
  canonical: Map<string, CanonicalRef>;
  canonicalPhysics: Pair[];
  /** "px:" art key to the first shared archive entry with that art; built on demand. */
  artIndex: Map<string, CanonicalRef> | null;
  lioTexts: Map<string, LioEntry[]>;
  radar: Map<string, Uint32Array>;
  logs: string[];
}

const lower = (s: string) => s.toLowerCase();
export const isLvbArchive = (name: string) => lower(name).includes(".lvb.blo");
export const isFontArchive = (name: string) => FONT_ARCHIVE.test(name.trim());
export const swapKey = (archive: string, entry: string, terrain: number) => lower(`${archive}:${entry}|t${terrain}`);

/** Tiles of the rect per physics slot. */
export function slotUsage(level: LvlLevel, rect: TileRect): Map<number, number> {
  const usage = new Map<number, number>();
  for (let y = rect.y0; y <= rect.y1; y++) {
    for (let x = rect.x0; x <= rect.x1; x++) {
      const slot = physicsOf(level.tiles[y * level.width + x].bitsC);
      usage.set(slot, (usage.get(slot) ?? 0) + 1);
    }
  }
  return usage;
}

export const physicsSource = (map: SourceMap, rect: TileRect): PhysicsSource => ({
  key: map.key,
  low: map.level.physicsLow,
  high: map.level.physicsHigh,
  usage: slotUsage(map.level, rect),
});

export const summaryOf = (m: SourceMap): MapSummary => {
  const { level: _level, ...summary } = m;
  return summary;
};

function parseSwaps(json: string, state: CoreState): Promise<void> {
  const groups = JSON.parse(json) as { keep: string; keepKey: string; drop: { key: string; name: string }[] }[];
  if (!Array.isArray(groups)) throw new Error("floor swaps are not a list");
  return (async () => {
    const split = (name: string) => {
      const at = name.lastIndexOf(":");
      return [name.slice(0, at), name.slice(at + 1)];
    };
    await state.blobs.preload(groups.flatMap((g) => [split(g.keep)[0], ...g.drop.map((d) => split(d.name)[0])]));
    let count = 0;
    for (const g of groups) {
      const [archive, entry] = split(g.keep);
      const keepTerrain = /\|t(\d+)$/.exec(g.keepKey)?.[1] ?? "0";
      const key = `${await state.blobs.artKey(archive, entry)}|${keepTerrain}`;
      for (const d of g.drop) {
        const [dropArchive, dropEntry] = split(d.name);
        const dropTerrain = Number(/\|t(\d+)$/.exec(d.key)?.[1] ?? 0);
        state.swaps.set(swapKey(dropArchive, dropEntry, dropTerrain), { key, archive, entry });
        count++;
      }
    }
    state.logs.push(`[swaps] ${count} approved floor substitutions loaded (${groups.length} groups)`);
  })();
}

function parseCanonical(json: string, state: CoreState): void {
  const table = JSON.parse(json) as Record<string, CanonicalRef>;
  if (typeof table !== "object" || table === null || Array.isArray(table)) throw new Error("re-points are not an object");
  for (const [from, to] of Object.entries(table)) {
    if (to && typeof to.blob === "string" && typeof to.zpk === "string") state.canonical.set(lower(from), to);
  }
  state.logs.push(`[de-lvb] ${state.canonical.size} pixel-matched canonical re-points loaded`);
}

/** A level from root 0 with its crop, insets and key. */
export async function loadMap(state: CoreState, file: string, options: { lio?: string; key?: string; crop?: Partial<TileRect> }): Promise<SourceMap | null> {
  const found = await state.assets.readFile(file);
  if (!found || found.root !== 0) return null;
  const level = LVLParser.parse(found.bytes, file);
  const crop = applyCropOverride(landmassCrop(level), options.crop, level);
  return {
    file,
    key: options.key ?? lower(file.replace(/\.lvl$/i, "")),
    lio: options.lio ?? null,
    width: level.width,
    height: level.height,
    crop,
    w: crop.x1 - crop.x0 + 1,
    h: crop.y1 - crop.y0 + 1,
    ...insetsOf(level, crop),
    level,
  };
}

export function mapOf(state: CoreState, file: string): SourceMap {
  const map = state.maps.get(lower(file));
  if (!map) throw new Error(`map not loaded: ${file}`);
  return map;
}

export async function lioEntries(state: CoreState, name: string | null): Promise<LioEntry[] | null> {
  if (!name) return null;
  const key = lower(name);
  if (!state.lioTexts.has(key)) {
    const text = await state.assets.readText(name);
    if (text === null) return null;
    state.lioTexts.set(key, LIOParser.parse(text));
  }
  return state.lioTexts.get(key)!;
}

/** The sprites of a level's floors and objects, by index, from the preloaded archives. */
export function levelSprites(state: CoreState, level: LvlLevel) {
  const of = (refs: LvlLevel["floors"]) => {
    const sprites = new Map<number, ZpkSprite>();
    refs.forEach((r, i) => {
      const s = r.fileName ? state.blobs.sprite(r.fileName, r.id) : null;
      if (s) sprites.set(i, s);
    });
    return sprites;
  };
  return { floors: of(level.floors), objects: of(level.objects) };
}

/** The floor references of the tiles inside `rect`, by index. */
export function usedFloorIndices(level: LvlLevel, rect: TileRect): Set<number> {
  const used = new Set<number>();
  for (let y = rect.y0; y <= rect.y1; y++) for (let x = rect.x0; x <= rect.x1; x++) used.add(floorOf(level.tiles[y * level.width + x].bitsA));
  return used;
}

/** Entities within reach of `rect`, in level pixels. */
export const nearRect = (rect: TileRect, x: number, y: number) =>
  x >= rect.x0 * TILE_PX - ENTITY_MARGIN_PX && x < (rect.x1 + 1) * TILE_PX + ENTITY_MARGIN_PX && y >= rect.y0 * TILE_PX - ENTITY_MARGIN_PX && y < (rect.y1 + 1) * TILE_PX + ENTITY_MARGIN_PX;

export function canvasShare(pieces: readonly Piece[]): number {
  return pieces.reduce((sum, p) => sum + (p.rect.x1 - p.rect.x0 + 1) * (p.rect.y1 - p.rect.y0 + 1), 0) / (INNER * INNER);
}

export async function countWarpFields(state: CoreState, pieces: readonly Piece[]): Promise<number> {
  let n = 0;
  for (const p of pieces) {
    const map = mapOf(state, p.source);
    const entries = await lioEntries(state, map.lio);
    if (!entries) continue;
    const offset = { x: map.level.offsetX, y: map.level.offsetY };
    n += warpFieldPositions(entries, offset).filter((pos) => insideCropPx(p.rect, pos)).length;
  }
  return n;
}

export async function floorKeyOf(state: CoreState, level: LvlLevel, index: number): Promise<{ key: string; ref: CanonicalRef; terrain: number; swapped: boolean } | null> {
  const floor = level.floors[index];
  if (!floor || !floor.fileName || floor.fileName.trim() === "") return null;
  const terrain = level.terrainIds[index] ?? 0;
  const swap = state.swaps.get(swapKey(floor.fileName, floor.id, terrain));
  if (swap) return { key: swap.key, ref: { blob: swap.archive, zpk: swap.entry }, terrain, swapped: true };
  return { key: `${await state.blobs.artKey(floor.fileName, floor.id)}|${terrain}`, ref: { blob: floor.fileName, zpk: floor.id }, terrain, swapped: false };
}

export function canonicalRefOf(state: CoreState, ref: CanonicalRef, artKey: string | null): CanonicalRef {
  const explicit = state.canonical.get(lower(`${ref.blob}:${ref.zpk}`));
  if (explicit) return explicit;
  if (isLvbArchive(ref.blob) && artKey && state.artIndex) return state.artIndex.get(artKey) ?? ref;
  return ref;
}

export async function measureFull(state: CoreState, pieces: readonly Piece[]): Promise<FullMeasure> {
  const archives = new Set<string>([lower(DEFAULT_FLOOR.fileName!)]);
  const floorArchives = pieces.flatMap((p) => {
    const level = mapOf(state, p.source).level;
    return [...usedFloorIndices(level, p.rect)].map((i) => level.floors[i]?.fileName).filter((n): n is string => Boolean(n));
  });
  await state.blobs.preload([DEFAULT_FLOOR.fileName!, ...floorArchives]);
  const keys = new Set<string>([`${await state.blobs.artKey(DEFAULT_FLOOR.fileName!, DEFAULT_FLOOR.id)}|0`]);
  for (let i = 0; i < pieces.length; i++) {
    const p = pieces[i];
    state.progress(`Measuring floors… ${p.subMap}`, i / pieces.length);
    const map = mapOf(state, p.source);
    for (const index of usedFloorIndices(map.level, p.rect)) {
      const floor = await floorKeyOf(state, map.level, index);
      if (!floor) continue;
      keys.add(floor.key);
      archives.add(lower(canonicalRefOf(state, floor.ref, null).blob));
    }
    for (const e of map.level.entities) {
      const ref = map.level.objects[e.objectId];
      if (!ref?.fileName || isFontArchive(ref.fileName) || !nearRect(p.rect, e.x, e.y)) continue;
      archives.add(lower(canonicalRefOf(state, { blob: ref.fileName, zpk: ref.id }, null).blob));
    }
  }
  return { share: canvasShare(pieces), warpFields: await countWarpFields(state, pieces), floors: keys.size, archives: archives.size };
}

export function findOverlaps(state: CoreState, pieces: readonly Piece[]): Overlap[] {
  const found: Overlap[] = [];
  const placed = pieces.map((p) => ({ p, map: mapOf(state, p.source), w: p.rect.x1 - p.rect.x0 + 1, h: p.rect.y1 - p.rect.y0 + 1 }));
  for (let i = 0; i < placed.length; i++) {
    for (let j = i + 1; j < placed.length; j++) {
      const a = placed[i];
      const b = placed[j];
      const x0 = Math.max(a.p.at.x, b.p.at.x);
      const y0 = Math.max(a.p.at.y, b.p.at.y);
      const x1 = Math.min(a.p.at.x + a.w, b.p.at.x + b.w) - 1;
      const y1 = Math.min(a.p.at.y + a.h, b.p.at.y + b.h) - 1;
      if (x1 < x0 || y1 < y0) continue;
      let tiles = 0;
      const rect = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          const ia = (y - a.p.at.y + a.p.rect.y0) * a.map.width + (x - a.p.at.x + a.p.rect.x0);
          const ib = (y - b.p.at.y + b.p.rect.y0) * b.map.width + (x - b.p.at.x + b.p.rect.x0);
          if (!isWalkable(a.map.level, ia) || !isWalkable(b.map.level, ib)) continue;
          tiles++;
          rect.x0 = Math.min(rect.x0, x);
          rect.y0 = Math.min(rect.y0, y);
          rect.x1 = Math.max(rect.x1, x);
          rect.y1 = Math.max(rect.y1, y);
        }
      }
      if (tiles > 0) found.push({ a: a.map.key, b: b.map.key, tiles, rect });
    }
  }
  return found;
}

export function createCoreState(assets: AssetRequester, progress: (text: string, frac?: number) => void): CoreState {
  return {
    assets,
    progress,
    blobs: createBlobStore(assets),
    maps: new Map(),
    swaps: new Map(),
    canonical: new Map(),
    canonicalPhysics: canonicalPhysics([]),
    artIndex: null,
    lioTexts: new Map(),
    radar: new Map(),
    logs: [],
  };
}

export async function initCore(state: CoreState, floorSwapsJson: string, lvbCanonicalJson: string): Promise<string[]> {
  try {
    await parseSwaps(floorSwapsJson, state);
  } catch (err) {
    state.logs.push(`[swaps] could not read floor-swaps json: ${err instanceof Error ? err.message : String(err)}`);
  }
  try {
    parseCanonical(lvbCanonicalJson, state);
  } catch (err) {
    state.logs.push(`[de-lvb] could not read lvb-canonical json: ${err instanceof Error ? err.message : String(err)}`);
  }
  for (let i = 0; i < BUILTIN_MAPS.length; i++) {
    const b = BUILTIN_MAPS[i];
    state.progress(`Reading built-in maps… ${i + 1}/${BUILTIN_MAPS.length}`, (i + 1) / BUILTIN_MAPS.length);
    const map = await loadMap(state, b.file, b).catch(() => null);
    if (!map) {
      state.logs.push(`source map not found in primary root: ${b.file}`);
      continue;
    }
    state.maps.set(lower(b.file), map);
  }
  state.canonicalPhysics = canonicalPhysics([...state.maps.values()].map((m) => physicsSource(m, m.crop)));
  return state.logs;
}

