import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { NO_ABILITY_INPUT, type AbilityInput } from "./arcadeAbilities";
import { makeAsteroid, type UpgradeLevels } from "./arcadeRules";
import { NO_INPUT, applyArcadeCommand, newArcadeState, stepArcade, type ArcadeState } from "./arcadeStep";

const FIELD = { width: 800, height: 600 };

/** A field without asteroids, flown by hand, the ship at the centre facing up. */
function quiet(upgrades: Partial<UpgradeLevels> = {}): ArcadeState {
  const state = newArcadeState(FIELD, mulberry32(1));
  state.asteroids = [];
  state.autopilot = false;
  Object.assign(state.upgrades, upgrades);
  state.abilities.wellsLeft = state.upgrades.gravityWell;
  return state;
}

function press(state: ArcadeState, keys: Partial<AbilityInput>, frames = 1): void {
  const random = mulberry32(3);
  for (let i = 0; i < frames; i++) stepArcade(state, { ...NO_INPUT, abilities: { ...NO_ABILITY_INPUT, ...keys } }, random);
}

const idle = (state: ArcadeState, frames: number) => press(state, {}, frames);

function rock(state: ArcadeState, x: number, y: number, size = 30, velocity = { x: 0, y: 0 }) {
  const asteroid = makeAsteroid(state.nextId++, { x, y }, velocity, size, mulberry32(5));
  state.asteroids.push(asteroid);
  return asteroid;
}

describe("arcade weapon abilities", () => {
  it("do nothing until their upgrade is taken", () => {
    const state = quiet();
    const target = rock(state, 400, 200);
    press(state, { gravityWell: true, mine: true, missile: true, laser: true, tractor: true }, 12);
    expect(state.abilities).toMatchObject({ wells: [], mines: [], missiles: [], laserOn: false, tractorOn: false });
    expect(target.health).toBe(target.maxHealth);
    press(state, { warpTap: true });
    press(state, { warpTap: true });
    expect(state.ship.position).toEqual({ x: 400, y: 300 });
  });

  it("warp drive jumps 150 ahead on a double tap of W within 15 frames, not on slower taps, then cools down", () => {
    const state = quiet({ warpDrive: 1 });
    press(state, { warpTap: true });
    idle(state, 20);
    press(state, { warpTap: true });
    expect(state.ship.position.y).toBeCloseTo(300);
    idle(state, 5);
    press(state, { warpTap: true });
    expect(state.ship.position.y).toBeCloseTo(150);
    expect(state.invulnerable).toBeGreaterThan(0);
    press(state, { warpTap: true });
    press(state, { warpTap: true });
    expect(state.ship.position.y).toBeCloseTo(150);
  });

  it("gravity wells are uses per level: two uses, refilled at the next level, and they pull asteroids in", () => {
    const state = quiet({ gravityWell: 2 });
    const far = rock(state, 550, 300, 20);
    for (let i = 0; i < 3; i++) press(state, { gravityWell: true });
    expect(state.abilities.wells).toHaveLength(2);
    expect(state.abilities.wellsLeft).toBe(0);
    idle(state, 20);
    expect(far.velocity.x).toBeLessThan(0);
    state.score = 1000;
    idle(state, 1);
    expect(state.abilities.wellsLeft).toBe(2);
  });

  it("mines: at most the upgrade level at once, and an asteroid running into one is blown apart", () => {
    const state = quiet({ mineLayer: 2 });
    press(state, { mine: true });
    state.ship.position.x = 200;
    press(state, { mine: true });
    press(state, { mine: true });
    expect(state.abilities.mines).toHaveLength(2);
    rock(state, 400, 380, 30, { x: 0, y: -2 });
    idle(state, 40);
    expect(state.abilities.mines).toHaveLength(1);
    expect(state.asteroidsDestroyed).toBe(1);
    expect(state.score).toBe(20);
  });

  it("the held laser wears down what lies ahead of the ship every 6 frames, not what lies behind", () => {
    const state = quiet({ laserBeam: 1 });
    const ahead = rock(state, 400, 100, 60);
    const behind = rock(state, 400, 500, 60);
    press(state, { laser: true }, 12);
    expect(state.abilities.laserOn).toBe(true);
    expect(ahead.maxHealth - ahead.health).toBe(2);
    expect(behind.health).toBe(behind.maxHealth);
    idle(state, 1);
    expect(state.abilities.laserOn).toBe(false);
  });

  it("a homing missile turns toward an asteroid off to the side and hits it for 3", () => {
    const state = quiet({ homingMissiles: 1 });
    const target = rock(state, 560, 260, 60);
    press(state, { missile: true });
    press(state, { missile: true });
    expect(state.abilities.missiles).toHaveLength(1);
    idle(state, 60);
    expect(state.abilities.missiles).toHaveLength(0);
    expect(target.maxHealth - target.health).toBe(3);
  });

  it("the tractor beam pulls a power-up within reach to the ship, where it is taken", () => {
    const state = quiet({ tractorBeam: 1 });
    state.powerUps.push({ type: "rapidfire", position: { x: 600, y: 300 }, life: 600 } as ArcadeState["powerUps"][number]);
    press(state, { tractor: true }, 60);
    expect(state.powerUps).toHaveLength(0);
    expect(state.activePowerUps.rapidfire).toBeGreaterThan(0);
  });

  it("UNLOCK makes every ability usable at once", () => {
    const state = quiet();
    applyArcadeCommand(state, "unlock", mulberry32(1));
    press(state, { gravityWell: true, mine: true, missile: true, laser: true, tractor: true });
    expect(state.abilities.wells).toHaveLength(1);
    expect(state.abilities.mines).toHaveLength(1);
    expect(state.abilities.missiles).toHaveLength(1);
    expect(state.abilities).toMatchObject({ laserOn: true, tractorOn: true, wellsLeft: 2 });
  });
});
