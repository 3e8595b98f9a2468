import { describe, expect, it } from "vitest";
import type { IncomingProjectile } from "../brainSeam";
import { arbiterBrain } from "./arbiterBrain";
import { dodgeStep, freshDodge, freshMedic, freshThreat, medicStep, threatStep } from "./reactions";
import { observation, player, rifle } from "./testing/observation";

const half = () => 0.5;
// Direction 120 points down the screen, at the bot at (0, 0) from (0, -300).
const aimer = (fields = {}) => player(7, 0, -300, { direction: 120, ...fields });

function shot(fields: Partial<IncomingProjectile> = {}): IncomingProjectile {
  return { itemId: 3, timeToImpactMs: 400, missDistance: 5, corridor: 60, damageRadius: 0, x: -300, y: 10, vx: 1000, vy: 0, firerPlayerId: 7, firerVehicleId: 0, ...fields };
}

describe("dodging", () => {
  it("evades an enemy aiming at it only after 400 − 280 × skill ms, and not one looking away", () => {
    const s = freshDodge();
    expect(dodgeStep(s, observation({ nowMs: 1000, enemies: [aimer()] }), 0.5, half)).toBeNull();
    expect(dodgeStep(s, observation({ nowMs: 1250, enemies: [aimer()] }), 0.5, half)).toBeNull();
    const evading = dodgeStep(s, observation({ nowMs: 1260, enemies: [aimer()] }), 0.5, half)!;
    expect(evading.evadingAimer?.id).toBe(7);
    expect(evading.keys.strafeLeft || evading.keys.strafeRight).toBe(true);
    expect(dodgeStep(freshDodge(), observation({ nowMs: 5000, enemies: [aimer({ direction: 0 })] }), 0, half)).toBeNull();
  });

  it("side-steps a close shot after its reaction time, away from the shot's line, longer against a stream", () => {
    const s = freshDodge();
    // The shot flies along +x just below the bot (y = 10): the bot steps up (direction 0).
    expect(dodgeStep(s, observation({ nowMs: 1000, incomingFire: [shot()] }), 1, half)).toBeNull();
    const step = dodgeStep(s, observation({ nowMs: 1110, incomingFire: [shot()] }), 1, half)!;
    expect(step.keys).toEqual({ forward: true });
    expect(step.urgency).toBeCloseTo(0.6, 9);
    expect(s.stepUntilMs).toBe(1110 + 260);
    const stream = freshDodge();
    dodgeStep(stream, observation({ nowMs: 0, incomingFire: [shot(), shot(), shot()] }), 1, half);
    dodgeStep(stream, observation({ nowMs: 110, incomingFire: [shot(), shot(), shot()] }), 1, half);
    expect(stream.stepUntilMs).toBe(610);
    // Shots that miss by more than their corridor are left alone.
    expect(dodgeStep(freshDodge(), observation({ nowMs: 5000, incomingFire: [shot({ missDistance: 80 })] }), 1, half)).toBeNull();
  });
});

describe("unseen fire", () => {
  it("strafes forward in 1100 ms bursts with 800 ms rests while hit from out of sight", () => {
    const s = freshThreat();
    const hit = (nowMs: number) => observation({ nowMs, lastHit: { ms: 1000, firerPlayerId: 7, firerVehicleId: 0 }, enemies: [player(7, 500, 0, { health: 0 })] });
    expect(threatStep(s, hit(1100), half)?.keys.forward).toBe(true);
    expect(threatStep(s, hit(2199), half)).not.toBeNull();
    expect(threatStep(s, hit(2250), half)).toBeNull();
    // The hit is 1500 ms old at 2500: nothing more to answer.
    expect(threatStep(s, hit(2501), half)).toBeNull();
    // A visible firer is the engage behaviour's business.
    expect(threatStep(freshThreat(), observation({ nowMs: 1100, lastHit: { ms: 1000, firerPlayerId: 7, firerVehicleId: 0 }, enemies: [player(7, 500, 0)] }), half)).toBeNull();
  });
});

describe("healing", () => {
  const healer = rifle({ itemId: 40, hp: -50, effectiveRange: 200, prefireDelay: 10, fireDelay: 20 });

  it("aims at a wounded ally in reach, waits the prefire time plus 60 ms, then uses the item once per fire delay", () => {
    const s = freshMedic();
    const wounded = player(3, 100, 0, { team: 1, health: 60, maxHealth: 100 });
    const at = (nowMs: number, fields = {}) => observation({ nowMs, healItem: healer, allies: [wounded], ...fields });
    expect(medicStep(s, at(1000), healer)).toEqual({ aimWorldX: 100, aimWorldY: 0, debug: "heal p3" });
    expect(medicStep(s, at(1159), healer)?.useItem).toBeUndefined();
    expect(medicStep(s, at(1160), healer)?.useItem).toBe(40);
    expect(medicStep(s, at(1300), healer)).toBeNull();
    // An enemy close by, an ally missing too little, or one beyond 90 % of the range: no heal.
    expect(medicStep(freshMedic(), at(5000, { enemies: [player(9, 400, 0)] }), healer)).toBeNull();
    expect(medicStep(freshMedic(), at(5000, { allies: [player(3, 100, 0, { team: 1, health: 70, maxHealth: 100 })] }), healer)).toBeNull();
    expect(medicStep(freshMedic(), at(5000, { allies: [player(3, 181, 0, { team: 1, health: 10, maxHealth: 100 })] }), healer)).toBeNull();
  });

  it("wins the arbiter's channels over wandering and stands still to heal", () => {
    const brain = arbiterBrain("arbiter", { personality: null, aimSkill: 0.7 }, half);
    const o = observation({ nowMs: 1000, healItem: healer, allies: [player(3, 100, 0, { team: 1, health: 10, maxHealth: 100 })] });
    const intent = brain.decide(o);
    expect(intent.debug).toMatch(/^mv=medic\(0\.65\) aim=medic\(0\.65\) fire=medic\(0\.65\) use=medic\(0\.65\)/);
    expect(intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight).toBeFalsy();
  });
});
