import { describe, expect, it } from "vitest";
import type { FlagRecord } from "../net/clientEvents";
import { copyZoneFor, loadZoneShared, type BotZoneCopy } from "./botZoneCopy";
import { carryFlag, createObjectUse, observedLioFlags, openNearSwitches, pickUpNearFlags, type ObjectUseMoment } from "./flagAndSwitchUse";
import { FIXTURE_SERVER_XML, fixtureZoneFiles } from "./testing/zoneFixture";

function zone(): BotZoneCopy {
  const shared = loadZoneShared(fixtureZoneFiles({ objects: true }), FIXTURE_SERVER_XML);
  return copyZoneFor(shared, shared.startVehicle, () => {});
}

function recorder() {
  const sent: [string, ...unknown[]][] = [];
  const lines: string[] = [];
  return {
    sent,
    lines,
    sink: { sendPlayerSwitch: (open: boolean, id: number) => sent.push(["switch", open, id]), sendPlayerFlag: (up: boolean, id: number, f: boolean | number) => sent.push(["flag", up, id, f]) },
    log: (text: string) => lines.push(text),
  };
}

const flag = (flag_id: number, team_id: number, pos_x: number, pos_y: number, carrier_id = -1): FlagRecord => ({ flag_id, team_id, pos_x, pos_y, carrier_id });
const moment = (nowMs: number, x: number, y: number, flags: FlagRecord[], extra: Partial<ObjectUseMoment> = {}): ObjectUseMoment => ({
  nowMs,
  x,
  y,
  playerId: 5,
  team: 1,
  flags: new Map(flags.map((f) => [f.flag_id, f])),
  teamVehicles: [],
  defendedRoom: null,
  ...extra,
});

describe("switches a bot passes", () => {
  it("opens an inactive switch within 120 px on both axes at most every 1.5 s, and never one already active", () => {
    const copy = zone();
    const use = createObjectUse();
    const r = recorder();
    openNearSwitches(use, copy, moment(0, 300, 330, []), r.sink, r.log);
    expect(r.sent).toEqual([]);
    openNearSwitches(use, copy, moment(0, 380, 300, []), r.sink, r.log);
    openNearSwitches(use, copy, moment(1400, 380, 300, []), r.sink, r.log);
    expect(r.sent).toEqual([["switch", true, 200]]);
    expect(r.lines).toEqual(["near switch #200 (d=128) → CS_PlayerSwitch(open=true)"]);
    openNearSwitches(use, copy, moment(1500, 380, 300, []), r.sink, r.log);
    expect(r.sent).toHaveLength(2);
    copy.doors.switches.get(200)!.active = true;
    openNearSwitches(use, copy, moment(9000, 380, 300, []), r.sink, r.log);
    expect(r.sent).toHaveLength(2);
  });
});

describe("flags a bot picks up", () => {
  it("asks once a second, backs off for 12 s after 5 unanswered requests, then tries again", () => {
    const { shared } = zone();
    const use = createObjectUse();
    const r = recorder();
    const flags = [flag(300, 2, 600, 100)];
    for (let t = 0; t <= 5000; t += 500) pickUpNearFlags(use, shared.objects, moment(t, 700, 200, flags), r.sink, r.log);
    expect(r.sent).toEqual(Array(5).fill(["flag", true, 300, true]));
    expect(r.lines).toEqual(["flag #300 pickup not registering after 5 tries → back off 12s"]);
    pickUpNearFlags(use, shared.objects, moment(16900, 700, 200, flags), r.sink, r.log);
    expect(r.sent).toHaveLength(5);
    pickUpNearFlags(use, shared.objects, moment(17000, 700, 200, flags), r.sink, r.log);
    expect(r.sent).toHaveLength(6);
  });

  it("uses the object's place while the server gives none, skips carried flags, and resets its tries once the flag is its team's", () => {
    const { shared } = zone();
    const use = createObjectUse();
    const r = recorder();
    pickUpNearFlags(use, shared.objects, moment(0, 160, 410, [flag(301, 2, -1, -1), flag(300, 2, 600, 100, 9)]), r.sink, r.log);
    pickUpNearFlags(use, shared.objects, moment(0, 600, 100, [flag(300, 2, 600, 100, 9)]), r.sink, r.log);
    expect(r.sent).toEqual([["flag", true, 301, true]]);
    pickUpNearFlags(use, shared.objects, moment(1000, 160, 410, [flag(301, 1, -1, -1)]), r.sink, r.log);
    expect(r.lines).toEqual(['flag#301 "obj301" OWNERSHIP→us — captured (was 1 tries; FlagCarriable=1)']);
    expect(use.flagTries.size).toBe(0);
  });

  it("shows the brain the object file's flags the server lists, at the server's place", () => {
    const { shared } = zone();
    expect(observedLioFlags(shared.objects, new Map([[301, flag(301, 2, -1, -1)], [300, flag(300, 2, 620, 90, 9)], [999, flag(999, 2, 1, 1)]]))).toEqual([
      { id: 300, x: 620, y: 90, team: 2, carrierId: 9 },
      { id: 301, x: 150, y: 400, team: 2, carrierId: 0 },
    ]);
  });
});

