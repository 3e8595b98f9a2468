// One map's object file carried onto the sheet: objects inside its crop kept with ids and group
// numbers moved into the map's own range, references to dropped objects cleared, and the map's
// T and C spawn fields found; then the spawn check on the built sheet.
import { LioType, type LioEntry } from "../formats/lio";
import { TILE_PX, type TileRect } from "./megamapTables";

const ANCESTORS = 4;

export interface SpawnRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface LioMergeInput {
  key: string;
  slot: number;
  entries: LioEntry[];
  crop: TileRect;
  at: { x: number; y: number };
  levelOffset: { x: number; y: number };
}

export interface LioMergeResult {
  kept: LioEntry[];
  total: number;
  dropped: number;
  hidesStripped: string[];
  tSpawn: SpawnRect | null;
  cSpawn: SpawnRect | null;
  warnings: string[];
}

/** An object's position: its offsets plus those of up to four ancestors, less the level offset. */
export function resolvedPosition(entry: LioEntry, byId: ReadonlyMap<number, LioEntry>, levelOffset: { x: number; y: number }) {
  let x = entry.general.offsetX;
  let y = entry.general.offsetY;
  let parentId = entry.general.relativeId;
  for (let depth = 0; depth < ANCESTORS && parentId; depth++) {
    const parent = byId.get(parentId);
    if (!parent || parent === entry) break;
    x += parent.general.offsetX;
    y += parent.general.offsetY;
    parentId = parent.general.relativeId;
  }
  return { x: x - levelOffset.x * TILE_PX, y: y - levelOffset.y * TILE_PX };
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The warp fields' resolved positions, to count those inside a crop. */
export function warpFieldPositions(entries: readonly LioEntry[], levelOffset: { x: number; y: number }) {
  const byId = new Map(entries.map((e) => [e.general.id, e]));
  return entries.filter((e) => e.general.type === LioType.WarpField).map((e) => resolvedPosition(e, byId, levelOffset));
}

export const insideCropPx = (crop: TileRect, p: { x: number; y: number }) =>
  p.x >= crop.x0 * TILE_PX && p.x < (crop.x1 + 1) * TILE_PX && p.y >= crop.y0 * TILE_PX && p.y < (crop.y1 + 1) * TILE_PX;

export function mergeLio(input: LioMergeInput): LioMergeResult {
  const { entries, crop, at, slot, key } = input;
  const byId = new Map(entries.map((e) => [e.general.id, e]));
  const dx = (at.x - crop.x0) * TILE_PX;
  const dy = (at.y - crop.y0) * TILE_PX;
  const result: LioMergeResult = { kept: [], total: entries.length, dropped: 0, hidesStripped: [], tSpawn: null, cSpawn: null, warnings: [] };
  const keptIds = new Set<number>();
  const candidates: { entry: LioEntry; x: number; y: number }[] = [];
  for (const entry of entries) {
    if (entry.general.type === LioType.Nested) continue;
    const p = resolvedPosition(entry, byId, input.levelOffset);
    if (!insideCropPx(crop, p)) {
      result.dropped++;
      continue;
    }
    if (entry.general.type === LioType.Hide && num(entry.typeData.initialCount) === 0) {
      result.dropped++;
      result.hidesStripped.push(entry.general.name || `id=${entry.general.id}`);
      continue;
    }
    keptIds.add(entry.general.id);
    candidates.push({ entry, x: p.x, y: p.y });
  }
  const newId = (id: number) => slot * 1000 + id;
  const reference = (v: unknown) => {
    const id = num(v);
    return id !== 0 && keptIds.has(id) ? newId(id) : 0;
  };
  const group = (v: unknown) => {
    const n = num(v);
    return n !== 0 ? slot * 100 + n : 0;
  };
  for (const { entry, x, y } of candidates) {
    const general = { ...entry.general, id: newId(entry.general.id), offsetX: x + dx, offsetY: y + dy };
    if (general.relativeId !== 0) {
      general.relativeId = 0;
      general.huntFrequency = 0;
    }
    const data = { ...entry.typeData };
    switch (general.type) {
      case LioType.Door:
        data.linkedDoorId = reference(data.linkedDoorId);
        break;
      case LioType.Switch:
        data.doorIds = Array.isArray(data.doorIds) ? data.doorIds.map(reference) : data.doorIds;
        break;
      case LioType.Flag:
        data.flagRelativeId = reference(data.flagRelativeId);
        data.turretGroupId = group(data.turretGroupId);
        break;
      case LioType.Hide:
        data.hideRelativeId = reference(data.hideRelativeId);
        data.hideTurretGroup = group(data.hideTurretGroup);
        break;
      case LioType.WarpField:
        data.warpGroup = group(data.warpGroup);
        break;
      case LioType.Portal:
        if (num(data.destinationWarpGroup) === 0) result.warnings.push(`  WARN ${key}: portal id=${entry.general.id} targets warpGroup 0 (cross-map risk)`);
        data.destinationWarpGroup = group(data.destinationWarpGroup);
        break;
    }
    const moved: LioEntry = { general, typeData: data, rawLine: entry.rawLine };
    result.kept.push(moved);
    if (general.type === LioType.WarpField && num(data.warpMode) === 2) {
      const rect = { x: general.offsetX, y: general.offsetY, w: general.width, h: general.height };
      const parameter = num(data.warpModeParameter);
      if (parameter === 0 && !result.tSpawn) result.tSpawn = rect;
      if (parameter === 1 && !result.cSpawn) result.cSpawn = rect;
    }
  }
  return result;
}

// ---- the spawn check -----------------------------------------------------------------------

export interface SheetTiles {
  width: number;
  height: number;
  /** Physics slot per tile. */
  physics: Uint8Array;
  /** High value per physics slot. */
  high: readonly number[];
}

export interface RegionPx {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export function spawnCheck(spawn: SpawnRect | null, sheet: SheetTiles, region: RegionPx): string {
  if (!spawn) return "MISSING";
  const tx0 = Math.floor(spawn.x / TILE_PX);
  const ty0 = Math.floor(spawn.y / TILE_PX);
  const tx1 = Math.floor((spawn.x + Math.max(spawn.w, TILE_PX) - 1) / TILE_PX);
  const ty1 = Math.floor((spawn.y + Math.max(spawn.h, TILE_PX) - 1) / TILE_PX);
  let open = 0;
  let low = 0;
  let total = 0;
  for (let ty = ty0; ty <= ty1; ty++) {
    for (let tx = tx0; tx <= tx1; tx++) {
      total++;
      if (tx < 0 || ty < 0 || tx >= sheet.width || ty >= sheet.height) continue;
      const slot = sheet.physics[ty * sheet.width + tx];
      if (slot === 0) open++;
      else if ((sheet.high[slot] ?? Infinity) <= 64) low++;
    }
  }
  const verdict = open > 0 ? "PASS" : low > 0 ? "PASS(low-wall)" : "FAIL";
  const inside = spawn.x >= region.x0 && spawn.y >= region.y0 && spawn.x <= region.x1 && spawn.y <= region.y1;
  return `${verdict} ${inside ? "in-region" : "OUT-OF-REGION"} open=${open} low=${low}/${total}`;
}
