// The map panel's reach into the back end and the page: the open dialog, file reads, the binary
// batch render with its extract fallback, the archive index, the minimap worker and thumbnail,
// and the page-wide parsed-sprite cache.
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import { desktopBackend } from "../ipc/desktopBackend";
import { invoke } from "../ipc/transport";
import { readTextFile } from "../ipc/shellApi";
import { registerHeapCounter } from "../services/heapMonitor";
import { pickOpenFile } from "../services/fileAccess";
import { mapViewerStore } from "../services/mapViewerStore";
import { generateMinimapInWorker } from "../services/minimapWorker";
import { putThumbnail } from "../services/thumbnailCache";
import type { PlaygroundLvl } from "../stores/playgroundSession";
import { MINIMAP_KEY_PREFIX } from "../play/mapImageExport";
import type { MapLoadDeps } from "./mapPanelLoad";
import { buildPlaygroundMinimap } from "./playgroundMinimap";
import { createSpriteRefLookup } from "./spriteRefLookup";

export const MINIMAP_THUMBNAIL_SIDE = 128;

/** Parsed sprites by archive path + "::" + entry name; kept across level loads. */
export const parsedSpriteCache = new Map<string, ZpkSprite>();
registerHeapCounter("parsedSpriteCache", () => parsedSpriteCache.size);

/** Emptied when the zone changes. */
export const clearParsedSpriteCache = () => parsedSpriteCache.clear();

const lookup = createSpriteRefLookup(() => mapViewerStore.getState().zpkIndex);

export function mapPanelDeps(progress: (text: string) => void): MapLoadDeps {
  return {
    pickLevelFile: () => pickOpenFile({ title: "Load Morvask Map", filterName: "Morvask Maps", extensions: ["lvl", "map"] }),
    readFileBase64: async (path) => (await invoke<{ data?: string } | null>("read_file_base64", { path }))?.data || null,
    readTextIfExists: async (path) => ((await invoke<boolean>("file_exists", { path })) ? readTextFile(path) : null),
    lookup,
    cache: parsedSpriteCache,
    archivePaths: () => [...new Set([...mapViewerStore.getState().zpkIndex.values()].map((e) => e.bloPath))],
    renderFramesBatch: async (requests) => new Uint8Array(await invoke<ArrayBuffer>("render_zpk_frames_batch_binary", { requests })),
    extractEntriesBatch: (requests) => desktopBackend.extractBloEntriesBatch(requests),
    readAllBloContents: (paths) => desktopBackend.readAllBloContents(paths),
    parseZpk: (bytes) => ZPKParser.parse(bytes),
    progress,
    pause: () => new Promise((resolve) => setTimeout(resolve, 0)),
    log: (...args) => console.log(...args),
    warn: (...args) => console.warn(...args),
  };
}

/** Builds the level's minimap canvas in the worker and stores its 128 × 128 thumbnail. */
export async function minimapCanvasOf(lvl: PlaygroundLvl): Promise<HTMLCanvasElement> {
  const built = await buildPlaygroundMinimap(lvl.levelData, lvl.floorSprites, lvl.objectSprites, generateMinimapInWorker);
  const canvas = document.createElement("canvas");
  canvas.width = built.width;
  canvas.height = built.height;
  if (built.image && built.width > 0 && built.height > 0)
    canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(built.image.pixels), built.width, built.height), 0, 0);
  const thumb = document.createElement("canvas");
  thumb.width = MINIMAP_THUMBNAIL_SIDE;
  thumb.height = MINIMAP_THUMBNAIL_SIDE;
  const ctx = thumb.getContext("2d");
  if (ctx && canvas.width > 0 && canvas.height > 0) {
    ctx.drawImage(canvas, 0, 0, MINIMAP_THUMBNAIL_SIDE, MINIMAP_THUMBNAIL_SIDE);
    void putThumbnail(MINIMAP_KEY_PREFIX + lvl.fileName.toLowerCase(), thumb.toDataURL("image/png"), MINIMAP_THUMBNAIL_SIDE, MINIMAP_THUMBNAIL_SIDE).catch((err) =>
      console.warn("[MapPanel] Could not store the minimap thumbnail:", err),
    );
  }
  return canvas;
}
