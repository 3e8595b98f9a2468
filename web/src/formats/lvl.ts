// ".lvl" level files: tile grid (floor, radar colour, physics), placed objects and sprite
// references. Versions 1 to 6 read, version 6 written with compacted floor and object lists.
import { readByteText, writeByteText } from "./text";

// ---- layout -------------------------------------------------------------------------------

const HEADER_INTS = 24;
const PALETTE_AT = 24;
const PALETTE_ENTRIES = 512;
const OFFSET_X_AT = 2072;
const OFFSET_Y_AT = 2076;
const TERRAIN_AT = 2080;
const TERRAIN_COUNT = 128;
const PHYSICS_LOW_AT = 2592;
const PHYSICS_HIGH_AT = 2656;
const PHYSICS_COUNT = 32;
const LIGHTS_AT = 2720;
const PALETTE_FLAG_AT = 2736;
export const LVL_REFERENCES_AT = 5152;
export const REFERENCE_SIZE = 64;
const NAME_WIDTH = 32;
export const ENTITY_SIZE = 17;
const OLD_ENTITY_SIZE = 14;
const DEFAULT_LIGHT = 0x01010101;
const MAX_RUN = 65535;
/** Largest tile grid accepted from a file (sides and total), so a header cannot demand gigabytes. */
export const MAX_LEVEL_SIDE = 4096;
export const MAX_LEVEL_TILES = 2 * 2080 * 2080;
/** Most sprite references a level may list (object ids are 13 bits; floors fewer). */
export const MAX_LEVEL_REFERENCES = 65536;

// ---- records ------------------------------------------------------------------------------

export const Transluency = { Opaque: 0, Percent50: 1, Percent33: 2, Percent25: 3 } as const;
export const SortOrder = {
  StaticFirst: 0,
  StaticSorted: 1,
  StaticLast: 2,
  DynamicFirst: 3,
  DynamicSorted: 4,
  DynamicLast: 5,
} as const;
export const DetailLevel = { Low: 0, Medium: 1, High: 2 } as const;
export const LightColor = { White: 0, Red: 1, Green: 2, Blue: 3 } as const;
export const ExtraDataMeaning = { LoopDelay: 0, ZHeightAdjust: 1 } as const;

export interface LvlTile {
  bitsA: number;
  bitsB: number;
  bitsC: number;
}

export interface SpriteReference {
  fileName: string | null;
  id: string;
}

export interface LvlEntity {
  x: number;
  y: number;
  objectId: number;
  frameIndex: number;
  animationTime: number;
  transluency: number;
  timeDelta: number;
  extraData: number;
  sortOrder: number;
  detailLevel: number;
  smartTransluency: boolean;
  value: number;
  saturation: number;
  hue: number;
  lightColor: number;
  lightIntensity: number;
  extraDataMeaning: number;
  unknownC6: boolean;
  paletteShift: number;
  unknownD1: number;
  rawBitsC: number;
}

export interface LvlLevel {
  version: number;
  width: number;
  height: number;
  offsetX: number;
  offsetY: number;
  physicsLow: number[];
  physicsHigh: number[];
  minimapPalette: number[];
  terrainIds: number[];
  lightColorWhite: number;
  lightColorRed: number;
  lightColorGreen: number;
  lightColorBlue: number;
  tiles: LvlTile[];
  entities: LvlEntity[];
  objects: SpriteReference[];
  floors: SpriteReference[];
  _paletteImported: boolean;
  _paletteGenerated: boolean;
  _contentWidth?: number;
  _contentHeight?: number;
}

export const DEFAULT_FLOOR: Readonly<SpriteReference> = Object.freeze({ fileName: "f_default.blo", id: "default.zpk" });

// ---- tables -------------------------------------------------------------------------------

