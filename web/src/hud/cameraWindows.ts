// Rules of the spectator camera windows: the next living body for "<" and ">", the zoom text and
// wheel steps, and a resize that keeps the 16:9 picture under the 22-pixel header.
import { clampZoom, WHEEL_FACTOR } from "../game/camera";
import { CAMERA_HEADER_PX, CAMERA_MIN_WIDTH } from "./hudLayout";

/** The next living body after (step 1) or before (step -1) the current target, round; null when none lives. */
export function cycleCameraTarget(current: number | null, living: readonly number[], step: 1 | -1): number | null {
  if (living.length === 0) return null;
  const sorted = [...living].sort((a, b) => a - b);
  if (current === null || current < 0) return step > 0 ? sorted[0] : sorted[sorted.length - 1];
  if (step > 0) return sorted.find((i) => i > current) ?? sorted[0];
  return [...sorted].reverse().find((i) => i < current) ?? sorted[sorted.length - 1];
}

export const cameraZoomText = (zoom: number) => `${zoom.toFixed(1)}x`;

/** The zoom after a wheel turn (deltaY < 0 zooms in), within the strip's limits. */
export const wheelZoom = (zoom: number, deltaY: number) => clampZoom(deltaY < 0 ? zoom * WHEEL_FACTOR : zoom / WHEEL_FACTOR);

export interface CameraRect {
  left: number;
  top: number;
  width: number;
}

export type ResizeEdge = "n" | "s" | "e" | "w" | "ne" | "nw" | "se" | "sw";
export const RESIZE_EDGES: readonly ResizeEdge[] = ["n", "s", "e", "w", "ne", "nw", "se", "sw"];

export const pictureHeight = (width: number) => Math.round((width * 9) / 16);
export const windowHeight = (width: number) => pictureHeight(width) + CAMERA_HEADER_PX;

/** A drag of an edge by (dx, dy): the width follows the horizontal (or, on "n"/"s", the vertical) travel; west and north edges move the window. */
export function resizeCamera(start: CameraRect, edge: ResizeEdge, dx: number, dy: number): CameraRect {
  const horizontal = edge.includes("e") ? dx : edge.includes("w") ? -dx : 0;
  const vertical = edge.includes("s") ? dy : edge.includes("n") ? -dy : 0;
  const grow = horizontal !== 0 ? horizontal : (vertical * 16) / 9;
  const width = Math.max(CAMERA_MIN_WIDTH, Math.round(start.width + grow));
  const left = edge.includes("w") ? start.left + (start.width - width) : start.left;
  const top = edge.includes("n") ? start.top + (windowHeight(start.width) - windowHeight(width)) : start.top;
  return { left, top, width };
}
