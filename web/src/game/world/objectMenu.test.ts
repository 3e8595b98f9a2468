import { describe, expect, it } from "vitest";
import { emptyMapObjects } from "./mapObjects";
import { objectAt, objectMenuItems, objectMenuTitle, type ObjectTarget } from "./objectMenu";
import { pickupMenuKey, pickupRows, type PickupMenuState } from "./pickupMenu";

describe("object menu", () => {
  const sys = emptyMapObjects();
  sys.switches.push({ id: 5, area: { x: 100, y: 100, hw: 8, hh: 8 }, isActive: false, cooldownTimer: 0, switchDelay: 0, doorIds: [], frequency: -1, wasInside: false });
  const parked = [{ id: "unoccupied-2-0", vehicleId: 8, team: "enemy" as const, x: 300, y: 100, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0 }];
  const drops = [{ id: 1, x: 600, y: 600 }, { id: 2, x: 610, y: 600 }, { id: 3, x: 900, y: 900 }];

  it.each([
    ["a switch under the click", 110, 100, { kind: "switch", id: 5 }],
    ["a parked vehicle", 320, 100, { kind: "vehicle", id: "unoccupied-2-0" }],
    ["several drops near both the click and the player", 605, 600, { kind: "drop", ids: [1, 2] }],
    ["a drop out of the player's reach is nothing", 900, 900, null],
    ["empty ground", 2000, 2000, null],
  ])("%s", (_, cx, cy, want) => {
    const got = objectAt(sys, parked, drops, cx, cy, 600, 640, 96);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
  });

  it.each([
    [{ kind: "switch", id: 5, x: 0, y: 0 }, undefined, "Switch", "Open/Space Close/C"],
    [{ kind: "hide", id: 1, hideId: 4, spawn: 0, x: 0, y: 0 }, "", "Item #4", "Pick up/Space"],
    [{ kind: "hide", id: 1, hideId: -8, spawn: 0, x: 0, y: 0 }, undefined, "Vehicle #8", "Pick up/Space"],
    [{ kind: "flag", id: 2, x: 0, y: 0 }, "Red Banner", "Red Banner", "Pick up/Space"],
    [{ kind: "vehicle", id: "v", vehicleId: 8, x: 0, y: 0 }, undefined, "Vehicle #8", "Enter/Space"],
  ] as [ObjectTarget, string | undefined, string, string][])("%j is titled %s", (t, name, title, items) => {
    expect(objectMenuTitle(t, name)).toBe(title);
    expect(objectMenuItems(t).map((i) => `${i.label}/${i.key}`).join(" ")).toBe(items);
  });
});

describe("pick-up menu keys", () => {
  const menu = (): PickupMenuState => ({
    rows: pickupRows([{ itemId: 11, name: "Shells", quantity: 60, usable: true }, { itemId: 12, name: "Cells", quantity: 2, usable: false }]),
    row: 0, column: "1",
  });

  it("a column key then a row key takes that amount; a short stack falls back to the nearest column", () => {
    const s = menu();
    expect(pickupMenuKey(s, "KeyF", "f")).toEqual({ handled: true });
    expect(pickupMenuKey(s, "Digit1", "1")).toEqual({ take: { itemId: 11, amount: 50, row: 0 } });
    // "50" is not offered for 2: equally far from "1" and "All", the smaller wins
    expect(pickupMenuKey(s, "Numpad2", "2")).toEqual({ take: { itemId: 12, amount: 1, row: 1 } });
    expect(s.column).toBe("1");
    pickupMenuKey(s, "KeyA", "a");
    expect(pickupMenuKey(s, "Digit2", "2")).toEqual({ take: { itemId: 12, amount: 2, row: 1 } });
  });

  it("arrows move, Enter and Space take, Escape closes, and half rounds up", () => {
    const s = menu();
    pickupMenuKey(s, "KeyH", "h");
    expect(pickupMenuKey(s, "Enter", "Enter")).toEqual({ take: { itemId: 11, amount: 30, row: 0 } });
    pickupMenuKey(s, "ArrowDown", "ArrowDown");
    pickupMenuKey(s, "ArrowLeft", "ArrowLeft");
    expect(pickupMenuKey(s, "Space", " ")).toEqual({ take: { itemId: 12, amount: 1, row: 1 } });
    expect(pickupMenuKey(s, "KeyZ", "z")).toEqual({ handled: false });
    expect(pickupMenuKey(s, "Escape", "Escape")).toEqual({ close: true });
  });
});
