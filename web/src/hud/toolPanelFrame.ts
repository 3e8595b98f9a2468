// Placement of the playground's floating tool-panel frame: the default and clamped position, the
// live drag bounds, the body's height limit and each panel's accent colour.

export const TOOL_PANEL_WIDTH = 340;

export interface WindowSize {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

/** Where the frame shows: the stored position when both coordinates are ≥ 0, else the default; clamped into the window. */
export function toolPanelPosition(stored: Point, win: WindowSize, width = TOOL_PANEL_WIDTH): Point {
  const x = stored.x >= 0 && stored.y >= 0 ? stored.x : win.width - 355;
  const y = stored.x >= 0 && stored.y >= 0 ? stored.y : Math.min(60, win.height - 415);
  return { x: Math.max(10, Math.min(x, win.width - width - 10)), y: Math.max(10, Math.min(y, win.height - 80)) };
}

/** The frame's place while its header is dragged from `start` by `delta`. */
export function draggedPosition(start: Point, delta: Point, win: WindowSize): Point {
  return {
    x: Math.max(0, Math.min(start.x + delta.x, win.width - 100)),
    y: Math.max(0, Math.min(start.y + delta.y, win.height - 50)),
  };
}

export const toolPanelBodyMaxHeight = (windowHeight: number) => windowHeight * 0.8 - 50;

export const TOOL_PANEL_ACCENTS: Readonly<Record<string, string>> = {
  physics: "#ef4444",
  timing: "#f59e0b",
  graphics: "#a855f7",
  children: "#f97316",
  damage: "#f43f5e",
  weapons: "#22d3ee",
  dummy: "#22c55e",
  map: "#3b82f6",
  spells: "#8b5cf6",
  "hd-sprites": "#14b8a6",
  "dps-calc": "#eab308",
};

export const toolPanelAccent = (panelId: string) => TOOL_PANEL_ACCENTS[panelId] ?? "#00ffff";
