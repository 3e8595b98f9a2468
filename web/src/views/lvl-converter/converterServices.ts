// The converter's wiring to the back end: reading the level, compiling, writing the export, and
// the install folder's archives for the checklist's previews and the AI hand-off.
import { BLOParser, ZPKParser, type ZpkSprite } from "../../formats/zpk";
import { LVLParser, type LvlLevel } from "../../formats/lvl";
import * as fs from "../../ipc/plugins/fs";
import { invoke } from "../../ipc/transport";
import type { CompileMapInput } from "../../mapEditor/compiledRecords";
import { gameInstallPath } from "../../stores/gameInstallPath";
import { archiveCandidates, averageColour, type PreviewInfo } from "./assetCoverage";

function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export async function readLevel(path: string): Promise<LvlLevel> {
  const answer = await invoke<{ data?: string } | null>("read_file_base64", { path });
  if (!answer?.data) throw new Error("Failed to load LVL file");
  const level = LVLParser.parse(fromBase64(answer.data), path);
  console.log("[LvlConverter] Loaded LVL:", { version: level.version, width: level.width, height: level.height, floors: level.floors.length, objects: level.objects.length, entities: level.entities.length });
  return level;
}

export const compileMap = (input: CompileMapInput) => invoke<string>("compile_map", { input });
export const writeText = (path: string, text: string) => fs.writeTextFile(path, text);

/** Archives of the install folder, read once per page and kept whole. */
const archives = new Map<string, Promise<Uint8Array | null>>();

function readArchive(install: string, name: string): Promise<Uint8Array | null> {
  const key = `${install}|${name.toLowerCase()}`;
  let found = archives.get(key);
  if (!found) {
    found = (async () => {
      for (const path of archiveCandidates(install, name)) {
        if (await invoke<boolean>("file_exists", { path }).catch(() => false)) {
          return new Uint8Array(await invoke<ArrayBuffer>("read_file_bytes", { path }));
        }
      }
      return null;
    })();
    archives.set(key, found);
  }
  return found;
}

export class MissingSpriteError extends Error {}

/** The sprite entry of an install archive; the texts name what was missing. */
export async function installSprite(bloName: string, zpkName: string): Promise<ZpkSprite> {
  const install = await gameInstallPath();
  const bytes = install ? await readArchive(install, bloName) : null;
  if (!bytes) throw new MissingSpriteError(`${bloName} not found in the install folder`);
  const wanted = zpkName.trim().toLowerCase();
  const entry = BLOParser.parse(bytes).entries.find((e) => e.name.trim().toLowerCase() === wanted);
  if (!entry || entry.offset + entry.size > bytes.length) throw new MissingSpriteError(`ZPK ${zpkName} not found in ${bloName}`);
  return ZPKParser.parse(bytes.subarray(entry.offset, entry.offset + entry.size));
}

export function frameDataUrl(sprite: ZpkSprite, frame: number, zpkName: string): { dataUrl: string; width: number; height: number; rgba: Uint8ClampedArray } {
  if (!sprite.frames[frame]) throw new MissingSpriteError(`Frame ${frame} not found in ${zpkName}`);
  const image = ZPKParser.renderFrameToImageData(sprite, frame);
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
  return { dataUrl: canvas.toDataURL("image/png"), width: image.width, height: image.height, rgba: image.data };
}

export async function previewOf(bloName: string, zpkName: string, frame: number): Promise<PreviewInfo> {
  const sprite = await installSprite(bloName, zpkName);
  const { dataUrl, width, height, rgba } = frameDataUrl(sprite, Math.min(frame, Math.max(0, sprite.frames.length - 1)), zpkName);
  return { dataUrl, width, height, ...averageColour(rgba) };
}
