// What pressing a weapon-slot key does with the slot's item: utilities toggle, warp items warp,
// repair items fire once, control items act on a structure, ammunition does nothing, and any
// other item becomes the firing weapon while the key is held.
import { ItemType, StartMode } from "../formats/itm";
import type { WeaponSlot } from "./weaponSlots";

export type SlotUse = "weapon" | "utility" | "alwaysOn" | "warp" | "repair" | "control" | "ammo";

export function slotUseOf(item: { itemType: number; [field: string]: unknown } | undefined): SlotUse {
  switch (item?.itemType) {
    case ItemType.Utility:
      return Number(item.startMode) === StartMode.AlwaysOn ? "alwaysOn" : "utility";
    case ItemType.Warp:
      return "warp";
    case ItemType.Repair:
      return "repair";
    case ItemType.Control:
      return "control";
    case ItemType.Ammo:
      return "ammo";
    default:
      return "weapon";
  }
}

/** The item a slot key takes: the slot's item when held, else its newest held backup. */
export function heldSlotItem(slot: WeaponSlot | undefined, held: (item: number) => boolean): number | undefined {
  if (!slot) return undefined;
  if (slot.itemId !== null && held(slot.itemId)) return slot.itemId;
  for (let i = slot.backupIds.length - 1; i >= 0; i--) if (held(slot.backupIds[i])) return slot.backupIds[i];
  return undefined;
}