describe("a flag the bot carries", () => {
  it("is dropped at its team's free flag, and then left alone for 20 s", () => {
    const { shared } = zone();
    const use = createObjectUse();
    const r = recorder();
    const carried = flag(300, 2, 600, 100, 5);
    carryFlag(use, shared.objects, moment(0, 600, 100, [carried, flag(301, 1, 150, 400)]), r.sink, r.log);
    carryFlag(use, shared.objects, moment(3000, 320, 400, [carried, flag(301, 1, 150, 400)]), r.sink, r.log);
    expect(r.sent).toEqual([]);
    carryFlag(use, shared.objects, moment(4000, 200, 420, [carried, flag(301, 1, 150, 400)]), r.sink, r.log);
    carryFlag(use, shared.objects, moment(4500, 200, 420, [carried, flag(301, 1, 150, 400)]), r.sink, r.log);
    expect(r.sent).toEqual([["flag", false, 300, true]]);
    expect(r.lines).toEqual(["carried flag #300 DELIVERED at (200,420) -> CS_PlayerFlag(drop)"]);
    pickUpNearFlags(use, shared.objects, moment(20000, 600, 100, [flag(300, 2, 600, 100)]), r.sink, r.log);
    expect(r.sent).toHaveLength(1);
    pickUpNearFlags(use, shared.objects, moment(24000, 600, 100, [flag(300, 2, 600, 100)]), r.sink, r.log);
    expect(r.sent).toHaveLength(2);
  });

  it("is delivered to the defended room or a team vehicle only after moving 350 px, and dropped past its drop delay", () => {
    const { shared } = zone();
    const cases: { extra: Partial<ObjectUseMoment>; at: [number, number]; delivered: boolean }[] = [
      { extra: { defendedRoom: { x: 300, y: 120 } }, at: [400, 100], delivered: false },
      { extra: { defendedRoom: { x: 300, y: 320 } }, at: [250, 400], delivered: true },
      { extra: { teamVehicles: [{ x: 450, y: 100 }] }, at: [400, 100], delivered: false },
      { extra: { teamVehicles: [{ x: 100, y: 300 }] }, at: [200, 350], delivered: true },
    ];
    for (const c of cases) {
      const use = createObjectUse();
      const r = recorder();
      const carried = flag(300, 2, 600, 100, 5);
      carryFlag(use, shared.objects, moment(0, 600, 100, [carried], c.extra), r.sink, r.log);
      carryFlag(use, shared.objects, moment(2000, ...c.at, [carried], c.extra), r.sink, r.log);
      expect(r.sent.length, JSON.stringify(c)).toBe(c.delivered ? 1 : 0);
    }
    const use = createObjectUse();
    const r = recorder();
    const carried = flag(300, 2, 600, 100, 5);
    carryFlag(use, shared.objects, moment(0, 600, 100, [carried]), r.sink, r.log);
    carryFlag(use, shared.objects, moment(45000, 600, 100, [carried]), r.sink, r.log);
    expect(r.sent).toEqual([]);
    carryFlag(use, shared.objects, moment(45010, 600, 100, [carried]), r.sink, r.log);
    expect(r.lines).toEqual(["carried flag #300 45s >= dropDelay 45s -> CS_PlayerFlag(drop)"]);
  });
});