const FLOOR_TERRAIN: Record<string, Record<string, number>> = {
  "f_default.blo": { "default.zpk": 0 },
  "f_altmoon.blo": { "MoonAlternateA.zpk": 9, "MoonAlternateB.zpk": 9, "MoonAlternateC.zpk": 9, "MoonAlternateD.zpk": 9 },
  "f_asphalt.blo": { "ashphalt2.zpk": 11, "Black Asphalt.zpk": 11 },
  "f_bbfloors.blo": { "Lava.zpk": 6, "bb_concrete.zpk": 2, "bb_concrete01.zpk": 15, "bb_concrete02.zpk": 9 },
  "f_bulls.blo": { "color25.zpk": 1 },
  "f_cagearena.blo": { "cement2.zpk": 10, "default.zpk": 15, "Floor Carpet Blue.zpk": 15 },
  "f_carpet.blo": {
    "Carpet 1 Blue.zpk": 5,
    "Carpet 1 Green.zpk": 1,
    "Carpet 1 Red.zpk": 5,
    "Floor Carpet Blue.zpk": 11,
    "Floor Carpet Red.zpk": 10,
  },
  "f_concrete.blo": { "Concrete Small.zpk": 5, "Concrete.zpk": 11 },
  "f_eolfloors.blo": { "25.zpk": 9, "29.zpk": 9, "33.zpk": 6, "43.zpk": 9 },
  "f_legacy.blo": {
    "Flr01072.zpk": 7,
    "Flr01073.zpk": 1,
    "Flr01074.zpk": 5,
    "Flr01075.zpk": 5,
    "Flr01077.zpk": 5,
    "Flr01078.zpk": 3,
    "Flr01079.zpk": 11,
    "Flr01080.zpk": 5,
    "Flr01081.zpk": 5,
    "Flr01082.zpk": 5,
    "Flr01083.zpk": 5,
  },
  "f_legacy2.blo": { "Flr00001.zpk": 9, "Flr02000.zpk": 5, "flr00026.zpk": 14, "flr00030.zpk": 14, "flr00500.zpk": 10 },
  "f_legacy5.blo": { "Flr03001.zpk": 10, "Flr03002.zpk": 9, "Steel Cross Hatch.zpk": 1 },
  "f_natural.blo": {
    "Floor Moon.zpk": 9,
    "Grass 1.zpk": 2,
    "Grass 2 store-safe.zpk": 2,
    "Grass 3.zpk": 3,
    "canyontop.zpk": 2,
  },
  "f_noradar.blo": { "color22.zpk": 10 },
  "f_patterns.blo": {
    "Floor Grid Green.zpk": 2,
    "Floor Rust Purple.zpk": 4,
    ...Object.fromEntries(
      [
        "Floor Grid Blue",
        "Floor Grid Purple",
        "Floor Grid Red",
        "Floor Rust Blue",
        "Floor Rust Green",
        "Floor Rust Red",
        "Floor Tile Blue",
        "Floor Tile Green",
        "Floor Tile Purple",
        "Floor Tile Red",
        "Rust no flags",
        "TrenchFloor2",
        "WornFloorRedRust",
      ].map((n) => [`${n}.zpk`, 5]),
    ),
  },
  "f_s-9_newfloors.blo": { "grass4.zpk": 10, "grass5.zpk": 10, "grass6.zpk": 10, "grass8.zpk": 10, "ground3.zpk": 10 },
  "f_s-9_newfloors2.blo": { "floor3.zpk": 10 },
  "f_s-9_newfloors3.blo": { "cfloor5.zpk": 10, "dirt4.zpk": 9, "grass7.zpk": 1, "grass8.zpk": 9 },
  "f_s-9_newfloors4.blo": { "Flr01072n4.zpk": 9, "DirtFloorN3.zpk": 9 },
  "f_skystars.blo": { "stars.zpk": 9 },
  "f_test.blo": { "bb_concrete01.zpk": 11 },
  "f_NewTerrain.blo": { "B000M800.zpk": 9 },
  "f_dupefloors.blo": { "Floor Grid Green.zpk": 2 },
};

