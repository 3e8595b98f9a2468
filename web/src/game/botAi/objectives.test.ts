import { describe, expect, it } from "vitest";
import { makeOrder, type BotOrder } from "./orders";
import { assignObjectiveOrder, createTeamObjectives, dealRoles, objectiveMode, roleOrder, type ObjectiveBase, type ObjectiveFlag, type TeamBot } from "./objectives";

const flag = (id: number, x: number, y: number, ownerTeam: number, over: Partial<ObjectiveFlag> = {}): ObjectiveFlag => ({
  id, x, y, homeX: x, homeY: y, ownerTeam, isCarried: false, carriedByBotIdx: -1, carriable: true, ...over,
});
const base: ObjectiveBase = { x: 0, y: 0, closedSwitch: null };
/** Bots 0..n-1 on a line away from the base, bot k at 100·(k+1) px. */
const line = (n: number): TeamBot[] => Array.from({ length: n }, (_, k) => ({ idx: k, x: 100 * (k + 1), y: 0, alive: true }));
const rolesOf = (n: number, flags: ObjectiveFlag[], bots = line(n)) => {
  const s = createTeamObjectives(1);
  dealRoles(s, 0, bots, flags, base);
  return { state: s, roles: bots.map((b) => s.roles.get(b.idx)) };
};

describe("objective mode", () => {
  it("two carriable flags make capture the flag, one a free-for-all, none no objectives", () => {
    expect(objectiveMode([flag(1, 0, 0, -1), flag(2, 0, 0, -1)])).toBe("ctf");
    expect(objectiveMode([flag(1, 0, 0, -1), flag(2, 0, 0, -1, { carriable: false })])).toBe("ffa");
    expect(objectiveMode([flag(1, 0, 0, -1, { carriable: false })])).toBeNull();
  });
});

describe("role deal", () => {
  const enemy = flag(9, 5000, 0, 2);
  it.each([
    ["3 bots: no base runner", 3, [enemy], ["flagger", "flagger", "flagger"]],
    ["4 bots: the nearest runs the base", 4, [enemy], ["base_runner", "flagger", "flagger", "flagger"]],
    ["8 bots: two base runners", 8, [enemy], ["base_runner", "base_runner", "flagger", "flagger", "flagger", "flagger", "flagger", "flagger"]],
    // A fifth of 5 bots is 1: one of the two flags at home gets a defender, the nearest bot to it.
    ["defenders up to a fifth of the team", 5, [enemy, flag(3, 450, 0, 1), flag(4, 600, 0, 1)], ["base_runner", "flagger", "flagger", "defender", "flagger"]],
    ["an own flag away from home gets no defender", 5, [enemy, flag(3, 450, 0, 1, { homeX: 40 })], ["base_runner", "flagger", "flagger", "flagger", "flagger"]],
    ["no enemy flag in play: everyone goes for flags", 4, [flag(3, 450, 0, 1)], ["flagger", "flagger", "flagger", "flagger"]],
  ] as const)("%s", (_, n, flags, expected) => {
    expect(rolesOf(n, [...flags]).roles).toEqual(expected);
  });

  it("with a carrier: the nearest other bot runs the base, one defender per own flag, the rest support", () => {
    const carried = flag(9, 300, 0, 2, { isCarried: true, carriedByBotIdx: 2 });
    const { state, roles } = rolesOf(5, [carried, flag(3, 480, 0, 1, { homeX: 500 })]);
    expect(state.flagCarrierIdx).toBe(2);
    expect(roles).toEqual(["base_runner", "support", "flag_carrier", "support", "defender"]);
  });

  it("dead bots idle, and the deal waits a second between rounds", () => {
    const bots = line(2);
    bots[1].alive = false;
    const s = createTeamObjectives(1);
    expect(dealRoles(s, 5000, bots, [flag(9, 900, 0, 2)], base)).toBe(true);
    expect([s.roles.get(0), s.roles.get(1), s.lastEvalTime]).toEqual(["flagger", "idle", 5000]);
    expect(dealRoles(s, 5999, bots, [], base)).toBe(false);
    expect(dealRoles(s, 6000, bots, [], base)).toBe(true);
  });
});

describe("role orders", () => {
  it("each role's order, target and lifetime at priority 45", () => {
    const s = createTeamObjectives(1);
    s.roles = new Map([[0, "flagger"], [1, "flag_carrier"], [2, "base_runner"], [3, "defender"], [4, "support"], [5, "idle"]]);
    s.flagCarrierIdx = 1;
    const flags = [flag(7, 900, 0, 2), flag(8, 300, 0, 2), flag(3, 50, 60, 1)];
    const bot = (idx: number): TeamBot => ({ idx, x: 0, y: 0, alive: true });
    const got = [0, 1, 2, 3, 4, 5].map((i) => {
      const o = roleOrder(s, bot(i), flags, base, 1000);
      return o && [o.type, o.priority, o.targetX, o.targetY, o.targetIdx, o.expiresAt - 1000];
    });
    expect(got).toEqual([
      ["capture_flag", 45, 300, 0, 8, 30000],
      ["deliver_flag", 45, 0, 0, -1, 60000],
      ["defend_position", 45, 0, 0, -1, 20000],
      ["defend_position", 45, 50, 60, -1, 20000],
      ["escort", 45, 0, 0, 1, 10000],
      null,
    ]);
  });

  it("flaggers spread over the free enemy flags by bot index; a carried flag is no longer free", () => {
    const s = createTeamObjectives(1);
    s.roles = new Map([[0, "flagger"], [1, "flagger"], [2, "flagger"]]);
    const flags = [flag(7, 900, 0, 2), flag(8, 300, 0, -1), flag(6, 200, 0, 2, { isCarried: true, carriedByBotIdx: 5 })];
    const at = { x: 0, y: 0, alive: true };
    expect([0, 1, 2].map((idx) => roleOrder(s, { idx, ...at }, flags, base, 0)?.targetIdx)).toEqual([8, 7, 8]);
  });

  it("a closed base door sends the carrier and the base runners to its switch first", () => {
    const s = createTeamObjectives(1);
    s.roles = new Map([[0, "flag_carrier"], [1, "base_runner"]]);
    const guarded: ObjectiveBase = { x: 0, y: 0, closedSwitch: { id: 12, x: 40, y: -30 } };
    const orders = [0, 1].map((idx) => roleOrder(s, { idx, x: 0, y: 0, alive: true }, [], guarded, 0));
    expect(orders.map((o) => [o?.type, o?.targetIdx, o?.targetX, o?.expiresAt])).toEqual([["interact_switch", 12, 40, 15000], ["interact_switch", 12, 40, 20000]]);
  });

  it("supports without a carrier escort a flagger, and have nothing to do without one", () => {
    const s = createTeamObjectives(1);
    s.roles = new Map([[0, "support"], [3, "flagger"]]);
    expect(roleOrder(s, { idx: 0, x: 0, y: 0, alive: true }, [], base, 0)?.targetIdx).toBe(3);
    s.roles = new Map([[0, "support"]]);
    expect(roleOrder(s, { idx: 0, x: 0, y: 0, alive: true }, [], base, 0)).toBeNull();
  });

  it("a new role order replaces the earlier objective order but keeps the player's commands", () => {
    const q: BotOrder[] = [makeOrder("move", 100, 0), makeOrder("escort", 45, 0)];
    assignObjectiveOrder(q, makeOrder("capture_flag", 45, 1));
    expect(q.map((o) => o.type)).toEqual(["move", "capture_flag"]);
    assignObjectiveOrder(q, null);
    expect(q.map((o) => o.type)).toEqual(["move"]);
  });
});
