// The megamap build: the pieces' crops composited onto one 2048 × 2048 level with merged floors
// (within the 128-floor budget), carried entities and objects, reconciled physics, the radar
// palette and picture, merged object files, the spawn checks, the log and the manifest.
import { computeRadarIndices, renderMinimapBmp } from "../formats/levelTools";
import { LIOParser } from "../formats/lio";
import { DEFAULT_FLOOR, LVLParser, type LvlEntity, type LvlLevel, type LvlTile, type SpriteReference } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { rebuildUnifiedPalette } from "../levelViewer/minimapPalette";
import { artKeyOfBytes } from "./blobStore";
import {
  canonicalRefOf,
  floorKeyOf,
  isFontArchive,
  isLvbArchive,
  lioEntries,
  mapOf,
  nearRect,
  physicsSource,
  usedFloorIndices,
  type CanonicalRef,
  type CoreState,
} from "./coreState";
import { mergeLio, spawnCheck, type RegionPx } from "./lioMerge";
import { floorOf, physicsOf } from "./mapInfo";
import { CANVAS, FLOOR_BUDGET, TILE_PX, type TileRect } from "./megamapTables";
import type { BuildResult, ManifestRow, Piece } from "./megamapTypes";
import { physicsLogLines, planPhysics } from "./physics";

const MAX_COORD = 32767;
const RADAR_GAMMA = 0.75;
const lower = (s: string) => s.toLowerCase();
const OBJECT_ARCHIVE_SKIP = /^o_uslmega\d+\.blo$/i;
const insideZone = (z: TileRect, x: number, y: number) => x >= z.x0 && x <= z.x1 && y >= z.y0 && y <= z.y1;

/** Every archive of root 0 indexed by "px:" art key, the first archive in name order winning. */
async function buildArtIndex(state: CoreState): Promise<void> {
  const names = (await state.assets.listBloFiles()).sort((a, b) => lower(a).localeCompare(lower(b)) || (a < b ? -1 : a > b ? 1 : 0));
  await state.blobs.preload(names, (i, n) => state.progress(`Loading every blob for the artwork index… ${i}/${n}`, i / n));
  const index = new Map<string, CanonicalRef>();
  const usable = names.filter((n) => !isLvbArchive(n) && !OBJECT_ARCHIVE_SKIP.test(n) && state.blobs.has(n));
  for (let i = 0; i < usable.length; i++) {
    state.progress(`Indexing artwork… ${i + 1}/${usable.length} blobs`, (i + 1) / usable.length);
    const record = state.blobs.get(usable[i]);
    for (const e of record.entries.values()) {
      const bytes = state.blobs.entryBytes(usable[i], e.name);
      if (!bytes) continue;
      const key = await artKeyOfBytes(bytes);
      if (key.startsWith("px:") && !index.has(key)) index.set(key, { blob: usable[i], zpk: e.name });
    }
  }
  state.artIndex = index;
}

interface SheetFloor {
  ref: SpriteReference;
  terrain: number;
}

