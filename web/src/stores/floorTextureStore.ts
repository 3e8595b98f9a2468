// The floor texture layout: a grid of texture tiles with zoom and overlays, and the named
// layouts kept in local storage under "floor_texture_maps" (exported and imported as JSON).
import { create } from "zustand";
import type { Rgba } from "../workers/brushKernels";

export const FLOOR_MAPS_KEY = "floor_texture_maps";
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 16;
const MAX_SIDE = 256;

export interface FloorTile {
  id: string;
  filePath: string | null;
  fileName: string | null;
  imageData: Rgba | null;
  connectsLeft: boolean;
  connectsRight: boolean;
  connectsTop: boolean;
  connectsBottom: boolean;
}

export interface SavedTile {
  row: number;
  col: number;
  filePath: string;
  fileName: string;
  connectsLeft: boolean;
  connectsRight: boolean;
  connectsTop: boolean;
  connectsBottom: boolean;
}

export interface SavedFloorMap {
  id: string;
  name: string;
  description: string;
  gridRows: number;
  gridCols: number;
  tiles: SavedTile[];
  createdAt: string;
  updatedAt: string;
}

export interface FloorFields {
  gridRows: number;
  gridCols: number;
  tiles: FloorTile[];
  zoom: number;
  showGrid: boolean;
  showLabels: boolean;
  currentMapName: string;
  currentMapDescription: string;
  savedMaps: SavedFloorMap[];
  selectedTile: { row: number; col: number } | null;
}

export interface FloorState extends FloorFields {
  set(fields: Partial<FloorFields>): void;
  setZoom(zoom: number): void;
  setGridSize(rows: number, cols: number): void;
  addColumn(side: "left" | "right"): void;
  removeColumn(side: "left" | "right"): void;
  addRow(side: "top" | "bottom"): void;
  removeRow(side: "top" | "bottom"): void;
  setTile(row: number, col: number, fields: Partial<Omit<FloorTile, "id">>): void;
  clearTile(row: number, col: number): void;
  clearAll(): void;
  saveMap(): void;
  loadMap(id: string): boolean;
  deleteMap(id: string): void;
  exportMap(): string;
  importMap(text: string): boolean;
}

export function newTile(row: number, col: number): FloorTile {
  return {
    id: `tile-${row}-${col}`, filePath: null, fileName: null, imageData: null,
    connectsLeft: true, connectsRight: true, connectsTop: true, connectsBottom: true,
  };
}

function blankGrid(rows: number, cols: number): FloorTile[] {
  const tiles: FloorTile[] = [];
  for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) tiles.push(newTile(r, c));
  return tiles;
}

/** The tiles re-laid on a rows x cols grid; `at(r, c)` names the old tile for each new cell. */
function relaid(rows: number, cols: number, at: (r: number, c: number) => FloorTile | undefined): FloorTile[] {
  const tiles: FloorTile[] = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const old = at(r, c);
      tiles.push(old ? { ...old, id: `tile-${r}-${c}` } : newTile(r, c));
    }
  }
  return tiles;
}

const isSide = (n: unknown): n is number => typeof n === "number" && Number.isInteger(n) && n >= 1 && n <= MAX_SIDE;
const isIndex = (n: unknown, size: number) => typeof n === "number" && Number.isInteger(n) && n >= 0 && n < size;

/** A layout record from outside, checked; throws with the reason when it does not hold one. */
export function checkedLayout(raw: unknown): Omit<SavedFloorMap, "id" | "createdAt" | "updatedAt"> & Partial<SavedFloorMap> {
  if (!raw || typeof raw !== "object") throw new Error("not a layout object");
  const m = raw as Record<string, unknown>;
  if (!isSide(m.gridRows) || !isSide(m.gridCols)) throw new Error(`grid size must be whole numbers from 1 to ${MAX_SIDE}`);
  if (!Array.isArray(m.tiles)) throw new Error("tiles must be a list");
  const rows = m.gridRows, cols = m.gridCols;
  const tiles = m.tiles.map((t: Record<string, unknown>, i) => {
    if (!t || typeof t !== "object" || !isIndex(t.row, rows) || !isIndex(t.col, cols)) throw new Error(`tile ${i} lies outside the grid`);
    return {
      row: t.row as number, col: t.col as number,
      filePath: typeof t.filePath === "string" ? t.filePath : "", fileName: typeof t.fileName === "string" ? t.fileName : "",
      connectsLeft: t.connectsLeft !== false, connectsRight: t.connectsRight !== false,
      connectsTop: t.connectsTop !== false, connectsBottom: t.connectsBottom !== false,
    };
  });
  return {
    ...(m as Partial<SavedFloorMap>),
    name: typeof m.name === "string" ? m.name : "Untitled Map",
    description: typeof m.description === "string" ? m.description : "",
    gridRows: rows, gridCols: cols, tiles,
  };
}

function tilesFromLayout(layout: { gridRows: number; gridCols: number; tiles: SavedTile[] }): FloorTile[] {
  const tiles = blankGrid(layout.gridRows, layout.gridCols);
  for (const t of layout.tiles) {
    tiles[t.row * layout.gridCols + t.col] = {
      ...newTile(t.row, t.col), filePath: t.filePath || null, fileName: t.fileName || null,
      connectsLeft: t.connectsLeft, connectsRight: t.connectsRight, connectsTop: t.connectsTop, connectsBottom: t.connectsBottom,
    };
  }
  return tiles;
}

function readSavedMaps(): SavedFloorMap[] {
  try {
    const raw = JSON.parse(localStorage.getItem(FLOOR_MAPS_KEY) ?? "[]");
    if (!Array.isArray(raw)) return [];
    return raw.flatMap((m) => {
      try {
        const ok = checkedLayout(m);
        return typeof ok.id === "string" ? [ok as SavedFloorMap] : [];
      } catch {
        return [];
      }
    });
  } catch {
    return [];
  }
}

