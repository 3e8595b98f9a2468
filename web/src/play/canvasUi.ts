// The canvas overlay's state per world (open menu, selection, markers, placement) and its change signal.
import type { MenuEntry, MenuTarget } from "../game/world/inputState";
import type { MenuItem, ObjectTarget } from "../game/world/objectMenu";
import type { PickupMenuState } from "../game/world/pickupMenu";
import type { PatrolNet, RoutePoint } from "../game/world/placement";
import type { GameWorld } from "./gameWorld";

export interface Placement {
  mode: "route" | "flag" | "patrol" | "warp";
  /** Route clicks away from portals and switches make wait points instead of walk points. */
  wait: boolean;
  route: RoutePoint[];
  flags: { x: number; y: number }[];
  patrol: PatrolNet;
}

export type OpenMenu =
  | { type: "object"; target: ObjectTarget; title: string; items: MenuItem[]; sx: number; sy: number }
  | { type: "pickup"; title: string; state: PickupMenuState; dropIds: number[]; sx: number; sy: number }
  | { type: "context"; target: MenuTarget; dummyIdx: number; title: string; entries: MenuEntry[]; sx: number; sy: number };

/** What the playground does for the canvas (chat, spectating, panels…); the action names are listed where used. */
export type CanvasAction = (action: string, detail?: unknown) => void;

export interface CanvasUi {
  menu: OpenMenu | null;
  /** Bots selected by the drag rectangle (dummy indices). */
  selected: Set<number>;
  /** The last order marker ("attack" / "move") and where. */
  marker: { kind: "attack" | "move"; x: number; y: number; at: number } | null;
  /** The drag rectangle in screen pixels while dragging. */
  drag: { x0: number; y0: number; x1: number; y1: number } | null;
  /** The living dummy under the pointer (within 48 px), -1 when none. */
  hovered: number;
  /** A placement mode of the bot panels or the warp tool, with what was placed so far. */
  placement: Placement | null;
  listeners: Set<() => void>;
  version: number;
}

const uis = new WeakMap<GameWorld, CanvasUi>();

export function canvasUi(w: GameWorld): CanvasUi {
  let u = uis.get(w);
  if (!u) uis.set(w, (u = { menu: null, selected: new Set(), marker: null, drag: null, hovered: -1, placement: null, listeners: new Set(), version: 0 }));
  return u;
}

export function changed(w: GameWorld) {
  const u = canvasUi(w);
  u.version++;
  for (const f of u.listeners) f();
}

export function closeMenu(w: GameWorld) {
  if (!canvasUi(w).menu) return;
  canvasUi(w).menu = null;
  changed(w);
}
