// Edits of the map that the canvas, the keys and the properties panel share: each changes the
// editor store and records what undo needs. Undo and redo apply an entry's recorded side.
import type { MapEditorStoreApi } from "./mapEditorStore";
import type { AssetDefaults, EditorObject, FloorTile } from "./model";
import type { ObjectUpdate, UndoEntry, UndoStoreApi } from "./undoStore";

export interface EditorStores {
  store: MapEditorStoreApi;
  undo: UndoStoreApi;
}

/** The previous values of exactly `keys` (absent ones recorded as undefined so undo clears them). */
function pick(object: EditorObject, keys: readonly string[]): Partial<EditorObject> {
  return Object.fromEntries(keys.map((k) => [k, (object as unknown as Record<string, unknown>)[k]])) as Partial<EditorObject>;
}

/** Merges fields; a field set to undefined is removed. */
export function mergeFields<T extends object>(target: T, fields: Partial<T>): T {
  const out = { ...target } as Record<string, unknown>;
  for (const [key, value] of Object.entries(fields)) {
    if (value === undefined) delete out[key];
    else out[key] = value;
  }
  return out as T;
}

function replaceObjects(stores: EditorStores, updates: ReadonlyMap<string, Partial<EditorObject>>) {
  const { store } = stores;
  store.setState({ objects: store.getState().objects.map((o) => (updates.has(o.id) ? mergeFields(o, updates.get(o.id)!) : o)) });
}

function replaceTile(stores: EditorStores, id: string, fields: Partial<FloorTile>) {
  const { store } = stores;
  store.setState({ floorTextureTiles: store.getState().floorTextureTiles.map((t) => (t.id === id ? mergeFields(t, fields) : t)) });
}

/** Deletes the selected objects: one entry, no selection left (which also ends an HSV mode). */
export function deleteSelectedObjects(stores: EditorStores): number {
  const state = stores.store.getState();
  const removed = state.objects.filter((o) => state.selectedObjectIds.has(o.id));
  if (removed.length === 0) return 0;
  const ids = new Set(removed.map((o) => o.id));
  stores.store.setState({ objects: state.objects.filter((o) => !ids.has(o.id)) });
  state.setSelectedObjectIds(new Set());
  stores.undo.getState().pushAction({ type: "BULK_REMOVE_OBJECTS", objects: removed });
  return removed.length;
}

function rotateOffset(x: number, y: number, angle: number): { x: number; y: number } {
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return { x: x * cos - y * sin, y: x * sin + y * cos };
}

function selectedObjects(stores: EditorStores): EditorObject[] {
  const state = stores.store.getState();
  return state.objects.filter((o) => state.selectedObjectIds.has(o.id));
}

/**
 * The updates that `fields` makes on `objects` (before = each object's previous values of exactly
 * those fields). A light offset given to several objects is turned by each object's rotation
 * relative to the first, so lights keep their place.
 */
export function updatesFor(objects: readonly EditorObject[], fields: Partial<EditorObject>): ObjectUpdate[] {
  const keys = Object.keys(fields);
  const first = objects[0];
  return objects.map((o) => {
    let after: Partial<EditorObject> = { ...fields };
    if (objects.length > 1 && fields.light && first && o !== first) {
      const turned = rotateOffset(fields.light.offsetX, fields.light.offsetY, (o.rotation ?? 0) - (first.rotation ?? 0));
      after = { ...after, light: { ...fields.light, offsetX: turned.x, offsetY: turned.y } };
    }
    return { objectId: o.id, before: pick(o, keys), after };
  });
}

/** Applies `fields` to every selected object with one undo entry. */
export function updateSelectedObjects(stores: EditorStores, fields: Partial<EditorObject>): void {
  const selected = selectedObjects(stores);
  if (selected.length === 0) return;
  const updates = updatesFor(selected, fields);
  replaceObjects(stores, new Map(updates.map((u) => [u.objectId, u.after])));
  stores.undo.getState().pushAction({ type: "BULK_UPDATE_OBJECTS", updates });
}

