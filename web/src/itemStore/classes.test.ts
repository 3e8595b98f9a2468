import { describe, expect, it } from "vitest";
import { VehicleType, type VehicleSummary } from "../formats/veh";
import { applyClassOffline, classApplyRefusal, classScreenRefusal, startVehicle, storeRefusal } from "./classes";
import type { PlayerHolder } from "./playerGrant";
import { item, skill, zoneOf } from "./testing/items";

describe("screen gates", () => {
  const base = { spectating: false, spectatorsAllowed: false, screenExists: true, offline: false, trainingRange: false, terrainAllowsStore: true };
  it.each([
    ["playing with a store", {}, null],
    ["spectating without the zone's leave", { spectating: true }, "The store is not available while spectating"],
    ["spectating where the zone allows it", { spectating: true, spectatorsAllowed: true }, null],
    ["a zone without a store screen", { screenExists: false }, "This zone has no store"],
    ["offline on a terrain without the store", { offline: true, terrainAllowsStore: false }, "The store is not available on this terrain"],
    ["the training range ignores the terrain", { offline: true, terrainAllowsStore: false, trainingRange: true }, null],
  ])("store: %s", (_name, patch, want) => {
    expect(storeRefusal({ ...base, ...patch })).toBe(want);
  });

  it("refuses the class screen while spectating or without one", () => {
    expect(classScreenRefusal({ spectating: true, spectatorsAllowed: false, screenExists: true })).toBe("Classes are not available while spectating");
    expect(classScreenRefusal({ spectating: false, spectatorsAllowed: false, screenExists: false })).toBe("This zone has no class screen");
    expect(classScreenRefusal({ spectating: true, spectatorsAllowed: true, screenExists: true })).toBeNull();
  });

  it("refuses a class offline outside a class-select terrain only", () => {
    const at = { connected: false, spectating: false, trainingRange: false, terrainAllowsClasses: false };
    expect(classApplyRefusal(at)).toBe("Classes can't be purchased from this area — spectate or return to a class-select area");
    for (const leave of ["connected", "spectating", "trainingRange", "terrainAllowsClasses"]) expect(classApplyRefusal({ ...at, [leave]: true })).toBeNull();
  });
});

describe("offline class application", () => {
  it("resets to the innate items, grants the mutators and cash, and names the default vehicle", () => {
    const zone = zoneOf([item(1), item(2), item(3)]);
    const p: PlayerHolder = { inventory: [{ itemId: 1, quantity: 1 }, { itemId: 2, quantity: 9 }], activeUtilities: [2], classId: 0, skills: null, cash: 100, energy: 0, experience: 0 };
    const vehicle = applyClassOffline(zone, p, skill(5, { resetInventory: true, inventoryMutators: [{ itemId: 3, quantity: 2 }], cashAdjustment: 40, defaultVehicleId: 12 }), [1]);
    expect(p.inventory).toEqual([{ itemId: 1, quantity: 1 }, { itemId: 3, quantity: 2 }]);
    expect([p.activeUtilities, p.cash, p.classId, vehicle]).toEqual([[], 140, 5, 12]);
  });
});

describe("offline vehicle at zone start", () => {
  const v = (id: number, sprite: boolean, vehicleType: number = VehicleType.Car): VehicleSummary => ({ id, name: `v${id}`, vehicleType, ...(sprite ? { spriteBlobName: "a.blo", spriteBlobId: "b" } : {}) });
  const vehicles = [v(1, false, VehicleType.Spectator), v(2, false), v(3, true), v(4, true)];
  const skills = [skill(1, { name: "Medic", defaultVehicleId: 4 }), skill(2, { name: "Scout", defaultVehicleId: 2 })];
  it.each([
    ["the remembered class's default vehicle", "medic", null, 4],
    ["a default vehicle without a sprite gives way to the remembered vehicle", "Scout", 3, 3],
    ["the remembered vehicle", null, 2, 2],
    ["a spectator vehicle is never chosen", null, 1, 3],
    ["the first vehicle with a sprite", null, null, 3],
  ])("%s", (_name, cls, remembered, want) => {
    expect(startVehicle(vehicles, skills, cls, remembered)?.id).toBe(want);
  });
});