const ARCHIVE_TERRAIN: Record<string, number> = {
  "f_altmoon.blo": 9,
  "f_asphalt.blo": 11,
  "f_bbfloors.blo": 15,
  "f_cagearena.blo": 10,
  "f_carpet.blo": 5,
  "f_concrete.blo": 11,
  "f_default.blo": 0,
  "f_eolfloors.blo": 9,
  "f_legacy.blo": 5,
  "f_legacy2.blo": 10,
  "f_legacy3.blo": 5,
  "f_legacy5.blo": 10,
  "f_natural.blo": 2,
  "f_noradar.blo": 10,
  "f_patterns.blo": 5,
  "f_s-9_newfloors.blo": 10,
  "f_s-9_newfloors2.blo": 10,
  "f_s-9_newfloors3.blo": 10,
  "f_s-9_newfloors4.blo": 9,
  "f_skystars.blo": 9,
  "f_bulls.blo": 1,
  "f_dupefloors.blo": 2,
  "f_NewTerrain.blo": 9,
  "f_lzafloors.blo": 9,
  "f_colors.blo": 5,
  "f_darkcolors.blo": 5,
  "f_grassdirt.blo": 2,
  "f_sbl.blo": 2,
};

const floorExact = new Map<string, number>();
const floorFolded = new Map<string, number>();
for (const [archive, entries] of Object.entries(FLOOR_TERRAIN)) {
  for (const [entry, id] of Object.entries(entries)) {
    floorExact.set(`${archive}/${entry}`, id);
    const folded = `${archive}/${entry}`.toLowerCase();
    if (!floorFolded.has(folded)) floorFolded.set(folded, id);
  }
}
const archiveFolded = new Map(Object.entries(ARCHIVE_TERRAIN).map(([k, v]) => [k.toLowerCase(), v]));

/** Terrain id of a floor sprite from the floor and archive tables; 0 when neither knows it. */
export function terrainIdOfFloor(fileName: string, entryName: string): number {
  const key = `${fileName}/${entryName}`;
  return (
    floorExact.get(key) ??
    floorFolded.get(key.toLowerCase()) ??
    ARCHIVE_TERRAIN[fileName] ??
    archiveFolded.get(fileName.toLowerCase()) ??
    0
  );
}

// ---- shared pieces (also used by the ".map" file) -----------------------------------------

export function defaultEntity(): LvlEntity {
  return {
    x: 0,
    y: 0,
    objectId: 0,
    frameIndex: 0,
    animationTime: 0,
    transluency: 0,
    timeDelta: 0,
    extraData: 0,
    sortOrder: 0,
    detailLevel: 0,
    smartTransluency: false,
    value: 0,
    saturation: 0,
    hue: 0,
    lightColor: 0,
    lightIntensity: 0,
    extraDataMeaning: 0,
    unknownC6: false,
    paletteShift: 0,
    unknownD1: 0,
    rawBitsC: 0,
  };
}

const signedByte = (v: number) => (v & 0x80 ? (v & 0xff) - 256 : v & 0xff);

/** Unpacks the 17-byte entity record at `at`. */
export function unpackEntity(view: DataView, at: number): LvlEntity {
  const a = view.getUint32(at + 4, true);
  const b = view.getUint32(at + 8, true);
  const c = view.getUint32(at + 12, true);
  const d = view.getUint8(at + 16);
  const light = (c >>> 23) & 0x7f;
  return {
    x: view.getInt16(at, true),
    y: view.getInt16(at + 2, true),
    objectId: a & 0x1fff,
    frameIndex: (a >>> 13) & 0x7f,
    animationTime: (a >>> 20) & 0x3ff,
    transluency: (a >>> 30) & 3,
    timeDelta: b & 0x1fff,
    extraData: (b >>> 13) & 0x1fff,
    sortOrder: (b >>> 26) & 7,
    detailLevel: (b >>> 29) & 3,
    smartTransluency: (b >>> 31) === 1,
    value: signedByte(c),
    saturation: signedByte(c >>> 8),
    hue: (c >>> 16) & 0x7f,
    lightColor: Math.floor(light / 24),
    lightIntensity: light % 24,
    extraDataMeaning: (c >>> 30) & 1,
    unknownC6: (c >>> 31) === 1,
    paletteShift: d & 63,
    unknownD1: (d >>> 6) & 3,
    rawBitsC: c,
  };
}

