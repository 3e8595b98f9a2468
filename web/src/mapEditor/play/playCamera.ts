// The play camera: a look-ahead along the vehicle's facing, smoothed position and zoom, zoom
// steps, the ultra zoom, and the drawn view's own zoom smoothing.
import { dcos, dsin } from "../../game/detTrig";
import { CAMERA, wrapAngle, type PlayCamera, type PlaySettings, type VehicleState } from "./playState";
import { dexp, len } from "./detMath";

export function clampZoom(zoom: number): number {
  return Math.min(CAMERA.maxZoom, Math.max(CAMERA.minZoom, zoom));
}

/** One wheel notch or PageUp (in) / PageDown (out). */
export function zoomStep(camera: PlayCamera, zoomIn: boolean): void {
  camera.targetZoom = clampZoom(zoomIn ? camera.targetZoom * CAMERA.zoomStep : camera.targetZoom / CAMERA.zoomStep);
}

/** "C": to the ultra zoom and back; returns the status text. */
export function toggleUltraZoom(camera: PlayCamera): string {
  if (camera.zoomBeforeUltra === null) {
    camera.zoomBeforeUltra = camera.targetZoom;
    camera.targetZoom = CAMERA.ultraZoom;
    return `Ultra Zoom: ${Math.round(CAMERA.ultraZoom * 100)}%`;
  }
  camera.targetZoom = camera.zoomBeforeUltra;
  camera.zoomBeforeUltra = null;
  return `Zoom: ${Math.round(camera.targetZoom * 100)}%`;
}

/** The look-ahead offset from the vehicle. */
export function lookAhead(camera: PlayCamera, settings: Pick<PlaySettings, "window" | "viewOffsetPercent">): { x: number; y: number } {
  const distance = ((Math.min(settings.window.width, settings.window.height) / 2) * settings.viewOffsetPercent) / 100 / camera.zoom;
  return { x: dcos(camera.facing) * distance, y: dsin(camera.facing) * distance };
}

/** Moves the camera toward the vehicle plus its look-ahead. */
export function updatePlayCamera(camera: PlayCamera, vehicle: VehicleState, settings: PlaySettings, dt: number): void {
  if (!settings.switches.cameraSmoothing) {
    camera.facing = vehicle.rotation;
    camera.zoom = camera.targetZoom;
    const ahead = lookAhead(camera, settings);
    camera.x = vehicle.x + ahead.x;
    camera.y = vehicle.y + ahead.y;
    return;
  }
  camera.facing = wrapAngle(camera.facing + wrapAngle(vehicle.rotation - camera.facing) * (1 - dexp(-6 * dt)));
  const ahead = lookAhead(camera, settings);
  const tx = vehicle.x + ahead.x;
  const ty = vehicle.y + ahead.y;
  const k = 0.3 + ((settings.viewAdjustSpeed - 1) * 3.7) / 19;
  const follow = 1 - dexp(-k * dt);
  camera.x += (tx - camera.x) * follow;
  camera.y += (ty - camera.y) * follow;
  camera.zoom += (camera.targetZoom - camera.zoom) * (1 - dexp(-8 * dt));
  if (Math.abs(camera.targetZoom - camera.zoom) < CAMERA.zoomSnap) camera.zoom = camera.targetZoom;
  if (len(tx - camera.x, ty - camera.y) < CAMERA.positionSnap) {
    // At rest the view sits on quarter pixels, so the map does not shimmer.
    const grid = 1 / (4 * camera.zoom);
    camera.x = Math.round(tx / grid) * grid;
    camera.y = Math.round(ty / grid) * grid;
  }
}

/** The drawn zoom with smooth follow: toward the camera's zoom by 1 - exp(-15 dt), equal within 0.001. */
export function smoothDrawnZoom(drawn: number, cameraZoom: number, dt: number): number {
  const next = drawn + (cameraZoom - drawn) * (1 - dexp(-15 * dt));
  return Math.abs(cameraZoom - next) < 0.001 ? cameraZoom : next;
}
