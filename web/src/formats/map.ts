// ".map" level files (the older level file): the same level record as ".lvl", with every
// sprite reference stored as one text "archive,entry" and four tile planes.
import {
  ENTITY_SIZE,
  checkLevelSize,
  decodePlane,
  encodeRuns,
  packEntityWords,
  tilesFromPlanes,
  unpackEntity,
  type LvlEntity,
  type LvlLevel,
  type LvlTile,
  type SpriteReference,
} from "./lvl";
import { readByteText, writeByteText } from "./text";

export const MAP_FILE_VERSION = 9;
export const MAP_HEADER_SIZE = 4168;
export const MAP_TERRAIN_SIZE = 8192;
export const MAP_FLOOR_SLOTS = 2048;
export const MAP_REFERENCE_SIZE = 64;
export const MAP_TILE_PLANES = 4;
const LIGHTS_AT = 152;
const TERRAIN_AT = MAP_HEADER_SIZE;
const FLOORS_AT = TERRAIN_AT + MAP_TERRAIN_SIZE;
const TILE_LENGTH_AT = FLOORS_AT + MAP_FLOOR_SLOTS * MAP_REFERENCE_SIZE;
const TILES_AT = TILE_LENGTH_AT + 4;
const ENTITY_WITH_REFERENCE = ENTITY_SIZE + MAP_REFERENCE_SIZE;
const DEFAULT_LIGHTS = [0xffffff00, 0x0000ff00, 0x00ff0000, 0xff000000];
// Tile planes in file order: which tile byte each holds (bitsA, unused, bitsC, bitsB).
const PLANE_OF = { bitsA: 0, bitsC: 2, bitsB: 3 };

function splitReference(text: string): SpriteReference {
  const comma = text.indexOf(",");
  if (comma > 0) return { fileName: text.slice(0, comma), id: text.slice(comma + 1) };
  return { fileName: null, id: text };
}

const referenceText = (r: SpriteReference | undefined) => (!r ? "" : r.fileName ? `${r.fileName},${r.id ?? ""}` : r.id ?? "");

export class MAPParser {
  static parse(data: ArrayBuffer | Uint8Array): LvlLevel {
    const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    if (bytes.length < 4) throw new RangeError("MAP file is cut short: no version");
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const i32 = (at: number) => view.getInt32(at, true);
    const version = i32(0);
    if (version < 1 || version > 15) throw new Error(`Unsupported MAP version: ${version}`);
    if (bytes.length < TILES_AT) {
      throw new RangeError(`MAP file is cut short: the fixed part needs ${TILES_AT} bytes, the file has ${bytes.length}`);
    }
    const width = i32(4);
    const height = i32(8);
    checkLevelSize("MAP", width, height);
    const entityCount = Math.max(0, i32(20));
    const physicsLow = Array.from({ length: 32 }, (_, i) => view.getInt16(24 + i * 2, true));
    const physicsHigh = Array.from({ length: 32 }, (_, i) => view.getInt16(88 + i * 2, true));
    const lights = [0, 1, 2, 3].map((i) => view.getUint32(LIGHTS_AT + i * 4, true));
    const terrainIds = Array.from({ length: 128 }, (_, i) => bytes[TERRAIN_AT + i] % 16);
    const floors: SpriteReference[] = [];
    for (let i = 0; i < MAP_FLOOR_SLOTS; i++) {
      const ref = MAPParser.readMapBlobReference(view, FLOORS_AT + i * MAP_REFERENCE_SIZE);
      floors.push(ref.id === "" ? { fileName: null, id: "" } : ref);
    }
    const dataLength = Math.max(0, i32(TILE_LENGTH_AT));
    const { tiles, bytesRead } = MAPParser.readRLETiles(view, TILES_AT, width * height, dataLength);
    let at = TILES_AT + bytesRead;

    const objects: SpriteReference[] = [];
    const objectIndex = new Map<string, number>();
    const entities: LvlEntity[] = [];
    const count = Math.min(entityCount, Math.floor((bytes.length - at) / ENTITY_WITH_REFERENCE));
    for (let i = 0; i < count; i++) {
      const e = unpackEntity(view, at);
      const ref = MAPParser.readMapBlobReference(view, at + ENTITY_SIZE);
      const key = `${ref.fileName ?? ""},${ref.id}`;
      let id = objectIndex.get(key);
      if (id === undefined) {
        id = objects.length;
        objectIndex.set(key, id);
        objects.push(ref);
      }
      entities.push({ ...e, objectId: id, unknownC6: false, unknownD1: 0, rawBitsC: e.rawBitsC & 0x7fffffff });
      at += ENTITY_WITH_REFERENCE;
    }

    return {
      version,
      width,
      height,
      offsetX: i32(12),
      offsetY: i32(16),
      physicsLow,
      physicsHigh,
      minimapPalette: new Array(512).fill(0),
      terrainIds,
      lightColorWhite: lights[0],
      lightColorRed: lights[1],
      lightColorGreen: lights[2],
      lightColorBlue: lights[3],
      tiles,
      entities,
      objects,
      floors,
      _paletteImported: false,
      _paletteGenerated: false,
    };
  }