/** Packs the three words of an entity record; word C's top bit is `topBitC`. */
export function packEntityWords(e: LvlEntity, objectId: number, topBitC: boolean): [number, number, number] {
  const n = (v: number | undefined) => Math.trunc(Number(v) || 0);
  const a =
    ((objectId & 0x1fff) |
      ((n(e.frameIndex) & 0x7f) << 13) |
      ((n(e.animationTime) & 0x3ff) << 20) |
      ((n(e.transluency) & 3) << 30)) >>>
    0;
  const b =
    ((n(e.timeDelta) & 0x1fff) |
      ((n(e.extraData) & 0x1fff) << 13) |
      ((n(e.sortOrder) & 7) << 26) |
      ((n(e.detailLevel) & 3) << 29) |
      ((e.smartTransluency ? 1 : 0) << 31)) >>>
    0;
  const light = n(e.lightColor) * 24 + (n(e.lightIntensity) % 24);
  const c =
    ((n(e.value) & 0xff) |
      ((n(e.saturation) & 0xff) << 8) |
      ((n(e.hue) & 0x7f) << 16) |
      ((light & 0x7f) << 23) |
      ((n(e.extraDataMeaning) & 1) << 30) |
      ((topBitC ? 1 : 0) << 31)) >>>
    0;
  return [a, b, c];
}

/**
 * Decodes one run-coded plane of `size` bytes into `out` at `outAt`. A count byte n (1-255) is
 * followed by the value; 0 is followed by a big-endian u16 count and the value. Stops at `end`.
 */
export function decodePlane(bytes: Uint8Array, at: number, end: number, out: Uint8Array, outAt: number, size: number): number {
  let p = at;
  let remaining = size;
  let w = outAt;
  const stop = Math.min(end, bytes.length);
  while (remaining > 0) {
    if (p >= stop) break;
    let count = bytes[p++];
    if (count === 0) {
      if (p + 2 > stop) break;
      count = (bytes[p] << 8) | bytes[p + 1];
      p += 2;
    }
    if (p >= stop) break;
    const value = bytes[p++];
    const take = Math.min(count, remaining);
    out.fill(value, w, w + take);
    w += take;
    remaining -= count;
  }
  return p - at;
}

/** Run-codes bytes; runs of at most `maxRun`, the long form (0, hi, lo, value) above 255. */
export function encodeRuns(data: Uint8Array, maxRun: number, sink: number[]): void {
  let i = 0;
  while (i < data.length) {
    const value = data[i];
    let run = 1;
    while (run < maxRun && i + run < data.length && data[i + run] === value) run++;
    if (run <= 255) sink.push(run, value);
    else sink.push(0, run >> 8, run & 0xff, value);
    i += run;
  }
}

export function tilesFromPlanes(flat: Uint8Array, count: number, order: [number, number, number]): LvlTile[] {
  const [a, b, c] = order;
  const tiles: LvlTile[] = new Array(count);
  for (let i = 0; i < count; i++) {
    tiles[i] = { bitsA: flat[a * count + i], bitsB: flat[b * count + i], bitsC: flat[c * count + i] };
  }
  return tiles;
}

export function checkLevelSize(kind: string, width: number, height: number): void {
  if (width < 0 || height < 0 || width > MAX_LEVEL_SIDE || height > MAX_LEVEL_SIDE || width * height > MAX_LEVEL_TILES) {
    throw new RangeError(`${kind} size ${width} x ${height} is outside the supported level size`);
  }
}

function need(bytes: Uint8Array, end: number, what: string): void {
  if (end > bytes.length) throw new RangeError(`LVL file is cut short: ${what} needs ${end} bytes, the file has ${bytes.length}`);
}

const isBlank = (s: string | null | undefined) => !s || s.trim() === "";
const sortName = (s: string | null | undefined) => (s ?? "").toLowerCase().replace(/-/g, "");
const compareText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
const compareRefs = (x: SpriteReference, y: SpriteReference) =>
  compareText(sortName(x.fileName), sortName(y.fileName)) || compareText(x.id ?? "", y.id ?? "");

function defaultPhysics(): { low: number[]; high: number[] } {
  const low = new Array(PHYSICS_COUNT).fill(0);
  const high = new Array(PHYSICS_COUNT).fill(0);
  LVLParser.setDefaultPhysics(low, high);
  return { low, high };
}

