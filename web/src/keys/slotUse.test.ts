import { describe, expect, it } from "vitest";
import { ItemType, StartMode } from "../formats/itm";
import { heldSlotItem, slotUseOf } from "./slotUse";

describe("slot keys", () => {
  it.each([
    [{ itemType: ItemType.Utility, startMode: StartMode.On }, "utility"],
    [{ itemType: ItemType.Utility, startMode: StartMode.AlwaysOn }, "alwaysOn"],
    [{ itemType: ItemType.Warp }, "warp"],
    [{ itemType: ItemType.Repair }, "repair"],
    [{ itemType: ItemType.Control }, "control"],
    [{ itemType: ItemType.Ammo }, "ammo"],
    [{ itemType: ItemType.Projectile }, "weapon"],
    [undefined, "weapon"],
  ])("%j is used as %s", (item, use) => {
    expect(slotUseOf(item)).toBe(use);
  });

  it("takes the slot's item when held, else the newest held backup", () => {
    const slot = { slot: 3, itemId: 7, backupIds: [4, 5, 6], removedIds: [] };
    expect(heldSlotItem(slot, (i) => i === 7 || i === 5)).toBe(7);
    expect(heldSlotItem(slot, (i) => i === 4 || i === 5)).toBe(5);
    expect(heldSlotItem(slot, () => false)).toBeUndefined();
    expect(heldSlotItem({ ...slot, itemId: null }, (i) => i === 6)).toBe(6);
  });
});
