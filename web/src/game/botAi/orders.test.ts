import { describe, expect, it } from "vitest";
import { addOrder, currentOrder, makeOrder, pruneOrders, suppressesCombat, type BotOrder } from "./orders";

const shape = (q: BotOrder[]) => q.map((o) => `${o.type}@${o.priority}`);

describe("order queue", () => {
  it("replaces an order of the same type and priority and inserts before the first lower priority", () => {
    const q: BotOrder[] = [];
    addOrder(q, makeOrder("capture_flag", 45, 0));
    addOrder(q, makeOrder("move", 100, 0, { targetX: 1 }));
    addOrder(q, makeOrder("flee", 90, 0));
    addOrder(q, makeOrder("hold", 90, 0));
    expect(shape(q)).toEqual(["move@100", "flee@90", "hold@90", "capture_flag@45"]);
    addOrder(q, makeOrder("move", 100, 5, { targetX: 2 }));
    expect(shape(q)).toEqual(["move@100", "flee@90", "hold@90", "capture_flag@45"]);
    expect(q[0].targetX).toBe(2);
    addOrder(q, makeOrder("move", 45, 5));
    expect(shape(q)).toEqual(["move@100", "flee@90", "hold@90", "capture_flag@45", "move@45"]);
  });

  it("the current order skips completed and expired ones, which the frame's prune removes", () => {
    const q: BotOrder[] = [];
    addOrder(q, makeOrder("flee", 90, 0, { expiresAt: 3000 }));
    addOrder(q, makeOrder("move", 100, 0));
    addOrder(q, makeOrder("capture_flag", 45, 0));
    q[0].completed = true;
    expect(currentOrder(q, 2999)?.type).toBe("flee");
    expect(currentOrder(q, 3000)?.type).toBe("capture_flag");
    pruneOrders(q, 3000);
    expect(shape(q)).toEqual(["capture_flag@45"]);
    expect(currentOrder([], 0)).toBeNull();
  });

  it("orders of priority 80 and above suppress the bot's own combat movement", () => {
    expect([79, 80, 100].map((p) => suppressesCombat(makeOrder("move", p, 0)))).toEqual([false, true, true]);
    expect(suppressesCombat(null)).toBe(false);
  });
});