function archiveNameFromPath(path: string | undefined): string | null {
  if (!path) return null;
  const base = path.split(/[\\/]/).pop() ?? "";
  return base.replace(/\.(lvl|map)$/i, "") + ".lvb.blo";
}

// ---- the parser ---------------------------------------------------------------------------

export class LVLParser {
  static parse(data: ArrayBuffer | Uint8Array, filePath?: string): LvlLevel {
    const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    need(bytes, HEADER_INTS, "the header");
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const i32 = (at: number) => view.getInt32(at, true);
    const version = i32(0);
    if (version < 1 || version > 6) throw new Error(`Unsupported LVL version: ${version}`);
    const width = i32(4);
    const height = i32(8);
    checkLevelSize("LVL", width, height);
    const entityCount = Math.max(0, i32(12));
    const floorCount = i32(16);
    const objectCount = i32(20);
    for (const [what, n] of [
      ["floor", floorCount],
      ["object", objectCount],
    ] as const) {
      if (n < 0 || n > MAX_LEVEL_REFERENCES) throw new RangeError(`LVL ${what} count ${n} is out of range`);
    }
    need(bytes, PALETTE_FLAG_AT + 1, "the fixed header");

    const minimapPalette = Array.from({ length: PALETTE_ENTRIES }, (_, i) => view.getUint32(PALETTE_AT + i * 4, true));
    const terrainIds = Array.from({ length: TERRAIN_COUNT }, (_, i) => i32(TERRAIN_AT + i * 4));
    let physicsLow: number[];
    let physicsHigh: number[];
    if (version >= 4) {
      physicsLow = Array.from({ length: PHYSICS_COUNT }, (_, i) => view.getInt16(PHYSICS_LOW_AT + i * 2, true));
      physicsHigh = Array.from({ length: PHYSICS_COUNT }, (_, i) => view.getInt16(PHYSICS_HIGH_AT + i * 2, true));
    } else {
      ({ low: physicsLow, high: physicsHigh } = defaultPhysics());
    }
    const lights =
      version >= 4
        ? [0, 1, 2, 3].map((i) => view.getUint32(LIGHTS_AT + i * 4, true))
        : [DEFAULT_LIGHT, DEFAULT_LIGHT, DEFAULT_LIGHT, DEFAULT_LIGHT];
    const flag = view.getUint8(PALETTE_FLAG_AT);
    let imported = flag === 2;
    const generated = flag === 1;
    if (!imported && !generated) {
      const nonZero = minimapPalette.filter((v) => v !== 0).length;
      imported = nonZero > 200 && !minimapPalette.some((v) => (v & 0xffffff) === 0x00ff00);
    }

    let at = LVL_REFERENCES_AT;
    let objects: SpriteReference[] = [];
    let floors: SpriteReference[] = [];
    if (version === 6) {
      const readList = (count: number, kind: string) => {
        const list: SpriteReference[] = [];
        for (let i = 0; i < count; i++) {
          if (at + REFERENCE_SIZE > bytes.length) {
            console.warn(`[LVL] Not enough data for ${kind} reference`, i);
            break;
          }
          list.push(LVLParser.readBlobReference(view, at));
          at += REFERENCE_SIZE;
        }
        return list;
      };
      objects = readList(objectCount, "object");
      floors = readList(floorCount, "floor");
    } else {
      const archive = archiveNameFromPath(filePath);
      objects = Array.from({ length: objectCount }, (_, i) => ({ fileName: archive, id: `o${i}.zpk` }));
      floors = Array.from({ length: floorCount }, (_, i) => ({ fileName: archive, id: `f${i}.zpk` }));
    }

    const tileCount = width * height;
    const { tiles, bytesRead } = LVLParser.readRLETiles(view, at, tileCount);
    at += bytesRead;

    const entities: LvlEntity[] = [];
    if (entityCount > 0 && at < bytes.length) {
      try {
        if (version >= 3) {
          for (let i = 0; i < entityCount; i++) {
            if (at + ENTITY_SIZE > bytes.length) {
              throw new RangeError(`entity ${i} of ${entityCount} runs past the end of the data`);
            }
            entities.push(unpackEntity(view, at));
            at += ENTITY_SIZE;
          }
        } else {
          const block = LVLParser.readRLEData(view, at, OLD_ENTITY_SIZE, entityCount);
          const bv = new DataView(block.buffer);
          for (let i = 0; i < block.length / OLD_ENTITY_SIZE; i++) {
            const r = i * OLD_ENTITY_SIZE;
            const a = bv.getUint32(r + 4, true);
            const b = bv.getUint32(r + 8, true) & 0x7fffffff;
            const d = bv.getUint8(r + 13);
            entities.push({
              ...defaultEntity(),
              x: bv.getInt16(r, true),
              y: bv.getInt16(r + 2, true),
              objectId: a & 0x1fff,
              frameIndex: (a >>> 13) & 0x7f,
              animationTime: (a >>> 20) & 0x3ff,
              transluency: (a >>> 30) & 3,
              timeDelta: b & 0x1fff,
              extraData: (b >>> 13) & 0x1fff,
              sortOrder: (b >>> 26) & 7,
              detailLevel: (b >>> 29) & 3,
              paletteShift: d & 63,
              unknownD1: (d >>> 6) & 3,
            });
          }
        }
      } catch (err) {
        console.warn("[LVL] Failed to read entities:", err);
      }
    }

    return {
      version,
      width,
      height,
      offsetX: i32(OFFSET_X_AT),
      offsetY: i32(OFFSET_Y_AT),
      physicsLow,
      physicsHigh,
      minimapPalette,
      terrainIds,
      lightColorWhite: lights[0],
      lightColorRed: lights[1],
      lightColorGreen: lights[2],
      lightColorBlue: lights[3],
      tiles,
      entities,
      objects,
      floors,
      _paletteImported: imported,
      _paletteGenerated: generated,
    };
  }