  static readMapBlobReference(view: DataView, offset: number): SpriteReference {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    return splitReference(readByteText(bytes, offset, MAP_REFERENCE_SIZE));
  }

  static writeMapBlobReference(view: DataView, offset: number, ref: SpriteReference | undefined): void {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    writeByteText(bytes, offset, referenceText(ref), MAP_REFERENCE_SIZE);
  }

  /** Four planes of `tileCount` bytes from at most `dataLength` bytes; tiles not reached stay 0. */
  static readRLETiles(
    view: DataView,
    offset: number,
    tileCount: number,
    dataLength: number,
  ): { tiles: LvlTile[]; bytesRead: number } {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    const end = Math.min(bytes.length, offset + dataLength);
    const flat = new Uint8Array(tileCount * MAP_TILE_PLANES);
    let p = offset;
    for (let plane = 0; plane < MAP_TILE_PLANES; plane++) p += decodePlane(bytes, p, end, flat, plane * tileCount, tileCount);
    return { tiles: tilesFromPlanes(flat, tileCount, [PLANE_OF.bitsA, PLANE_OF.bitsB, PLANE_OF.bitsC]), bytesRead: p - offset };
  }

  static compressRLE(data: Uint8Array): Uint8Array {
    const sink: number[] = [];
    encodeRuns(data, 255, sink);
    return Uint8Array.from(sink);
  }

  static compressRLETiles(tiles: LvlTile[], width: number, height: number): Uint8Array {
    const n = Math.min(tiles.length, width * height);
    const planes = new Uint8Array(n * MAP_TILE_PLANES);
    for (let i = 0; i < n; i++) {
      const t = tiles[i];
      planes[PLANE_OF.bitsA * n + i] = t.bitsA & 127;
      planes[PLANE_OF.bitsC * n + i] = t.bitsC;
      planes[PLANE_OF.bitsB * n + i] = t.bitsB;
    }
    const sink: number[] = [];
    for (let plane = 0; plane < MAP_TILE_PLANES; plane++) encodeRuns(planes.subarray(plane * n, (plane + 1) * n), 255, sink);
    return Uint8Array.from(sink);
  }

  static writeEntity(view: DataView, offset: number, entity: LvlEntity): number {
    const [a, b, c] = packEntityWords(entity, entity.objectId, Boolean(entity.unknownC6));
    view.setInt16(offset, entity.x, true);
    view.setInt16(offset + 2, entity.y, true);
    view.setUint32(offset + 4, a, true);
    view.setUint32(offset + 8, b, true);
    view.setUint32(offset + 12, c, true);
    view.setUint8(offset + 16, ((entity.paletteShift ?? 0) & 63) | (((entity.unknownD1 ?? 0) & 3) << 6));
    return offset + ENTITY_SIZE;
  }

  static serialize(level: LvlLevel): Uint8Array {
    const tileBytes = MAPParser.compressRLETiles(level.tiles, level.width, level.height);
    const size = TILES_AT + tileBytes.length + ENTITY_WITH_REFERENCE * level.entities.length;
    const out = new Uint8Array(size);
    const view = new DataView(out.buffer);
    const int = (v: unknown) => Math.trunc(Number(v) || 0);
    [MAP_FILE_VERSION, level.width, level.height, level.offsetX, level.offsetY, level.entities.length].forEach((v, i) =>
      view.setInt32(i * 4, int(v), true),
    );
    for (let i = 0; i < 32; i++) {
      view.setInt16(24 + i * 2, int(level.physicsLow?.[i]), true);
      view.setInt16(88 + i * 2, int(level.physicsHigh?.[i]), true);
    }
    [level.lightColorWhite, level.lightColorRed, level.lightColorGreen, level.lightColorBlue].forEach((v, i) =>
      view.setUint32(LIGHTS_AT + i * 4, (v ? v : DEFAULT_LIGHTS[i]) >>> 0, true),
    );
    for (let i = 0; i < 128; i++) out[TERRAIN_AT + i] = int(level.terrainIds?.[i]) & 127;
    const floors = level.floors ?? [];
    for (let i = 0; i < Math.min(MAP_FLOOR_SLOTS, floors.length); i++) {
      MAPParser.writeMapBlobReference(view, FLOORS_AT + i * MAP_REFERENCE_SIZE, floors[i]);
    }
    view.setInt32(TILE_LENGTH_AT, tileBytes.length, true);
    out.set(tileBytes, TILES_AT);
    let at = TILES_AT + tileBytes.length;
    for (const e of level.entities) {
      at = MAPParser.writeEntity(view, at, e);
      MAPParser.writeMapBlobReference(view, at, level.objects?.[e.objectId]);
      at += MAP_REFERENCE_SIZE;
    }
    return out;
  }
}
