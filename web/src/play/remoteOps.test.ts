import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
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
    const { killFeedLine } = await import("../game/combatRules");
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(100, 100), null);
    const h = createGameHandle(w);
    h.netKillPlayer("Ace", 0, 25, 100);
    h.netKillPlayer("Ace", 0, 25, 100);
    expect(w.player.alive).toBe(false);
    expect(w.stats).toMatchObject({ hp: 0, deaths: 1, experience: 25, cash: 100, lastKillerName: "Ace" });
    expect(combatOf(w).book.feed.map(killFeedLine)).toEqual([expect.stringMatching(/ killed by Ace$/)]);
    h.setLocalPlayerStats(4, NaN);
    expect(w.stats).toMatchObject({ kills: 4, deaths: 1 });
  });
});

describe("a remote player's death from the zone's news", () => {
  function arena() {
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(100, 100), null);
    const h = createGameHandle(w);
    h.spawnNetPlayer(7, "Bob", "enemy", 2, 3);
    h.updateNetPlayer(7, 300, 300, 0, 0, 0, 600);
    return { w, h };
  }

  it("names the killer in the kill feed once, also after a death predicted from a health-0 update", async () => {
    const { combatOf } = await import("./combatSection");
    for (const predicted of [false, true]) {
      const { w, h } = arena();
      stepGame(w, 16, 16, 1000);
      if (predicted) h.updateNetPlayer(7, 300, 300, 0, 0, 0, 0);
      h.killNetPlayerDummy(7, "Ann");
      expect(w.dummies.list[0].alive).toBe(false);
      expect(h.getKillFeed()).toEqual([expect.objectContaining({ line: "Bob killed by Ann", victimTeam: "enemy", isSelfKill: false })]);
      h.killNetPlayerDummy(99, "Ann");
      h.killNetPlayerDummy(7);
      expect(combatOf(w).book.feed).toHaveLength(1);
    }
  });

  it("holds the fall only with the debug switch, until a shot flying at the player arrives (at most 400 ms)", async () => {
    const { fireProjectile } = await import("../game/projectiles");
    const { projectileDef } = await import("../game/projectileDef");
    const { w, h } = arena();
    const def = projectileDef({ id: 10, itemType: 6, muzzleVelocity: 3000, aliveTime: 300 });
    w.defs.set(10, def);
    // 3 px per 10 ms step, 150 px west of the player, flying east.
    const p = fireProjectile(w.projectiles, def, { x: 150, y: 300, owner: "player", ownerDummyIdx: -1, aim: 0, baseHeight: 20 }, false)!;
    p.prevX = 147;
    p.prevY = 300;
    const g = globalThis as { __deathHold?: boolean };
    expect(h.getNetDeathHoldMs(7)).toBe(0);
    g.__deathHold = true;
    try {
      expect(h.getNetDeathHoldMs(7)).toBeCloseTo(400); // 500 ms away: capped
      p.x = 270;
      p.prevX = 267;
      expect(h.getNetDeathHoldMs(7)).toBeCloseTo(140); // 100 ms + 40
      p.x = 298;
      p.prevX = 295;
      expect(h.getNetDeathHoldMs(7)).toBe(0); // arriving within 15 ms
      p.x = 330;
      p.prevX = 327;
      expect(h.getNetDeathHoldMs(7)).toBe(0); // flying away
      expect(h.getNetDeathHoldMs(99)).toBe(0);
    } finally {
      delete g.__deathHold;
    }
  });
});
