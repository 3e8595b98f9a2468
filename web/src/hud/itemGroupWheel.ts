// The item-group wheel: which group a key opens, where its items sit on the ring, how the wheel
// and keys move the choice, and the toast a choice shows.
import type { ItemGroup } from "../stores/itemGroupStore";

export const TOAST_MS = 1200;
/** The ring's centre: 59 % from the left, 30 px above the middle. */
export const wheelCentre = (width: number, height: number) => ({ x: Math.round(width * 0.59), y: Math.round(height / 2 - 30) });

/** The group a wheel key opens: the slot's group, or for "selected" the group holding the selected inventory item. */
export function groupToOpen(groups: readonly ItemGroup[], slot: number | "selected", selectedItemId: number | null): ItemGroup | null {
  if (slot === "selected") return selectedItemId === null ? null : (groups.find((g) => g.itemIds.includes(selectedItemId)) ?? null);
  return groups.find((g) => g.slot === slot) ?? null;
}

/** A group's items the player holds, in the group's order. */
export const heldGroupItems = (group: ItemGroup, held: (itemId: number) => number) => group.itemIds.filter((id) => held(id) > 0);

/** Where the i-th of n items sits on a ring of `radius` around the centre (the first at the top, clockwise). */
export function ringPosition(i: number, n: number, radius: number): { x: number; y: number } {
  const a = -Math.PI / 2 + (2 * Math.PI * i) / Math.max(1, n);
  return { x: Math.round(Math.cos(a) * radius), y: Math.round(Math.sin(a) * radius) };
}

/** The highlighted index after a wheel step (down moves on), wrapping. */
export const wheelStep = (index: number, deltaY: number, n: number) => (n === 0 ? 0 : (index + (deltaY > 0 ? 1 : -1) + n) % n);

/** The toast of a choice: the slot key in brackets and the item, " (bound)" unless the choice also fired it. */
export const groupToast = (slotKey: string, itemName: string, fired: boolean) => `[${slotKey}] ${itemName}${fired ? "" : " (bound)"}`;
