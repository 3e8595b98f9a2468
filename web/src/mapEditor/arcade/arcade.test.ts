import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import {
  STAT_UPGRADES, WEAPON_UPGRADES, arcadeBossStats, arcadeLevelForScore, asteroidPieceSizes, parseArcadeCommand,
} from "./arcadeRules";
import {
  ARCADE_FRAME_MS, NO_INPUT, type ArcadeState, advanceArcade, applyArcadeCommand, chooseBossRushOpponent,
  newArcadeState, stepArcade, takeUpgrades,
} from "./arcadeStep";

const FIELD = { width: 800, height: 600 };

function quietState(seed = 1): ArcadeState {
  const state = newArcadeState(FIELD, mulberry32(seed));
  state.asteroids = [];
  state.autopilot = false;
  return state;
}

function runFrames(state: ArcadeState, frames: number, seed = 2): void {
  const random = mulberry32(seed);
  for (let i = 0; i < frames; i++) stepArcade(state, NO_INPUT, random);
}

describe("score levels and boss stats", () => {
  it.each([
    [0, 1], [999, 1], [1000, 2], [2999, 2], [3000, 3], [9999, 4], [10000, 5], [45000, 10], [1e9, 10],
  ])("score %d is level %d", (score, level) => {
    expect(arcadeLevelForScore(score)).toBe(level);
  });

  it.each([
    ["eye", 1, 50, 60],
    ["twin", 2, 60, 68],
    ["split", 1, 40, 60],
    ["serpent", 3, 150, 76],
  ] as const)("%s at boss level %d has health %d and size %d", (type, bossLevel, health, size) => {
    expect(arcadeBossStats(type, bossLevel)).toEqual({ health, size });
  });

  it("reaching 10000 points is level 5, and 1500 ms later a level-1 boss of health 50 and size 60 arrives", () => {
    const state = quietState();
    state.level = 4;
    state.score = 10000;
    runFrames(state, 1);
    expect(state.level).toBe(5);
    expect(state.bosses).toEqual([]);
    runFrames(state, 89);
    expect(state.bosses).toHaveLength(state.bosses[0]?.type === "twin" ? 2 : 1);
    const boss = state.bosses[0];
    expect(boss.level).toBe(1);
    expect(boss.size).toBe(60);
    expect(boss.health).toBe(boss.type === "twin" ? 30 : boss.type === "split" ? 40 : 50);
  });

  it("the level-2 twin is a pair, FURY and AEGIS, each of health 60 and size 68", () => {
    const state = quietState();
    state.level = 10;
    expect(applyArcadeCommand(state, "twin", mulberry32(3))).toBe(true);
    expect(state.bosses.map((b) => [b.name, b.health, b.size])).toEqual([["FURY", 60, 68], ["AEGIS", 60, 68]]);
  });
});

describe("asteroids", () => {
  it("a size-60 asteroid breaks into 2 or 3 pieces of 24-36 and one of 25 into none", () => {
    const counts = new Set<number>();
    for (let seed = 0; seed < 40; seed++) {
      const pieces = asteroidPieceSizes(60, mulberry32(seed));
      counts.add(pieces.length);
      for (const size of pieces) {
        expect(size).toBeGreaterThanOrEqual(24);
        expect(size).toBeLessThan(36);
      }
    }
    expect([...counts].sort()).toEqual([2, 3]);
    expect(asteroidPieceSizes(25, mulberry32(1))).toEqual([]);
  });

  it("shooting a size-60 asteroid to pieces scores 40 and leaves its pieces with their own health", () => {
    const state = quietState();
    const random = mulberry32(5);
    state.asteroids = [];
    stepArcade(state, NO_INPUT, random);
    const target = { x: state.ship.position.x, y: state.ship.position.y - 120 };
    state.asteroids.push({
      id: 99, position: target, velocity: { x: 0, y: 0 }, size: 60, rotation: 0, rotationSpeed: 0,
      health: 1, maxHealth: 4, outline: [],
    });
    state.shields = 3;
    const fire = { ...NO_INPUT, fire: true };
    for (let i = 0; i < 12 && state.asteroids.some((a) => a.id === 99); i++) stepArcade(state, fire, random);
    expect(state.asteroids.some((a) => a.id === 99)).toBe(false);
    expect(state.score).toBe(40);
    const pieces = state.asteroids.filter((a) => a.id !== 99 && a.size >= 24 && a.size < 36);
    expect(pieces.length).toBeGreaterThanOrEqual(2);
    for (const piece of pieces) expect(piece.health).toBe(Math.ceil(piece.size / 15));
  });

  it("a new game has 5 lives, a centred ship facing up and 5 asteroids outside the field", () => {
    const state = newArcadeState(FIELD, mulberry32(9));
    expect(state.lives).toBe(5);
    expect(state.ship.rotation).toBe(-90);
    expect(state.ship.position).toEqual({ x: 400, y: 300 });
    expect(state.asteroids).toHaveLength(5);
    for (const a of state.asteroids) {
      expect(a.size).toBeGreaterThanOrEqual(20);
      expect(a.size).toBeLessThanOrEqual(60);
      const outside = a.position.x < 0 || a.position.x > 800 || a.position.y < 0 || a.position.y > 600;
      expect(outside).toBe(true);
    }
  });
});

