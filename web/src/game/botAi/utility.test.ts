import { describe, expect, it } from "vitest";
import { appliedIntent, evaluateUtility, type UtilityInputs } from "./utility";

const base = (over: Partial<UtilityInputs> = {}): UtilityInputs => ({
  now: 1000, hp: 1, energy: 1, ammo: 1, recentDamage: false, medic: false, enemies: [], alliesNear600: 0, enemiesNear500: 0,
  alliesNear300: 0, wallNear: false, pickupNear: false, pickupDistance: Infinity, alert: false, weapon: { slot: 2, idealRange: 300, range: 460, hasAmmo: true },
  woundedAlly: null, ...over,
});
const oneEnemyAtIdeal = { enemies: [{ idx: 4, distance: 300, hpFraction: 1 }], enemiesNear500: 1 };

describe("utility AI", () => {
  it("at hp 0.1 with one enemy at the ideal range, flee 0.714 wins and queues a priority-90 flee for 3000 ms", () => {
    const a = evaluateUtility(base({ hp: 0.1, ...oneEnemyAtIdeal }));
    expect(a.intent.action).toBe("flee");
    expect(a.scores.flee).toBeCloseTo(0.714, 3);
    expect(a.intent).toMatchObject({ aggressionMod: 0, combatStyleOverride: "holdAngles", preferredRange: 9999 });
    expect(a.order).toMatchObject({ type: "flee", priority: 90, issuedAt: 1000, expiresAt: 4000 });
  });

  it.each([
    ["healthy at the ideal range engages with the best slot", base(oneEnemyAtIdeal), "engage"],
    ["no enemy and no alert patrols", base(), "patrol"],
    ["far outside the ideal range repositions", base({ enemies: [{ idx: 1, distance: 1200, hpFraction: 1 }], enemiesNear500: 0 }), "reposition"],
    ["an empty medic's wounded neighbour is healed", base({ medic: true, woundedAlly: { idx: 3, hpFraction: 0.1, distance: 50 } }), "heal_ally"],
    ["out of ammunition with a far pickup resupplies", base({ ammo: 0.04, pickupNear: true, pickupDistance: 300, weapon: null }), "resupply"],
  ])("%s", (_name, inputs, action) => {
    expect(evaluateUtility(inputs).intent.action).toBe(action);
  });

  it("engage targets a much weaker enemy within 1.2 x range and pushes with the advantage", () => {
    const a = evaluateUtility(base({
      enemies: [{ idx: 1, distance: 300, hpFraction: 1 }, { idx: 2, distance: 540, hpFraction: 0.5 }],
      enemiesNear500: 1, alliesNear300: 2,
    }));
    expect(a.intent).toMatchObject({ action: "engage", preferredSlot: 2, targetOverride: 2, combatStyleOverride: "push", aggressionMod: 1.4 });
    expect(a.order).toBeNull();
    const far = evaluateUtility(base({ enemies: [{ idx: 1, distance: 300, hpFraction: 1 }, { idx: 3, distance: 600, hpFraction: 0.1 }], enemiesNear500: 1 }));
    expect(far.intent.targetOverride).toBe(-2);
  });

  it("a weak flee (confidence at most 0.6) queues no order; low confidence applies nothing", () => {
    const a = evaluateUtility(base({ hp: 0.15, ...oneEnemyAtIdeal }));
    expect(a.intent.action).toBe("flee");
    expect(a.intent.confidence).toBeLessThanOrEqual(0.6);
    expect(a.order).toBeNull();
    expect(appliedIntent({ ...a.intent, confidence: 0.45 })).toEqual({ aggression: 0, style: null, slot: -1 });
    expect(appliedIntent({ ...a.intent, confidence: 0.35 })).toEqual({ aggression: null, style: null, slot: -1 });
  });
});
