import { describe, expect, it } from "vitest";
import { createNarrator, intentSummary, narrate } from "./narration";

describe("a bot thinking aloud", () => {
  it.each<[string, boolean, boolean, string]>([
    ["engage Rival[7] hp=40 d=312 | aim", true, false, "🔫 Rival d312 FIRE!"],
    ["engage Rival[7] hp=40 d=312", false, true, "👁 Rival d312"],
    ["RETREAT low hp", false, true, "🏃 retreating"],
    ["seek medic", false, true, "➕ healing"],
    ["pinned at wall", false, true, "…stuck"],
    ["operate portal #4", false, true, "🌀 warping"],
    ["carry flag home", false, true, "🚩 to flag"],
    ["wander", true, true, "🔫 firing"],
    ["wander", false, true, "🚶 moving"],
    ["  hold the doorway while the team pushes through | x", false, false, "hold the doorway while the team push"],
    ["", false, false, "🤔 thinking"],
  ])("%s (firing %s, moving %s) reads %s", (debug, firing, moving, line) => {
    expect(intentSummary(debug, firing, moving)).toBe(line);
  });

  it("announces a weapon switch, says a summary at most every 3 s, never a routine one, and no line twice within 20 s", () => {
    const n = createNarrator();
    let weapon = { id: 1, name: "Rifle" };
    const say = (t: number, debug: string) => narrate(n, t, weapon, debug, false, false);
    expect(say(0, "guard")).toBe("guard");
    expect(say(1000, "hold")).toBe(null);
    weapon = { id: 2, name: "Cannon" };
    expect(say(1500, "hold")).toBe("🔫→ Cannon");
    expect(say(1600, "hold")).toBe(null);
    expect(say(3000, "mv=1,2")).toBe(null);
    expect(say(3000, "no route found")).toBe(null);
    expect(say(3000, "guard")).toBe(null);
    expect(say(3100, "hold")).toBe("hold");
    expect(say(20000, "guard")).toBe("guard");
  });
});
