import { describe, expect, it } from "vitest";
import { nearestColumn, pickupColumns, pickupRows } from "./pickupMenu";

describe("pick-up menu", () => {
  it.each([
    [1, ["1:1", "All:1"]],
    [2, ["1:1", "All:2"]],
    [3, ["1:1", "½:2", "All:3"]],
    [10, ["1:1", "10:10", "½:5", "All:10"]],
    [51, ["1:1", "10:10", "50:50", "½:26", "All:51"]],
    [0, []],
  ])("a stack of %d offers %j", (q, want) => expect(pickupColumns(q).map((c) => `${c.label}:${c.amount}`)).toEqual(want));

  it("the selection moves to the nearest offered column", () => {
    expect(nearestColumn("50", pickupColumns(12))).toBe("10");
    expect(nearestColumn("½", pickupColumns(2))).toBe("All");
    expect(nearestColumn("10", pickupColumns(12))).toBe("10");
    expect(nearestColumn("1", [])).toBeNull();
  });

  it("rows are keyed 1-9, 0, Q-Y and mark unusable items", () => {
    const rows = pickupRows(Array.from({ length: 20 }, (_, i) => ({ itemId: i, name: `I${i}`, quantity: 1, usable: i !== 10 })));
    expect(rows).toHaveLength(16);
    expect(rows.map((r) => r.key).join("")).toBe("1234567890QWERTY");
    expect(rows[10].name).toBe("I10 (unqual)");
  });
});
