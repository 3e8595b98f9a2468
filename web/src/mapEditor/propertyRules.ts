// Rules of the properties panel that need no interface: warp destination sizes and shapes,
// the two-way warp, bulk scaling, reset values, and the HSV popup's mean value.
import type { EditorObject, WarpConfig, WarpDestination } from "./model";
import type { Point } from "./placement";

export const WARP_SIZE_MIN = 10;
export const WARP_SIZE_MAX = 150_000;
export const WARP_SIZE_FALLBACK = 100;

/** A typed warp size: kept within 10 to 150,000; an entry that is not a number gives 100. */
export function parseWarpSize(text: string): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return WARP_SIZE_FALLBACK;
  return Math.min(WARP_SIZE_MAX, Math.max(WARP_SIZE_MIN, value));
}

/** Switches an area destination's shape; a new square takes its sides from the old values or the radius, else 100. */
export function switchAreaShape(destination: WarpDestination, shape: "circle" | "square"): WarpDestination {
  if (shape === "circle") return { ...destination, shape };
  const side = destination.radius ?? WARP_SIZE_FALLBACK;
  return { ...destination, shape, width: destination.width ?? side, height: destination.height ?? side };
}

export const NEW_WARP: Readonly<WarpConfig> = { enabled: true, cooldown: 3, triggerRadius: 50 };

/**
 * The warp the destination object gets so that it leads back to `source`: its own other fields
 * are kept; a destination without a warp gets cooldown 3 and trigger radius 50. Null when the
 * source has no object destination or the destination object is gone.
 */
export function warpBack(source: EditorObject, objects: readonly EditorObject[]): { objectId: string; warp: WarpConfig } | null {
  const destination = source.warp?.destination;
  if (destination?.type !== "object" || !destination.objectId || destination.objectId === source.id) return null;
  const target = objects.find((o) => o.id === destination.objectId);
  if (!target) return null;
  const existing = target.warp ?? NEW_WARP;
  return { objectId: target.id, warp: { ...existing, enabled: true, destination: { type: "object", objectId: source.id } } };
}

/** The slider's pivot: the position of the selected object with the smallest x + y. */
export function sliderPivot(objects: readonly Point[]): Point {
  let best = objects[0] ?? { x: 0, y: 0 };
  for (const o of objects) if (o.x + o.y < best.x + best.y) best = o;
  return { x: best.x, y: best.y };
}

/** "Apply"'s pivot: the smallest x and the smallest y of the selected positions. */
export function applyPivot(objects: readonly Point[]): Point {
  if (objects.length === 0) return { x: 0, y: 0 };
  return { x: Math.min(...objects.map((o) => o.x)), y: Math.min(...objects.map((o) => o.y)) };
}

/** New fields of each object after a bulk scale: per-axis scales times the factor, positions about the pivot when asked. */
export function bulkScaleFields(
  objects: readonly EditorObject[],
  factor: number,
  pivot: Point | null,
): Map<string, Partial<EditorObject>> {
  const out = new Map<string, Partial<EditorObject>>();
  for (const o of objects) {
    const fields: Partial<EditorObject> = { scaleX: (o.scaleX ?? 1) * factor, scaleY: (o.scaleY ?? 1) * factor };
    if (pivot) {
      fields.x = pivot.x + (o.x - pivot.x) * factor;
      fields.y = pivot.y + (o.y - pivot.y) * factor;
    }
    out.set(o.id, fields);
  }
  return out;
}

export const RESET_ALL: Readonly<Partial<EditorObject>> = {
  rotation: 0,
  scaleX: 1,
  scaleY: 1,
  flipX: false,
  flipY: false,
  hue: 0,
  saturation: 1,
  value: 1,
  opacity: 1,
};

export type HsvChannel = "hue" | "saturation" | "value";

/** The HSV popup's value: the mean over the objects (absent hue 0, absent saturation and value 1). */
export function meanChannel(objects: readonly EditorObject[], channel: HsvChannel): number {
  if (objects.length === 0) return channel === "hue" ? 0 : 1;
  const fallback = channel === "hue" ? 0 : 1;
  return objects.reduce((sum, o) => sum + (o[channel] ?? fallback), 0) / objects.length;
}

/** One HSV step (wheel notch or arrow key): 5 degrees of hue or 0.05, kept in range. */
export function stepChannel(value: number, channel: HsvChannel, direction: 1 | -1): number {
  if (channel === "hue") return Math.min(180, Math.max(-180, value + direction * 5));
  return Math.min(2, Math.max(0, Math.round((value + direction * 0.05) * 100) / 100));
}

/** The next flips in the cycle none, X, Y, both, none. */
export function nextFlips(flipX: boolean, flipY: boolean): { flipX: boolean; flipY: boolean } {
  if (!flipX && !flipY) return { flipX: true, flipY: false };
  if (flipX && !flipY) return { flipX: false, flipY: true };
  if (!flipX && flipY) return { flipX: true, flipY: true };
  return { flipX: false, flipY: false };
}

/**
 * The object whose area destination lies under (x, y), among the warps whose area can be
 * dragged: those of selected objects, or every one while all warps are shown. The last drawn wins.
 */
export function warpAreaAt(objects: readonly EditorObject[], selected: ReadonlySet<string>, showAll: boolean, x: number, y: number): string | null {
  for (let i = objects.length - 1; i >= 0; i--) {
    const o = objects[i]!;
    const d = o.warp?.destination;
    if (!o.warp?.enabled || d?.type !== "area" || d.x === undefined || d.y === undefined) continue;
    if (!showAll && !selected.has(o.id)) continue;
    const inside =
      d.shape === "square"
        ? Math.abs(x - d.x) <= (d.width ?? WARP_SIZE_FALLBACK) / 2 && Math.abs(y - d.y) <= (d.height ?? WARP_SIZE_FALLBACK) / 2
        : Math.hypot(x - d.x, y - d.y) <= (d.radius ?? WARP_SIZE_FALLBACK);
    if (inside) return o.id;
  }
  return null;
}

/** The warp with its area destination moved by (dx, dy) from where it was, rounded to whole units. */
export function movedWarpArea(warp: WarpConfig, dx: number, dy: number): WarpConfig {
  const d = warp.destination;
  if (d?.type !== "area") return warp;
  return { ...warp, destination: { ...d, x: Math.round((d.x ?? 0) + dx), y: Math.round((d.y ?? 0) + dy) } };
}
