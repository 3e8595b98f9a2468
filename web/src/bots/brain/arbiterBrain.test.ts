import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { botConfigFor, type StartSpec } from "../botConfig";
import { directionTo } from "../directBrain";
import type { Personality } from "../personality";
import { arbiterBrain } from "./arbiterBrain";
import { presetBrainFactory } from "./brainFactory";
import { observation, player } from "./testing/observation";

const personality = (caution: number): Personality => ({ name: "test", aggression: 0.5, caution, teamplay: 0.5, focus: 0.5, patience: 0.5, strafeWeights: {}, blurb: "" });
const chaos = (caution = 0.35) => arbiterBrain("arbiter", { personality: personality(caution), aimSkill: 0.7 }, mulberry32(2));
// A foe 200 px to the right that points back at the bot.
const aimingFoe = player(2, 200, 0, { direction: directionTo(200, 0, 0, 0) });

describe("arbiter brain", () => {
  it("spawns while dead", () => {
    expect(chaos().decide(observation({ self: { alive: false } }))).toEqual({ spawn: true, debug: "use=spawn(1.00) | dead — spawn" });
  });

  it("engages a foe in sight with aim, fire and movement", () => {
    const intent = chaos().decide(observation({ self: { direction: directionTo(0, 0, 200, 0) }, enemies: [aimingFoe] }));
    expect(intent).toMatchObject({ aimWorldX: 200, aimWorldY: 0, fire: true, fireWeaponId: 11 });
    expect(intent.debug).toMatch(/^mv=engage\(0\.\d\d\) aim=engage\(0\.\d\d\) fire=engage\(0\.\d\d\) \| engage p2 d=200$/);
  });

  it("retreats at low health from a foe aiming at it, still shooting back; caution 0.2 never does", () => {
    const hurt = { self: { health: 5, direction: directionTo(0, 0, 200, 0) }, enemies: [aimingFoe] };
    const cautious = chaos(0.6).decide(observation(hurt));
    expect(cautious.debug).toMatch(/^mv=retreat\(0\.90\) aim=engage/);
    expect(cautious.fire).toBe(true);
    expect(cautious.forward).toBeFalsy();
    const bold = chaos(0.2).decide(observation(hurt));
    expect(bold.debug).toMatch(/^mv=engage/);
  });

  it("wanders with nothing else to do", () => {
    const intent = chaos().decide(observation());
    expect(intent.debug).toMatch(/^mv=wander\(0\.08\) aim=wander\(0\.05\) \| wander$/);
  });
});

describe("preset brains", () => {
  const spec = (preset: string): StartSpec => ({ addr: "a", serverXmlPath: "s", preset, bots: [], staggerMs: 0, loginHoldMs: 0, arena: "", sayThoughts: false, rosterSize: 20, tripleThreat: null, hostSeat: 0 });
  const seat = { alias: "Bot", bindAddr: "127.0.0.2", botIndex: 0, globalSeat: 0 };
  const context = { alias: "Bot", globalSeat: 0, random: mulberry32(1), log: () => {} };

  it.each([
    ["arbiter-chaos", "arbiter"],
    ["hunt", "hunt"],
    ["usl", "usl"],
    ["triple-threat", "tt"],
    ["ovd", "idle"],
  ])("the %s preset runs the %s brain, which decides", (preset, name) => {
    const config = botConfigFor(spec(preset), seat as never, { log: () => {} });
    const brain = presetBrainFactory(config.brain, context);
    expect(brain.name).toBe(name);
    expect(brain.decide(observation({ self: { alive: false } })).spawn).toBe(true);
    expect(typeof brain.decide(observation({ enemies: [aimingFoe] })).debug).toBe("string");
  });
});
