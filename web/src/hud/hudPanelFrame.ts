// Geometry of the HUD's dockable, detachable panel frames (player list, inventory): grid snapping,
// resizing by an edge or corner within the panel's limits, and keeping a floating frame on screen.

export const HUD_PANEL_GRID = 8;

export interface PanelRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PanelLimits {
  minW: number;
  minH: number;
  maxW: number;
  maxH: number;
}

/** Edges being dragged: any of "n", "s", "e", "w" (a corner is two). */
export type ResizeEdges = string;

export const snap = (v: number, grid = HUD_PANEL_GRID) => Math.round(v / grid) * grid;

/** A moved frame's settled place: snapped to the grid and kept with its title bar on screen. */
export function settledPosition(rect: PanelRect, win: { width: number; height: number }): PanelRect {
  const x = Math.min(Math.max(0, snap(rect.x)), Math.max(0, win.width - 40));
  const y = Math.min(Math.max(0, snap(rect.y)), Math.max(0, win.height - 24));
  return { ...rect, x, y };
}

/** The frame after dragging `edges` by (dx, dy): sizes within the limits, the opposite edge staying put, snapped. */
export function resizedRect(start: PanelRect, edges: ResizeEdges, dx: number, dy: number, limits: PanelLimits): PanelRect {
  const clampW = (w: number) => Math.min(limits.maxW, Math.max(limits.minW, snap(w)));
  const clampH = (h: number) => Math.min(limits.maxH, Math.max(limits.minH, snap(h)));
  let { x, y, w, h } = start;
  if (edges.includes("e")) w = clampW(start.w + dx);
  if (edges.includes("s")) h = clampH(start.h + dy);
  if (edges.includes("w")) {
    w = clampW(start.w - dx);
    x = start.x + start.w - w;
  }
  if (edges.includes("n")) {
    h = clampH(start.h - dy);
    y = start.y + start.h - h;
  }
  return { x, y, w, h };
}

export const HUD_PANEL_LIMITS: Readonly<Record<string, PanelLimits>> = {
  playerlist: { minW: 160, minH: 40, maxW: 640, maxH: 900 },
  inventory: { minW: 180, minH: 60, maxW: 640, maxH: 900 },
  radar: { minW: 120, minH: 120, maxW: 600, maxH: 600 },
  killfeed: { minW: 160, minH: 80, maxW: 500, maxH: 400 },
};

/** A floating panel's opacity slider title; the radar's dims the map. */
export const opacityTitle = (id: string, opacity: number) => `${id === "radar" ? "Map dimming: " : "Opacity: "}${Math.round(opacity * 100)}%`;

export const limitsOf = (id: string): PanelLimits => HUD_PANEL_LIMITS[id] ?? { minW: 120, minH: 80, maxW: 800, maxH: 900 };

export const DRAG_HINT = "Drag to move, double-click to dock";
