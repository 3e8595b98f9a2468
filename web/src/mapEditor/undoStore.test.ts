import { describe, expect, it } from "vitest";
import { createUndoStore, UNDO_LIMIT, type UndoInput } from "./undoStore";
import type { EditorObject } from "./model";

const object = (id: string): EditorObject => ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1 });
const move = (id: string) => ({ objectId: id, beforeX: 0, beforeY: 0, afterX: 1, afterY: 1 });
const update = (id: string) => ({ objectId: id, before: { hue: 0 }, after: { hue: 5 } });

describe("undo history", () => {
  it("keeps the newest 100 entries", () => {
    const undo = createUndoStore();
    for (let i = 0; i <= UNDO_LIMIT; i++) undo.getState().pushAction({ type: "ADD_OBJECT", object: object(`o${i}`) });
    const stack = undo.getState().undoStack;
    expect(stack).toHaveLength(100);
    expect(stack[0]).toMatchObject({ object: { id: "o1" } });
    expect(stack[99]).toMatchObject({ object: { id: "o100" } });
  });

  it("a new action after an undo empties the redo stack", () => {
    const undo = createUndoStore();
    const s = () => undo.getState();
    s().pushAction({ type: "ADD_OBJECT", object: object("a") });
    s().pushAction({ type: "ADD_OBJECT", object: object("b") });
    expect(s().undo()).toMatchObject({ object: { id: "b" } });
    expect(s().canRedo()).toBe(true);
    expect(s().getRedoDescription()).toBe("Add object");
    expect(s().redo()).toMatchObject({ object: { id: "b" } });
    s().undo();
    s().pushAction({ type: "REMOVE_OBJECT", object: object("a") });
    expect(s().canRedo()).toBe(false);
    expect(s().redo()).toBeNull();
    s().clear();
    expect([s().canUndo(), s().undo(), s().getUndoDescription()]).toEqual([false, null, null]);
  });

  it.each<[UndoInput, string, string]>([
    [{ type: "MOVE_OBJECTS", moves: [move("a"), move("b"), move("c")] }, "MOVE_OBJECTS", "Move 3 objects"],
    [{ type: "MOVE_OBJECTS", moves: [move("a")] }, "MOVE_OBJECTS", "Move object"],
    [{ type: "BULK_UPDATE_OBJECTS", updates: [update("a"), update("b")] }, "BULK_UPDATE_OBJECTS", "Update 2 objects"],
    [{ type: "BULK_UPDATE_OBJECTS", updates: [update("a")] }, "UPDATE_OBJECT", "Update object"],
    [{ type: "BULK_REMOVE_OBJECTS", objects: [object("a"), object("b")] }, "BULK_REMOVE_OBJECTS", "Delete 2 objects"],
    [{ type: "BULK_REMOVE_OBJECTS", objects: [object("a")] }, "REMOVE_OBJECT", "Delete object"],
    [{ type: "ADD_FLOOR_TILE", tile: { id: "t", textureId: "f", x: 0, y: 0 } }, "ADD_FLOOR_TILE", "Add floor tile"],
    [{ type: "REMOVE_FLOOR_TILE", tile: { id: "t", textureId: "f", x: 0, y: 0 } }, "REMOVE_FLOOR_TILE", "Delete floor tile"],
    [{ type: "UPDATE_FLOOR_TILE", tileId: "t", before: {}, after: {} }, "UPDATE_FLOOR_TILE", "Update floor tile"],
    [{ type: "ADD_OBJECT", object: object("a"), description: "Paste" }, "ADD_OBJECT", "Paste"],
  ])("records %j as %s, %s", (input, type, description) => {
    const undo = createUndoStore(() => 1234);
    undo.getState().pushAction(input);
    expect(undo.getState().undoStack[0]).toMatchObject({ type, description, timestamp: 1234 });
  });

  it("a single update is stored with its object id, before and after", () => {
    const undo = createUndoStore();
    undo.getState().pushAction({ type: "BULK_UPDATE_OBJECTS", updates: [update("a")] });
    expect(undo.getState().undoStack[0]).toMatchObject({ type: "UPDATE_OBJECT", objectId: "a", before: { hue: 0 }, after: { hue: 5 } });
  });
});
