// Zoom limits and steps, zoom-to-fit, and the camera transform between screen and world.
export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 4;
export const ZOOM_STEPS: readonly number[] = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4];
export const WHEEL_FACTOR = 1.12;

export const clampZoom = (z: number) => (Number.isFinite(z) ? Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z)) : 1);

/** The next zoom step above (dir > 0) or below the current zoom. */
export function zoomStep(current: number, dir: number): number {
  if (dir > 0) return ZOOM_STEPS.find((s) => s > current + 1e-9) ?? ZOOM_MAX;
  for (let i = ZOOM_STEPS.length - 1; i >= 0; i--) if (ZOOM_STEPS[i] < current - 1e-9) return ZOOM_STEPS[i];
  return ZOOM_MIN;
}

/** Zoom that fits the points with a 0.12 margin on each side. */
export function zoomToFit(points: readonly { x: number; y: number }[], viewW: number, viewH: number): number {
  if (points.length <= 1) return 1;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const p of points) {
    x0 = Math.min(x0, p.x);
    y0 = Math.min(y0, p.y);
    x1 = Math.max(x1, p.x);
    y1 = Math.max(y1, p.y);
  }
  const sx = x1 - x0;
  const sy = y1 - y0;
  if (sx < 1 && sy < 1) return 1;
  const largest = ZOOM_STEPS[ZOOM_STEPS.length - 1];
  const zx = sx > 0 ? (viewW * 0.76) / sx : largest;
  const zy = sy > 0 ? (viewH * 0.76) / sy : largest;
  return clampZoom(Math.min(zx, zy));
}

export interface Camera {
  x: number;
  y: number;
  zoom: number;
  lastX: number;
  lastY: number;
}

/** Where the world container goes for a camera centred on (x, y); a resting camera snaps to pixels. */
export function cameraTransform(cam: Camera, viewW: number, viewH: number, deviceScale: number): { x: number; y: number; scale: number } {
  let cx = cam.x;
  let cy = cam.y;
  if (Math.abs(cx - cam.lastX) < 0.5 && Math.abs(cy - cam.lastY) < 0.5) {
    const grid = cam.zoom * (deviceScale > 0 ? deviceScale : 1);
    cx = Math.round(cx * grid) / grid;
    cy = Math.round(cy * grid) / grid;
  }
  cam.lastX = cam.x;
  cam.lastY = cam.y;
  return { x: viewW / 2 - cx * cam.zoom, y: viewH / 2 - cy * cam.zoom, scale: cam.zoom };
}

export const screenToWorld = (sx: number, sy: number, cam: Camera, viewW: number, viewH: number) => ({
  x: (sx - viewW / 2) / cam.zoom + cam.x,
  y: (sy - viewH / 2) / cam.zoom + cam.y,
});
