import { describe, expect, it } from "vitest";
import type { PortalState, WarpField } from "../world/mapObjects";
import { portalJump, respawnPoint, sideTeamNumber } from "./botWarps";

const field = (id: number, x: number, group: number, warpMode: number, warpModeParameter: number): WarpField => ({
  id,
  area: { x, y: 0, hw: 10, hh: 10 },
  group,
  warpMode,
  warpModeParameter,
  huntFrequency: 0,
});
const portal = (frequency: number): PortalState => ({ id: 9, area: { x: 0, y: 0, hw: 16, hh: 16 }, cooldownTimer: 0, reuseDelay: 0, frequency, destinationWarpGroup: 4, wasInside: false });
const half = () => 0.5;

describe("bot warps", () => {
  const fields = [field(1, 1000, 1, 2, 0), field(2, 2000, 1, 2, 3), field(3, 3000, 4, 0, 0)];

  it("revives a bot on its side's warp field, else 200 px from the spawn", () => {
    expect(sideTeamNumber("player", 0, fields)).toBe(0);
    expect(sideTeamNumber("enemy", 0, fields)).toBe(3);
    expect(sideTeamNumber("enemy", 0, [])).toBe(-1);
    expect(respawnPoint(fields, 3, { x: 0, y: 0 }, half)).toEqual({ x: 2000, y: 0, field: true });
    const ring = respawnPoint(fields, 7, { x: 100, y: 100 }, half);
    expect(ring.field).toBe(false);
    expect(Math.hypot(ring.x - 100, ring.y - 100)).toBeCloseTo(200, 9);
  });

  it("jumps through a portal on entering it, only when open to the side, old enough and with a field to land on", () => {
    const fieldsOf = (group: number) => fields.filter((f) => f.group === group);
    const bot = { x: 5, y: 5, ageMs: 5000, wasInside: false };
    expect(portalJump(bot, [portal(-1)], 0, fieldsOf, half)).toEqual({ jump: { portalId: 9, x: 3000, y: 0 }, inside: false });
    expect(portalJump(bot, [portal(3)], 3, fieldsOf, half).jump).not.toBeNull();
    const refused: [typeof bot, PortalState, number][] = [
      [{ ...bot, wasInside: true }, portal(-1), 0],
      [{ ...bot, ageMs: 2999 }, portal(-1), 0],
      [bot, portal(3), 0],
      [bot, { ...portal(-1), destinationWarpGroup: 8 }, 0],
    ];
    for (const [b, p, team] of refused) expect(portalJump(b, [p], team, fieldsOf, half)).toEqual({ jump: null, inside: true });
    expect(portalJump({ ...bot, x: 50 }, [portal(-1)], 0, fieldsOf, half)).toEqual({ jump: null, inside: false });
  });
});
