// Loads the classic screen's skin art: each entry of the skin as frames drawn to canvases, and the
// skin's fonts as bitmap fonts. An entry that fails is logged and left out; drawing falls back to
// plain fills for it.
import { buildBitmapFont, type BitmapFont } from "../../render/bitmapFonts";
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";
import type { LegacySkin, SkinEntry } from "./legacySkin";

export interface SkinArt {
  /** Frames of each art key ("guage", "guageback", "cursors"…). */
  art: Map<string, HTMLCanvasElement[]>;
  /** Bitmap fonts by font number (0-14). */
  fonts: Map<number, BitmapFont>;
}

export interface SkinArtDeps {
  /** Where the archive may be, tried in order. */
  archivePaths(archive: string): string[];
  extract(bloPath: string, entry: string): Promise<Uint8Array>;
  frameCanvas(sprite: ZpkSprite, frame: number): HTMLCanvasElement;
  warn(text: string, err?: unknown): void;
}

/** The entry's file name inside its archive ("gguage" is "gguage.zpk"). */
export const entryFileName = (entry: string) => (/\.[a-z0-9]{2,4}$/i.test(entry) ? entry : `${entry}.zpk`);

async function loadSprite(entry: SkinEntry, deps: SkinArtDeps): Promise<ZpkSprite | null> {
  let last: unknown = new Error(`archive ${entry.archive} not found`);
  for (const path of deps.archivePaths(entry.archive)) {
    try {
      return ZPKParser.parse(await deps.extract(path, entryFileName(entry.entry)));
    } catch (err) {
      last = err;
    }
  }
  deps.warn(`[LegacyUI] failed to load skin entry ${entry.archive},${entry.entry}`, last);
  return null;
}

export async function loadSkinArt(skin: LegacySkin, deps: SkinArtDeps): Promise<SkinArt> {
  const out: SkinArt = { art: new Map(), fonts: new Map() };
  await Promise.all([
    ...Object.entries(skin.art).map(async ([key, entry]) => {
      if (!entry) return;
      const sprite = await loadSprite(entry, deps);
      if (sprite) out.art.set(key, sprite.frames.map((_, i) => deps.frameCanvas(sprite, i)));
    }),
    ...skin.fonts.map(async (entry, i) => {
      if (!entry) return;
      const sprite = await loadSprite(entry, deps);
      const font = sprite && buildBitmapFont(sprite);
      if (font) out.fonts.set(i, font);
    }),
  ]);
  return out;
}

/** A frame as a canvas, palette index 0 transparent. */
export function spriteFrameCanvas(sprite: ZpkSprite, frame: number): HTMLCanvasElement {
  const image = ZPKParser.renderFrameToImageData(sprite, frame, null, true);
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
  return canvas;
}

/** The archive's path: the one the archive index knows by name, else "<name>.blo" in the game folder. */
export function archivePathIn(indexed: readonly { name: string; path: string }[], folder: string | null, archive: string): string | null {
  const wanted = archive.toLowerCase();
  const found = indexed.find((a) => a.name.toLowerCase().replace(/\.blo$/, "") === wanted);
  if (found) return found.path;
  if (!folder) return null;
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return `${folder.replace(/[\\/]+$/, "")}${sep}${archive}.blo`;
}
