import { describe, expect, it } from "vitest";
import { mulberry32 } from "../random";
import { BOT_NAMES, cautionOf, createBotBrain, createNamePool, drawBotName, ringSpawn, sideWithFewer } from "./botCreation";

describe("bot creation", () => {
  it("draws the 100 names without repeats, and the 101st starts the list over", () => {
    expect(BOT_NAMES).toHaveLength(100);
    const pool = createNamePool();
    const random = mulberry32(5);
    const names = Array.from({ length: 100 }, () => drawBotName(pool, random));
    expect(new Set(names).size).toBe(100);
    expect(BOT_NAMES).toContain(drawBotName(pool, random));
    expect(pool.taken.size).toBe(1);
  });

  it.each([
    [[], "enemy"],
    [[{ team: "enemy" }], "player"],
    [[{ team: "enemy" }, { team: "player" }], "enemy"],
    [[{ team: "player" }, { team: "player", isNetPlayer: true }], "enemy"],
  ] as const)("side with fewer bots of %j: %s", (bots, side) => {
    expect(sideWithFewer(bots.map((b) => ({ isBot: true, isNetPlayer: false, ...b })))).toBe(side);
  });

  it("keeps the character within its ranges", () => {
    const random = mulberry32(9);
    for (let i = 0; i < 200; i++) {
      const b = createBotBrain(random, 50, 0, { x: 0, y: 0 }, false);
      expect(b.aimSkill).toBeGreaterThanOrEqual(0.3);
      expect(b.aimSkill).toBeLessThan(0.85);
      expect(Math.abs(b.aimBias)).toBeLessThanOrEqual(0.03);
      expect(Math.abs(b.combatStrafeDir)).toBe(1);
      expect(b.combatDodgeTimer).toBeGreaterThanOrEqual(2000);
      expect(b.combatDodgeTimer).toBeLessThan(5000);
      expect(b.role).toBe("assault");
    }
    expect(createBotBrain(random, 50, 0, { x: 0, y: 0 }, true).role).toBe("medic");
    // max(0.2, min(1, 1 - a/120 + (r - 0.3) × 0.3))
    expect(cautionOf(0, () => 0.99)).toBe(1);
    expect(cautionOf(100, () => 0)).toBe(0.2);
    expect(cautionOf(60, () => 0.3)).toBeCloseTo(0.5, 9);
  });

  it("places bot number i 200 px from the spawn at -π/2 + i × 0.6", () => {
    expect(ringSpawn(100, 100, 0)).toEqual({ x: 100 + Math.cos(-Math.PI / 2) * 200, y: -100 });
    const p = ringSpawn(0, 0, 3);
    expect(Math.hypot(p.x, p.y)).toBeCloseTo(200, 9);
    expect(Math.atan2(p.y, p.x)).toBeCloseTo(-Math.PI / 2 + 1.8, 9);
  });
});
