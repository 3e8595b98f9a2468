import { describe, expect, it } from "vitest";
import type { ItemGroup } from "../stores/itemGroupStore";
import { dropChoices, dropChoiceText, inventoryRows, sellText, unassignText } from "./inventoryPanelRules";

const group = (id: string, itemIds: number[], activeIndex = 0, slot: number | null = null): ItemGroup => ({ id, name: id, itemIds, activeIndex, slot });

describe("inventory rows", () => {
  const slots = new Map([[1, 2], [4, 5]]);
  const slotOf = (id: number) => slots.get(id) ?? null;

  it("collapses a group into one row at its first held item, showing the active item", () => {
    const held = [{ itemId: 1, quantity: 3 }, { itemId: 2, quantity: 1 }, { itemId: 3, quantity: 7 }, { itemId: 4, quantity: 2 }];
    const rows = inventoryRows(held, [group("g", [4, 2], 0, 6)], slotOf);
    expect(rows.map((r) => (r.kind === "item" ? [r.itemId, r.quantity, r.slot] : [r.group.id, r.activeItemId, r.quantity, r.slot]))).toEqual([
      [1, 3, 2], ["g", 4, 2, 6], [3, 7, null],
    ]);
  });

  it("shows a group's first held item when its active item is not held, and the item's own slot when the group has none", () => {
    const rows = inventoryRows([{ itemId: 4, quantity: 1 }], [group("g", [9, 4], 0)], slotOf);
    expect(rows).toEqual([{ kind: "group", group: group("g", [9, 4], 0), activeItemId: 4, quantity: 1, slot: 5 }]);
    expect(inventoryRows([], [group("g", [4])], slotOf)).toEqual([]);
  });
});

describe("inventory row menu", () => {
  it.each([
    [120, ["All (120)", "One (1)", "Ten (10)", "Fifty (50)", "Half (60)"]],
    [3, ["All (3)", "One (1)", "Ten (3)", "Fifty (3)", "Half (1)"]],
    [1, ["All (1)", "One (1)", "Ten (1)", "Fifty (1)"]],
    [0, []],
  ])("holding %i offers %j", (q, texts) => expect(dropChoices(q).map(dropChoiceText)).toEqual(texts));

  it("words the sell and unassign entries", () => {
    expect(sellText(250)).toBe("Sell ($250)");
    expect(unassignText(3)).toBe("Unassign (Slot 3)");
  });
});
