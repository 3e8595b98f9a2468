// Strategy commands of the canvas: the drag selection of local bots and the orders a right-click gives them.

export const DRAG_START_PX = 8;
export const ORDER_PRIORITY = 100;
const TARGET_PX = 48;

export interface StrategyOrder { kind: "attack" | "move" | "follow" | "hold" | "ambush" | "retreat" | "push"; x: number; y: number; targetIdx: number; priority: number; at: number }
export interface Unit { x: number; y: number; alive: boolean; ownSide: boolean; isBot: boolean }

/** Local bots inside the dragged rectangle (Shift adds to the selection). */
export function selectInRect(units: readonly Unit[], x0: number, y0: number, x1: number, y1: number, prev: ReadonlySet<number>, add: boolean): Set<number> {
  const [l, r] = [Math.min(x0, x1), Math.max(x0, x1)];
  const [t, b] = [Math.min(y0, y1), Math.max(y0, y1)];
  const out = new Set(add ? prev : []);
  units.forEach((u, i) => {
    if (u.isBot && u.ownSide && u.alive && u.x >= l && u.x <= r && u.y >= t && u.y <= b) out.add(i);
  });
  return out;
}

/** The nearest living unit within 48 px of a point that passes `want`, or -1. */
export function unitNear(units: readonly Unit[], x: number, y: number, want: (u: Unit) => boolean = () => true, within = TARGET_PX): number {
  let best = -1, bestD = within;
  units.forEach((u, i) => {
    const d = Math.hypot(u.x - x, u.y - y);
    if (u.alive && want(u) && d <= bestD) { best = i; bestD = d; }
  });
  return best;
}

/**
 * A right-click with bots selected: each selected living bot attacks the enemy within 48 px of the click
 * (marker "attack") or moves to the point (marker "move"), as orders of priority 100.
 */
export function rtsOrders(units: readonly Unit[], selected: ReadonlySet<number>, x: number, y: number, now: number): { orders: Map<number, StrategyOrder>; marker: "attack" | "move" } {
  const target = unitNear(units, x, y, (u) => !u.ownSide);
  const orders = new Map<number, StrategyOrder>();
  for (const i of selected) {
    if (!units[i]?.alive) continue;
    orders.set(i, target >= 0
      ? { kind: "attack", x: units[target].x, y: units[target].y, targetIdx: target, priority: ORDER_PRIORITY, at: now }
      : { kind: "move", x, y, targetIdx: -1, priority: ORDER_PRIORITY, at: now });
  }
  return { orders, marker: target >= 0 ? "attack" : "move" };
}

/** The nearest enemy of a unit (for "Push Aggressively"), or -1. */
export function nearestEnemy(units: readonly Unit[], of: number): number {
  const me = units[of];
  if (!me) return -1;
  return unitNear(units, me.x, me.y, (u) => u.ownSide !== me.ownSide, Infinity);
}
