import { describe, expect, it } from "vitest";
import { planCalloutWarp, planSummon, teamChatLine, teamRequestOf, type CalloutContext } from "./teamChat";

const fixed = (...values: number[]) => () => values.shift() ?? 0;

describe("team chat", () => {
  it("sends signals as team chat with their bong", () => {
    expect(teamChatLine("summon")).toEqual({ type: 3, text: "Requesting summon!", bong: 27 });
    expect(teamChatLine("acknowledged")).toEqual({ type: 3, text: "Acknowledged", bong: 22 });
  });

  it.each([
    ["sss", null, "summon"],
    [" S ", null, "summon"],
    ["anything", 27, "summon"],
    ["xx", null, "summonPush"],
    ["Summon me to the push!", 23, "summonPush"],
    ["Enemy spotted", 26, "callout"],
    ["Under attack!", 28, "callout"],
    ["Acknowledged", 22, null],
    ["sx", null, null],
    ["", null, null],
  ])("reads %j with bong %s as %s", (text, bong, request) => {
    expect(teamRequestOf(text, bong)).toBe(request);
  });

  it("answers a summon request 250 to 600 ms later and retries for 15 s", () => {
    expect(planSummon(1000, fixed(0))).toEqual({ atMs: 1250, giveUpAtMs: 16250 });
    expect(planSummon(1000, fixed(0.999999)).atMs).toBeCloseTo(1600, 2);
  });

  const callout: CalloutContext = { nowMs: 100000, distanceToMate: 1200, hasAttachWarpItem: true, carriesFlag: false, ghost: false, lastAttachMs: null };
  it.each([
    ["a far mate, a lucky draw", callout, 0.44, true],
    ["an unlucky draw", callout, 0.45, false],
    ["a mate within 900 px", { ...callout, distanceToMate: 900 }, 0, false],
    ["no attach item", { ...callout, hasAttachWarpItem: false }, 0, false],
    ["carrying a flag", { ...callout, carriesFlag: true }, 0, false],
    ["a ghost", { ...callout, ghost: true }, 0, false],
    ["24 s after the last attach", { ...callout, lastAttachMs: 76000 }, 0, false],
    ["25 s after the last attach", { ...callout, lastAttachMs: 75000 }, 0, true],
  ])("joins a call-out: %s", (_name, context, draw, joins) => {
    const plan = planCalloutWarp(context, fixed(draw, 0));
    expect(plan !== null).toBe(joins);
    if (plan) expect(plan).toEqual({ atMs: 100500, giveUpAtMs: 104500, reply: { type: 3, text: "Acknowledged", bong: 22 } });
  });
});
