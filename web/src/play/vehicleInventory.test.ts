import { describe, expect, it } from "vitest";
import { createInventoryStore } from "../stores/inventoryStore";
import { innateItemSwap } from "./vehicleInventory";

describe("innate items while driving another vehicle", () => {
  it("the vehicle's items replace the innate ones and the own ones return on leaving", () => {
    const store = createInventoryStore(() => 0);
    store.getState().setInnateItems([1]);
    const swap = innateItemSwap(store);
    swap({ name: "Buggy" }, new Map([[30, 2], [31, 1]]));
    expect(store.getState().innateItemIds).toEqual([30, 31]);
    expect(store.getState().getInventoryQuantity(30)).toBe(1);
    expect(store.getState().getInventoryQuantity(1)).toBe(0);
    swap(null, null);
    expect(store.getState().innateItemIds).toEqual([1]);
    expect(store.getState().getInventoryQuantity(1)).toBe(1);
    expect(store.getState().getInventoryQuantity(30)).toBe(0);
    swap(null, null);
    expect(store.getState().innateItemIds).toEqual([1]);
  });
});
