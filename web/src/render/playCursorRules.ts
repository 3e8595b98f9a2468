// The play cursor's rules, apart from the page: its setting, the feedback texts, the press pulse,
// which shape an element asks for, and when the animation runs.

export const CURSOR_SCALE_KEY = "legacyUi.cursorScale";
export const PRESS_TICKS = 5;
export const PULSE_MS = 210;
export const SHAPE_HOLD_MS = 160;
export const EDGE_PROBE_PX = 7;

export type CursorShape = "arrow" | "ns" | "ew";
export type CursorScale = number | "off";

/** "off" or "-1": the system cursor; otherwise an integer scale, 0 or unparsable meaning 1, clamped to 1-3. */
export function parseCursorScale(value: string | null | undefined): CursorScale {
  const v = (value ?? "").trim().toLowerCase();
  if (v === "off" || v === "-1") return "off";
  const n = /^-?\d+$/.test(v) ? Number(v) : 0;
  if (n === 0) return 1;
  return Math.min(3, Math.max(1, n));
}

export function cursorScaleFeedback(scale: CursorScale): string {
  if (scale === "off") return "off (system cursor)";
  return scale === 1 ? "retail native size" : `retail art at ${scale}x`;
}

/** The press pulse's scale at `t` ms: down to 0.74 over the first 32 %, back out over the rest. */
export function pressPulseScale(t: number): number {
  if (t <= 0 || t >= PULSE_MS) return 1;
  const down = 0.32 * PULSE_MS;
  if (t <= down) return 1 - 0.26 * (t / down);
  const c1 = 1.70158;
  const c3 = c1 + 1;
  const x = (t - down) / (PULSE_MS - down);
  const eased = 1 + c3 * Math.pow(x - 1, 3) + c1 * Math.pow(x - 1, 2);
  return 0.74 + 0.26 * eased;
}

export interface ShapeSource {
  classList: { contains(name: string): boolean } & Iterable<string>;
  cursorStyle: string;
  closest(selector: string): unknown;
}

/** The shape an element asks for by its ancestors' marker classes, its cursor style or its classes. */
export function shapeOfElement(el: ShapeSource | null): CursorShape {
  if (!el) return "arrow";
  const words = `${el.cursorStyle} ${[...el.classList].join(" ")}`;
  if (el.closest(".ts-cur-ns") || /\b(ns-resize|row-resize)\b/.test(words)) return "ns";
  if (el.closest(".ts-cur-ew") || /\b(ew-resize|col-resize)\b/.test(words)) return "ew";
  return "arrow";
}

/** The animation runs for a resize shape, with the retail art, or within the ticks after a press. */
export function cursorAnimates(shape: CursorShape, retailArt: boolean, pressTicks: number): boolean {
  return shape !== "arrow" || retailArt || pressTicks > 0;
}

/** A resize shape is held at least 160 ms before the arrow may come back. */
export function nextShape(current: CursorShape, since: number, wanted: CursorShape, now: number): CursorShape {
  if (wanted === "arrow" && current !== "arrow" && now - since < SHAPE_HOLD_MS) return current;
  return wanted;
}

/** The sprite frames of each shape: arrow 0-9, ns 10-19, ew 40-49. */
export const SPRITE_SHAPE_FRAMES: Record<CursorShape, [number, number]> = { arrow: [0, 9], ns: [10, 19], ew: [40, 49] };
export const SPRITE_HOT_SPOT = { x: 16, y: 16 };
export const MIN_CURSOR_SPRITE_FRAMES = 50;

export interface FrameBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The union of the frames' boxes, which every frame of a shape is cropped to. */
export function unionBox(boxes: readonly FrameBox[]): FrameBox {
  if (boxes.length === 0) return { x: 0, y: 0, width: 1, height: 1 };
  const x0 = Math.min(...boxes.map((b) => b.x));
  const y0 = Math.min(...boxes.map((b) => b.y));
  const x1 = Math.max(...boxes.map((b) => b.x + b.width));
  const y1 = Math.max(...boxes.map((b) => b.y + b.height));
  return { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}
