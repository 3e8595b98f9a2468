import { describe, expect, it } from "vitest";
import { newVehicleAnim, updateVehicleFrame, VehicleMode } from "./vehicleFrames";

describe("vehicle animation frames", () => {
  it("jetpack thrust ramps up over 490 ms and back down after release", () => {
    const s = newVehicleAnim();
    const step = (dt: number, thrust: boolean) => updateVehicleFrame(s, { mode: VehicleMode.Jetpack, columns: 10, animTime: 0, dtMs: dt, heading: 0, thrust });
    expect(step(0, false)).toBe(0);
    expect(step(0, true)).toBe(0);
    expect(step(250, true)).toBe(5);
    expect(step(240, true)).toBe(9);
    expect(step(1000, true)).toBe(9);
    expect(step(0, false)).toBe(9);
    expect(step(250, false)).toBe(4);
    expect(step(240, false)).toBe(0);
  });

  it("walking frames advance with distance, run backwards when moving backwards, hold when still", () => {
    const s = newVehicleAnim();
    const walk = (x: number) => updateVehicleFrame(s, { mode: VehicleMode.Man, columns: 8, animTime: 100, dtMs: 16, heading: 0, x, y: 0 });
    expect(walk(0)).toBe(0);
    // P / animTime = 80 per pixel: 12.5 px per frame
    expect(walk(25)).toBe(2);
    expect(walk(25)).toBe(2);
    expect(walk(50)).toBe(4);
    expect(walk(25)).toBe(2);
    expect(walk(0)).toBe(0);
    expect(walk(-12.5)).toBe(7);
  });

  it("hoverboard leans toward the side of the input and centres without input", () => {
    const s = newVehicleAnim();
    const lean = (vx: number, vy: number, dt = 100) => updateVehicleFrame(s, { mode: VehicleMode.Hoverboard, columns: 9, animTime: 0, dtMs: dt, heading: 0, inputVx: vx, inputVy: vy });
    expect(lean(0, 0)).toBe(4);
    // heading 0, input straight down → sin(−π/2) → target −999 → leans to the high frames
    expect(lean(0, 20000)).toBe(8);
    expect(s.lean).toBe(-999);
    expect(lean(0, 0, 20)).toBe(6);
    expect(lean(0, 0)).toBe(4);
    expect(lean(0, -5000)).toBe(2);
  });

  it("time-based frames and the clamp", () => {
    const s = newVehicleAnim();
    const f = (dt: number, columns: number, animTime: number) => updateVehicleFrame(s, { mode: 0, columns, animTime, dtMs: dt, heading: 0 });
    expect(f(500, 4, 100)).toBe(2);
    expect(f(500, 4, 100)).toBe(0);
    expect(f(100, 1, 100)).toBe(0);
    expect(f(100, 4, 0)).toBe(0);
    expect(f(NaN, 0, 100)).toBe(0);
  });
});
