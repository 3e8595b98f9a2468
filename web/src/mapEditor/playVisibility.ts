// Play-mode visibility of map objects: objects that would hide the vehicle turn translucent,
// and with combat awareness on, objects out of sight fade away.

export interface VehicleView {
  x: number;
  y: number;
  radius: number;
  /** The y the vehicle is sorted by. */
  sortY: number;
}

export interface DrawnObject {
  x: number;
  y: number;
  width: number;
  height: number;
  dynamicSorted: boolean;
}

/** The opacity factor (0..1] for an object near the vehicle, or null when it does not hide the vehicle. */
export function translucencyFactor(object: DrawnObject, vehicle: VehicleView): number | null {
  if (!object.dynamicSorted) return null;
  const R = vehicle.radius * 8;
  if (Math.abs(object.x - vehicle.x) > R + 200 || Math.abs(object.y - vehicle.y) > R + 200) return null;
  const H = object.height;
  const W = object.width;
  if (!(vehicle.sortY < object.y + 0.15 * H)) return null;
  const d = Math.abs(vehicle.x - object.x);
  if (!(d < W / 2 + R)) return null;
  const top = vehicle.y + 0.45 * vehicle.radius;
  const bottom = vehicle.y + 0.9 * vehicle.radius;
  if (bottom < object.y - H / 2 || top > object.y + H / 2) return null;
  return 0.1 + 0.9 * (1 - 0.9 * Math.max(0, 1 - d / R));
}

export const SEEN_RANGE = 2000;
export const FADE_DELAY_MS = 2000;
export const FADE_LENGTH_MS = 2000;

/** Opacity of an object under combat awareness: seen ones keep `current`, unseen ones fade after 2 s over 2 s. */
export function awarenessOpacity(base: number, current: number, seen: boolean, now: number, lastSeen: number): number {
  if (seen) return current;
  const unseenFor = now - lastSeen;
  if (unseenFor < FADE_DELAY_MS) return current;
  return base * Math.max(0, 1 - (unseenFor - FADE_DELAY_MS) / FADE_LENGTH_MS);
}

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Whether the segment from a to b crosses the rectangle (Liang-Barsky clipping). */
export function segmentCrossesRect(ax: number, ay: number, bx: number, by: number, r: Rect): boolean {
  let t0 = 0;
  let t1 = 1;
  const dx = bx - ax;
  const dy = by - ay;
  const checks: [number, number][] = [
    [-dx, ax - r.x],
    [dx, r.x + r.width - ax],
    [-dy, ay - r.y],
    [dy, r.y + r.height - ay],
  ];
  for (const [p, q] of checks) {
    if (p === 0) {
      if (q < 0) return false;
      continue;
    }
    const t = q / p;
    if (p < 0) t0 = Math.max(t0, t);
    else t1 = Math.min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

/** An object counts as seen when it is far away or the line to it crosses no obstacle. */
export function objectSeen(fromX: number, fromY: number, object: { x: number; y: number }, obstacles: readonly Rect[]): boolean {
  if (Math.hypot(object.x - fromX, object.y - fromY) > SEEN_RANGE) return true;
  return !obstacles.some((r) => segmentCrossesRect(fromX, fromY, object.x, object.y, r));
}
