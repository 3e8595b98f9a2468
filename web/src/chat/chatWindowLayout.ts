// Geometry of the floating chat window (moving, resizing from an edge, docking to a side) and
// the timing of the text animation of new messages.
import { CUSTOM_END, CUSTOM_START } from "./emoji";
import { CHAT_SIZE_LIMITS, clampChatSize } from "./chatStore";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type Edge = "left" | "right" | "top" | "bottom" | "top-left" | "top-right" | "bottom-left" | "bottom-right";

/** The window after dragging `edge` by (dx, dy); sizes stay within the limits and the opposite edge stays put. */
export function resizeFromEdge(start: Rect, edge: Edge, dx: number, dy: number): Rect {
  let { x, y, width, height } = start;
  if (edge.includes("right")) width = start.width + dx;
  if (edge.includes("left")) width = start.width - dx;
  if (edge.includes("bottom")) height = start.height + dy;
  if (edge.includes("top")) height = start.height - dy;
  const size = clampChatSize({ width, height });
  if (edge.includes("left")) x = start.x + (start.width - size.width);
  if (edge.includes("top")) y = start.y + (start.height - size.height);
  return { x, y, ...size };
}

/** The window's top-left after dragging by (dx, dy), kept inside the viewport. */
export function moveWithin(start: Rect, dx: number, dy: number, viewport: { width: number; height: number }): { x: number; y: number } {
  const x = Math.min(Math.max(0, start.x + dx), Math.max(0, viewport.width - start.width));
  const y = Math.min(Math.max(0, start.y + dy), Math.max(0, viewport.height - start.height));
  return { x, y };
}

export const DOCK_SIDE_KEY = "hud-dock-side";
export const dockPositionKey = (side: "left" | "right") => `playmode-chat-pos-${side}`;

/** Where a window docked to `side` goes: its remembered spot for that side, else flush with the edge at the bottom. */
export function dockedPosition(
  side: "left" | "right",
  size: { width: number; height: number },
  viewport: { width: number; height: number },
  remembered: { x: number; y: number } | undefined,
): { x: number; y: number } {
  if (remembered && Number.isFinite(remembered.x) && Number.isFinite(remembered.y)) return remembered;
  return { x: side === "left" ? 0 : Math.max(0, viewport.width - size.width), y: Math.max(0, viewport.height - size.height - 16) };
}

export { CHAT_SIZE_LIMITS };

// ---- text animation ----

export const SPEED_MS = { slow: 80, medium: 40, fast: 15, instant: 0 } as const;

/** The units a new message is revealed by: letters or words; a custom emoji is one unit. */
export function animationUnits(text: string, granularity: "letter" | "word"): string[] {
  const units: string[] = [];
  const re = new RegExp(`${CUSTOM_START}[^${CUSTOM_END}]*${CUSTOM_END}`, "g");
  let last = 0;
  const plain = (part: string) => {
    if (granularity === "word") units.push(...(part.match(/\S+\s*|\s+/g) ?? []));
    else units.push(...Array.from(part));
  };
  for (const m of text.matchAll(re)) {
    plain(text.slice(last, m.index));
    units.push(m[0]);
    last = (m.index ?? 0) + m[0].length;
  }
  plain(text.slice(last));
  return units;
}

export interface AnimationFrame {
  /** Text revealed so far. */
  text: string;
  opacity: number;
  done: boolean;
}

/** The state of a message `elapsed` ms after it arrived. */
export function animationFrame(
  text: string,
  elapsed: number,
  mode: "instant" | "typewriter" | "fade" | "both",
  granularity: "letter" | "word",
  speed: keyof typeof SPEED_MS,
): AnimationFrame {
  const per = SPEED_MS[speed];
  if (mode === "instant" || per === 0) return { text, opacity: 1, done: true };
  const units = animationUnits(text, granularity);
  const total = units.length * per;
  const typed = mode === "typewriter" || mode === "both";
  const faded = mode === "fade" || mode === "both";
  const count = typed ? Math.min(units.length, Math.floor(elapsed / per) + 1) : units.length;
  const fadeMs = Math.max(200, Math.min(total, 600));
  const opacity = faded ? Math.min(1, Math.max(0.05, elapsed / fadeMs)) : 1;
  return { text: units.slice(0, count).join(""), opacity, done: (!typed || count >= units.length) && opacity >= 1 };
}
