import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { createDummy } from "./dummies";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";

function setup() {
  const w = createGameWorld(() => 0, mulberry32(4));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), null);
  installMapObjects(w, []);
  w.player.body.x = w.player.body.y = 1200;
  return { w, h: createGameHandle(w) };
}

describe("ground items in offline play", () => {
  it("a dying bot leaves its ammunition, another bot collects what it needs, the rest expires after 60 s", () => {
    const { w } = setup();
    const victim = createDummy("A", 400, 400, "enemy");
    victim.weaponSlots = [{ itemId: 1, ammoItemId: 11, ammo: 6, capacity: 10 }, { itemId: 2, ammoItemId: 12, ammo: 3, capacity: 3 }];
    const looter = createDummy("B", 440, 400, "player");
    looter.weaponSlots = [{ itemId: 1, ammoItemId: 11, ammo: 7, capacity: 10 }];
    w.dummies.list.push(victim, looter);
    stepGame(w, 16, 16, 100);
    victim.alive = false;
    stepGame(w, 16, 16, 116);
    expect(w.groundItems.map((g) => [g.itemId, g.quantity]).sort()).toEqual([[11, 6], [12, 3]]);
    stepGame(w, 16, 16, 300);
    // the looter's turn (every 200 ms) took the 3 it had room for
    expect(looter.weaponSlots[0].ammo).toBe(10);
    expect(w.groundItems.map((g) => [g.itemId, g.quantity]).sort()).toEqual([[11, 3], [12, 3]]);
    for (const g of w.groundItems) expect(Math.hypot(g.x - 400, g.y - 400)).toBeCloseTo(20, 5);
    stepGame(w, 16, 16, 116 + 60000);
    expect(victim.weaponSlots[0].ammo).toBe(0);
    expect(w.groundItems).toEqual([]);
  });

  it("the player's own drop lies on the ground offline and is sent to the server when connected", () => {
    const { w, h } = setup();
    expect(h.dropItem(11, 4)).toBe(true);
    expect(w.groundItems).toEqual([expect.objectContaining({ itemId: 11, quantity: 4, x: 1200, y: 1200, source: "local" })]);
    const sent: number[][] = [];
    installMapObjects(w, [], { sendPlayerDrop: (...a) => sent.push(a) });
    w.config.netConnected = true;
    h.dropItem(12, 1);
    expect(sent).toEqual([[12, 1, 1200, 1200]]);
  });
});
