// The object menu: what a right-click (or Space) on a map object offers, and the object under a click.
import type { MapObjectSystem } from "./mapObjects";
import type { ParkedVehicle } from "./netTurrets";

export type ObjectTarget =
  | { kind: "switch" | "door" | "flag"; id: number; x: number; y: number }
  | { kind: "hide"; id: number; hideId: number; spawn: number; x: number; y: number }
  | { kind: "vehicle"; id: string; vehicleId: number; x: number; y: number }
  | { kind: "drop"; ids: number[]; x: number; y: number };

export interface MenuItem { label: string; key: string; action: "open" | "close" | "pickup" | "enter" }

const CLICK_PX = 48;

/**
 * The object under a click: a flag, hide spawn, switch or door within 48 px, a parked vehicle, or the
 * ground items within pickup distance of both the click and the player (several → the pick-up menu).
 */
export function objectAt(
  sys: MapObjectSystem, parked: readonly ParkedVehicle[], drops: readonly { id: number; x: number; y: number }[],
  cx: number, cy: number, px: number, py: number, pickupDistance: number,
): ObjectTarget | null {
  let best: ObjectTarget | null = null, bestD = CLICK_PX;
  const offer = (t: ObjectTarget) => {
    const d = Math.hypot(t.x - cx, t.y - cy);
    if (d <= bestD) { best = t; bestD = d; }
  };
  for (const f of sys.flags) if (!f.isCarried && !f.netInactive) offer({ kind: "flag", id: f.id, x: f.x, y: f.y });
  for (const h of sys.hides) h.spawns.forEach((s, i) => s.alive && offer({ kind: "hide", id: h.id, hideId: h.hideId, spawn: i, x: s.x, y: s.y }));
  for (const s of sys.switches) offer({ kind: "switch", id: s.id, x: s.area.x, y: s.area.y });
  for (const d of sys.doors) offer({ kind: "door", id: d.id, x: d.area.x, y: d.area.y });
  for (const v of parked) if (v.alive && !v.occupied) offer({ kind: "vehicle", id: v.id, vehicleId: v.vehicleId, x: v.x, y: v.y });
  if (best) return best;
  const near = drops.filter((g) => Math.hypot(g.x - cx, g.y - cy) <= pickupDistance && Math.hypot(g.x - px, g.y - py) <= pickupDistance);
  return near.length ? { kind: "drop", ids: near.map((g) => g.id), x: near[0].x, y: near[0].y } : null;
}

/** Entries: "Open" (Space) / "Close" (C) for switches and doors, "Pick up" for flags, hides and drops, "Enter" for vehicles. */
export function objectMenuItems(t: ObjectTarget): MenuItem[] {
  switch (t.kind) {
    case "switch":
    case "door":
      return [{ label: "Open", key: "Space", action: "open" }, { label: "Close", key: "C", action: "close" }];
    case "vehicle":
      return [{ label: "Enter", key: "Space", action: "enter" }];
    default:
      return [{ label: "Pick up", key: "Space", action: "pickup" }];
  }
}

/** The menu title: the object's name, else "Item #"id / "Vehicle #"id for hides, "Switch", "Door", "Flag", "Items". */
export function objectMenuTitle(t: ObjectTarget, name: string | undefined, vehicleName?: string): string {
  if (name && name.trim()) return name.trim();
  switch (t.kind) {
    case "hide":
      return t.hideId < 0 ? `Vehicle #${-t.hideId}` : `Item #${t.hideId}`;
    case "vehicle":
      return vehicleName?.trim() || `Vehicle #${t.vehicleId}`;
    case "switch":
      return "Switch";
    case "door":
      return "Door";
    case "flag":
      return "Flag";
    case "drop":
      return "Items";
  }
}
