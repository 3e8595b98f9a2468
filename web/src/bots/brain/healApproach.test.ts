import { describe, expect, it } from "vitest";
import { freshHealApproach, healApproachStep } from "./healApproach";
import type { Observation } from "../brainSeam";
import { observation, player, rifle } from "./testing/observation";

// A heal of 50 in a 200 px reach: the bot stands within 140 px.
const healItem = rifle({ itemId: 40, hp: -50, effectiveRange: 200, ammo: 5 });
const hurt = (id: number, x: number, health: number, fields = {}) => player(id, x, 0, { team: 1, health, maxHealth: 100, ...fields });

describe("heal approach", () => {
  it("picks the nearest ally at half health or below within 900 px; walks to it, then holds in reach", () => {
    const s = freshHealApproach();
    const step = healApproachStep(s, observation({ healItem, allies: [hurt(3, 700, 40), hurt(4, 500, 50), hurt(5, 300, 51), hurt(6, 901, 10)] }));
    expect([step?.kind, step?.patient.id]).toEqual(["approach", 4]);
    expect(healApproachStep(s, observation({ nowMs: 500, healItem, allies: [hurt(4, 140, 50)] }))?.kind).toBe("hold");
    // An ally of unknown maximum health counts as having 100.
    expect(healApproachStep(freshHealApproach(), observation({ healItem, allies: [hurt(7, 200, 50, { maxHealth: 0 })] }))?.patient.id).toBe(7);
  });

  it.each<[string, Partial<Observation>]>([
    ["an enemy comes within 450 px", { enemies: [player(9, 0, 400)] }],
    ["the bot rides", { riding: true }],
    ["the bot carries a flag", { carriedFlagId: 3 }],
    ["the heal item is out of ammunition", { healItem: rifle({ itemId: 40, hp: -50, effectiveRange: 200, ammo: 0 }) }],
  ])("gives the patient up and skips it for 2 s when %s", (_, change) => {
    const s = freshHealApproach();
    healApproachStep(s, observation({ nowMs: 0, healItem, allies: [hurt(4, 500, 30)] }));
    expect(healApproachStep(s, observation({ nowMs: 100, healItem, allies: [hurt(4, 500, 30)], ...change }))).toBeNull();
    expect(healApproachStep(s, observation({ nowMs: 2099, healItem, allies: [hurt(4, 500, 30)] }))).toBeNull();
    expect(healApproachStep(s, observation({ nowMs: 2100, healItem, allies: [hurt(4, 500, 30)] }))?.patient.id).toBe(4);
  });

  it("keeps the patient while a heal is worth it, within 1125 px and for at most 6 s", () => {
    const s = freshHealApproach();
    healApproachStep(s, observation({ nowMs: 0, healItem, allies: [hurt(4, 500, 30)] }));
    // Above half health now but still missing 65 % of a heal (33 of 100): kept, also at 1100 px.
    expect(healApproachStep(s, observation({ nowMs: 100, healItem, allies: [hurt(4, 1100, 67)] }))?.patient.id).toBe(4);
    expect(healApproachStep(s, observation({ nowMs: 200, healItem, allies: [hurt(4, 1100, 68)] }))).toBeNull();
    const t = freshHealApproach();
    healApproachStep(t, observation({ nowMs: 0, healItem, allies: [hurt(4, 500, 30)] }));
    expect(healApproachStep(t, observation({ nowMs: 6000, healItem, allies: [hurt(4, 500, 30)] }))?.patient.id).toBe(4);
    expect(healApproachStep(t, observation({ nowMs: 6001, healItem, allies: [hurt(4, 500, 30), hurt(5, 600, 30)] }))?.patient.id).toBe(5);
  });
});
