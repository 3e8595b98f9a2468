import { beforeEach, describe, expect, it } from "vitest";
import { blendStore, cellHasPendingEdits, isObjectTexture, newGridCell } from "./blendStore";

const img = (v: number) => ({ data: new Uint8ClampedArray([v, v, v, 255]), width: 1, height: 1 });

beforeEach(() => blendStore.getState().reset());

describe("blend store grid", () => {
  it("grows to five columns, refuses a sixth, and keeps cells in place", () => {
    const s = blendStore.getState();
    s.setCell(0, newGridCell(img(1), "a.png"));
    expect(s.addGridCells("left")).toBe(true);
    expect(blendStore.getState().gridTextures.map((c) => c?.path ?? null)).toEqual([null, "a.png"]);
    for (let i = 0; i < 3; i++) expect(blendStore.getState().addGridCells("right")).toBe(true);
    expect(blendStore.getState().addGridCells("right")).toBe(false);
    expect(blendStore.getState().addGridCells("left")).toBe(false);
    expect(blendStore.getState().gridCols).toBe(5);
  });

  it("refuses to remove the only row and removes the named side otherwise", () => {
    const s = blendStore.getState();
    expect(s.removeGridCells("top")).toBe(false);
    expect(s.removeGridCells("bottom")).toBe(false);
    s.setCell(0, newGridCell(img(1), "a.png"));
    s.addGridCells("bottom");
    s.addGridCells("right");
    expect(blendStore.getState().gridTextures.map((c) => c?.path ?? null)).toEqual(["a.png", null, null, null]);
    expect(blendStore.getState().removeGridCells("top")).toBe(true);
    expect(blendStore.getState()).toMatchObject({ gridRows: 1, gridCols: 2 });
    expect(blendStore.getState().gridTextures).toEqual([null, null]);
  });
});

describe("blend store history", () => {
  it("keeps the last 20 of 25 strokes and walks back and forth", () => {
    const s = blendStore.getState();
    s.set({ historyEnabled: true });
    for (let i = 1; i <= 25; i++) blendStore.getState().pushHistory(img(i));
    const h = blendStore.getState();
    expect(h.imageHistory).toHaveLength(20);
    expect(h.imageHistory[0].data[0]).toBe(6);
    expect(h.historyIndex).toBe(19);
    expect(h.undo()?.data[0]).toBe(24);
    expect(blendStore.getState().redo()?.data[0]).toBe(25);
    expect(blendStore.getState().redo()).toBeNull();
  });

  it("drops the redo branch after a new stroke and records nothing while off", () => {
    const s = blendStore.getState();
    s.pushHistory(img(1));
    expect(blendStore.getState().imageHistory).toHaveLength(0);
    s.set({ historyEnabled: true });
    for (const v of [1, 2, 3]) blendStore.getState().pushHistory(img(v));
    blendStore.getState().undo();
    blendStore.getState().undo();
    blendStore.getState().pushHistory(img(9));
    expect(blendStore.getState().imageHistory.map((i) => i.data[0])).toEqual([1, 9]);
    expect(blendStore.getState().undo()?.data[0]).toBe(1);
    expect(blendStore.getState().undo()).toBeNull();
  });

  it("keeps its own copy of a pushed image", () => {
    blendStore.getState().set({ historyEnabled: true });
    const image = img(5);
    blendStore.getState().pushHistory(image);
    image.data[0] = 99;
    expect(blendStore.getState().imageHistory[0].data[0]).toBe(5);
  });
});

describe("blend store fields", () => {
  it("clamps the limits and sets both edges of a direction", () => {
    const s = blendStore.getState();
    s.setBrushSize(500);
    s.setBrushStrength(-1);
    s.setSnapThreshold(0);
    s.setAutoSeamBlendWidth(100);
    s.setBlendVertical(true);
    expect(blendStore.getState()).toMatchObject({
      brushSize: 100, brushStrength: 0, snapThreshold: 1, autoSeamBlendWidth: 64, blendTop: true, blendBottom: true,
    });
  });

  it("keeps the horizontal and vertical pairs with their edges, and setting a pair sets both edges", () => {
    const s = blendStore.getState();
    s.set({ blendLeft: false, blendRight: true, blendTop: false, blendBottom: false });
    expect(blendStore.getState()).toMatchObject({ blendHorizontal: false, blendVertical: false });
    s.set({ blendLeft: true });
    expect(blendStore.getState().blendHorizontal).toBe(true);
    s.set({ blendVertical: true });
    expect(blendStore.getState()).toMatchObject({ blendTop: true, blendBottom: true, blendVertical: true });
    s.setBlendHorizontal(false);
    expect(blendStore.getState()).toMatchObject({ blendLeft: false, blendRight: false, blendHorizontal: false });
  });

  it("normalises rotations and tells pending edits", () => {
    const s = blendStore.getState();
    s.setCell(0, newGridCell(img(1), "a.png"));
    expect(cellHasPendingEdits(blendStore.getState().gridTextures[0])).toBe(false);
    s.updateCell(0, { rotation: -90 });
    expect(blendStore.getState().gridTextures[0]?.rotation).toBe(270);
    expect(cellHasPendingEdits(blendStore.getState().gridTextures[0])).toBe(true);
  });

  it("counts a texture with more than 1 % see-through pixels as an object", () => {
    const data = new Uint8ClampedArray(100 * 4).fill(255);
    expect(isObjectTexture({ data, width: 10, height: 10 })).toBe(false);
    data[3] = 0;
    expect(isObjectTexture({ data, width: 10, height: 10 })).toBe(false);
    data[7] = 0;
    expect(isObjectTexture({ data, width: 10, height: 10 })).toBe(true);
  });
});