/** The floor merge: the sheet's floor list and each piece's floor index map. */
async function mergeFloors(state: CoreState, name: string, pieces: readonly Piece[]) {
  const defaultKey = `${await state.blobs.artKey(DEFAULT_FLOOR.fileName!, DEFAULT_FLOOR.id)}|0`;
  const perPiece: { index: number; floor: Awaited<ReturnType<typeof floorKeyOf>> }[][] = [];
  const allKeys = new Set<string>([defaultKey]);
  for (const p of pieces) {
    const level = mapOf(state, p.source).level;
    const list = [];
    for (const index of usedFloorIndices(level, p.rect)) {
      const floor = await floorKeyOf(state, level, index);
      if (floor) allKeys.add(floor.key);
      list.push({ index, floor });
    }
    perPiece.push(list);
  }
  if (allKeys.size > FLOOR_BUDGET) {
    const over = allKeys.size - FLOOR_BUDGET;
    throw new Error(
      `${name}: floor budget exceeded -- needs ${allKeys.size} distinct art+terrain floors, cap is ${FLOOR_BUDGET} (over by ${over}). Approve ~${over} more terrain substitutions to close the gap.`,
    );
  }
  const floors: SheetFloor[] = [{ ref: { ...DEFAULT_FLOOR }, terrain: 0 }];
  const byKey = new Map<string, number>([[defaultKey, 0]]);
  const maps: Map<number, number>[] = [];
  let swapsApplied = 0;
  for (let i = 0; i < pieces.length; i++) {
    state.progress(`Merging floors… ${pieces[i].subMap} (${i + 1}/${pieces.length})`, (i + 1) / pieces.length);
    const remap = new Map<number, number>();
    for (const { index, floor } of perPiece[i]) {
      if (!floor) {
        remap.set(index, 0);
        continue;
      }
      if (floor.swapped) swapsApplied++;
      let at = byKey.get(floor.key);
      if (at === undefined) {
        at = floors.length;
        byKey.set(floor.key, at);
        const artKey = floor.key.slice(0, floor.key.lastIndexOf("|"));
        const ref = canonicalRefOf(state, floor.ref, artKey);
        floors.push({ ref: { fileName: ref.blob, id: ref.zpk }, terrain: floor.terrain });
      }
      remap.set(index, at);
    }
    maps.push(remap);
  }
  return { floors, maps, swapsApplied };
}

