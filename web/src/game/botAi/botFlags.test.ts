import { describe, expect, it } from "vitest";
import type { FlagState } from "../world/mapObjects";
import { stepBotFlags, type FlagBot } from "./botFlags";

const flag = (over: Partial<FlagState> = {}): FlagState => ({
  id: 1, x: 0, y: 0, homeX: 0, homeY: 0, isCarried: false, carriedByBotIdx: -1, dropTimer: 0, pickupCooldown: 0, ownerTeam: -1, pickupDelay: 0, dropDelay: 0,
  flagOwnedWhenCarried: true, flagOwnedWhenDropped: false, carriable: true, netInactive: false, lastCarrierId: -1, ...over,
});
const bot = (idx: number, x: number, over: Partial<FlagBot> = {}): FlagBot => ({ idx, x, y: 0, alive: true, team: 1, ...over });

describe("bots and flags", () => {
  it.each([
    ["within 120 px", flag(), bot(0, 120), true],
    ["beyond 120 px", flag(), bot(0, 121), false],
    ["its own team's flag", flag({ ownerTeam: 1 }), bot(0, 10), false],
    ["during the pickup cool-down", flag({ pickupCooldown: 10 }), bot(0, 10), false],
    ["a flag that cannot be carried", flag({ carriable: false }), bot(0, 10), false],
    ["a flag the server has switched off", flag({ netInactive: true }), bot(0, 10), false],
    ["a dead bot", flag(), bot(0, 10, { alive: false }), false],
  ] as const)("pickup: %s", (_, f, b, taken) => {
    const fl = { ...f };
    stepBotFlags([fl], [b], 0, new Map());
    expect(fl.isCarried).toBe(taken);
  });

  it("checks each bot every 250 ms; the carrier takes the flag's ownership and the flag follows it", () => {
    const f = flag();
    const checks = new Map<number, number>();
    stepBotFlags([f], [bot(3, 500)], 0, checks);
    expect(stepBotFlags([f], [bot(3, 100)], 249, checks)).toEqual([]);
    expect(stepBotFlags([f], [bot(3, 100)], 250, checks)).toEqual([{ type: "flag_pickup", flagId: 1, botIdx: 3 }]);
    expect([f.carriedByBotIdx, f.ownerTeam]).toEqual([3, 1]);
    stepBotFlags([f], [bot(3, 700)], 260, checks);
    expect([f.x, f.y]).toEqual([700, 0]);
  });

  it("a carrier that dies drops the flag where it fell, with the pickup delay and no owner", () => {
    const cases = [
      [flag({ isCarried: true, carriedByBotIdx: 3, ownerTeam: 1, x: 40 }), 300, -1],
      [flag({ isCarried: true, carriedByBotIdx: 3, ownerTeam: 1, x: 40, pickupDelay: 50, flagOwnedWhenDropped: true }), 500, 1],
    ] as const;
    for (const [f, cooldown, owner] of cases) {
      const changes = stepBotFlags([f], [bot(3, 40, { alive: false })], 0, new Map());
      expect(changes).toEqual([{ type: "flag_drop", flagId: 1, botIdx: 3 }]);
      expect([f.isCarried, f.carriedByBotIdx, f.x, f.pickupCooldown, f.ownerTeam, f.lastCarrierId]).toEqual([false, -1, 40, cooldown, owner, 3]);
    }
  });

  it("flags the local player carries are left alone", () => {
    const f = flag({ isCarried: true, carriedByBotIdx: -1, x: 5 });
    expect(stepBotFlags([f], [bot(0, 5)], 0, new Map())).toEqual([]);
    expect([f.isCarried, f.carriedByBotIdx, f.x]).toEqual([true, -1, 5]);
  });
});
