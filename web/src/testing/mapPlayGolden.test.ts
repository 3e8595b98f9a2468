import { describe, expect, it } from "vitest";
import golden from "./mapPlayGolden.golden.json";
import { runPlayGolden } from "./mapPlayGolden";

describe("scripted play-mode run", () => {
  it("drives, fires, throws, warps and is shot at, and every frame hashes as recorded", () => {
    const run = runPlayGolden();
    expect(run.shots).toBeGreaterThan(10);
    expect(run.warps).toBeGreaterThan(0);
    expect(run.energy).toBeLessThan(600);
    expect({ hash: run.hash, samples: run.samples }).toEqual(golden);
  });
});
