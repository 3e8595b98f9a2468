// The map editor's undo history: two stacks of recorded edits. The stacks only record; the
// editor applies an entry's "before" or "after" side (editActions.ts).
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import type { EditorObject, FloorTile } from "./model";

export interface ObjectUpdate {
  objectId: string;
  before: Partial<EditorObject>;
  after: Partial<EditorObject>;
}

export interface ObjectMove {
  objectId: string;
  beforeX: number;
  beforeY: number;
  afterX: number;
  afterY: number;
}

export type UndoFields =
  | ({ type: "UPDATE_OBJECT" } & ObjectUpdate)
  | { type: "ADD_OBJECT"; object: EditorObject }
  | { type: "REMOVE_OBJECT"; object: EditorObject }
  | { type: "MOVE_OBJECTS"; moves: ObjectMove[] }
  | { type: "BULK_UPDATE_OBJECTS"; updates: ObjectUpdate[] }
  | { type: "BULK_REMOVE_OBJECTS"; objects: EditorObject[] }
  | { type: "UPDATE_FLOOR_TILE"; tileId: string; before: Partial<FloorTile>; after: Partial<FloorTile> }
  | { type: "ADD_FLOOR_TILE"; tile: FloorTile }
  | { type: "REMOVE_FLOOR_TILE"; tile: FloorTile };

export type UndoEntry = UndoFields & { timestamp: number; description: string };
export type UndoInput = UndoFields & { description?: string };

export const UNDO_LIMIT = 100;

export function defaultDescription(fields: UndoFields): string {
  switch (fields.type) {
    case "UPDATE_OBJECT":
      return "Update object";
    case "ADD_OBJECT":
      return "Add object";
    case "REMOVE_OBJECT":
      return "Delete object";
    case "MOVE_OBJECTS":
      return fields.moves.length > 1 ? `Move ${fields.moves.length} objects` : "Move object";
    case "BULK_UPDATE_OBJECTS":
      return `Update ${fields.updates.length} objects`;
    case "BULK_REMOVE_OBJECTS":
      return `Delete ${fields.objects.length} objects`;
    case "UPDATE_FLOOR_TILE":
      return "Update floor tile";
    case "ADD_FLOOR_TILE":
      return "Add floor tile";
    case "REMOVE_FLOOR_TILE":
      return "Delete floor tile";
  }
}

/** A list of one update or removal is recorded as the single-object type. */
function singleForm(fields: UndoFields): UndoFields {
  if (fields.type === "BULK_UPDATE_OBJECTS" && fields.updates.length === 1)
    return { type: "UPDATE_OBJECT", ...fields.updates[0]! };
  if (fields.type === "BULK_REMOVE_OBJECTS" && fields.objects.length === 1) return { type: "REMOVE_OBJECT", object: fields.objects[0]! };
  return fields;
}

export interface UndoState {
  undoStack: UndoEntry[];
  redoStack: UndoEntry[];
  pushAction(input: UndoInput): void;
  /** Moves the newest entry to the redo stack and returns it (the caller applies its "before" side). */
  undo(): UndoEntry | null;
  /** Moves the newest redo entry back and returns it (the caller applies its "after" side). */
  redo(): UndoEntry | null;
  clear(): void;
  canUndo(): boolean;
  canRedo(): boolean;
  getUndoDescription(): string | null;
  getRedoDescription(): string | null;
}

export function createUndoStore(now: () => number = Date.now) {
  return createStore<UndoState>()((set, get) => ({
    undoStack: [],
    redoStack: [],
    pushAction: (input) => {
      const { description, ...rest } = input;
      const fields = singleForm(rest as UndoFields);
      const entry = { ...fields, timestamp: now(), description: description ?? defaultDescription(fields) } as UndoEntry;
      set({ undoStack: [...get().undoStack, entry].slice(-UNDO_LIMIT), redoStack: [] });
    },
    undo: () => {
      const { undoStack, redoStack } = get();
      const entry = undoStack[undoStack.length - 1];
      if (!entry) return null;
      set({ undoStack: undoStack.slice(0, -1), redoStack: [...redoStack, entry] });
      return entry;
    },
    redo: () => {
      const { undoStack, redoStack } = get();
      const entry = redoStack[redoStack.length - 1];
      if (!entry) return null;
      set({ redoStack: redoStack.slice(0, -1), undoStack: [...undoStack, entry] });
      return entry;
    },
    clear: () => set({ undoStack: [], redoStack: [] }),
    canUndo: () => get().undoStack.length > 0,
    canRedo: () => get().redoStack.length > 0,
    getUndoDescription: () => get().undoStack[get().undoStack.length - 1]?.description ?? null,
    getRedoDescription: () => get().redoStack[get().redoStack.length - 1]?.description ?? null,
  }));
}

export type UndoStoreApi = ReturnType<typeof createUndoStore>;

export const mapEditorUndoStore: UndoStoreApi = createUndoStore();

function useUndoHook(): UndoState;
function useUndoHook<T>(selector: (s: UndoState) => T): T;
function useUndoHook<T>(selector?: (s: UndoState) => T) {
  return useStore(mapEditorUndoStore, selector ?? ((s: UndoState) => s as unknown as T));
}

export const useMapEditorUndoStore = Object.assign(useUndoHook, mapEditorUndoStore);
