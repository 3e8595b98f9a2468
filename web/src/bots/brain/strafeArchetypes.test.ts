import { describe, expect, it } from "vitest";
import { drawStrafeArchetype, pickStrafe, STRAFE_STYLES, strafeHoldMs, weaponClassOf } from "./strafeArchetypes";

const weapon = (effectiveRange: number, fields = {}) => ({ effectiveRange, prefireDelay: 0, movementCancelsPrefire: false, isLob: false, ...fields });

describe("duel strafe archetypes", () => {
  it("classes weapons by reach, charge and lob", () => {
    expect([weapon(100), weapon(400, { prefireDelay: 5, movementCancelsPrefire: true }), weapon(400, { isLob: true }), weapon(300), weapon(500), weapon(400)].map(weaponClassOf)).toEqual(["melee", "charge", "lob", "cqc", "long", "mid"]);
  });

  it("draws by class weight times the personality's taste, 0.15 for unlisted classes", () => {
    // Melee weights: rush 0.7, then 0.15 each for the other five (total 1.45).
    expect(drawStrafeArchetype("melee", {}, () => 0.4)).toBe("rush");
    expect(drawStrafeArchetype("melee", {}, () => 0.5)).toBe("burst-window");
    // A wildcard's taste for erratic moves the draw.
    expect(drawStrafeArchetype("melee", { erratic: 2.2, feint: 1.6 }, () => 0.99)).toBe("erratic");
  });

  it("redraws every 2.5 to 5.5 s, keeping the old archetype half of the time", () => {
    const p = { archetype: null as null | "rush", nextPickMs: 0 };
    const draws = [0, 0, 0.99];
    expect(pickStrafe(p, 0, "melee", {}, () => draws.shift() ?? 0)).toBe("rush");
    expect(p.nextPickMs).toBe(2500);
    expect(pickStrafe(p, 2000, "melee", {}, () => 0.99)).toBe("rush");
    // Due: the roll below 0.5 keeps it.
    expect(pickStrafe(p, 2500, "melee", {}, () => 0.2)).toBe("rush");
  });

  it("holds within the archetype's range, scaled by tempo", () => {
    const style = STRAFE_STYLES["long-poke"];
    for (const [a, b] of [[0.5, 0], [1e-9, 0], [0.999, 0.5]]) {
      const draws = [a, b];
      const hold = strafeHoldMs(style, 1, () => draws.shift()!);
      expect(hold).toBeGreaterThanOrEqual(800);
      expect(hold).toBeLessThanOrEqual(1900);
    }
    const draws = [0.5, 0.25];
    expect(strafeHoldMs(style, 2, () => draws.shift()!)).toBeCloseTo(2 * Math.sqrt(800 * 1900), 6);
  });
});
