// Placing points on the map with the mouse for the bot panels (role routes, flag waypoints, patrol
// networks) and the warp-placement tool.

export type RoutePoint =
  | { kind: "portal" | "switch"; id: number; x: number; y: number }
  | { kind: "walk"; x: number; y: number }
  | { kind: "wait"; x: number; y: number; waitMs: number };

export const ROUTE_SNAP_PX = 120;
export const WAIT_POINT_MS = 2000;
export const PATROL_SELECT_PX = 40;
export const PATROL_DELETE_PX = 32;

/** A role route point at a click: the portal or switch within 120 px, else a walk point (or a 2000 ms wait point). */
export function routePoint(x: number, y: number, objects: readonly { kind: "portal" | "switch"; id: number; x: number; y: number }[], wait: boolean): RoutePoint {
  let best: (typeof objects)[number] | null = null, bestD = ROUTE_SNAP_PX;
  for (const o of objects) {
    const d = Math.hypot(o.x - x, o.y - y);
    if (d <= bestD) { best = o; bestD = d; }
  }
  if (best) return { kind: best.kind, id: best.id, x: best.x, y: best.y };
  return wait ? { kind: "wait", x, y, waitMs: WAIT_POINT_MS } : { kind: "walk", x, y };
}

export interface PatrolNet { points: { x: number; y: number }[]; links: [number, number][]; selected: number }

export const emptyPatrol = (): PatrolNet => ({ points: [], links: [], selected: -1 });

const nearest = (pts: readonly { x: number; y: number }[], x: number, y: number, within: number) => {
  let best = -1, bestD = within;
  pts.forEach((p, i) => {
    const d = Math.hypot(p.x - x, p.y - y);
    if (d <= bestD) { best = i; bestD = d; }
  });
  return best;
};

/** A left click in the patrol mode: an existing point within 40 px is selected; else a new point, linked from the selected (or last) point. */
export function patrolClick(n: PatrolNet, x: number, y: number): PatrolNet {
  const hit = nearest(n.points, x, y, PATROL_SELECT_PX);
  if (hit >= 0) return { ...n, selected: hit };
  const from = n.selected >= 0 ? n.selected : n.points.length - 1;
  const points = [...n.points, { x, y }];
  const idx = points.length - 1;
  return { points, links: from >= 0 ? [...n.links, [from, idx]] : [...n.links], selected: idx };
}

/** A right click in the patrol mode deletes the nearest point within 32 px (with its links). */
export function patrolDelete(n: PatrolNet, x: number, y: number): PatrolNet {
  const hit = nearest(n.points, x, y, PATROL_DELETE_PX);
  if (hit < 0) return n;
  const shift = (i: number) => (i > hit ? i - 1 : i);
  return {
    points: n.points.filter((_, i) => i !== hit),
    links: n.links.filter(([a, b]) => a !== hit && b !== hit).map(([a, b]) => [shift(a), shift(b)] as [number, number]),
    selected: n.selected === hit ? -1 : shift(n.selected),
  };
}
