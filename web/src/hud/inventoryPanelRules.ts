// Rows and menus of the HUD's inventory panel: held items with their key slots, item groups shown
// as one row with the active item, the drop amounts and the slot texts of the row menu.
import type { ItemGroup } from "../stores/itemGroupStore";

export interface HeldItem {
  itemId: number;
  quantity: number;
}

export type InventoryRow =
  | { kind: "item"; itemId: number; quantity: number; slot: number | null }
  | { kind: "group"; group: ItemGroup; activeItemId: number; quantity: number; slot: number | null };

/**
 * Held items in inventory order; the items of a group collapse into one row where the group's
 * first held item stands, showing its active item (or its first held item when the active one is not held).
 */
export function inventoryRows(held: readonly HeldItem[], groups: readonly ItemGroup[], slotOf: (itemId: number) => number | null): InventoryRow[] {
  const quantity = new Map(held.map((h) => [h.itemId, h.quantity]));
  const groupOf = new Map<number, ItemGroup>();
  for (const g of groups) for (const id of g.itemIds) if (!groupOf.has(id)) groupOf.set(id, g);
  const shown = new Set<string>();
  const rows: InventoryRow[] = [];
  for (const h of held) {
    const g = groupOf.get(h.itemId);
    if (!g) {
      rows.push({ kind: "item", itemId: h.itemId, quantity: h.quantity, slot: slotOf(h.itemId) });
      continue;
    }
    if (shown.has(g.id)) continue;
    shown.add(g.id);
    const active = g.itemIds[g.activeIndex];
    const activeItemId = active !== undefined && quantity.has(active) ? active : h.itemId;
    rows.push({ kind: "group", group: g, activeItemId, quantity: quantity.get(activeItemId) ?? 0, slot: g.slot ?? slotOf(activeItemId) });
  }
  return rows;
}

export const quantityText = (quantity: number) => `x${quantity}`;

/** The drop entries of a row holding `quantity`: All, One, Ten, Fifty and Half, each with its count (none of 0). */
export function dropChoices(quantity: number): { label: string; count: number }[] {
  const q = Math.max(0, Math.floor(quantity));
  return [
    { label: "All", count: q },
    { label: "One", count: Math.min(1, q) },
    { label: "Ten", count: Math.min(10, q) },
    { label: "Fifty", count: Math.min(50, q) },
    { label: "Half", count: Math.floor(q / 2) },
  ].filter((c) => c.count > 0);
}

export const dropChoiceText = (c: { label: string; count: number }) => `${c.label} (${c.count})`;
export const sellText = (price: number) => `Sell ($${price})`;
export const unassignText = (slot: number) => `Unassign (Slot ${slot})`;
export const NEW_GROUP_HINT = "Drag items onto it, then right-click to assign a key";
export const AUTO_PICKUP_HINT = "Soft cap: walkover auto-pickup stops at it — manual picks (menu/spacebar) override";
export const BLOCKED_HINT = "Blocked by skill logic";
export const NO_ITEMS = "No items";
