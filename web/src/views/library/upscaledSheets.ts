// The "Upscaled Spritesheets" tab's work: finding the sheets on disk, the per-sheet grid
// settings, and saving one cell into the upscaled-assets folder.

import type { DirEntry } from "../../ipc/plugins/fs";
import { readJson, writeSetting } from "../../stores/settingsStorage";
import { sheetCellOrigin, sheetCellSize, sheetFrameSavePath, type SheetGrid } from "./aiSheets";

export interface SheetFs {
  readDir(path: string): Promise<DirEntry[]>;
  mkdir(path: string): Promise<void>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

/** Every ".png" under `root`, as paths relative to it, sorted; unreadable folders are skipped. */
export async function findSheets(root: string, fs: SheetFs): Promise<string[]> {
  const found: string[] = [];
  const walk = async (dir: string, prefix: string, top: boolean) => {
    let entries: DirEntry[];
    try {
      entries = await fs.readDir(dir);
    } catch (err) {
      if (top) throw err;
      console.log(`[UpscaledSpritesheetBrowser] skipped ${dir}:`, err);
      return;
    }
    for (const e of entries) {
      const rel = prefix ? `${prefix}/${e.name}` : e.name;
      if (e.isDirectory) await walk(`${dir.replace(/[\\/]+$/, "")}/${e.name}`, rel, false);
      else if (e.isFile && /\.png$/i.test(e.name)) found.push(rel);
    }
  };
  await walk(root, "", true);
  found.sort();
  console.log(`[UpscaledSpritesheetBrowser] Found ${found.length} PNG files`);
  return found;
}

export const DEFAULT_GRID: SheetGrid = { columns: 7, rows: 7, spacing: 4, gridStartX: 4, gridStartY: 4, scaledSpriteWidth: null, scaledSpriteHeight: null };

export const gridKey = (sheetPath: string) => `upscaled-spritesheet-${sheetPath}`;

export function readGrid(sheetPath: string): SheetGrid {
  const stored = readJson(gridKey(sheetPath)) as Partial<SheetGrid> | undefined;
  return { ...DEFAULT_GRID, ...(stored && typeof stored === "object" ? stored : {}) };
}

export function storeGrid(sheetPath: string, grid: SheetGrid): void {
  writeSetting(gridKey(sheetPath), JSON.stringify(grid));
}

export interface SaveFrameRequest {
  assetsFolder: string;
  category: string;
  relativePath: string;
  index: number;
  image: { width: number; height: number };
  grid: SheetGrid;
  /** Cuts the cell at (x, y, width, height) and returns its PNG bytes. */
  cutPng(x: number, y: number, width: number, height: number): Promise<Uint8Array>;
}

/** "Save Frame n": the status line to show. */
export async function saveSheetFrame(req: SaveFrameRequest, fs: SheetFs): Promise<string> {
  if (!req.assetsFolder) return "Error: No asset path configured";
  try {
    const path = sheetFrameSavePath(req.assetsFolder, req.category, req.relativePath, req.index);
    if (!path) throw new Error(`Unusable sheet name: ${req.relativePath}`);
    const cell = sheetCellSize(req.image.width, req.image.height, req.grid);
    const origin = sheetCellOrigin(req.index, req.grid, cell);
    const png = await req.cutPng(Math.round(origin.x), Math.round(origin.y), Math.round(cell.width), Math.round(cell.height));
    await fs.mkdir(path.replace(/[\\/][^\\/]*$/, ""));
    await fs.writeFile(path, png);
    return `Saved: ${path}`;
  } catch (err) {
    return `Error: ${err instanceof Error ? err.message : String(err)}`;
  }
}
