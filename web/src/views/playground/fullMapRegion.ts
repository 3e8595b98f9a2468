// The full-map overlay's region selection: a rectangle dragged over the map picture becomes the
// tile bounds of a map image export.
import type { MapImageRequest } from "../../play/mapImageExport";

export interface Point {
  x: number;
  y: number;
}

/**
 * Corners in picture pixels (picture `box` px drawing a level of `tiles`) → tile bounds: floor for
 * the minimum, ceiling minus one for the maximum, kept within the level; null for an empty rectangle.
 */
export function regionFromDrag(a: Point, b: Point, box: { width: number; height: number }, tiles: { width: number; height: number }): MapImageRequest | null {
  if (box.width <= 0 || box.height <= 0 || tiles.width <= 0 || tiles.height <= 0) return null;
  const tx = (px: number) => (Math.min(box.width, Math.max(0, px)) / box.width) * tiles.width;
  const ty = (py: number) => (Math.min(box.height, Math.max(0, py)) / box.height) * tiles.height;
  const minTileX = Math.floor(tx(Math.min(a.x, b.x)));
  const minTileY = Math.floor(ty(Math.min(a.y, b.y)));
  const maxTileX = Math.min(tiles.width - 1, Math.ceil(tx(Math.max(a.x, b.x))) - 1);
  const maxTileY = Math.min(tiles.height - 1, Math.ceil(ty(Math.max(a.y, b.y))) - 1);
  if (maxTileX < minTileX || maxTileY < minTileY) return null;
  return { minTileX, minTileY, maxTileX, maxTileY };
}

/** How long the export modal stays after the export ends. */
export const EXPORT_MODAL_CLOSE_MS = 1500;

export type MapClick =
  | { kind: "warp" | "camera"; x: number; y: number }
  | { kind: "move"; x: number; y: number; queue: boolean }
  | { kind: "none" };

const TILE_PX = 16;

/**
 * A click on the map picture: left warps to the clicked tile (the camera moves there while
 * spectating; refused online unless spectating), right orders a move there (Shift queues it;
 * not while spectating).
 */
export function mapClick(
  button: number, at: Point, shift: boolean, box: { width: number; height: number }, tiles: { width: number; height: number },
  state: { connected: boolean; spectating: boolean },
): MapClick {
  if (box.width <= 0 || box.height <= 0) return { kind: "none" };
  const tx = Math.min(tiles.width - 1, Math.max(0, Math.floor((at.x / box.width) * tiles.width)));
  const ty = Math.min(tiles.height - 1, Math.max(0, Math.floor((at.y / box.height) * tiles.height)));
  const x = tx * TILE_PX;
  const y = ty * TILE_PX;
  if (button === 0) {
    if (state.spectating) return { kind: "camera", x, y };
    return state.connected ? { kind: "none" } : { kind: "warp", x, y };
  }
  if (button === 2 && !state.spectating) return { kind: "move", x, y, queue: shift };
  return { kind: "none" };
}

/** A double-click on the radar sets its zoom to this. */
export const RADAR_DOUBLE_CLICK_ZOOM = 3.8;

/** A click on the radar at a world point: the full map's rules (warp, camera or move) for that point's tile. */
export function radarClick(button: number, world: Point, shift: boolean, tiles: { width: number; height: number }, state: { connected: boolean; spectating: boolean }): MapClick {
  return mapClick(button, world, shift, { width: tiles.width * TILE_PX, height: tiles.height * TILE_PX }, tiles, state);
}

/** The picture's zoom (1-20) and its offset within the frame, in frame pixels. */
export interface MapView {
  zoom: number;
  x: number;
  y: number;
}

export const WHEEL_STEP = 1.12;
export const MAX_MAP_ZOOM = 20;

/** Keeps the zoomed picture covering its frame. */
export function clampView(v: MapView, frame: { width: number; height: number }): MapView {
  const zoom = Math.min(MAX_MAP_ZOOM, Math.max(1, v.zoom));
  const clamp = (o: number, size: number) => Math.min(0, Math.max(size - size * zoom, o));
  return { zoom, x: clamp(v.x, frame.width), y: clamp(v.y, frame.height) };
}

/** Zooms by `factor` keeping the map point under `at` (frame pixels) in place. */
export function zoomView(v: MapView, factor: number, at: Point, frame: { width: number; height: number }): MapView {
  const zoom = Math.min(MAX_MAP_ZOOM, Math.max(1, v.zoom * factor));
  const k = zoom / v.zoom;
  return clampView({ zoom, x: at.x - (at.x - v.x) * k, y: at.y - (at.y - v.y) * k }, frame);
}
