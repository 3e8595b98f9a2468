import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ItemType, type Item } from "../formats/itm";
import { useInventoryStore, usePlaygroundStore } from "../stores/useGameStores";
import { InventoryPanel } from "./InventoryPanel";

afterEach(() => {
  cleanup();
  act(() => useInventoryStore.setState({ inventory: [], allItems: [] }));
  act(() => usePlaygroundStore.setState({ selectedInventoryIndex: null } as never));
});

const item = (id: number, name: string) => ({ _rawValues: [], itemType: ItemType.Projectile, version: 1, id, name, buyPrice: 1, sellPrice: 1 }) as Item;

describe("inventory panel list keys", () => {
  it("moves the selection with the list keys and uses the selected item while Inventory Fire is held", () => {
    act(() => {
      useInventoryStore.getState().setItems([item(11, "Rifle"), item(12, "Rocket")]);
      useInventoryStore.setState({ inventory: [{ itemId: 11, quantity: 1, grantedAt: 0 }, { itemId: 12, quantity: 3, grantedAt: 0 }] });
    });
    const use = vi.fn();
    const release = vi.fn();
    render(<InventoryPanel fire={{ use, release }} />);
    const selected = () => screen.getAllByTestId("inventory-row").findIndex((r) => r.dataset.selected === "true");
    expect(selected()).toBe(-1);
    fireEvent.keyDown(window, { code: "Delete" });
    expect(use).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { code: "PageUp", altKey: true });
    expect(selected()).toBe(1);
    fireEvent.keyDown(window, { code: "PageDown", altKey: true });
    expect(selected()).toBe(1);
    fireEvent.keyDown(window, { code: "PageUp", altKey: true });
    expect(selected()).toBe(0);
    fireEvent.keyDown(window, { code: "Delete" });
    fireEvent.keyDown(window, { code: "Delete", repeat: true });
    expect(use.mock.calls).toEqual([[11]]);
    fireEvent.keyUp(window, { code: "Delete" });
    expect(release).toHaveBeenCalledTimes(1);
    const typing = document.createElement("input");
    document.body.append(typing);
    fireEvent.keyDown(typing, { code: "PageDown", altKey: true });
    expect(selected()).toBe(0);
    typing.remove();
  });
});
