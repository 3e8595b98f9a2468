import { beforeEach, describe, expect, it } from "vitest";
import { beginLiveEdit, deleteSelectedObjects, objectFromDefaults, updateObjectsRecorded, recordMoves, redoLast, setDefaultsFromObject, undoLast, updateSelectedObjects, type EditorStores } from "./editActions";
import { createMapEditorStore } from "./mapEditorStore";
import { DEFAULT_LIGHT, type EditorObject } from "./model";
import { createUndoStore } from "./undoStore";

const object = (id: string, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...extra });

let stores: EditorStores;
beforeEach(() => {
  localStorage.clear();
  stores = { store: createMapEditorStore(), undo: createUndoStore() };
});
const state = () => stores.store.getState();

describe("editing with undo", () => {
  it("Delete leaves no selection, ends the HSV mode, and undo brings the objects back", () => {
    state().setObjects([object("a"), object("b"), object("c")]);
    state().setSelectedObjectIds(new Set(["a", "c"]));
    state().setHsvAdjustmentMode("hue");
    expect(deleteSelectedObjects(stores)).toBe(2);
    expect(state()).toMatchObject({ selectedObjectId: null, hsvAdjustmentMode: null });
    expect(state().objects.map((o) => o.id)).toEqual(["b"]);
    expect(stores.undo.getState().getUndoDescription()).toBe("Delete 2 objects");
    expect(undoLast(stores)).toBe("Undo: Delete 2 objects");
    expect(state().objects.map((o) => o.id).sort()).toEqual(["a", "b", "c"]);
    expect(redoLast(stores)).toBe("Redo: Delete 2 objects");
    expect(state().objects.map((o) => o.id)).toEqual(["b"]);
  });

  it("a hue change on three objects is one entry that restores each object's own hue", () => {
    state().setObjects([object("a", { hue: 0 }), object("b", { hue: 10 }), object("c", { hue: 20 })]);
    state().setSelectedObjectIds(new Set(["a", "b", "c"]));
    updateSelectedObjects(stores, { hue: 90 });
    expect(state().objects.map((o) => o.hue)).toEqual([90, 90, 90]);
    expect(stores.undo.getState().undoStack).toHaveLength(1);
    expect(undoLast(stores)).toBe("Undo: Update 3 objects");
    expect(state().objects.map((o) => o.hue)).toEqual([0, 10, 20]);
  });

  it("undo of an update to a field the object lacked removes the field again", () => {
    state().setObjects([object("a")]);
    state().setSelectedObjectIds(new Set(["a"]));
    updateSelectedObjects(stores, { opacity: 0.5 });
    undoLast(stores);
    expect(state().objects[0]).not.toHaveProperty("opacity");
  });

  it("a light offset given to several objects is turned by each object's rotation relative to the first", () => {
    state().setObjects([object("a", { rotation: 0 }), object("b", { rotation: Math.PI / 2 }), object("c", { rotation: Math.PI })]);
    state().setSelectedObjectIds(new Set(["a", "b", "c"]));
    updateSelectedObjects(stores, { light: { ...DEFAULT_LIGHT, enabled: true, offsetX: 10, offsetY: 0 } });
    const offsets = state().objects.map((o) => [Math.round(o.light!.offsetX), Math.round(o.light!.offsetY)]);
    expect(offsets).toEqual([[10, 0], [0, 10], [-10, 0]]);
  });

  it("a drag records one move entry for the objects that moved", () => {
    state().setObjects([object("a"), object("b"), object("c"), object("d")]);
    const moves = ["a", "b", "c"].map((id) => ({ objectId: id, beforeX: 0, beforeY: 0, afterX: 50, afterY: 60 }));
    recordMoves(stores, [...moves, { objectId: "d", beforeX: 0, beforeY: 0, afterX: 0, afterY: 0 }]);
    expect(stores.undo.getState().getUndoDescription()).toBe("Move 3 objects");
    undoLast(stores);
    expect(state().objects.map((o) => [o.x, o.y])).toEqual([[0, 0], [0, 0], [0, 0], [0, 0]]);
    redoLast(stores);
    expect(state().objects[2]).toMatchObject({ x: 50, y: 60 });
  });
});

describe("continuous edits", () => {
  it("a slider drag previews every step and records one entry that restores each object's own value", () => {
    state().setObjects([object("a", { hue: 0 }), object("b", { hue: 10 }), object("c")]);
    state().setSelectedObjectIds(new Set(["a", "b"]));
    const edit = beginLiveEdit(stores);
    for (const hue of [5, 20, 45]) edit.preview({ hue });
    expect(state().objects.map((o) => o.hue)).toEqual([45, 45, undefined]);
    expect(stores.undo.getState().undoStack).toHaveLength(0);
    edit.commit();
    expect(stores.undo.getState().undoStack).toHaveLength(1);
    undoLast(stores);
    expect(state().objects.map((o) => o.hue)).toEqual([0, 10, undefined]);
    redoLast(stores);
    expect(state().objects.map((o) => o.hue)).toEqual([45, 45, undefined]);
  });

  it("a drag released without a step records nothing", () => {
    state().setObjects([object("a")]);
    state().setSelectedObjectIds(new Set(["a"]));
    beginLiveEdit(stores).commit();
    expect(stores.undo.getState().undoStack).toHaveLength(0);
  });

  it("a bulk scale from the drag's start is one entry; undo restores sizes and positions", () => {
    const originals = [object("a", { x: 100, y: 100, scaleX: 2 }), object("b", { x: 200, y: 100 })];
    state().setObjects(originals);
    // the slider has already moved the objects while it was dragged
    state().updateObjects(new Map([["a", { scaleX: 3 }], ["b", { x: 250, scaleX: 1.5 }]]));
    updateObjectsRecorded(stores, new Map([["a", { scaleX: 4, scaleY: 2 }], ["b", { x: 300, scaleX: 2, scaleY: 2 }]]), originals);
    expect(stores.undo.getState().getUndoDescription()).toBe("Update 2 objects");
    undoLast(stores);
    expect(state().objects).toEqual(originals);
  });
});

describe("asset defaults", () => {
  it('"Set Default" replaces the entry, dropping an earlier snap edge and connections', () => {
    state().setAssetDefaults("a.png", { snapEdge: "left", connections: { n: [{ assetId: "b.png", offsetX: 0, offsetY: 0 }] }, hue: 40 });
    setDefaultsFromObject(stores, object("o", { scale: 2, scaleX: 1.5, flipX: true, sortingLayer: "static-last", light: { ...DEFAULT_LIGHT } }));
    expect(state().getAssetDefaults("a.png")).toEqual({ rotation: 0, scale: 2, scaleX: 1.5, flipX: true, sortingLayer: "static-last", light: { ...DEFAULT_LIGHT } });
  });

  it("a new object takes transform, colour, physics and layer but not flips or light", () => {
    const o = objectFromDefaults("n", "a.png", 5, 6, { scale: 2, hue: 30, flipX: true, light: { ...DEFAULT_LIGHT }, physicsHeightLevel: 2, sortingLayer: "dynamic-last" }, 0.3);
    expect(o).toEqual({ id: "n", assetId: "a.png", x: 5, y: 6, rotation: 0.3, scale: 2, hue: 30, physicsHeightLevel: 2, sortingLayer: "dynamic-last" });
  });
});