/**
 * A continuous edit (a slider drag): `preview` shows each step without history, `commit` records
 * one entry whose "before" side is the selection as it was when the edit began.
 */
export interface LiveEdit {
  preview(fields: Partial<EditorObject>): void;
  commit(fields?: Partial<EditorObject>): void;
}

export function beginLiveEdit(stores: EditorStores): LiveEdit {
  const originals = selectedObjects(stores);
  let last: Partial<EditorObject> | null = null;
  return {
    preview(fields) {
      last = fields;
      replaceObjects(stores, new Map(updatesFor(originals, fields).map((u) => [u.objectId, u.after])));
    },
    commit(fields) {
      const final = fields ?? last;
      if (!final || originals.length === 0) return;
      const updates = updatesFor(originals, final);
      replaceObjects(stores, new Map(updates.map((u) => [u.objectId, u.after])));
      stores.undo.getState().pushAction({ type: "BULK_UPDATE_OBJECTS", updates });
    },
  };
}

/** Per-object fields (a bulk scale) with one entry; before = each object's previous values of its fields. */
export function updateObjectsRecorded(stores: EditorStores, fields: ReadonlyMap<string, Partial<EditorObject>>, originals?: readonly EditorObject[]): void {
  const source = originals ?? stores.store.getState().objects;
  const updates: ObjectUpdate[] = source
    .filter((o) => fields.has(o.id))
    .map((o) => ({ objectId: o.id, before: pick(o, Object.keys(fields.get(o.id)!)), after: fields.get(o.id)! }));
  if (updates.length === 0) return;
  replaceObjects(stores, new Map(updates.map((u) => [u.objectId, u.after])));
  stores.undo.getState().pushAction({ type: "BULK_UPDATE_OBJECTS", updates });
}

/** Per-object fields shown without history (a bulk-scale slider while it is dragged). */
export function previewObjects(stores: EditorStores, fields: ReadonlyMap<string, Partial<EditorObject>>): void {
  replaceObjects(stores, fields);
}

/** Changes one object with its own entry (warp links, a dragged warp destination). */
export function updateObjectRecorded(stores: EditorStores, objectId: string, after: Partial<EditorObject>, original?: EditorObject): void {
  const object = original ?? stores.store.getState().objects.find((o) => o.id === objectId);
  if (!object) return;
  const before = pick(object, Object.keys(after));
  replaceObjects(stores, new Map([[objectId, after]]));
  stores.undo.getState().pushAction({ type: "UPDATE_OBJECT", objectId, before, after });
}

/** Records a finished drag: one entry for the objects that moved. */
export function recordMoves(stores: EditorStores, moves: { objectId: string; beforeX: number; beforeY: number; afterX: number; afterY: number }[]): void {
  const moved = moves.filter((m) => m.beforeX !== m.afterX || m.beforeY !== m.afterY);
  if (moved.length === 0) return;
  replaceObjects(stores, new Map(moved.map((m) => [m.objectId, { x: m.afterX, y: m.afterY }])));
  stores.undo.getState().pushAction({ type: "MOVE_OBJECTS", moves: moved });
}

/** Adds an object with its own entry. */
export function placeObject(stores: EditorStores, object: EditorObject): void {
  stores.store.getState().addObject(object);
  stores.undo.getState().pushAction({ type: "ADD_OBJECT", object });
}

export function placeFloorTile(stores: EditorStores, tile: FloorTile): void {
  stores.store.getState().addFloorTextureTile(tile);
  stores.undo.getState().pushAction({ type: "ADD_FLOOR_TILE", tile });
}

export function deleteFloorTile(stores: EditorStores, tile: FloorTile): void {
  stores.store.getState().removeFloorTextureTile(tile.id);
  stores.undo.getState().pushAction({ type: "REMOVE_FLOOR_TILE", tile });
}

