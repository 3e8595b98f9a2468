import { describe, expect, it } from "vitest";
import { directDecide, directionTo, fireTolerance, keysToward } from "./directBrain";
import type { Observation, ObservedPlayer, ObservedWeapon } from "./brainSeam";

const weapon = { itemId: 77, effectiveRange: 400, maxAoeRadius: 0, ammo: 10 } as ObservedWeapon;
const enemy = (id: number, x: number, y: number, health = 100) => ({ id, alias: "", team: 2, vehicleTypeId: 1, x, y, vx: 0, vy: 0, direction: 0, health, maxHealth: 0, seenAtMs: 0 }) as ObservedPlayer;
function observation(over: Partial<Observation> = {}, direction = 60): Observation {
  return {
    nowMs: 0,
    self: { playerId: 1, x: 0, y: 0, vx: 0, vy: 0, direction, health: 100, maxHealth: 100, energy: 0, maxEnergy: 0, alive: true, bounty: 0, weight: 0, vehicleTypeId: 1, radius: 8, topSpeed: 2400 },
    enemies: [],
    allies: [],
    weapon,
    ...over,
  } as Observation;
}

describe("direct brain", () => {
  it("measures directions with 0 up and vertical distances at 0.7", () => {
    expect([directionTo(0, 0, 0, -10), directionTo(0, 0, 10, 0), directionTo(0, 0, 0, 10), directionTo(0, 0, -10, 0)].map(Math.round)).toEqual([0, 60, 120, 180]);
    expect(directionTo(0, 0, 10, 7)).toBeCloseTo(90);
  });

  it.each([
    [0, { forward: true }],
    [30, { forward: true, strafeRight: true }],
    [-60, { strafeLeft: true }],
    [100, { backward: true, strafeRight: true }],
    [119, { backward: true }],
  ])("a wanted direction %i off the heading gives %o", (off, keys) => {
    expect(keysToward(10, 10 + off)).toEqual(keys);
  });

  it("fires only aligned and within reach, at the nearest live enemy", () => {
    const near = observation({ enemies: [enemy(5, 1000, 0), enemy(6, 300, 0), enemy(7, 100, 0, 0)] });
    expect(near.enemies[1].id).toBe(6);
    const intent = directDecide(near);
    expect(intent).toMatchObject({ aimWorldX: 300, aimWorldY: 0, fire: true, fireWeaponId: 77 });
    expect(directDecide(observation({ enemies: [enemy(6, 300, 0)] }, 80)).fire).toBe(false);
    expect(directDecide(observation({ enemies: [enemy(6, 800, 0)] })).fire).toBe(false);
    expect(fireTolerance(10)).toBe(16);
    expect(fireTolerance(5000)).toBe(4);
  });

  it("spawns while dead and idles without targets", () => {
    expect(directDecide(observation({ self: { ...observation().self, alive: false } })).spawn).toBe(true);
    expect(directDecide(observation())).toEqual({ debug: "no objective targets" });
  });
});
