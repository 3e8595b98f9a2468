import { describe, expect, it } from "vitest";
import { currentCaution, personalityTuning, retreatReason, retreatRule, traitLerp, type RetreatSituation } from "./personalityRules";

const traits = (caution: number, extra: Partial<Record<string, number>> = {}) => ({ aggression: 0.5, caution, teamplay: 0.5, focus: 0.5, patience: 0.5, ...extra });
const aimer = (distance: number, health = 100) => ({ distance, health, aimsAtBot: true });
const situations: [string, RetreatSituation][] = [
  ["nearly dead under fire", { healthFraction: 0.01, health: 1, bounty: 0, foes: [aimer(200)], allies: 0 }],
  ["five against none", { healthFraction: 1, health: 100, bounty: 0, foes: [1, 2, 3, 4, 5].map((i) => aimer(100 * i)), allies: 0 }],
  ["a rich bounty and a stronger foe close by", { healthFraction: 0.5, health: 50, bounty: 20000, foes: [aimer(100, 500)], allies: 0 }],
];

describe("personality rules", () => {
  it.each(situations)("caution 0.2 never retreats: %s", (_name, situation) => {
    expect(retreatRule(traits(0.2))).toBeNull();
    expect(retreatReason(retreatRule(traits(0.2)), situation)).toBeNull();
  });

  it.each([
    [1, situations[0][1], "low-hp 1%"],
    [0.25, situations[0][1], "low-hp 1%"],
    [0.6, situations[1][1], "outnumbered 5v0"],
    [0.6, { ...situations[1][1], foes: situations[1][1].foes.slice(0, 2), allies: 1 }, null],
    [0.4, { ...situations[1][1], foes: situations[1][1].foes.slice(0, 2) }, null],
    [0.6, { ...situations[2][1], healthFraction: 0.9 }, "protect-bounty 20000"],
    [0.5, { ...situations[2][1], healthFraction: 0.9 }, null],
  ])("caution %s retreats for the right reason", (caution, situation, reason) => {
    expect(retreatReason(retreatRule(traits(caution)), situation)).toBe(reason);
  });

  it("a low-health bot no one aims at holds on", () => {
    expect(retreatReason(retreatRule(traits(1)), { ...situations[0][1], foes: [{ distance: 100, health: 1, aimsAtBot: false }] })).toBeNull();
  });

  it("derives its tuning from the traits", () => {
    expect([traitLerp(0, 0.8, 1.25), traitLerp(0.5, 0.8, 1.25), traitLerp(1, 0.8, 1.25)]).toEqual([0.8, 1, 1.25]);
    const keen = personalityTuning(traits(0.3, { aggression: 1, focus: 1, teamplay: 1 }));
    expect(keen).toMatchObject({ engageRangeMul: 1.25, chaseMul: 1.2, strafeOrbit: 0, regroups: true });
    expect(keen.finishBias).toBeCloseTo(0.56);
    expect(keen.switchMargin).toBeCloseTo(0.42);
    expect(keen.squadFocusMul).toBeCloseTo(0.55);
    expect(keen.medicPriority).toBeCloseTo(0.69);
    const loose = personalityTuning(traits(0.3, { focus: 0, teamplay: 0 }));
    expect([loose.switchMargin, loose.squadFocusMul, loose.regroups]).toEqual([0.84, 1, false]);
    expect(loose.finishBias).toBeCloseTo(0.175);
  });

  it("grows caution with lost health and bad odds, never below the crown's", () => {
    expect(currentCaution(0.5, 0, 0.2, 0, 0)).toBeCloseTo(0.4);
    expect(currentCaution(0.5, 0, 1, 4, 0)).toBeCloseTo(0.5);
    expect(currentCaution(0.5, 0.9, 1, 0, 0)).toBe(0.9);
  });
});
