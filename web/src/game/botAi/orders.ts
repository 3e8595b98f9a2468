// A bot's order queue: orders sorted by priority (highest first). The current order is the first one
// that is neither completed nor expired.

export type OrderType =
  | "move" | "attack-move" | "attack" | "hold" | "follow" | "ambush" | "pickup" | "flee"
  | "capture_flag" | "deliver_flag" | "interact_switch" | "defend_position" | "escort";

export const RTS_COMMAND = 100;
export const SELF_PRESERVE = 90;
export const HEAL_CRITICAL = 80;
export const OBJECTIVE_PRIORITY = 45;
/** Orders at or above this priority suppress the bot's own combat movement. */
export const SUPPRESS_COMBAT_PRIORITY = 80;

export interface BotOrder {
  type: OrderType;
  priority: number;
  targetX: number;
  targetY: number;
  /** Dummy index; -1 = the local player. */
  targetIdx: number;
  issuedAt: number;
  expiresAt: number;
  completed: boolean;
}

export function makeOrder(type: OrderType, priority: number, now: number, over: Partial<BotOrder> = {}): BotOrder {
  return { type, priority, targetX: 0, targetY: 0, targetIdx: -1, issuedAt: now, expiresAt: Infinity, completed: false, ...over };
}

/** Drops queued orders of the same type and priority, then inserts before the first order of lower priority. */
export function addOrder(queue: BotOrder[], order: BotOrder): void {
  for (let i = queue.length - 1; i >= 0; i--) {
    if (queue[i].type === order.type && queue[i].priority === order.priority) queue.splice(i, 1);
  }
  const at = queue.findIndex((o) => o.priority < order.priority);
  if (at < 0) queue.push(order);
  else queue.splice(at, 0, order);
}

const live = (o: BotOrder, now: number) => !o.completed && now < o.expiresAt;

export function currentOrder(queue: readonly BotOrder[], now: number): BotOrder | null {
  return queue.find((o) => live(o, now)) ?? null;
}

/** Removes completed and expired orders (once per frame). */
export function pruneOrders(queue: BotOrder[], now: number): void {
  let w = 0;
  for (const o of queue) if (live(o, now)) queue[w++] = o;
  queue.length = w;
}

/** A strategy command replaces every order of priority up to RTS_COMMAND. */
export function replaceWithCommand(queue: BotOrder[], order: BotOrder): void {
  for (let i = queue.length - 1; i >= 0; i--) if (queue[i].priority <= RTS_COMMAND) queue.splice(i, 1);
  addOrder(queue, order);
}

export const suppressesCombat = (o: BotOrder | null) => o !== null && o.priority >= SUPPRESS_COMBAT_PRIORITY;
