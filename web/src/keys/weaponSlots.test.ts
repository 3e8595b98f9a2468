import { describe, expect, it } from "vitest";
import {
  assignWeaponSlot, autoAssignByPreference, cleanStaleSlots, emptySlotState, setBindingContext, slotForItemAny, type SlotState,
} from "./weaponSlots";

const all = () => true;

/** Zone "z.cfg": vehicle 1 active, vehicle 2 stored; both hold item 7 in slot 1. */
function twoVehicles(vehicle2Slot3: number | null): SlotState {
  let s = setBindingContext(emptySlotState(), "Z.cfg", 2, all);
  s = assignWeaponSlot(s, 1, 7, true);
  if (vehicle2Slot3 !== null) s = assignWeaponSlot(s, 3, vehicle2Slot3, true);
  return assignWeaponSlot(setBindingContext(s, "Z.cfg", 1, all), 1, 7, true);
}

describe("weapon slots", () => {
  it("moves an item in the zone's other vehicle layouts that hold it", () => {
    const s = assignWeaponSlot(twoVehicles(null), 3, 7, false);
    expect(s.weaponSlots[2].itemId).toBe(7);
    expect(s.weaponSlots[0].itemId).toBeNull();
    const other = s.zoneWeaponSlots["z.cfg::2"];
    expect(other[2].itemId).toBe(7);
    expect(other[0].itemId).toBeNull();
    expect(s.zoneItemSlot["z.cfg"]).toEqual({ 7: 3 });
  });

  it("leaves another vehicle alone when its target slot holds another item", () => {
    const s = assignWeaponSlot(twoVehicles(9), 3, 7, false);
    const other = s.zoneWeaponSlots["z.cfg::2"];
    expect(other[0].itemId).toBe(7);
    expect(other[2].itemId).toBe(9);
  });

  it("does not carry automatic moves into other layouts", () => {
    const s = assignWeaponSlot(twoVehicles(null), 3, 7, true);
    expect(s.zoneWeaponSlots["z.cfg::2"][0].itemId).toBe(7);
    expect(s.zoneItemSlot["z.cfg"]).toEqual({});
  });

  it("keeps the old item as a backup and falls back to it when the slot is cleared", () => {
    let s = setBindingContext(emptySlotState(), "z.cfg", "default", all);
    s = assignWeaponSlot(s, 2, 5, true);
    s = assignWeaponSlot(s, 2, 6, true);
    expect(s.weaponSlots[1]).toMatchObject({ itemId: 6, backupIds: [5] });
    expect(slotForItemAny(s.weaponSlots, 5)).toEqual({ slot: 2, recency: 1 });
    s = assignWeaponSlot(s, 2, null, false);
    expect(s.weaponSlots[1]).toMatchObject({ itemId: 5, backupIds: [] });
    expect(s.zoneItemSlot["z.cfg"][6]).toBe(-1);
    expect(autoAssignByPreference(s, 6, 4)).toBe(s);
  });

  it("adapts the zone's default layout to what a new vehicle can use", () => {
    let s = setBindingContext(emptySlotState(), "z.cfg", "default", all);
    s = assignWeaponSlot(s, 1, 1, true);
    s = assignWeaponSlot(s, 1, 2, true);
    s = assignWeaponSlot(s, 1, 3, true);
    s = setBindingContext(s, "z.cfg", 4, (item) => item !== 3 && item !== 2);
    expect(s.weaponSlots[0]).toMatchObject({ itemId: 1, backupIds: [] });
    expect(s.zoneWeaponSlots["z.cfg::default"][0]).toMatchObject({ itemId: 3, backupIds: [1, 2] });
  });

  it("fills preferred slots once and keeps items the player unassigned out", () => {
    let s = setBindingContext(emptySlotState(), "z.cfg", 1, all);
    s = autoAssignByPreference(s, 10, 2);
    s = autoAssignByPreference(s, 11, 2);
    s = autoAssignByPreference(s, 10, 5);
    s = autoAssignByPreference(s, 12, 17);
    expect(s.weaponSlots[1]).toMatchObject({ itemId: 10, backupIds: [11] });
    expect(slotForItemAny(s.weaponSlots, 12)).toBeUndefined();
  });

  it("moves items no longer held aside and brings them back when held again", () => {
    let s = setBindingContext(emptySlotState(), "z.cfg", 1, all);
    s = assignWeaponSlot(s, 1, 1, true);
    s = assignWeaponSlot(s, 1, 2, true);
    s = cleanStaleSlots(s, new Set([1]));
    expect(s.weaponSlots[0]).toMatchObject({ itemId: 1, backupIds: [], removedIds: [2] });
    s = cleanStaleSlots(s, new Set([1, 2]));
    expect(s.weaponSlots[0]).toMatchObject({ itemId: 2, backupIds: [1], removedIds: [] });
  });
});
