import { describe, expect, it } from "vitest";
import { createBody, vehicleParams } from "../game/physics";
import { driveProfileLine, driveProfileOf, predictStates } from "./driveProfile";

describe("the drive profile", () => {
  it("reaches a top speed and brakes over a short distance; a stronger reverse thrust stops sooner", () => {
    const plain = driveProfileOf(vehicleParams());
    expect(plain.topSpeed).toBeGreaterThan(0);
    expect(plain.stopDistance).toBeGreaterThanOrEqual(1);
    expect(plain.strafe).toBe(vehicleParams().strafeThrust > 0);
    const hardBrake = driveProfileOf(vehicleParams({ backwardThrust: 400 }));
    expect(hardBrake.topSpeed).toBe(plain.topSpeed);
    expect(hardBrake.stopDistance).toBeLessThan(plain.stopDistance);
    expect(driveProfileLine({ topSpeed: 2400, stopDistance: 87, strafe: true })).toBe("[drive] profile: topSpeed=2400vx stopDist=87px strafe=true");
  });

  it("predicts every second state and the last, without moving the bot itself", () => {
    const body = createBody(100, 100);
    const states = predictStates(body, { forward: true, aimWorldX: 100, aimWorldY: -1000 }, 5, vehicleParams(), null, 0);
    expect(states).toHaveLength(3);
    expect(states[2].y).toBeLessThan(100);
    expect(body.y).toBe(100);
  });
});
