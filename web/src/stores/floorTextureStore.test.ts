import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FLOOR_MAPS_KEY, floorTextureStore } from "./floorTextureStore";

const initial = floorTextureStore.getState();
const store = () => floorTextureStore.getState();
const paths = () => store().tiles.map((t) => t.filePath);

beforeEach(() => {
  localStorage.clear();
  floorTextureStore.setState({ ...initial, savedMaps: [] }, true);
});
afterEach(() => vi.useRealTimers());

describe("floor layout grid", () => {
  it("adds and removes columns and rows on each side, renumbering tiles", () => {
    store().setGridSize(1, 2);
    store().setTile(0, 1, { filePath: "/f/b.png", fileName: "b.png" });
    store().addColumn("left");
    expect(paths()).toEqual([null, null, "/f/b.png"]);
    expect(store().tiles[2].id).toBe("tile-0-2");
    store().addRow("top");
    expect(store().tiles[5]).toMatchObject({ id: "tile-1-2", filePath: "/f/b.png" });
    store().removeColumn("right");
    store().removeRow("bottom");
    expect(store()).toMatchObject({ gridRows: 1, gridCols: 2 });
    expect(paths()).toEqual([null, null]);
  });

  it("ignores removing the last column or row", () => {
    store().setGridSize(1, 1);
    store().removeColumn("left");
    store().removeRow("top");
    expect(store()).toMatchObject({ gridRows: 1, gridCols: 1 });
  });

  it("stops the zoom at 0.25 and 16", () => {
    store().setZoom(0.1);
    expect(store().zoom).toBe(0.25);
    store().setZoom(40);
    expect(store().zoom).toBe(16);
    store().setZoom(NaN);
    expect(store().zoom).toBe(16);
  });
});

describe("saved layouts", () => {
  it("saving twice under one name keeps one entry with a new update time", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-01-01T00:00:00Z"));
    store().set({ currentMapName: "Desert" });
    store().setTile(1, 1, { filePath: "/f/sand.png", fileName: "sand.png" });
    store().saveMap();
    const first = store().savedMaps[0];
    vi.setSystemTime(new Date("2026-01-02T00:00:00Z"));
    store().saveMap();
    expect(store().savedMaps).toHaveLength(1);
    const second = store().savedMaps[0];
    expect(second).toMatchObject({ id: first.id, createdAt: first.createdAt, updatedAt: "2026-01-02T00:00:00.000Z" });
    expect(second.tiles).toEqual([expect.objectContaining({ row: 1, col: 1, filePath: "/f/sand.png" })]);
    expect(JSON.parse(localStorage.getItem(FLOOR_MAPS_KEY)!)).toEqual(store().savedMaps);
  });

  it("loads a saved layout back and deletes it", () => {
    store().set({ currentMapName: "A" });
    store().setTile(0, 0, { filePath: "/f/a.png", fileName: "a.png" });
    store().saveMap();
    const id = store().savedMaps[0].id;
    store().clearAll();
    store().setGridSize(2, 2);
    expect(store().loadMap(id)).toBe(true);
    expect(store()).toMatchObject({ gridRows: 4, gridCols: 4, currentMapName: "A" });
    expect(store().tiles[0]).toMatchObject({ filePath: "/f/a.png", imageData: null });
    store().deleteMap(id);
    expect(store().savedMaps).toEqual([]);
    expect(store().loadMap(id)).toBe(false);
  });

  it("imports a 2 x 3 layout with one tile, filling five empty cells", () => {
    const text = JSON.stringify({ name: "Small", gridRows: 2, gridCols: 3, tiles: [{ row: 1, col: 2, filePath: "/x.png", fileName: "x.png" }] });
    expect(store().importMap(text)).toBe(true);
    expect(store()).toMatchObject({ gridRows: 2, gridCols: 3, currentMapName: "Small" });
    expect(paths()).toEqual([null, null, null, null, null, "/x.png"]);
    expect(store().tiles[5]).toMatchObject({ id: "tile-1-2", connectsLeft: true });
  });

  it.each([
    ["not JSON", "{"],
    ["a fractional size", JSON.stringify({ gridRows: 2.5, gridCols: 3, tiles: [] })],
    ["a size of 0", JSON.stringify({ gridRows: 0, gridCols: 3, tiles: [] })],
    ["a size above 256", JSON.stringify({ gridRows: 257, gridCols: 3, tiles: [] })],
    ["a tile outside the grid", JSON.stringify({ gridRows: 2, gridCols: 3, tiles: [{ row: 2, col: 0, filePath: "/x.png" }] })],
    ["no tile list", JSON.stringify({ gridRows: 2, gridCols: 3 })],
  ])("refuses an import with %s and changes nothing", (_what, text) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const before = store().tiles;
    expect(store().importMap(text)).toBe(false);
    expect(store().tiles).toBe(before);
    expect(errors).toHaveBeenCalledWith("Failed to import map:", expect.anything());
  });

  it("exports the current layout as indented JSON that imports back", () => {
    store().setTile(0, 3, { filePath: "/f/c.png", fileName: "c.png" });
    const text = store().exportMap();
    expect(text).toContain('\n  "gridRows": 4');
    expect(JSON.parse(text).id).toMatch(/^exported-\d+$/);
    store().clearAll();
    expect(store().importMap(text)).toBe(true);
    expect(store().tiles[3].filePath).toBe("/f/c.png");
  });
});