  static readBlobReference(view: DataView, offset: number): SpriteReference {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    const fileName = readByteText(bytes, offset, NAME_WIDTH);
    const id = readByteText(bytes, offset + NAME_WIDTH, NAME_WIDTH);
    return { fileName: fileName === "" ? null : fileName, id: id === "" ? "unknown" : id };
  }

  static writeBlobReference(view: DataView, offset: number, ref: SpriteReference | undefined): void {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    writeByteText(bytes, offset, ref?.fileName ?? "", NAME_WIDTH);
    writeByteText(bytes, offset + NAME_WIDTH, ref?.id ?? "", NAME_WIDTH);
  }

  /** Three planes (bitsA, bitsB, bitsC) of `tileCount` bytes each; tiles not reached stay 0. */
  static readRLETiles(view: DataView, offset: number, tileCount: number): { tiles: LvlTile[]; bytesRead: number } {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    const flat = new Uint8Array(tileCount * 3);
    let p = offset;
    for (let plane = 0; plane < 3; plane++) {
      p += decodePlane(bytes, p, bytes.length, flat, plane * tileCount, tileCount);
    }
    return { tiles: tilesFromPlanes(flat, tileCount, [0, 1, 2]), bytesRead: p - offset };
  }

  /** Record bytes stored as `recordWidth` run-coded planes, interleaved back into records. */
  static readRLEData(view: DataView, offset: number, recordWidth: number, recordCount: number): Uint8Array {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    // A run covers at most 65535 bytes and takes at least 2 bytes of the file, so the records a
    // block can hold are bounded by what remains; a larger count cannot come from the file.
    const remaining = Math.max(0, bytes.length - offset);
    const bound = Math.floor(remaining / (2 * recordWidth)) * 255 + Math.ceil(remaining / (4 * recordWidth)) * MAX_RUN;
    const count = Math.max(0, Math.min(recordCount, bound));
    const planes = new Uint8Array(recordWidth * count);
    let p = offset;
    for (let k = 0; k < recordWidth; k++) p += decodePlane(bytes, p, bytes.length, planes, k * count, count);
    const out = new Uint8Array(recordWidth * count);
    for (let i = 0; i < count; i++) for (let k = 0; k < recordWidth; k++) out[i * recordWidth + k] = planes[k * count + i];
    return out;
  }