function writeSavedMaps(maps: SavedFloorMap[]): void {
  try {
    localStorage.setItem(FLOOR_MAPS_KEY, JSON.stringify(maps));
  } catch (err) {
    console.error("Failed to save maps:", err);
  }
}

function savedTiles(s: FloorFields): SavedTile[] {
  return s.tiles.flatMap((t, i) =>
    t.filePath
      ? [{
          row: Math.floor(i / s.gridCols), col: i % s.gridCols, filePath: t.filePath, fileName: t.fileName ?? "",
          connectsLeft: t.connectsLeft, connectsRight: t.connectsRight, connectsTop: t.connectsTop, connectsBottom: t.connectsBottom,
        }]
      : [],
  );
}

const INITIAL_ROWS = 4;
const INITIAL_COLS = 4;

export const floorTextureStore = create<FloorState>()((set, get) => {
  const at = (r: number, c: number) => {
    const s = get();
    return r >= 0 && c >= 0 && r < s.gridRows && c < s.gridCols ? s.tiles[r * s.gridCols + c] : undefined;
  };
  const resize = (rows: number, cols: number, dr: number, dc: number) => {
    set({ gridRows: rows, gridCols: cols, tiles: relaid(rows, cols, (r, c) => at(r - dr, c - dc)), selectedTile: null });
  };
  return {
    gridRows: INITIAL_ROWS,
    gridCols: INITIAL_COLS,
    tiles: blankGrid(INITIAL_ROWS, INITIAL_COLS),
    zoom: 2,
    showGrid: true,
    showLabels: true,
    currentMapName: "Untitled Map",
    currentMapDescription: "",
    savedMaps: readSavedMaps(),
    selectedTile: null,

    set: (fields) => set(fields),
    setZoom: (zoom) => Number.isFinite(zoom) && set({ zoom: Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom)) }),
    setGridSize: (rows, cols) => isSide(rows) && isSide(cols) && resize(rows, cols, 0, 0),
    addColumn: (side) => {
      const s = get();
      if (s.gridCols < MAX_SIDE) resize(s.gridRows, s.gridCols + 1, 0, side === "left" ? 1 : 0);
    },
    removeColumn: (side) => {
      const s = get();
      if (s.gridCols > 1) resize(s.gridRows, s.gridCols - 1, 0, side === "left" ? -1 : 0);
    },
    addRow: (side) => {
      const s = get();
      if (s.gridRows < MAX_SIDE) resize(s.gridRows + 1, s.gridCols, side === "top" ? 1 : 0, 0);
    },
    removeRow: (side) => {
      const s = get();
      if (s.gridRows > 1) resize(s.gridRows - 1, s.gridCols, side === "top" ? -1 : 0, 0);
    },
    setTile: (row, col, fields) => {
      const s = get();
      if (!at(row, col)) return;
      const tiles = [...s.tiles];
      tiles[row * s.gridCols + col] = { ...tiles[row * s.gridCols + col], ...fields };
      set({ tiles });
    },
    clearTile: (row, col) => {
      const s = get();
      if (!at(row, col)) return;
      const tiles = [...s.tiles];
      tiles[row * s.gridCols + col] = newTile(row, col);
      set({ tiles });
    },
    clearAll: () => set((s) => ({ tiles: blankGrid(s.gridRows, s.gridCols) })),

    saveMap: () => {
      const s = get();
      const now = new Date();
      const existing = s.savedMaps.find((m) => m.name === s.currentMapName);
      const record: SavedFloorMap = {
        id: existing?.id ?? `map-${now.getTime()}`,
        name: s.currentMapName,
        description: s.currentMapDescription,
        gridRows: s.gridRows,
        gridCols: s.gridCols,
        tiles: savedTiles(s),
        createdAt: existing?.createdAt ?? now.toISOString(),
        updatedAt: now.toISOString(),
      };
      const savedMaps = existing ? s.savedMaps.map((m) => (m === existing ? record : m)) : [...s.savedMaps, record];
      set({ savedMaps });
      writeSavedMaps(savedMaps);
    },
    loadMap: (id) => {
      const found = get().savedMaps.find((m) => m.id === id);
      if (!found) return false;
      try {
        const layout = checkedLayout(found);
        set({
          gridRows: layout.gridRows, gridCols: layout.gridCols, tiles: tilesFromLayout(layout),
          currentMapName: layout.name, currentMapDescription: layout.description, selectedTile: null,
        });
        return true;
      } catch (err) {
        console.error("Failed to load map:", err);
        return false;
      }
    },
    deleteMap: (id) => {
      const savedMaps = get().savedMaps.filter((m) => m.id !== id);
      set({ savedMaps });
      writeSavedMaps(savedMaps);
    },
    exportMap: () => {
      const s = get();
      const now = new Date();
      const record: SavedFloorMap = {
        id: `exported-${now.getTime()}`, name: s.currentMapName, description: s.currentMapDescription,
        gridRows: s.gridRows, gridCols: s.gridCols, tiles: savedTiles(s), createdAt: now.toISOString(), updatedAt: now.toISOString(),
      };
      return JSON.stringify(record, null, 2);
    },
    importMap: (text) => {
      try {
        const layout = checkedLayout(JSON.parse(text));
        set({
          gridRows: layout.gridRows, gridCols: layout.gridCols, tiles: tilesFromLayout(layout),
          currentMapName: layout.name, currentMapDescription: layout.description, selectedTile: null,
        });
        return true;
      } catch (err) {
        console.error("Failed to import map:", err);
        return false;
      }
    },
  };
});
