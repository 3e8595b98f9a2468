import { describe, expect, it } from "vitest";
import golden from "./golden.json";
import { createSimWorld, goldenLevel, goldenRun, hashState, simStep } from "./simulation";

describe("fixed-step simulation", () => {
  it("gives the recorded per-tick hash for the scripted run (the browser suite checks the same value)", () => {
    expect(goldenRun(golden.ticks, golden.bodies, golden.seed)).toBe(golden.hash);
  });

  it("depends on the seed and on every tick", () => {
    expect(goldenRun(300, 4, 1)).not.toBe(goldenRun(300, 4, 2));
    expect(goldenRun(300, 4, 1)).not.toBe(goldenRun(301, 4, 1));
  });

  it("moves bodies and flies projectiles under the script", () => {
    const w = createSimWorld({ level: goldenLevel(), bodies: 3, seed: 5 });
    const start = w.bodies.map((b) => [b.x, b.y]);
    let most = 0;
    for (let t = 0; t < 400; t++) {
      simStep(w);
      most = Math.max(most, w.projectiles.projectiles.length);
    }
    expect(w.bodies.some((b, i) => Math.hypot(b.x - start[i][0], b.y - start[i][1]) > 20)).toBe(true);
    expect(most).toBeGreaterThan(0);
    expect(Number.isInteger(hashState(w, 0))).toBe(true);
  });
});
