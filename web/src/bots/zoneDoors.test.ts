import { describe, expect, it } from "vitest";
import { applySwitchStates, createDoorSet, type DoorRecord, type PhysicsGrid } from "./zoneDoors";

const WALL = 7;
const map = (): PhysicsGrid => ({ width: 6, height: 4, tiles: new Uint8Array(24).fill(WALL) });
const door = (id: number, fields: Partial<DoorRecord> = {}): DoorRecord => ({
  id,
  name: `Gate${id}`,
  tileX: id,
  tileY: 1,
  relativePhysicsTileX: 0,
  relativePhysicsTileY: 0,
  physicsWidth: 1,
  physicsHeight: 2,
  linkedDoorId: 0,
  initialState: 0,
  inverseState: 0,
  autoCloseDelay: 0,
  ...fields,
});
const column = (grid: PhysicsGrid, x: number) => [grid.tiles[1 * grid.width + x], grid.tiles[2 * grid.width + x]];

describe("bot's doors and switches", () => {
  it("opens a switch's doors (and the doors linked to them), an inverted door the reverse", () => {
    const lines: string[] = [];
    const zone = map();
    const set = createDoorSet(
      [door(1, { autoCloseDelay: 50 }), door(2, { inverseState: 1 }), door(3, { linkedDoorId: 1 }), door(4, { linkedDoorId: 3 })],
      [{ id: 9, name: "Lever", doorIds: [1, 2, 0], switchDelay: 5 }],
      zone,
      (t) => lines.push(t),
    );
    expect([1, 2, 3, 4].map((x) => column(set.grid, x))).toEqual([[WALL, WALL], [0, 0], [WALL, WALL], [WALL, WALL]]);
    lines.length = 0;
    expect(applySwitchStates(set, [{ switch_id: 9, open: true }], 1000, (t) => lines.push(t))).toEqual([1, 3, 4, 2]);
    expect([1, 2, 3, 4].map((x) => column(set.grid, x))).toEqual([[0, 0], [WALL, WALL], [0, 0], [0, 0]]);
    expect(set.doors.get(1)!.autoCloseAtMs).toBe(1500);
    expect(set.switches.get(9)).toMatchObject({ active: true, cooldownUntilMs: 1200 });
    expect(lines[0]).toBe('[LIO] applyNetSwitchState: switch 9 "Lever" → OPEN, linked doors: [1, 2]');
    expect(lines[1]).toBe('[LIO] setDoorPhysics: door 1 "Gate1" → OPEN, 2 tiles changed, 2 total');
    expect(column(zone, 1)).toEqual([WALL, WALL]); // the zone's own map is untouched
    applySwitchStates(set, [{ switch_id: 9, open: false }], 2000, () => {});
    expect([1, 2, 3, 4].map((x) => column(set.grid, x))).toEqual([[WALL, WALL], [0, 0], [WALL, WALL], [WALL, WALL]]);
  });

  it("logs an unknown switch with the known ids and ignores a switch already in that state", () => {
    const lines: string[] = [];
    const set = createDoorSet([door(1)], [{ id: 9, name: "A", doorIds: [1], switchDelay: 0 }, { id: 4, name: "B", doorIds: [], switchDelay: 0 }], map(), () => {});
    const changed = applySwitchStates(set, [{ switch_id: 12, open: true }, { switch_id: 9, open: false }], 0, (t) => lines.push(t));
    expect(changed).toEqual([]);
    expect(lines).toEqual(["[LIO] applyNetSwitchState: switch 12 not found (have 2 switches: [9, 4])"]);
  });

  it("clips a door's tile box to the map and opens doors that start open", () => {
    const set = createDoorSet([door(5, { physicsWidth: 3, initialState: 1 })], [], map(), () => {});
    expect(set.doors.get(5)!.savedTiles).toHaveLength(2);
    expect(column(set.grid, 5)).toEqual([0, 0]);
  });
});
