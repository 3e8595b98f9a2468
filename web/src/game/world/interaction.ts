// What Space / E acts on: the object under the player, and the vehicle to enter.
import type { MapObjectSystem } from "./mapObjects";
import type { ParkedVehicle } from "./netTurrets";

export type Candidate =
  | { kind: "flag"; id: number; distance: number }
  | { kind: "hide"; id: number; spawn: number; distance: number }
  | { kind: "switch"; id: number; distance: number }
  | { kind: "drop"; id: number; distance: number };

const INTERACT_PX = 96;
const HALF_CONE = Math.PI / 3;

function inCone(px: number, py: number, heading: number, x: number, y: number): boolean {
  const d = Math.atan2(y - py, x - px) - heading;
  return Math.abs(Math.atan2(Math.sin(d), Math.cos(d))) <= HALF_CONE;
}

/**
 * The nearest free flag, living hide spawn or ready switch within 96 px and 60 degrees of the heading.
 * Connected, item hides are left out and server drops within 96 px compete by distance.
 */
export function interactionCandidate(
  sys: MapObjectSystem, x: number, y: number, heading: number, connected: boolean, drops: readonly { id: number; x: number; y: number }[] = [],
): Candidate | null {
  let best: Candidate | null = null;
  const offer = (c: Candidate) => { if (!best || c.distance < best.distance) best = c; };
  const near = (ox: number, oy: number) => {
    const d = Math.hypot(ox - x, oy - y);
    return d <= INTERACT_PX && (d < 1 || inCone(x, y, heading, ox, oy)) ? d : -1;
  };
  for (const f of sys.flags) {
    if (f.isCarried || !f.carriable || f.netInactive) continue;
    const d = near(f.x, f.y);
    if (d >= 0) offer({ kind: "flag", id: f.id, distance: d });
  }
  for (const h of sys.hides) {
    if (connected && h.hideId > 0) continue;
    h.spawns.forEach((s, i) => {
      if (!s.alive) return;
      const d = near(s.x, s.y);
      if (d >= 0) offer({ kind: "hide", id: h.id, spawn: i, distance: d });
    });
  }
  for (const s of sys.switches) {
    if (s.cooldownTimer > 0) continue;
    const d = near(s.area.x, s.area.y);
    if (d >= 0) offer({ kind: "switch", id: s.id, distance: d });
  }
  if (connected)
    for (const g of drops) {
      const d = Math.hypot(g.x - x, g.y - y);
      if (d <= INTERACT_PX) offer({ kind: "drop", id: g.id, distance: d });
    }
  return best;
}

/** The nearest free, living parked vehicle within 48 px whose class logic passes. */
export function nearestEnterable(parked: readonly ParkedVehicle[], x: number, y: number, logicPasses: (v: ParkedVehicle) => boolean = () => true): ParkedVehicle | null {
  let best: ParkedVehicle | null = null, bestD = Infinity;
  for (const v of parked) {
    if (!v.alive || v.occupied) continue;
    const d = Math.hypot(v.x - x, v.y - y);
    if (d <= 48 && d < bestD && logicPasses(v)) { best = v; bestD = d; }
  }
  return best;
}
