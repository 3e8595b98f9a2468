import { describe, expect, it } from "vitest";
import { LioType, type LioEntry } from "../../formats/lio";
import { buildMapObjects } from "./lioObjects";
import { setNetSwitchState, tickMapObjects } from "./mapObjects";

const entry = (type: number, id: number, x: number, y: number, w: number, h: number, typeData: Record<string, unknown>): LioEntry => ({
  general: { type, version: "", id, name: "", offsetX: x, offsetY: y, width: w, height: h, relativeId: 0, huntFrequency: 0 },
  typeData, rawLine: "",
});

describe("building map objects from object file entries", () => {
  it("a switch opens its door's tiles and the switch's auto-close delay closes it again", () => {
    const physics = new Uint8Array(8 * 8).fill(0);
    physics[2 * 8 + 2] = 7;
    physics[2 * 8 + 3] = 7;
    const sys = buildMapObjects([
      entry(LioType.Door, 1, 40, 40, 32, 16, { physicsWidth: 2, physicsHeight: 1, relativePhysicsTileX: 1, relativePhysicsTileY: 0 }),
      entry(LioType.Switch, 2, 100, 100, 20, 20, { doorIds: [1, 0, 0], switchDelay: 0, autoCloseDelay: 50, frequency: -1 }),
    ], { physics, physicsWidth: 8 });
    expect(sys.doors[0].tiles.map((t) => [t.x, t.y, t.value])).toEqual([[2, 2, 7], [3, 2, 7]]);
    setNetSwitchState(sys, 2, true);
    expect(physics[2 * 8 + 2]).toBe(0);
    tickMapObjects(sys, 500, { x: -100, y: -100, team: 0, passive: false, random: () => 0 });
    expect(physics[2 * 8 + 2]).toBe(7);
  });

  it("hostile sizes are bounded and missing numbers take defaults", () => {
    const sys = buildMapObjects([
      entry(LioType.Door, 1, 0, 0, 1e12, NaN, { physicsWidth: 1e9, physicsHeight: -5 }),
      entry(LioType.Flag, 3, 10, 20, 8, 8, {}),
      entry(LioType.Portal, 4, 0, 0, 8, 8, { destinationWarpGroup: 2 }),
      entry(LioType.Hide, 5, 100, 100, 40, 40, { initialCount: 1e9, hideId: 3 }),
      entry(LioType.Text, 6, 0, 0, 8, 8, { text: 42 }),
    ], { physics: new Uint8Array(16), physicsWidth: 4 }, () => 0.5);
    expect(sys.doors[0].area.hw).toBe(4096 * 8);
    expect(sys.doors[0].area.hh).toBe(0);
    expect(sys.doors[0].tiles.length).toBeLessThanOrEqual(16);
    expect(sys.flags[0]).toMatchObject({ x: 10, y: 20, carriable: true, ownerTeam: -1 });
    expect(sys.portals[0].frequency).toBe(-1);
    expect(sys.hides[0].spawns).toHaveLength(256);
    expect(sys.hides[0].spawns[0]).toMatchObject({ x: 100, y: 100, alive: true });
    expect(sys.hides[0]).toMatchObject({ maxPlayerDistance: 99999, maxTypeInArea: -1, hideQuantity: 1 });
    expect(sys.texts[0].text).toBe("");
  });
});