  static compressRLE(data: Uint8Array): Uint8Array {
    const sink: number[] = [];
    encodeRuns(data, MAX_RUN, sink);
    return Uint8Array.from(sink);
  }

  static compressRLETiles(tiles: LvlTile[]): Uint8Array {
    const n = tiles.length;
    const flat = new Uint8Array(n * 3);
    for (let i = 0; i < n; i++) {
      const t = tiles[i];
      flat[i] = t.bitsA;
      flat[n + i] = t.bitsB;
      flat[2 * n + i] = t.bitsC;
    }
    const sink: number[] = [];
    for (let plane = 0; plane < 3; plane++) encodeRuns(flat.subarray(plane * n, (plane + 1) * n), MAX_RUN, sink);
    return Uint8Array.from(sink);
  }

  static writeEntity(view: DataView, offset: number, entity: LvlEntity): number {
    const top = Boolean(entity.unknownC6) || ((entity.rawBitsC ?? 0) >>> 31) === 1;
    const [a, b, c] = packEntityWords(entity, entity.objectId, top);
    view.setInt16(offset, entity.x, true);
    view.setInt16(offset + 2, entity.y, true);
    view.setUint32(offset + 4, a, true);
    view.setUint32(offset + 8, b, true);
    view.setUint32(offset + 12, c, true);
    view.setUint8(offset + 16, 0);
    return offset + ENTITY_SIZE;
  }

  static setDefaultPhysics(low: number[], high: number[]): void {
    for (let i = 0; i < PHYSICS_COUNT; i++) {
      low[i] = 0;
      high[i] = i === 0 ? 0 : i <= 5 ? 1024 : i <= 10 ? 16 : i <= 15 ? 32 : i <= 20 ? 64 : i <= 25 ? 128 : 1024;
    }
  }

  static getTilePhysics(tile: LvlTile): number {
    return tile.bitsC & 31;
  }
  static getTileVision(tile: LvlTile): number {
    return tile.bitsC >> 5;
  }
  static isTileBlocked(tile: LvlTile): boolean {
    return (tile.bitsC & 31) !== 0;
  }
  static getTerrainIndex(tile: LvlTile): number {
    return tile.bitsA & 127;
  }

  static getTerrainIndexFromFloorId(entryName: string): number | null {
    const m = /^(?:f|floor)(\d+)(?:\.zpk)?$/i.exec(entryName);
    return m ? Number(m[1]) : null;
  }

