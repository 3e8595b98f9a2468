import { describe, expect, it, vi } from "vitest";
import type { Item } from "../formats/itm";
import { connectedBuy } from "./buying";
import { buyQuantity, findItem, runItemCommand, type ItemCommandEnv } from "./itemCommands";
import { item } from "./testing/items";

const ITEMS = [item(1, { name: "Rocket" }), item(2, { name: "Rocket Pod", maxAllowed: 6 }), item(3, { name: "Armor", maxAllowed: 0 }), item(4, { name: "Mine", maxAllowed: -5 })];

function env(held: Record<number, number> = {}, spectating = false) {
  const sent: [number, number][] = [];
  const e: ItemCommandEnv & { sent: typeof sent } = {
    sent,
    items: () => ITEMS,
    held: (id) => held[id] ?? 0,
    buy: (it: Item, q: number) => {
      const plan = connectedBuy(it, q, held[it.id] ?? 0, false);
      for (const s of plan.sends) sent.push([s.itemId, s.quantity]);
      return plan.lines;
    },
    sell: (it, q) => {
      sent.push([it.id, -q]);
      return [];
    },
    drop: (it, q) => [`Dropped ${q} ${it.name}`],
    spectating: () => spectating,
    wipeInventory: vi.fn(),
    wipeScore: vi.fn(),
  };
  return e;
}

describe("item lookup and amounts", () => {
  it("finds exact names before prefixes, and only exact names when asked", () => {
    expect(findItem(ITEMS, " rocket ")?.id).toBe(1);
    expect(findItem(ITEMS, "rocket p")?.id).toBe(2);
    expect(findItem(ITEMS, "rock", true)).toBeUndefined();
  });

  it.each([
    ["", 0, 0, 1],
    ["4", 0, 0, 4],
    ["#5", 0, 2, 3],
    ["#5", 0, 7, 0],
    ["#max", 6, 2, 4],
    ["#max", 0, 0, 1],
    ["#max", -5, 0, 1],
    ["0", 0, 0, undefined],
    ["x", 0, 0, undefined],
  ])("amount %j with maxAllowed %i holding %i asks %s", (amount, maxAllowed, held, want) => {
    expect(buyQuantity(item(9, { maxAllowed }), amount, held)).toBe(want);
  });
});

describe("item commands", () => {
  it("?buy runs each pair through the buying rules", () => {
    const e = env({ 2: 1, 4: 5 });
    const lines = runItemCommand("buy", "rocket:2, rocket pod:#max, armor:#max, mine, nothing", e);
    expect(e.sent).toEqual([[1, 2], [2, 5], [3, 1]]);
    expect(lines).toEqual(["Mine: already at the zone's max (5) — the server rejects this buy", "Unknown item: nothing"]);
  });

  it("?sell takes exact names only and sends the negated quantity", () => {
    const e = env({ 1: 3 });
    expect(runItemCommand("sell", "rocket:2, rock:1", e)).toEqual(["Unknown item: rock"]);
    expect(e.sent).toEqual([[1, -2]]);
  });

  it("?drop drops at most what is held; * and #all drop everything", () => {
    const e = env({ 1: 3, 2: 2 });
    expect(runItemCommand("drop", "rocket:9, rocket pod:*, armor", e)).toEqual(["Dropped 3 Rocket", "Dropped 2 Rocket Pod", "You don't have Armor"]);
    expect(runItemCommand("drop", "rocket:#all", e)).toEqual(["Dropped 3 Rocket"]);
  });

  it("answers usage lines without arguments, and ?buy alone opens the store where it can", () => {
    expect(runItemCommand("buy", " ", env())).toEqual(["Usage: ?buy <item:qty|#N|#max,...>"]);
    expect(runItemCommand("buy", "", { ...env(), openStore: () => ["The store is not available while spectating"] })).toEqual(["The store is not available while spectating"]);
    expect(runItemCommand("inventoryx", "", env())).toBeUndefined();
  });

  it("?wipecharacter works only while spectating; ?wipeinventory always", () => {
    const playing = env({}, false);
    expect(runItemCommand("wipecharacter", "", playing)).toEqual(["?wipecharacter works only while spectating"]);
    expect(playing.wipeInventory).not.toHaveBeenCalled();
    runItemCommand("wipeinventory", "", playing);
    expect(playing.wipeInventory).toHaveBeenCalledTimes(1);
    const spectating = env({}, true);
    expect(runItemCommand("wipecharacter", "", spectating)).toEqual(["Character wiped"]);
    expect(spectating.wipeScore).toHaveBeenCalledTimes(1);
  });
});
