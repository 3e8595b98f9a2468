import { describe, expect, it } from "vitest";
import {
  dueTeamWarp,
  freshTeamChatReactions,
  planCalloutWarp,
  planSummon,
  reactToTeamChat,
  teamChatLine,
  teamRequestOf,
  teamWarpTried,
  type CalloutContext,
  type TeamChatHeard,
  type TeamChatSituation,
} from "./teamChat";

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

describe("team chat reactions", () => {
  const situation = (fields: Partial<TeamChatSituation> = {}): TeamChatSituation => ({
    nowMs: 1000,
    selfId: 1,
    teamId: 5,
    x: 0,
    y: 0,
    summoner: true,
    summonItemId: 60,
    attachWarpItemId: 61,
    carriesFlag: false,
    ghost: false,
    mates: [
      { id: 2, team: 5, x: 2000, y: 0, carriesFlag: false },
      { id: 3, team: 5, x: 100, y: 0, carriesFlag: true },
      { id: 4, team: 6, x: 100, y: 0, carriesFlag: false },
    ],
    ...fields,
  });
  const heard = (senderId: number, text: string, bong: number | null = null) => ({ senderId, chatType: 3, text, bong });

  it("plans a summon 250–600 ms after a request and keeps retrying passing refusals for 15 s", () => {
    const r = freshTeamChatReactions();
    expect(reactToTeamChat(r, heard(2, "sss"), situation(), () => 0)).toBeNull();
    expect(r.planned).toEqual([{ kind: "summon", itemId: 60, targetPlayerId: 2, atMs: 1250, giveUpAtMs: 16250 }]);
    expect(dueTeamWarp(r, 1249)).toBeNull();
    const due = dueTeamWarp(r, 1250)!;
    teamWarpTried(r, due, "throttled");
    expect(dueTeamWarp(r, 16250)).toBe(due);
    expect(dueTeamWarp(r, 16251)).toBeNull();
    // A refusal for good ends it; so does success.
    reactToTeamChat(r, heard(2, "", 23), situation(), () => 0);
    teamWarpTried(r, dueTeamWarp(r, 1300)!, "other");
    expect(r.planned).toEqual([]);
  });

  it("summons no flag carrier, no other team's player, and nobody when it is no summoner", () => {
    const cases: [TeamChatHeard, Partial<TeamChatSituation>][] = [
      [heard(3, "s"), {}],
      [heard(4, "s"), {}],
      [heard(2, "s"), { summoner: false }],
      [heard(2, "hello"), {}],
      [{ ...heard(2, "s"), chatType: 0 }, {}],
    ];
    for (const [line, fields] of cases) {
      const r = freshTeamChatReactions();
      reactToTeamChat(r, line, situation(fields), () => 0);
      expect(r.planned).toEqual([]);
    }
  });

  it("answers a far call-out with an acknowledged warp at most once per 25 s", () => {
    const r = freshTeamChatReactions();
    expect(reactToTeamChat(r, heard(2, "Attacking", 24), situation(), () => 0)).toEqual({ type: 3, text: "Acknowledged", bong: 22 });
    expect(r.planned[0]).toMatchObject({ kind: "attach", itemId: 61, targetPlayerId: 2, atMs: 1500, giveUpAtMs: 5500 });
    expect(reactToTeamChat(r, heard(2, "Attacking", 24), situation({ nowMs: 25999 }), () => 0)).toBeNull();
    // A near caller, a failed 45 % roll: no warp.
    expect(reactToTeamChat(freshTeamChatReactions(), heard(3, "Defending", 25), situation(), () => 0)).toBeNull();
    expect(reactToTeamChat(freshTeamChatReactions(), heard(2, "Defending", 25), situation(), () => 0.45)).toBeNull();
    // Only a charge in progress is worth a retry.
    const plan = r.planned[0];
    teamWarpTried(r, plan, "throttled");
    expect(r.planned).toEqual([]);
  });
});
