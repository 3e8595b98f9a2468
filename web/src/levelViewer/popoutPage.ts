// The pop-out pages' level: what to show before a level is known, when a "MAP_LOADED" calls for
// a reload, and loading the level the main window shows from its file.
import { LVLParser, type LvlLevel } from "../formats/lvl";
import { MAPParser } from "../formats/map";
import { lioStore } from "../stores/lioStore";
import { invoke } from "../ipc/transport";
import { backendLoadDeps } from "./mapViewerActions";
import { loadLevelSprites, type LoadedLevel } from "./levelFiles";
import { lioPathFor } from "./paletteCells";
import { setMapPath } from "../windows/paletteSync";

export const NO_FOLDER = "No BLO directory configured. Open a map in the main window first.";

export type PopoutStart = { kind: "error"; text: string } | { kind: "buildIndex" } | { kind: "waiting" } | { kind: "ready" };

/** The pop-out's first step from the archive index's state. */
export function popoutStart(folder: string, index: { size: number; isIndexing: boolean; indexBuilt: boolean }): PopoutStart {
  if (!folder) return { kind: "error", text: NO_FOLDER };
  if (index.isIndexing) return { kind: "waiting" };
  if (index.size === 0) return index.indexBuilt ? { kind: "ready" } : { kind: "buildIndex" };
  return { kind: "ready" };
}

/** A "MAP_LOADED" reloads only another level than the one shown, and only with the index ready. */
export const reloadsOnMapLoaded = (announcedPath: string | null | undefined, shownPath: string | null, indexReady: boolean) =>
  Boolean(announcedPath) && announcedPath !== shownPath && indexReady;

function decodeBase64(data: string): Uint8Array {
  const bin = atob(data);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export async function loadPopoutLevel(path: string, withObjects: boolean, progress: (text: string) => void): Promise<LoadedLevel> {
  progress("Loading map file...");
  let answer: { data?: string } | null;
  try {
    answer = await invoke<{ data?: string }>("read_file_base64", { path });
  } catch (err) {
    throw new Error("Failed to read map file: " + (err instanceof Error ? err.message : String(err)));
  }
  if (!answer?.data) throw new Error("Empty response from read_file_base64");
  let bytes: Uint8Array;
  try {
    bytes = decodeBase64(answer.data);
  } catch (err) {
    throw new Error("Failed to decode map data: " + (err instanceof Error ? err.message : String(err)));
  }
  const name = path.split(/[\\/]/).pop() || "Map";
  const data: LvlLevel = /\.map$/i.test(path) ? MAPParser.parse(bytes) : LVLParser.parse(bytes, name);
  progress("Loading floor sprites...");
  const sprites = await loadLevelSprites(data, backendLoadDeps(progress));
  if (withObjects) await lioStore.getState().loadFile(lioPathFor(path)).catch(() => {});
  setMapPath(path);
  return { path, name, data, originalWidth: data.width, originalHeight: data.height, ...sprites };
}