describe("commands", () => {
  it.each([
    [" bossrush ", "bossRush"], ["rush", "bossRush"], ["unlock", "unlock"], ["Help", "cheatList"],
    ["boss", "bossJump"], ["bossrushx", "unknown"], ["", "unknown"],
  ])("%j reads as %s", (text, kind) => {
    expect(parseArcadeCommand(text).kind).toBe(kind);
  });

  it("boss rush gives every weapon ability and 3 shields, then opponents one after another until complete", () => {
    const state = quietState();
    const random = mulberry32(4);
    applyArcadeCommand(state, " bossrush ", random);
    expect(state.phase).toBe("bossRushSelect");
    expect(state.shields).toBe(3);
    expect(state.upgrades).toMatchObject({
      warpDrive: 1, gravityWell: 2, mineLayer: 2, laserBeam: 1, homingMissiles: 1, tractorBeam: 1, shieldCapacity: 2,
    });
    const types = ["eye", "serpent", "split", "shield", "beam", "twin"] as const;
    types.forEach((type, i) => {
      chooseBossRushOpponent(state, type);
      expect(state.phase).toBe("playing");
      state.lives = 3;
      for (const boss of state.bosses) boss.health = 0;
      runFrames(state, 30, i);
      expect(state.lives).toBe(4);
    });
    expect(state.phase).toBe("bossRushComplete");
    expect(state.banner).toBe("BOSS RUSH COMPLETE!");
  });

  it("UNLOCK gives the weapon upgrades, shield capacity 2 and 3 shields", () => {
    const state = quietState();
    applyArcadeCommand(state, "UNLOCK", mulberry32(1));
    expect(state.upgrades).toMatchObject({
      warpDrive: 1, gravityWell: 3, mineLayer: 3, laserBeam: 1, homingMissiles: 1, tractorBeam: 1, shieldCapacity: 2,
      thrust: 0,
    });
    expect(state.shields).toBe(3);
  });
});

describe("frame pacing and hits", () => {
  it("runs the same number of game frames at 30, 60 and 144 Hz display rates", () => {
    for (const hz of [30, 60, 144]) {
      const state = quietState();
      let carried = 0;
      for (let i = 0; i < hz; i++) carried = advanceArcade(state, carried, 1000 / hz, NO_INPUT, mulberry32(1));
      expect(Math.abs(state.frame - 60)).toBeLessThanOrEqual(1);
    }
  });

  it("a long stall runs a bounded number of frames", () => {
    const state = quietState();
    advanceArcade(state, 0, 10_000, NO_INPUT, mulberry32(1));
    expect(state.frame).toBe(6);
    expect(ARCADE_FRAME_MS).toBeCloseTo(16.667, 2);
  });

  it("a shield absorbs a hit, then each hit costs a life until GAME OVER", () => {
    const state = quietState();
    state.shields = 1;
    const rock = {
      id: 1, position: { ...state.ship.position }, velocity: { x: 0, y: 0 }, size: 20, rotation: 0, rotationSpeed: 0,
      health: 99, maxHealth: 2, outline: [],
    };
    state.asteroids = [rock];
    runFrames(state, 1);
    expect([state.shields, state.lives, state.invulnerable]).toEqual([0, 5, 60]);
    runFrames(state, 60);
    expect(state.lives).toBe(5);
    for (let i = 0; i < 5; i++) {
      rock.position = { ...state.ship.position };
      runFrames(state, 121);
    }
    expect(state.lives).toBe(0);
    expect(state.phase).toBe("gameOver");
  });

  it("the autopilot flies until the user takes control", () => {
    const state = newArcadeState(FIELD, mulberry32(7));
    const random = mulberry32(8);
    for (let i = 0; i < 120; i++) stepArcade(state, NO_INPUT, random);
    expect(state.shotsFired).toBeGreaterThan(0);
    stepArcade(state, { ...NO_INPUT, takeControl: true }, random);
    const shots = state.shotsFired;
    for (let i = 0; i < 60; i++) stepArcade(state, NO_INPUT, random);
    expect(state.autopilot).toBe(false);
    expect(state.shotsFired).toBe(shots);
  });
});

describe("level-up choices", () => {
  it("offers 3 upgrades not at their maximum, and with all at their maximum play goes on", () => {
    const state = quietState();
    state.upgrades.thrust = 5;
    state.level = 1;
    state.score = 1000;
    runFrames(state, 90);
    expect(state.phase).toBe("upgradeChoice");
    expect(state.upgradeOffer.stat).toHaveLength(3);
    expect(state.upgradeOffer.stat.map((u) => u.type)).not.toContain("thrust");

    const maxed = quietState();
    for (const info of [...STAT_UPGRADES, ...WEAPON_UPGRADES]) maxed.upgrades[info.type] = info.maxLevel;
    maxed.score = 1000;
    runFrames(maxed, 90);
    expect(maxed.phase).toBe("playing");
  });

  it("a killed boss in normal play scores 1000 × boss level and offers one stat and one weapon upgrade", () => {
    const state = quietState();
    state.score = 10000;
    state.level = 5;
    applyArcadeCommand(state, "eye", mulberry32(1));
    state.bosses[0].health = 0;
    runFrames(state, 90);
    expect(state.score).toBe(11000);
    expect(state.phase).toBe("bossBonus");
    expect(state.upgradeOffer.stat).toHaveLength(3);
    expect(state.upgradeOffer.weapon).toHaveLength(3);
    takeUpgrades(state, [state.upgradeOffer.stat[0], state.upgradeOffer.weapon[0]]);
    expect(state.phase).toBe("playing");
  });
});
