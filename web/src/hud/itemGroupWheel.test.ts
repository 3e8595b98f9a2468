import { describe, expect, it } from "vitest";
import { groupToast, groupToOpen, heldGroupItems, ringPosition, wheelCentre, wheelStep } from "./itemGroupWheel";

const groups = [
  { id: "a", name: "Guns", itemIds: [1, 2, 3], activeIndex: 0, slot: 4 },
  { id: "b", name: "Warps", itemIds: [7, 8], activeIndex: 0, slot: null },
];

describe("item-group wheel", () => {
  it("opens the slot's group, or the group of the selected item", () => {
    expect(groupToOpen(groups, 4, null)?.id).toBe("a");
    expect(groupToOpen(groups, 5, null)).toBeNull();
    expect(groupToOpen(groups, "selected", 8)?.id).toBe("b");
    expect(groupToOpen(groups, "selected", null)).toBeNull();
    expect(heldGroupItems(groups[0], (id) => (id === 2 ? 0 : 1))).toEqual([1, 3]);
  });

  it("places the ring, wraps the wheel and words the toast", () => {
    expect(wheelCentre(1000, 800)).toEqual({ x: 590, y: 370 });
    expect(ringPosition(0, 4, 60)).toEqual({ x: 0, y: -60 });
    expect(ringPosition(1, 4, 60)).toEqual({ x: 60, y: 0 });
    expect([wheelStep(2, 100, 3), wheelStep(0, -100, 3), wheelStep(0, 1, 0)]).toEqual([0, 2, 0]);
    expect(groupToast("4", "Rocket", false)).toBe("[4] Rocket (bound)");
    expect(groupToast("4", "Warp Pad", true)).toBe("[4] Warp Pad");
  });
});
