import { describe, expect, it } from "vitest";
import { NAV_WALL, deriveNavTiles, patchNavTiles, type NavInputs } from "./navTiles";

// Tiles: open, wall 1 (0..1024), low rail 5 (0..10), high ceiling 6 (500..1024), wall on a void floor.
const inputs = (vehicleLow: number, vehicleHigh: number): NavInputs => ({
  width: 5,
  height: 1,
  physics: Uint8Array.from([0, 1, 5, 6, 1]),
  voidFloor: Uint8Array.from([0, 0, 0, 0, 1]),
  physicsLow: Object.assign([], { 5: 0, 6: 500 }),
  physicsHigh: Object.assign([], { 5: 10, 6: 1024 }),
  vehicleLow,
  vehicleHigh,
});

describe("navigation tiles", () => {
  it.each([
    ["a ground vehicle", 0, 100, [0, 1, 5, 0, NAV_WALL]],
    ["a flyer above the rail", 20, 400, [0, 1, 0, 0, NAV_WALL]],
    ["a tall vehicle", 0, 600, [0, 1, 5, 6, NAV_WALL]],
    ["a vehicle that passes everywhere", -1, -1, [0, 0, 0, 0, 0]],
  ])("for %s", (_, low, high, expected) => {
    expect(Array.from(deriveNavTiles(inputs(low, high)))).toEqual(expected);
  });

  it("patches changed door tiles, keeping walls on void floors even for a vehicle that passes everywhere", () => {
    const ground = inputs(0, 100);
    const nav = deriveNavTiles(ground);
    ground.physics[1] = 0;
    expect(patchNavTiles(nav, ground, [1, 2])).toBe(1);
    expect(Array.from(nav)).toEqual([0, 0, 5, 0, NAV_WALL]);
    const ghost = inputs(-1, -1);
    const open = deriveNavTiles(ghost);
    expect(patchNavTiles(open, ghost, [3, 4])).toBe(1);
    expect(Array.from(open)).toEqual([0, 0, 0, 0, NAV_WALL]);
  });
});
