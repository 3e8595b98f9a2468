// The level canvas's edit history: tile changes as before/after triples and entity edits as
// whole lists, at most 50 entries, redo cleared by a new edit.
import type { LvlEntity, LvlTile } from "../formats/lvl";

export const HISTORY_LIMIT = 50;
export type EditType = "TILE_PAINT" | "TILE_PASTE" | "MOVE" | "PASTE" | "DELETE";

export interface TileChange {
  index: number;
  before: LvlTile;
  after: LvlTile;
}

export interface EditEntry {
  type: EditType;
  tileChanges?: TileChange[];
  beforeEntities?: LvlEntity[];
  afterEntities?: LvlEntity[];
  selectedIndices?: number[];
  /** The selection before the edit, restored by undo. */
  selectedBefore?: number[];
}

export interface EditHistory {
  undo: EditEntry[];
  redo: EditEntry[];
}

export const emptyHistory = (): EditHistory => ({ undo: [], redo: [] });

export function record(history: EditHistory, entry: EditEntry): EditHistory {
  return { undo: [...history.undo, entry].slice(-HISTORY_LIMIT), redo: [] };
}

export interface Editable {
  tiles: LvlTile[];
  entities: LvlEntity[];
}

export interface Applied {
  history: EditHistory;
  /** Tiles that changed (for redrawing their chunks). */
  tileIndices: number[];
  entitiesChanged: boolean;
  selection: number[] | null;
}

function apply(level: Editable, entry: EditEntry, forward: boolean): Omit<Applied, "history"> {
  const tileIndices: number[] = [];
  for (const change of entry.tileChanges ?? []) {
    level.tiles[change.index] = { ...(forward ? change.after : change.before) };
    tileIndices.push(change.index);
  }
  const list = forward ? entry.afterEntities : entry.beforeEntities;
  if (list) level.entities = list.map((e) => ({ ...e }));
  const selection = list ? (forward ? entry.selectedIndices ?? [] : entry.selectedBefore ?? []) : null;
  return { tileIndices, entitiesChanged: Boolean(list), selection };
}

/** Undoes the newest entry in place; null when there is nothing to undo. */
export function undo(history: EditHistory, level: Editable): Applied | null {
  const entry = history.undo[history.undo.length - 1];
  if (!entry) return null;
  return { history: { undo: history.undo.slice(0, -1), redo: [...history.redo, entry] }, ...apply(level, entry, false) };
}

export function redo(history: EditHistory, level: Editable): Applied | null {
  const entry = history.redo[history.redo.length - 1];
  if (!entry) return null;
  return { history: { undo: [...history.undo, entry].slice(-HISTORY_LIMIT), redo: history.redo.slice(0, -1) }, ...apply(level, entry, true) };
}
