import { describe, expect, it } from "vitest";
import { nearestEnemy, rtsOrders, selectInRect, type Unit } from "./strategy";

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
    expect(a.orders.get(0)).toEqual({ kind: "attack", x: 500, y: 500, targetIdx: 5, priority: 100, at: 7 });
    const m = rtsOrders(units, new Set([1]), 300, 300, 8);
    expect(m).toEqual({ marker: "move", orders: new Map([[1, { kind: "move", x: 300, y: 300, targetIdx: -1, priority: 100, at: 8 }]]) });
    expect(nearestEnemy(units, 1)).toBe(2);
  });
});
