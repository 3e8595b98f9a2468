import { describe, expect, it } from "vitest";
import golden from "./botFight.golden.json";
import { runFight } from "./botFight";

describe("seeded offline bot fight", () => {
  it("60 s of four AI bots: they move, fire and die, and every frame hashes as recorded", () => {
    const run = runFight();
    const bots = run.world.dummies.list;
    expect(bots).toHaveLength(4);
    expect(run.shots).toBeGreaterThan(20);
    expect(bots.reduce((s, d) => s + d.deaths, 0)).toBeGreaterThan(0);
    expect({ hash: run.hash, samples: run.samples }).toEqual(golden);
  });
});
