// The map viewer's actions over the back end: open a level (with its objects and zone settings
// file), save it, reload its sprites, and import another level's radar palette.
import { LVLParser } from "../formats/lvl";
import { getPlatformAsync } from "../ipc/platform";
import { deleteAt, dirnamePath, listFilesInDirectory, readBinaryAt, readTextAt, writeBinaryAt } from "../services/fileAccess";
import { mapViewerStore } from "../services/mapViewerStore";
import { readZoneSettings } from "../services/zoneSettings";
import { lioStore } from "../stores/lioStore";
import { cfgForLevelKey } from "./LioEditorTab";
import { loadLevelFile, loadLevelSprites, saveLevelFile, settlePalette, type LoadDeps, type LoadedLevel } from "./levelFiles";
import { cfgFilesNaming } from "./levelSave";
import { LOAD_GAMMA, importRadarPalette } from "./minimapPalette";
import { lioPathFor } from "./paletteCells";
import { cfgFileKeys } from "./zoneCfgKeys";

export function backendLoadDeps(progress: (text: string) => void): LoadDeps {
  const store = mapViewerStore;
  return {
    readBytes: readBinaryAt,
    indexEntries: () => store.getState().zpkIndex.values(),
    indexSize: () => store.getState().zpkIndex.size,
    findEntry: (name, hint) => store.getState().getZpkEntry(name, hint),
    extractBatch: async (requests) => (await getPlatformAsync()).extractBloEntriesBatch(requests),
    progress,
    pause: () => new Promise((r) => setTimeout(r, 0)),
  };
}

export const fileNameOf = (p: string) => p.split(/[\\/]/).pop() ?? p;

/** Loads the level's object file beside it, or empties the object store. */
export async function loadLevelObjects(levelPath: string): Promise<void> {
  try {
    await lioStore.getState().loadFile(lioPathFor(levelPath));
  } catch {
    lioStore.getState().clear();
  }
}

/** Finds the zone settings file of a level: the remembered one when it still names the level, else a scan of its folder. */
export async function discoverZoneCfg(levelPath: string): Promise<void> {
  const name = fileNameOf(levelPath);
  const key = cfgForLevelKey(levelPath);
  try {
    const remembered = localStorage.getItem(key);
    if (remembered) {
      const settings = await readZoneSettings(remembered).catch(() => null);
      if (settings && settings.lvl_file.toLowerCase() === name.toLowerCase()) {
        await lioStore.getState().loadAssetsFromCfg(remembered, cfgFileKeys(settings));
        return;
      }
    }
    const folder = await dirnamePath(levelPath);
    const paths = await listFilesInDirectory(folder, "cfg");
    const files = await Promise.all(paths.map(async (path) => ({ path, text: await readTextAt(path).catch(() => "") })));
    const matches = cfgFilesNaming(name, files);
    if (matches.length === 1) {
      localStorage.setItem(key, matches[0]);
      await lioStore.getState().loadAssetsFromCfg(matches[0], cfgFileKeys(await readZoneSettings(matches[0])));
    } else if (matches.length > 1) {
      lioStore.getState().setPendingCfgChoices(matches.map((path) => ({ path })));
    }
  } catch (err) {
    console.warn("[MapViewer] Cfg auto-detect failed:", err);
  }
}

export async function openLevel(path: string, progress: (text: string) => void): Promise<LoadedLevel> {
  const level = await loadLevelFile(path, backendLoadDeps(progress));
  mapViewerStore.getState().addRecentMap(path);
  await loadLevelObjects(path);
  void discoverZoneCfg(path);
  return level;
}

export async function saveLevel(level: LoadedLevel, path: string, options: { generateBmp: boolean; gamma: number }) {
  const result = await saveLevelFile(level, path, options, { writeBytes: writeBinaryAt, remove: deleteAt });
  if (lioStore.getState().hasUnsavedChanges && lioStore.getState().entries.length > 0) {
    try {
      await lioStore.getState().saveFile(lioStore.getState().filePath ?? lioPathFor(path));
    } catch (err) {
      console.warn("[MapViewer] Failed to auto-save LIO:", err);
    }
  }
  return result;
}

/** Extracts the level's floors, objects and overlays again and settles the palette. */
export async function reloadSprites(level: LoadedLevel, progress: (text: string) => void): Promise<LoadedLevel> {
  progress("Reloading sprites...");
  const sprites = await loadLevelSprites(level.data, backendLoadDeps(progress));
  settlePalette(level.data, sprites.floorSprites, sprites.objectSprites, LOAD_GAMMA);
  return { ...level, ...sprites };
}

export async function importPaletteFrom(path: string, level: LoadedLevel): Promise<{ title: string; text: string; changed: boolean }> {
  try {
    const source = LVLParser.parse(await readBinaryAt(path), fileNameOf(path));
    const result = importRadarPalette(source.minimapPalette);
    if ("warning" in result) return { title: result.title, text: result.warning, changed: false };
    level.data.minimapPalette = result.palette;
    level.data._paletteImported = true;
    level.data._paletteGenerated = false;
    return { title: "Palette Imported", text: `Imported radar palette from ${fileNameOf(path)} (${result.count} colours copied). Palette will be preserved on save.`, changed: true };
  } catch (err) {
    return { title: "Import Failed", text: `Failed to import palette: ${err instanceof Error ? err.message : String(err)}`, changed: false };
  }
}
