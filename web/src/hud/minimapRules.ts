// The map panel's minimap: zoom, caption, height and the markers' fading and blinking.

export const MINIMAP_ZOOM_MIN = 1;
export const MINIMAP_ZOOM_MAX = 20;
export const MINIMAP_INITIAL_ZOOM = 9;
const REMOTE_FULL_MS = 1800;
const REMOTE_GONE_MS = 3000;
const FLAG_BLINK_PERIOD_MS = 800;

/** The zoom after one wheel step (up zooms in by 1.25, down out by 0.8), within 1..20. */
export function wheelZoom(zoom: number, deltaY: number): number {
  const next = zoom * (deltaY < 0 ? 1.25 : 0.8);
  return Math.min(MINIMAP_ZOOM_MAX, Math.max(MINIMAP_ZOOM_MIN, next));
}

/** The pan offset that keeps the map point under the cursor fixed while the zoom changes. */
export function zoomAroundCursor(pan: { x: number; y: number }, cursor: { x: number; y: number }, from: number, to: number) {
  const k = to / from;
  return { x: cursor.x - (cursor.x - pan.x) * k, y: cursor.y - (cursor.y - pan.y) * k };
}

export const minimapCaption = (zoom: number) =>
  zoom > 1.05 ? `${zoom.toFixed(1)}x · right-drag pan · dbl-click reset` : "Scroll to zoom";

/** The panel's height above zoom 1 (at zoom 1 it keeps the level's aspect ratio). */
export const minimapPanelHeight = (levelWidth: number, levelHeight: number) =>
  Math.min(300, Math.round((314 * levelHeight) / Math.max(1, levelWidth)));

/** A remote player's marker opacity by the age of its last update; 0 hides it. */
export function remoteMarkerOpacity(ageMs: number): number {
  if (ageMs <= REMOTE_FULL_MS) return 1;
  if (ageMs >= REMOTE_GONE_MS) return 0;
  return 1 - (ageMs - REMOTE_FULL_MS) / (REMOTE_GONE_MS - REMOTE_FULL_MS);
}

/** Flags blink white in the last quarter of every 800 ms. */
export const flagBlinksWhite = (nowMs: number) => nowMs % FLAG_BLINK_PERIOD_MS >= FLAG_BLINK_PERIOD_MS * 0.75;

export const markerSize = (pixelsPerTile: number) => Math.max(1.5, 1.8 * pixelsPerTile);

/** Where a .lio object sits on the minimap, in tiles. */
export function lioTile(offsetX: number, offsetY: number, levelOffsetX: number, levelOffsetY: number) {
  return { x: (offsetX - levelOffsetX * 16) / 16, y: (offsetY - levelOffsetY * 16) / 16 };
}

/** Whether a left click on the minimap may warp the player. */
export const minimapClickWarps = (connected: boolean, spectating: boolean) => !connected || spectating;

/**
 * The player's anti-stealth distance from the active utilities: −1 (every stealthed enemy shows)
 * when one has −1, else the largest positive distance, else 0 (no stealthed enemy shows).
 */
export function antiStealthDistanceOf(activeUtilities: readonly Readonly<Record<string, unknown>>[]): number {
  let best = 0;
  for (const u of activeUtilities) {
    const d = typeof u.antiStealthDistance === "number" ? u.antiStealthDistance : 0;
    if (d === -1) return -1;
    if (d > best) best = d;
  }
  return best;
}

/** Marked players' markers by lower-case alias: the mark's shape and colour. */
export function markHighlights(marked: readonly string[], styles: Readonly<Record<string, { shape: string; color: string }>>): Map<string, { colour: string; shape: string }> {
  const out = new Map<string, { colour: string; shape: string }>();
  for (const alias of marked) {
    const style = styles[alias];
    out.set(alias.toLowerCase(), { colour: style?.color ?? "#ffffff", shape: style?.shape ?? "dot" });
  }
  return out;
}
