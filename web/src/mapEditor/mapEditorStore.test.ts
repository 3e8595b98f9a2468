import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMapEditorStore, MAP_EDITOR_STORE_KEY, PERSIST_DELAY_MS } from "./mapEditorStore";
import type { EditorObject } from "./model";

const object = (id: string, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...extra });

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("map editor store persistence", () => {
  it("settings survive a reload; the map, camera and modes do not", () => {
    const first = createMapEditorStore();
    const s = first.getState();
    s.setGridSize(64);
    s.setSnapEnabled(false);
    s.setLayerMode("floor");
    s.setAssetDefaults("walls/a.png", { scale: 2, snapEdge: "left" });
    s.setVehicleProperties({ ...s.vehicleProperties, radius: 123 });
    s.addObject(object("o1"));
    s.setCamera(500, 600, 3);
    s.setMode("play");
    vi.advanceTimersByTime(PERSIST_DELAY_MS);

    const reloaded = createMapEditorStore().getState();
    expect(reloaded).toMatchObject({ gridSize: 64, snapEnabled: false, layerMode: "floor", assetDefaults: { "walls/a.png": { scale: 2, snapEdge: "left" } } });
    expect(reloaded.vehicleProperties.radius).toBe(123);
    expect(reloaded.vehicleProperties.forwardThrust).toBe(5000);
    expect(reloaded).toMatchObject({ objects: [], cameraX: 0, cameraY: 0, zoom: 0.2, mode: "edit" });
  });

  it("writes once, 500 ms after the last change of a persisted field", () => {
    const store = createMapEditorStore();
    const write = vi.spyOn(Storage.prototype, "setItem");
    store.getState().setGridSize(10);
    vi.advanceTimersByTime(300);
    store.getState().setAssetScale(2);
    vi.advanceTimersByTime(PERSIST_DELAY_MS - 1);
    expect(write).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(write).toHaveBeenCalledTimes(1);
    const stored = JSON.parse(localStorage.getItem(MAP_EDITOR_STORE_KEY)!);
    expect(stored.state).toMatchObject({ gridSize: 10, assetScale: 2 });
    expect(stored.state).not.toHaveProperty("objects");

    store.getState().addObject(object("o1"));
    store.getState().setCamera(1, 2, 3);
    vi.advanceTimersByTime(PERSIST_DELAY_MS * 2);
    expect(write).toHaveBeenCalledTimes(1);
  });

  it("skips a write the browser refuses for lack of space with the size in KB", () => {
    const store = createMapEditorStore();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    store.getState().setAssetDefaults("big.png", { sortingLayer: "static-first", drawOrder: 1, light: undefined, hue: 1, ...{ note: "x".repeat(4000) } } as never);
    expect(() => vi.advanceTimersByTime(PERSIST_DELAY_MS)).not.toThrow();
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^\[Store\] localStorage quota exceeded for 'map-editor-store' \(4KB\), skipping persist$/));
  });

  it("reads a damaged or mistyped record as defaults, field by field", () => {
    localStorage.setItem(MAP_EDITOR_STORE_KEY, JSON.stringify({ state: { gridSize: "big", snapEnabled: false, assetDefaults: [1] }, version: 0 }));
    expect(createMapEditorStore().getState()).toMatchObject({ gridSize: 100, snapEnabled: false, assetDefaults: {} });
    localStorage.setItem(MAP_EDITOR_STORE_KEY, "{not json");
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(createMapEditorStore().getState().gridSize).toBe(100);
  });
});

describe("map editor store selection", () => {
  it("an id set selects its first member; an empty set ends the HSV mode", () => {
    const s = createMapEditorStore();
    s.getState().setSelectedObjectIds(new Set(["b", "a"]));
    s.getState().setHsvAdjustmentMode("hue");
    expect(s.getState().selectedObjectId).toBe("b");
    s.getState().toggleObjectSelection("b");
    expect(s.getState()).toMatchObject({ selectedObjectId: "a", hsvAdjustmentMode: "hue" });
    s.getState().setSelectedObjectIds(new Set());
    expect(s.getState()).toMatchObject({ selectedObjectId: null, hsvAdjustmentMode: null });
  });

  it("removeObject clears only a single selection naming it and keeps the id set and HSV mode", () => {
    const s = createMapEditorStore();
    s.getState().setObjects([object("a"), object("b")]);
    s.getState().setSelectedObjectIds(new Set(["a", "b"]));
    s.getState().setHsvAdjustmentMode("value");
    s.getState().removeObject("b");
    expect(s.getState()).toMatchObject({ selectedObjectId: "a", hsvAdjustmentMode: "value" });
    s.getState().removeObject("a");
    expect(s.getState().selectedObjectId).toBeNull();
    expect([...s.getState().selectedObjectIds]).toEqual(["a", "b"]);
    expect(s.getState().hsvAdjustmentMode).toBe("value");
  });

  it("removing a floor tile drops it from the tile selection; clearObjects clears selection and HSV mode", () => {
    const s = createMapEditorStore();
    s.getState().setFloorTextureTiles([{ id: "t1", textureId: "f.png", x: 128, y: 128 }]);
    s.getState().setSelectedFloorTileIds(new Set(["t1"]));
    s.getState().setSelectedFloorTileId("t1");
    s.getState().removeFloorTextureTile("t1");
    expect(s.getState()).toMatchObject({ floorTextureTiles: [], selectedFloorTileId: null });
    expect(s.getState().selectedFloorTileIds.size).toBe(0);

    s.getState().setObjects([object("a")]);
    s.getState().setSelectedObjectIds(new Set(["a"]));
    s.getState().setHsvAdjustmentMode("saturation");
    s.getState().clearObjects();
    expect(s.getState()).toMatchObject({ objects: [], selectedObjectId: null, hsvAdjustmentMode: null });
  });

  it("getAssetDefaults gives an empty record for an unknown asset", () => {
    expect(createMapEditorStore().getState().getAssetDefaults("none.png")).toEqual({});
  });
});
