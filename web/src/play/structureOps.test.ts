import { describe, expect, it } from "vitest";
import type { FlagState } from "../game/world/mapObjects";
import type { MapTurret } from "../game/world/hideVehicles";
import { controlTargetNear, flagLines, flagsOf, structureLines, structuresOf } from "./structureOps";

const turret = (netVehicleId: number, x: number, y: number, over: Partial<MapTurret> = {}) =>
  ({ netVehicleId, type: 7, x, y, z: 0, health: 40, maxHealth: 50, alive: true, netTeamId: 1, playerSide: false, ...over }) as MapTurret;

describe("structures", () => {
  const list = structuresOf(
    [turret(3, 100, 100), turret(4, 150, 100, { alive: false }), turret(-1, 110, 100), turret(5, 180, 100, { playerSide: true })],
    (type) => `Gun ${type}`,
  );

  it.each([
    ["the nearest living one the server knows", 120, 100, 96, 3],
    ["a destroyed or local-only one is never the target", 150, 100, 20, null],
    ["none beyond the control distance", 100, 300, 96, null],
    ["the default distance when the item names none", 100, 190, 0, 3],
    ["one of either side", 175, 100, 10, 5],
  ])("control target: %s", (_what, x, y, distance, id) => {
    expect(controlTargetNear(list, x, y, distance)?.netVehicleId ?? null).toBe(id);
  });

  it("prints name, zone id, place and health", () => {
    expect(structureLines(list)).toEqual([
      "Gun 7 #3 at (100, 100), health 40/50, enemy",
      "Gun 7 #4 at (150, 100), destroyed, enemy",
      "Gun 7 at (110, 100), health 40/50, enemy",
      "Gun 7 #5 at (180, 100), health 40/50, friendly",
    ]);
  });
});

describe("flags", () => {
  it("lists the active flags with their team and whether they are carried", () => {
    const flag = (id: number, ownerTeam: number, over: Partial<FlagState> = {}) => ({ id, x: 10.4, y: 20, ownerTeam, isCarried: false, netInactive: false, ...over }) as FlagState;
    const flags = flagsOf([flag(1, 0), flag(2, 1, { isCarried: true }), flag(3, -1), flag(4, 0, { netInactive: true })]);
    expect(flagLines(flags, (t) => ["Red"][t])).toEqual(["Flag 1: Red at (10, 20)", "Flag 2: team 1 at (10, 20), carried", "Flag 3: neutral at (10, 20)"]);
  });
});
