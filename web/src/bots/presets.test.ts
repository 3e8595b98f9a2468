import { describe, expect, it } from "vitest";
import { BOT_PRESETS, botPreset, suggestPresetFor } from "./presets";

describe("bot presets", () => {
  it("list the five presets with their counts and what they suit", () => {
    const rows = BOT_PRESETS.map((p) => [p.id, p.label, p.defaultCount, p.minCount, p.needsFlags, p.suitedLabel, p.suggestable]);
    expect(rows).toEqual([
      ["arbiter-chaos", "Chaos Battle", 8, null, false, null, true],
      ["hunt", "Street Fight", 4, null, false, null, true],
      ["ovd", "Offense vs Defense", 10, 4, true, "CTF", true],
      ["triple-threat", "Triple Threat", 10, 2, false, "USL", false],
      ["usl", "USL Match", 10, 2, false, "USL", true],
    ]);
    expect(botPreset("ovd")!.suitedTo!.test("Capture the Flag (CTF)")).toBe(true);
    expect(botPreset("usl")!.suitedTo!.test("usl league")).toBe(true);
    expect(botPreset("nope")).toBeUndefined();
  });

  it.each([
    ["Capture the Flag (CTF)", "ovd"],
    ["ctf", "ovd"],
    ["USL league", "usl"],
    ["usl ctf", "usl"],
    ["Deathmatch", null],
    ["", null],
  ])("suggest for the game type %j: %s (triple threat never)", (gameType, expected) => {
    expect(suggestPresetFor(gameType)).toBe(expected);
  });
});
