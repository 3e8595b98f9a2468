// Small archives, levels and object files for the megamap tests, and an in-memory asset
// requester over them.
import { LIOParser, type LioEntry } from "../../formats/lio";
import { DEFAULT_FLOOR, LVLParser, type LvlLevel } from "../../formats/lvl";
import { newLevel } from "../../levelViewer/newLevel";
import { BLOParser, defaultZpkHeader, ZPKParser } from "../../formats/zpk";
import type { AssetRequester } from "../protocol";

/** An archive of solid square sprites, each [entry name, side, 0xRRGGBB]. */
export function solidArchive(sprites: [string, number, number][]): Uint8Array {
  const blobs = sprites.map(([, side, rgb]) => {
    const palette = new Uint32Array(256);
    palette[1] = rgb;
    return ZPKParser.serialize({
      version: 5,
      header: { ...defaultZpkHeader(), width: side, height: side, frameCount: 1 },
      palette,
      userData: new Uint8Array(),
      frames: [{ x: 0, y: 0, width: side, height: side, pixels: new Uint8Array(side * side).fill(1) }],
    });
  });
  const directory = (offsets: number[]) => BLOParser.serialize({ version: 2, entries: sprites.map(([name], i) => ({ name, offset: offsets[i], size: blobs[i].length })) });
  const offsets: number[] = [];
  let at = directory(sprites.map(() => 0)).length;
  for (const blob of blobs) {
    offsets.push(at);
    at += blob.length;
  }
  const out = new Uint8Array(at);
  out.set(directory(offsets));
  blobs.forEach((b, i) => out.set(b, offsets[i]));
  return out;
}

/** A blank level whose every tile is open ground on floor 1 (when it has one), lights off. */
export function openLevel(width: number, height: number, floors: { fileName: string; id: string }[] = []): LvlLevel {
  return {
    ...newLevel(width, height),
    lightColorWhite: 0,
    lightColorRed: 0,
    lightColorGreen: 0,
    lightColorBlue: 0,
    tiles: Array.from({ length: width * height }, () => ({ bitsA: floors.length > 0 ? 1 : 0, bitsB: 0, bitsC: 0 })),
    floors: [{ ...DEFAULT_FLOOR }, ...floors],
  };
}

export function lioEntry(type: number, id: number, name: string, x: number, y: number, fields: Record<string, unknown> = {}, size = { w: 32, h: 32 }): LioEntry {
  const entry = LIOParser.createEntry(type, id, name, x, y, size.w, size.h);
  Object.assign(entry.typeData, fields);
  return entry;
}

/** The files of an install folder kept in memory; levels are serialised, object files joined. */
export function memoryInstall(files: Record<string, Uint8Array | LvlLevel | LioEntry[] | string>) {
  const bytes = new Map<string, Uint8Array>();
  for (const [name, value] of Object.entries(files)) {
    const data =
      value instanceof Uint8Array
        ? value
        : typeof value === "string"
          ? new TextEncoder().encode(value)
          : Array.isArray(value)
            ? new TextEncoder().encode(LIOParser.serialize(value))
            : LVLParser.serialize(value);
    bytes.set(name.toLowerCase(), data);
  }
  const requester: AssetRequester = {
    readFile: async (name) => {
      const found = bytes.get(name.toLowerCase());
      return found ? { bytes: found, root: 0 } : null;
    },
    readText: async (name) => {
      const found = bytes.get(name.toLowerCase());
      return found ? new TextDecoder().decode(found) : null;
    },
    listBloFiles: async () => [...bytes.keys()].filter((n) => n.endsWith(".blo")),
  };
  return requester;
}