const DEFAULT_FIELDS = [
  "rotation",
  "scale",
  "scaleX",
  "scaleY",
  "flipX",
  "flipY",
  "hue",
  "saturation",
  "value",
  "opacity",
  "drawOrder",
  "physicsEnabled",
  "physicsHeightLevel",
  "physicsScaleX",
  "physicsScaleY",
  "physicsOffsetX",
  "physicsOffsetY",
  "sortingLayer",
  "light",
] as const;

/** "Set Default": the object's transform, colour, physics, sorting and light replace the asset's defaults. */
export function setDefaultsFromObject(stores: EditorStores, object: EditorObject): void {
  const defaults: AssetDefaults = {};
  for (const key of DEFAULT_FIELDS) {
    const value = object[key];
    if (value !== undefined) (defaults as Record<string, unknown>)[key] = value;
  }
  stores.store.getState().setAssetDefaults(object.assetId, defaults);
}

/** A new object at (x, y) with its asset's defaults (flips and light are not taken over). */
export function objectFromDefaults(
  id: string,
  assetId: string,
  x: number,
  y: number,
  defaults: AssetDefaults,
  placementRotation: number,
): EditorObject {
  const object: EditorObject = { id, assetId, x, y, rotation: defaults.rotation ?? placementRotation, scale: defaults.scale ?? 1 };
  const copied = [
    "scaleX",
    "scaleY",
    "hue",
    "saturation",
    "value",
    "opacity",
    "drawOrder",
    "physicsEnabled",
    "physicsHeightLevel",
    "physicsScaleX",
    "physicsScaleY",
    "physicsOffsetX",
    "physicsOffsetY",
    "sortingLayer",
  ] as const;
  for (const key of copied) if (defaults[key] !== undefined) (object as unknown as Record<string, unknown>)[key] = defaults[key];
  return object;
}

function applySide(stores: EditorStores, entry: UndoEntry, side: "before" | "after"): void {
  const s = stores.store.getState();
  const undoing = side === "before";
  switch (entry.type) {
    case "UPDATE_OBJECT":
      replaceObjects(stores, new Map([[entry.objectId, entry[side]]]));
      return;
    case "BULK_UPDATE_OBJECTS":
      replaceObjects(stores, new Map(entry.updates.map((u) => [u.objectId, u[side]])));
      return;
    case "MOVE_OBJECTS":
      replaceObjects(
        stores,
        new Map(entry.moves.map((m) => [m.objectId, undoing ? { x: m.beforeX, y: m.beforeY } : { x: m.afterX, y: m.afterY }])),
      );
      return;
    case "ADD_OBJECT":
      if (undoing) s.removeObject(entry.object.id);
      else s.addObject(entry.object);
      return;
    case "REMOVE_OBJECT":
      if (undoing) s.addObject(entry.object);
      else s.removeObject(entry.object.id);
      return;
    case "BULK_REMOVE_OBJECTS":
      if (undoing) stores.store.setState({ objects: [...s.objects, ...entry.objects] });
      else {
        const ids = new Set(entry.objects.map((o) => o.id));
        stores.store.setState({ objects: s.objects.filter((o) => !ids.has(o.id)) });
      }
      return;
    case "UPDATE_FLOOR_TILE":
      replaceTile(stores, entry.tileId, entry[side]);
      return;
    case "ADD_FLOOR_TILE":
      if (undoing) s.removeFloorTextureTile(entry.tile.id);
      else s.addFloorTextureTile(entry.tile);
      return;
    case "REMOVE_FLOOR_TILE":
      if (undoing) s.addFloorTextureTile(entry.tile);
      else s.removeFloorTextureTile(entry.tile.id);
      return;
  }
}

/** Undoes the newest entry; returns the status text ("Undo: " + description) or null. */
export function undoLast(stores: EditorStores): string | null {
  const entry = stores.undo.getState().undo();
  if (!entry) return null;
  applySide(stores, entry, "before");
  return `Undo: ${entry.description}`;
}

export function redoLast(stores: EditorStores): string | null {
  const entry = stores.undo.getState().redo();
  if (!entry) return null;
  applySide(stores, entry, "after");
  return `Redo: ${entry.description}`;
}