export async function buildSheet(state: CoreState, name: string, pieces: Piece[]): Promise<BuildResult> {
  if (pieces.length === 0) throw new Error("no maps to build");
  const logs: string[] = [`===== ${name} [${pieces.map((p) => mapOf(state, p.source).key).join(", ")}] =====`];
  const maps = pieces.map((p) => mapOf(state, p.source));

  // 1. Archives, the artwork index when level-specific art needs it, and the object files.
  const wanted = new Set<string>([DEFAULT_FLOOR.fileName!]);
  for (const [i, p] of pieces.entries()) {
    const level = maps[i].level;
    for (const index of usedFloorIndices(level, p.rect)) if (level.floors[index]?.fileName) wanted.add(level.floors[index].fileName!);
    for (const ref of level.objects) if (ref.fileName) wanted.add(ref.fileName);
  }
  for (const ref of state.canonical.values()) wanted.add(ref.blob);
  for (const swap of state.swaps.values()) wanted.add(swap.archive);
  await state.blobs.preload(wanted, (i, n) => state.progress(`Loading tile art… ${i}/${n} blobs`, i / n));
  const needsIndex = [...wanted].some((n) => isLvbArchive(n) && ![...state.canonical.keys()].some((k) => k.startsWith(`${lower(n)}:`)));
  if (needsIndex && !state.artIndex) await buildArtIndex(state);
  const lioByPiece = [];
  for (const map of maps) {
    const entries = await lioEntries(state, map.lio);
    if (map.lio && !entries) throw new Error(`lio not found in primary root: ${map.lio}`);
    lioByPiece.push(entries ?? []);
  }

  // 2. Floors.
  const { floors, maps: floorMaps, swapsApplied } = await mergeFloors(state, name, pieces);

  // 3. Entities.
  const objects: SpriteReference[] = [];
  const objectIndex = new Map<string, number>();
  const entities: LvlEntity[] = [];
  let erased = 0;
  for (const [i, p] of pieces.entries()) {
    const level = maps[i].level;
    const shiftX = (p.at.x - p.rect.x0) * TILE_PX;
    const shiftY = (p.at.y - p.rect.y0) * TILE_PX;
    for (const e of level.entities) {
      if (!nearRect(p.rect, e.x, e.y)) continue;
      const tx = Math.floor(e.x / TILE_PX);
      const ty = Math.floor(e.y / TILE_PX);
      if ((p.exclude ?? []).some((z) => insideZone(z, tx, ty))) {
        erased++;
        continue;
      }
      const ref = level.objects[e.objectId];
      if (!ref?.fileName || isFontArchive(ref.fileName)) continue;
      const x = e.x + shiftX;
      const y = e.y + shiftY;
      if (x < 0 || y < 0 || x > MAX_COORD || y > MAX_COORD) continue;
      const bytes = state.blobs.entryBytes(ref.fileName, ref.id);
      const artKey = bytes && isLvbArchive(ref.fileName) ? await artKeyOfBytes(bytes) : null;
      const canonical = canonicalRefOf(state, { blob: ref.fileName, zpk: ref.id }, artKey);
      const key = `${lower(canonical.blob)}|${canonical.zpk}`;
      let objectId = objectIndex.get(key);
      if (objectId === undefined) {
        objectId = objects.length;
        objectIndex.set(key, objectId);
        objects.push({ fileName: canonical.blob, id: canonical.zpk });
      }
      entities.push({ ...e, x, y, objectId });
    }
  }

  // 4. Physics.
  const plan = planPhysics(pieces.map((p, i) => physicsSource(maps[i], p.rect)), state.canonicalPhysics);
  logs.push(...physicsLogLines(plan));

  // 5. Tiles.
  const n = CANVAS * CANVAS;
  const bitsA = new Uint8Array(n);
  const bitsC = new Uint8Array(n).fill(1);
  for (const [i, p] of pieces.entries()) {
    state.progress(`Compositing tiles… ${maps[i].key} (${i + 1}/${pieces.length})`, (i + 1) / pieces.length);
    const level = maps[i].level;
    const floorMap = floorMaps[i];
    const remap = plan.remaps.get(maps[i].key) ?? new Map<number, number>();
    for (let y = p.rect.y0; y <= p.rect.y1; y++) {
      const sy = p.at.y + y - p.rect.y0;
      if (sy < 0 || sy >= CANVAS) continue;
      for (let x = p.rect.x0; x <= p.rect.x1; x++) {
        const sx = p.at.x + x - p.rect.x0;
        if (sx < 0 || sx >= CANVAS) continue;
        const t = level.tiles[y * level.width + x];
        const slot = physicsOf(t.bitsC);
        bitsA[sy * CANVAS + sx] = (t.bitsA & 0x80) | (floorMap.get(floorOf(t.bitsA)) ?? 0);
        bitsC[sy * CANVAS + sx] = (t.bitsC & ~31 & 0xff) | (remap.get(slot) ?? slot);
      }
    }
    for (const z of p.exclude ?? []) {
      if (!z.blank) continue;
      for (let y = Math.max(z.y0, p.rect.y0); y <= Math.min(z.y1, p.rect.y1); y++) {
        for (let x = Math.max(z.x0, p.rect.x0); x <= Math.min(z.x1, p.rect.x1); x++) {
          const at = (p.at.y + y - p.rect.y0) * CANVAS + (p.at.x + x - p.rect.x0);
          if (at < 0 || at >= n) continue;
          bitsA[at] = 0;
          bitsC[at] = 1;
        }
      }
    }
  }
  const tiles: LvlTile[] = new Array(n);
  for (let i = 0; i < n; i++) tiles[i] = { bitsA: bitsA[i], bitsB: 0, bitsC: bitsC[i] };

  // 6. The level record.
  const terrainIds = new Array(128).fill(0);
  floors.forEach((f, i) => (terrainIds[i] = f.terrain));
  const level: LvlLevel = {
    version: 6,
    width: CANVAS,
    height: CANVAS,
    offsetX: 0,
    offsetY: 0,
    physicsLow: plan.table.map((p) => p[0]),
    physicsHigh: plan.table.map((p) => p[1]),
    minimapPalette: new Array(512).fill(0),
    terrainIds,
    lightColorWhite: 0xffffff,
    lightColorRed: 0xff0000,
    lightColorGreen: 0x00ff00,
    lightColorBlue: 0x0000ff,
    tiles,
    entities,
    objects,
    floors: floors.map((f) => f.ref),
    _paletteImported: false,
    _paletteGenerated: true,
  };

  // 7. Radar.
  await state.blobs.preload([...floors.map((f) => f.ref.fileName!), ...objects.map((o) => o.fileName!)]);
  const spritesOf = (refs: SpriteReference[]) => {
    const sprites = new Map<number, ZpkSprite>();
    refs.forEach((r, i) => {
      const s = r.fileName ? state.blobs.sprite(r.fileName, r.id) : null;
      if (s) sprites.set(i, s);
    });
    return sprites;
  };
  const floorSprites = spritesOf(level.floors);
  const objectSprites = spritesOf(objects);
  state.progress("Averaging radar colors… 0%", 0);
  const { tileColors } = computeRadarIndices(level, floorSprites, 0, 0, objectSprites);
  state.progress("Averaging radar colors… 100%", 1);
  state.progress("Building the radar palette…");
  rebuildUnifiedPalette(level, tileColors, RADAR_GAMMA);

  // 8. Files.
  state.progress("Serializing the .lvl…");
  const lvl = LVLParser.serialize(level);
  let bmp: Uint8Array | null = null;
  try {
    bmp = renderMinimapBmp(level, floorSprites, objectSprites, tileColors);
  } catch {
    bmp = null;
  }
  const gamma = Array.from({ length: 256 }, (_, c) => Math.round(255 * Math.pow(c / 255, RADAR_GAMMA)));
  const radarRgb = new Uint8Array(n * 3);
  for (let i = 0; i < n; i++) {
    const c = tileColors[i];
    radarRgb[i * 3] = gamma[(c >>> 16) & 255];
    radarRgb[i * 3 + 1] = gamma[(c >>> 8) & 255];
    radarRgb[i * 3 + 2] = gamma[c & 255];
  }

  // 9–11. Object files, spawn checks, the log and the manifest.
  const sheetPhysics = { width: CANVAS, height: CANVAS, physics: bitsC.map((c) => c & 31), high: level.physicsHigh };
  const lioLines: string[] = [];
  const manifest: ManifestRow[] = [];
  const hides: string[] = [];
  let kept = 0;
  let dropped = 0;
  for (const [i, p] of pieces.entries()) {
    const map = maps[i];
    state.progress(`Merging LIO… ${map.key} (${i + 1}/${pieces.length})`, (i + 1) / pieces.length);
    const merged = mergeLio({ key: map.key, slot: i, entries: lioByPiece[i], crop: p.rect, at: p.at, levelOffset: { x: map.level.offsetX, y: map.level.offsetY } });
    lioLines.push(...merged.kept.map((e) => LIOParser.serializeLine(e)));
    logs.push(...merged.warnings);
    hides.push(...merged.hidesStripped);
    kept += merged.kept.length;
    dropped += merged.dropped;
    const w = p.rect.x1 - p.rect.x0 + 1;
    const h = p.rect.y1 - p.rect.y0 + 1;
    const regionPx: RegionPx = { x0: p.at.x * TILE_PX, y0: p.at.y * TILE_PX, x1: (p.at.x + w) * TILE_PX - 1, y1: (p.at.y + h) * TILE_PX - 1 };
    const check = `T[${spawnCheck(merged.tSpawn, sheetPhysics, regionPx)}] C[${spawnCheck(merged.cSpawn, sheetPhysics, regionPx)}]`;
    logs.push(`${map.key.padEnd(11)} @(${p.at.x},${p.at.y}) lio ${merged.kept.length}/${merged.total} kept  ${check}`);
    manifest.push({
      key: map.key,
      lvl: map.file,
      lio: map.lio ?? "",
      sheet: `${name}.lvl`,
      slot: i,
      regionPx,
      tSpawn: merged.tSpawn,
      cSpawn: merged.cSpawn,
      lioKept: merged.kept.length,
      lioDropped: merged.dropped,
      spawnCheck: check,
    });
  }
  if (erased > 0) logs.push(`  objects dropped by composer eraser zones: ${erased}`);
  if (swapsApplied > 0) logs.push(`  approved floor substitutions applied: ${swapsApplied} slot references`);
  logs.push(`  LIO total: kept=${kept} dropped=${dropped}, merged floors=${floors.length}/${FLOOR_BUDGET}, objects=${objects.length}, entities=${entities.length}`);
  if (hides.length > 0) logs.push(`  lazy Hides stripped (initialCount=0, would drift AssetChecksum): ${hides.length} -> ${hides.join(", ")}`);

  return {
    name,
    lvl,
    lioText: lioLines.join("\n"),
    radarRgb,
    bmp,
    manifest,
    stats: { floors: floors.length, objects: objects.length, entities: entities.length, lioKept: kept, lioDropped: dropped, blobs: wanted.size },
    logs,
  };
}