  static serialize(level: LvlLevel): Uint8Array {
    const objectsIn = level.objects ?? [];
    const floorsIn = level.floors ?? [];
    const tilesIn = level.tiles ?? [];

    const invalid = level.entities.filter((e) => !(e.objectId >= 0 && e.objectId < objectsIn.length));
    if (invalid.length > 0) {
      console.warn(
        "[LVL Serialize] INVALID ENTITIES - objectId >= objects.length:",
        objectsIn.length,
        invalid.map((e) => ({ objectId: e.objectId, x: e.x, y: e.y })),
      );
    }

    // Floors: keep the list when it is already compact, else rebuild it from the used floors.
    const used = new Set<number>();
    for (const t of tilesIn) used.add(t.bitsA & 127);
    const maxUsed = used.size > 0 ? Math.max(...used) : -1;
    const compact =
      used.size > 0 &&
      [...used].every((u) => u < floorsIn.length && !isBlank(floorsIn[u]?.fileName)) &&
      floorsIn.length <= maxUsed + 32;
    let floors: SpriteReference[];
    let tiles: LvlTile[];
    let terrainIds: number[];
    if (compact) {
      floors = floorsIn;
      tiles = tilesIn;
      terrainIds = level.terrainIds ?? [];
      console.log("[LVL Serialize] Round-trip: preserving ", floorsIn.length, " floors as-is (already compact)");
    } else {
      const isDefault = (r: SpriteReference | undefined) =>
        !!r && r.fileName === DEFAULT_FLOOR.fileName && r.id === DEFAULT_FLOOR.id;
      const ownDefault = floorsIn.find(isDefault);
      floors = [ownDefault ?? { ...DEFAULT_FLOOR }];
      const remap = new Map<number, number>();
      const collected: number[] = [];
      for (const u of [...used].sort((a, b) => a - b)) {
        const ref = floorsIn[u];
        if (u >= floorsIn.length || !ref || isBlank(ref.fileName) || isDefault(ref)) remap.set(u, 0);
        else collected.push(u);
      }
      collected.sort((a, b) => compareRefs(floorsIn[a], floorsIn[b]) || a - b);
      for (const u of collected) {
        remap.set(u, floors.length);
        floors.push(floorsIn[u]);
      }
      tiles = tilesIn.map((t) => ({ ...t, bitsA: (t.bitsA & 0x80) | (remap.get(t.bitsA & 127) ?? 0) }));
      terrainIds = new Array(TERRAIN_COUNT).fill(0);
      for (let i = 0; i < Math.min(TERRAIN_COUNT, floors.length); i++) {
        const f = floors[i];
        if (f.fileName && f.id) terrainIds[i] = terrainIdOfFloor(f.fileName, f.id);
      }
      console.log("[LVL Serialize] Compilation: ", floorsIn.length, " → ", floors.length, " floors");
    }

    // Objects: only those entities use, in name order.
    const usedObjects = [...new Set(level.entities.map((e) => e.objectId).filter((id) => id >= 0 && id < objectsIn.length))];
    usedObjects.sort((a, b) => compareRefs(objectsIn[a], objectsIn[b]) || a - b);
    let objects: SpriteReference[];
    const objectRemap = new Map<number, number>();
    if (usedObjects.length === 0 && objectsIn.length > 0) {
      objects = [objectsIn[0]];
    } else {
      objects = usedObjects.map((id, i) => {
        objectRemap.set(id, i);
        return objectsIn[id];
      });
    }
    console.log("[LVL Serialize] Object compaction: ", objectsIn.length, " → ", objects.length, " objects");

    const tileBytes = LVLParser.compressRLETiles(tiles);
    const size =
      LVL_REFERENCES_AT + REFERENCE_SIZE * (objects.length + floors.length) + tileBytes.length + ENTITY_SIZE * level.entities.length;
    const out = new Uint8Array(size);
    const view = new DataView(out.buffer);
    const int = (v: unknown) => Math.trunc(Number(v) || 0);
    view.setInt32(0, 6, true);
    view.setInt32(4, level.width, true);
    view.setInt32(8, level.height, true);
    view.setInt32(12, level.entities.length, true);
    view.setInt32(16, floors.length, true);
    view.setInt32(20, objects.length, true);
    for (let i = 0; i < PALETTE_ENTRIES; i++) view.setUint32(PALETTE_AT + i * 4, int(level.minimapPalette?.[i]) >>> 0, true);
    view.setInt32(OFFSET_X_AT, int(level.offsetX), true);
    view.setInt32(OFFSET_Y_AT, int(level.offsetY), true);
    for (let i = 0; i < TERRAIN_COUNT; i++) view.setInt32(TERRAIN_AT + i * 4, int(terrainIds[i]), true);
    for (let i = 0; i < PHYSICS_COUNT; i++) {
      view.setInt16(PHYSICS_LOW_AT + i * 2, int(level.physicsLow?.[i]), true);
      view.setInt16(PHYSICS_HIGH_AT + i * 2, int(level.physicsHigh?.[i]), true);
    }
    const lights = [level.lightColorWhite, level.lightColorRed, level.lightColorGreen, level.lightColorBlue];
    lights.forEach((v, i) => view.setUint32(LIGHTS_AT + i * 4, (v ?? DEFAULT_LIGHT) >>> 0, true));
    view.setUint8(PALETTE_FLAG_AT, level._paletteImported ? 2 : 1);

    let at = LVL_REFERENCES_AT;
    for (const ref of [...objects, ...floors]) {
      LVLParser.writeBlobReference(view, at, ref);
      at += REFERENCE_SIZE;
    }
    out.set(tileBytes, at);
    at += tileBytes.length;
    for (const e of level.entities) {
      at = LVLParser.writeEntity(view, at, { ...e, objectId: objectRemap.get(e.objectId) ?? 0 });
    }
    return out;
  }
}
