// Strategy commands of the canvas: the drag selection of local bots and the orders a right-click or a
// bot's context menu gives them, as orders of priority 100 for the bots' order queues.
import { makeOrder, replaceWithCommand, RTS_COMMAND, type BotOrder, type OrderType } from "../botAi/orders";

export const DRAG_START_PX = 8;
export const ORDER_PRIORITY = RTS_COMMAND;
const TARGET_PX = 48;

/** Commands of the canvas; "retreat" is a move to the player, "push" an attack on the nearest enemy. */
export type StrategyKind = "attack" | "move" | "follow" | "hold" | "ambush" | "retreat" | "push";

const ORDER_OF: Record<StrategyKind, OrderType> = { attack: "attack", move: "move", follow: "follow", hold: "hold", ambush: "ambush", retreat: "move", push: "attack" };

/** The order a strategy command gives one bot. */
export function strategyOrder(kind: StrategyKind, x: number, y: number, targetIdx: number, now: number): BotOrder {
  return makeOrder(ORDER_OF[kind], ORDER_PRIORITY, now, { targetX: x, targetY: y, targetIdx });
}

/** A strategy command clears the bot's orders up to its priority first. */
export function giveCommand(queue: BotOrder[], order: BotOrder): void {
  replaceWithCommand(queue, order);
}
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
export function rtsOrders(units: readonly Unit[], selected: ReadonlySet<number>, x: number, y: number, now: number): { orders: Map<number, BotOrder>; marker: "attack" | "move" } {
  const target = unitNear(units, x, y, (u) => !u.ownSide);
  const orders = new Map<number, BotOrder>();
  for (const i of selected) {
    if (!units[i]?.alive) continue;
    orders.set(i, target >= 0 ? strategyOrder("attack", units[target].x, units[target].y, target, now) : strategyOrder("move", x, y, -1, now));
  }
  return { orders, marker: target >= 0 ? "attack" : "move" };
}

/** The nearest enemy of a unit (for "Push Aggressively"), or -1. */
export function nearestEnemy(units: readonly Unit[], of: number): number {
  const me = units[of];
  if (!me) return -1;
  return unitNear(units, me.x, me.y, (u) => u.ownSide !== me.ownSide, Infinity);
}
