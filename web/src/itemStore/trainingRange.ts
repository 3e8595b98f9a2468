// The training range: an offline arena built for any zone from one of its floor sprites, 256 ×
// 256 tiles with an impassable 2-tile rim and the spawn in the centre.
import { LVLParser, type LvlLevel } from "../formats/lvl";

export interface FloorCandidate {
  archive: string;
  entry: string;
  /** The archive file the index found it in. */
  bloPath?: string;
}

export const TRAINING_FLOOR_KEY = "training-floor";
export const RANGE_SIDE = 256;
export const RANGE_RIM = 2;
export const RANGE_SPAWN = { x: 2048, y: 2048 } as const;
export const RANGE_LEVEL_NAME = "training-range.lvl";
export const RANGE_MINIMAP = { size: 256, floor: "#23262e", border: "#3a3f4c", borderPx: 2 } as const;

/** Archive and entry name words, in order of preference, for the automatic floor. */
export const FLOOR_PREFERENCE = [
  "asphalt", "blacktop", "tarmac", "black", "conc", "pav", "road", "runway", "metal", "plate", "stone", "floor",
  "moon", "sand", "snd", "dirt", "grnd", "grass", "snow",
] as const;

export const NO_FLOOR_TEXT = "Training Range: no floor sprites found for this zone. Enter the zone normally once so its assets index, then retry.";
export const FLOOR_EXTRACT_TEXT = "Training Range: floor sprite failed to extract from the zone assets.";

const baseName = (path: string) => path.split(/[\\/]/).pop() ?? path;
const byName = (a: FloorCandidate, b: FloorCandidate) => a.archive.localeCompare(b.archive) || a.entry.localeCompare(b.entry);

/**
 * Floor sprites of the archive index: entries of "f_" archives (not "f_default") first, then
 * entries named "f" + digits and, only when `includeLvb`, the entries of map-baked ".lvb" archives.
 */
export function floorCandidates(index: Iterable<{ bloPath: string; entryName: string }>, includeLvb: boolean): FloorCandidate[] {
  const floors: FloorCandidate[] = [];
  const others: FloorCandidate[] = [];
  const seen = new Set<string>();
  for (const e of index) {
    const archive = baseName(e.bloPath);
    const lower = archive.toLowerCase();
    const key = `${lower}::${e.entryName.toLowerCase()}`;
    if (seen.has(key)) continue;
    const floorArchive = lower.startsWith("f_") && !lower.startsWith("f_default");
    const numbered = /^f\d+(\.zpk)?$/i.test(e.entryName);
    const baked = lower.includes(".lvb");
    if (floorArchive) floors.push({ archive, entry: e.entryName, bloPath: e.bloPath });
    else if (baked ? includeLvb : numbered) others.push({ archive, entry: e.entryName, bloPath: e.bloPath });
    else continue;
    seen.add(key);
  }
  return [...floors.sort(byName), ...others.sort(byName)];
}

/** The stored "archive::entry" choice (lower-case) of a candidate. */
export const floorChoiceOf = (c: FloorCandidate) => `${c.archive}::${c.entry}`.toLowerCase();

/** The stored choice when it is still a candidate, else the automatic choice. */
export function chooseFloor(candidates: readonly FloorCandidate[], stored: string | null): FloorCandidate | undefined {
  const wanted = (stored ?? "").trim().toLowerCase();
  const kept = wanted ? candidates.find((c) => floorChoiceOf(c) === wanted) : undefined;
  return kept ?? automaticFloor(candidates);
}

export function automaticFloor(candidates: readonly FloorCandidate[]): FloorCandidate | undefined {
  for (const word of FLOOR_PREFERENCE) {
    const hit = candidates.find((c) => c.archive.toLowerCase().includes(word) || c.entry.toLowerCase().includes(word));
    if (hit) return hit;
  }
  return candidates[0];
}

/** The arena's level: every tile the chosen floor, the outer two rings physics 1, no objects. */
export function rangeLevel(floor: FloorCandidate): LvlLevel {
  const physicsLow = new Array<number>(32).fill(0);
  const physicsHigh = new Array<number>(32).fill(0);
  LVLParser.setDefaultPhysics(physicsLow, physicsHigh);
  const side = RANGE_SIDE;
  const rim = (x: number, y: number) => x < RANGE_RIM || y < RANGE_RIM || x >= side - RANGE_RIM || y >= side - RANGE_RIM;
  const tiles = Array.from({ length: side * side }, (_, i) => ({ bitsA: 0, bitsB: 0, bitsC: rim(i % side, Math.floor(i / side)) ? 1 : 0 }));
  return {
    version: 5,
    width: side,
    height: side,
    offsetX: 0,
    offsetY: 0,
    physicsLow,
    physicsHigh,
    minimapPalette: new Array<number>(512).fill(0),
    terrainIds: new Array<number>(128).fill(0),
    lightColorWhite: 0xffffff00,
    lightColorRed: 0x0000ff00,
    lightColorGreen: 0x00ff0000,
    lightColorBlue: 0xff000000,
    tiles,
    entities: [],
    objects: [],
    floors: [{ fileName: floor.archive, id: floor.entry }],
    _paletteImported: false,
    _paletteGenerated: false,
  };
}

export const RANGE_SUFFIX = "::training-range";
/** The level's name as the zone loader knows it: the zone's .cfg path with "::training-range". */
export const rangeLevelPath = (cfgPath: string) => `${cfgPath}${RANGE_SUFFIX}`;
export const isRangePath = (path: string | null | undefined) => !!path && path.endsWith(RANGE_SUFFIX);
/** The zone's .cfg path of a training range path (any other path as it is). */
export const cfgOfRangePath = (path: string) => (isRangePath(path) ? path.slice(0, -RANGE_SUFFIX.length) : path);
