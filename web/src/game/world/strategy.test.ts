import { describe, expect, it } from "vitest";
import { makeOrder } from "../botAi/orders";
import { giveCommand, nearestEnemy, rtsOrders, selectInRect, strategyOrder, type Unit } from "./strategy";

const units: Unit[] = [
  { x: 10, y: 10, alive: true, ownSide: true, isBot: true },
  { x: 50, y: 50, alive: true, ownSide: true, isBot: true },
  { x: 30, y: 30, alive: true, ownSide: false, isBot: true }, // enemy bot
  { x: 20, y: 20, alive: true, ownSide: true, isBot: false }, // remote team mate
  { x: 40, y: 40, alive: false, ownSide: true, isBot: true },
  { x: 500, y: 500, alive: true, ownSide: false, isBot: true },
];

describe("drag selection", () => {
  it("selects own living local bots inside the rectangle, in any drag direction; Shift adds", () => {
    expect([...selectInRect(units, 60, 60, 0, 0, new Set(), false)]).toEqual([0, 1]);
    expect([...selectInRect(units, 0, 0, 15, 15, new Set([1]), true)].sort()).toEqual([0, 1]);
    expect([...selectInRect(units, 0, 0, 15, 15, new Set([1]), false)]).toEqual([0]);
  });
});

describe("orders of a right-click", () => {
  it("attack the enemy under the click, else move to the point; dead bots get none", () => {
    const a = rtsOrders(units, new Set([0, 1, 4]), 510, 490, 7);
    expect(a.marker).toBe("attack");
    expect([...a.orders.keys()]).toEqual([0, 1]);
    expect(a.orders.get(0)).toEqual({ type: "attack", targetX: 500, targetY: 500, targetIdx: 5, priority: 100, issuedAt: 7, expiresAt: Infinity, completed: false });
    const m = rtsOrders(units, new Set([1]), 300, 300, 8);
    expect(m.marker).toBe("move");
    expect([...m.orders]).toEqual([[1, { type: "move", targetX: 300, targetY: 300, targetIdx: -1, priority: 100, issuedAt: 8, expiresAt: Infinity, completed: false }]]);
    expect(nearestEnemy(units, 1)).toBe(2);
  });

  it("context commands map onto order types: retreat moves, push attacks", () => {
    expect(strategyOrder("retreat", 1, 2, -1, 0).type).toBe("move");
    expect(strategyOrder("push", 1, 2, 4, 0)).toMatchObject({ type: "attack", targetIdx: 4 });
    expect(strategyOrder("ambush", 1, 2, -1, 0).type).toBe("ambush");
  });

  it("a command drops the bot's orders up to priority 100 and keeps higher ones", () => {
    const queue = [makeOrder("flee", 90, 0), makeOrder("capture_flag", 45, 0), makeOrder("move", 120, 0)];
    giveCommand(queue, strategyOrder("hold", 5, 5, -1, 1));
    expect(queue.map((o) => [o.type, o.priority])).toEqual([["move", 120], ["hold", 100]]);
  });
});
