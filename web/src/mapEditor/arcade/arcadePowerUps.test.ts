import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { bossAttack, powerUpSecondsLeft } from "./arcadePowerUps";
import { NO_INPUT, newArcadeState, spawnBoss, stepArcade } from "./arcadeStep";

const FIELD = { width: 960, height: 600 };

function quietField(seed = 3) {
  const state = newArcadeState(FIELD, mulberry32(seed));
  state.asteroids = [];
  state.autopilot = false;
  return state;
}

describe("arcade power-ups", () => {
  it.each([
    ["spreadshot", 3],
    ["rapidfire", 1],
  ] as const)("%s picked up: each trigger pull fires %d bullets", (type, perShot) => {
    const state = quietField();
    const random = mulberry32(1);
    state.powerUps.push({ type, position: { ...state.ship.position }, life: 600 });
    stepArcade(state, NO_INPUT, random);
    expect(state.activePowerUps[type]).toBeGreaterThan(0);
    expect(state.powerUps).toHaveLength(0);
    stepArcade(state, { ...NO_INPUT, fire: true }, random);
    expect(state.shotsFired).toBe(perShot);
  });

  it("rapid fire halves the time between shots and the effect runs out", () => {
    const shots = (rapid: boolean) => {
      const state = quietField();
      const random = mulberry32(1);
      if (rapid) state.activePowerUps.rapidfire = 600;
      for (let i = 0; i < 60; i++) stepArcade(state, { ...NO_INPUT, fire: true }, random);
      return state.shotsFired;
    };
    expect(shots(true)).toBeGreaterThanOrEqual(2 * shots(false) - 1);
    const state = quietField();
    state.activePowerUps.speedboost = 2;
    stepArcade(state, NO_INPUT, mulberry32(1));
    stepArcade(state, NO_INPUT, mulberry32(1));
    expect(state.activePowerUps).toEqual({});
    expect(powerUpSecondsLeft(61)).toBe(2);
  });

  it("a shield power-up adds a shield charge; an untouched one leaves after 600 frames", () => {
    const state = quietField();
    const random = mulberry32(1);
    state.powerUps.push({ type: "shield", position: { ...state.ship.position }, life: 600 }, { type: "rapidfire", position: { x: 5, y: 5 }, life: 2 });
    stepArcade(state, NO_INPUT, random);
    stepArcade(state, NO_INPUT, random);
    expect(state.shields).toBe(1);
    expect(state.powerUps).toHaveLength(0);
  });
});

describe("boss attacks", () => {
  it.each([
    ["eye", "EYE", 3],
    ["serpent", "SERPENT", 6],
    ["shield", "GUARDIAN", 8],
    ["beam", "SOLAR", 5],
    ["twin", "AEGIS", 4],
    ["twin", "FURY", 3],
  ] as const)("%s (%s) fires %d bullets an attack", (type, name, count) => {
    expect(bossAttack(type, name, { x: 0, y: 0 }, { x: 100, y: 0 }, 0)).toHaveLength(count);
  });

  it("a boss attacks when its cooldown runs out, and its bullets cost the ship a shield", () => {
    const state = quietField();
    const random = mulberry32(2);
    state.shields = 1;
    spawnBoss(state, "eye", 1);
    state.bosses[0]!.position = { x: state.ship.position.x, y: state.ship.position.y - 250 };
    let fired = false;
    for (let i = 0; i < 200 && state.shields === 1; i++) {
      stepArcade(state, NO_INPUT, random);
      fired ||= state.bossBullets.length > 0;
    }
    expect(fired).toBe(true);
    expect(state.shields).toBe(0);
    expect(state.lives).toBe(5);
  });
});
