// "Map Tools" of the settings panel: objects whose position is not whole, rounded or deleted in
// one undoable step.
import { updateObjectsRecorded, type EditorStores } from "../editActions";
import type { EditorObject } from "../model";

export function floatPositionObjects(objects: readonly EditorObject[]): EditorObject[] {
  return objects.filter((o) => !Number.isInteger(o.x) || !Number.isInteger(o.y));
}

/** Rounds their positions (halves up) with one bulk undo entry; returns the count. */
export function fixFloatPositions(stores: EditorStores, ids: readonly string[]): number {
  const wanted = new Set(ids);
  const fields = new Map<string, Partial<EditorObject>>();
  for (const o of stores.store.getState().objects) if (wanted.has(o.id)) fields.set(o.id, { x: Math.round(o.x), y: Math.round(o.y) });
  updateObjectsRecorded(stores, fields);
  return fields.size;
}

/** Deletes them with one undo entry; returns the count. */
export function deleteObjectsRecorded(stores: EditorStores, ids: readonly string[]): number {
  const wanted = new Set(ids);
  const state = stores.store.getState();
  const removed = state.objects.filter((o) => wanted.has(o.id));
  if (removed.length === 0) return 0;
  const selected = new Set([...state.selectedObjectIds].filter((id) => !wanted.has(id)));
  state.setObjects(state.objects.filter((o) => !wanted.has(o.id)));
  state.setSelectedObjectIds(selected);
  stores.undo.getState().pushAction(removed.length === 1 ? { type: "REMOVE_OBJECT", object: removed[0]! } : { type: "BULK_REMOVE_OBJECTS", objects: removed });
  return removed.length;
}
