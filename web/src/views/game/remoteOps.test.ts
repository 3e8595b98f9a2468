import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { emptyLevel } from "../../game/terrain";
import { createDummy } from "./dummies";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";

describe("remote players through the game handle", () => {
  it("a remote player is a dummy that the frame loop dead-reckons; local bots stay put", () => {
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(100, 100), null);
    const h = createGameHandle(w);
    const bot = h.spawnDummy("Bot", 500, 500);
    w.dummies.list[bot].body.vx = 0;
    const i = h.spawnNetPlayer(7, "Remote", "enemy", 2, 3);
    expect(i).toBe(1);
    expect(w.dummies.list[i]).toMatchObject({ name: "Remote", isNetPlayer: true, netPlayerId: 7, hp: 600 });
    stepGame(w, 16, 16, 1000);
    expect(h.updateNetPlayer(7, 300, 300, 100, 0, 60, 600)).toBe("snapped");
    stepGame(w, 100, 100, 1100);
    expect(w.dummies.list[i].body.x).toBeCloseTo(310);
    expect(w.dummies.list[bot].body).toMatchObject({ x: 500, y: 500 });
    expect(h.updateNetPlayer(7, NaN, 300, 0, 0, 0, 600)).toBe("dropped");
    h.killNetPlayerDummy(7);
    expect(w.dummies.list[i].alive).toBe(false);
    h.removeAllNetPlayers();
    expect(w.dummies.list).toEqual([expect.objectContaining({ name: "Bot" })]);
    expect(createDummy("x", 0, 0).isNetPlayer).toBe(false);
  });
});

describe("server news about the local player", () => {
  it("a server kill ends the local player's life once, adds rewards and a kill-feed entry", async () => {
    const { combatOf } = await import("./combatSection");
    const { killFeedLine } = await import("../../game/combatRules");
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(100, 100), null);
    const h = createGameHandle(w);
    h.netKillPlayer("Ace", 0, 25, 100);
    h.netKillPlayer("Ace", 0, 25, 100);
    expect(w.player.alive).toBe(false);
    expect(w.stats).toMatchObject({ hp: 0, deaths: 1, experience: 25, cash: 100, lastKillerName: "Ace" });
    expect(combatOf(w).book.feed.map(killFeedLine)).toEqual([expect.stringMatching(/^Ace destroyed /)]);
    h.setLocalPlayerStats(4, NaN);
    expect(w.stats).toMatchObject({ kills: 4, deaths: 1 });
  });
});
