import { describe, expect, it } from "vitest";
import { clampView, mapClick, regionFromDrag, zoomView, RADAR_DOUBLE_CLICK_ZOOM, radarClick } from "./fullMapRegion";

const box = { width: 200, height: 100 };
const tiles = { width: 40, height: 20 };

describe("region selection", () => {
  it.each([
    ["a drag within the map", { x: 10, y: 10 }, { x: 50, y: 30 }, { minTileX: 2, minTileY: 2, maxTileX: 9, maxTileY: 5 }],
    ["a drag in either direction", { x: 50, y: 30 }, { x: 10, y: 10 }, { minTileX: 2, minTileY: 2, maxTileX: 9, maxTileY: 5 }],
    ["part tiles are included", { x: 12, y: 12 }, { x: 13, y: 13 }, { minTileX: 2, minTileY: 2, maxTileX: 2, maxTileY: 2 }],
    ["a drag past the edges stays within the level", { x: -30, y: -5 }, { x: 400, y: 300 }, { minTileX: 0, minTileY: 0, maxTileX: 39, maxTileY: 19 }],
  ])("%s", (_what, a, b, region) => {
    expect(regionFromDrag(a, b, box, tiles)).toEqual(region);
  });

  it("gives nothing for an empty rectangle or an unsized picture", () => {
    expect(regionFromDrag({ x: 10, y: 10 }, { x: 10, y: 40 }, box, tiles)).toBeNull();
    expect(regionFromDrag({ x: 0, y: 0 }, { x: 5, y: 5 }, { width: 0, height: 0 }, tiles)).toBeNull();
  });
});

describe("clicks on the map", () => {
  const click = (button: number, connected: boolean, spectating: boolean, shift = false) =>
    mapClick(button, { x: 55, y: 27 }, shift, box, tiles, { connected, spectating });
  it.each([
    ["left warps offline to the clicked tile", 0, false, false, false, { kind: "warp", x: 176, y: 80 }],
    ["left while spectating moves the camera", 0, true, true, false, { kind: "camera", x: 176, y: 80 }],
    ["left online while playing is refused", 0, true, false, false, { kind: "none" }],
    ["right orders a move", 2, true, false, false, { kind: "move", x: 176, y: 80, queue: false }],
    ["Shift+right queues a waypoint", 2, false, false, true, { kind: "move", x: 176, y: 80, queue: true }],
    ["right while spectating does nothing", 2, false, true, false, { kind: "none" }],
  ])("%s", (_what, button, connected, spectating, shift, outcome) => {
    expect(click(button, connected, spectating, shift)).toEqual(outcome);
  });
});

describe("zoom and pan", () => {
  const frame = { width: 200, height: 100 };
  it("keeps the point under the cursor in place and the picture covering the frame", () => {
    const v = zoomView({ zoom: 1, x: 0, y: 0 }, 2, { x: 100, y: 50 }, frame);
    expect(v).toEqual({ zoom: 2, x: -100, y: -50 });
    // the map point under the cursor is still (100 - x) / zoom = 100
    expect((100 - v.x) / v.zoom).toBe(100);
    expect(zoomView(v, 0.1, { x: 0, y: 0 }, frame)).toEqual({ zoom: 1, x: 0, y: 0 });
    expect(zoomView({ zoom: 19, x: 0, y: 0 }, 2, { x: 0, y: 0 }, frame).zoom).toBe(20);
    expect(clampView({ zoom: 2, x: 50, y: -500 }, frame)).toEqual({ zoom: 2, x: 0, y: -100 });
  });
});

describe("radar clicks", () => {
  const tiles = { width: 40, height: 20 };
  it.each([
    ["left click offline warps to the tile", 0, false, { connected: false, spectating: false }, { kind: "warp", x: 160, y: 48 }],
    ["left click while spectating moves the camera", 0, false, { connected: true, spectating: true }, { kind: "camera", x: 160, y: 48 }],
    ["left click online while playing is refused", 0, false, { connected: true, spectating: false }, { kind: "none" }],
    ["right click orders a move, Shift queues it", 2, true, { connected: true, spectating: false }, { kind: "move", x: 160, y: 48, queue: true }],
    ["right click while spectating does nothing", 2, false, { connected: false, spectating: true }, { kind: "none" }],
  ] as const)("%s", (_n, button, shift, state, want) => {
    expect(radarClick(button, { x: 170.5, y: 63.9 }, shift, tiles, state)).toEqual(want);
  });

  it("keeps a point beyond the map on its edge tile and zooms to 3.8 on a double-click", () => {
    expect(radarClick(0, { x: 9999, y: -5 }, false, tiles, { connected: false, spectating: false })).toEqual({ kind: "warp", x: 624, y: 0 });
    expect(RADAR_DOUBLE_CLICK_ZOOM).toBe(3.8);
  });
});
