import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ItemType, type Item } from "../formats/itm";
import { keyBindingStore } from "../keys/keyBindingStore";
import { zoneOf } from "../keys/weaponSlots";
import { pickupCapOf } from "../itemStore/pickupCaps";
import { useInventoryStore, useItemGroupStore, usePlaygroundStore } from "../stores/useGameStores";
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

describe("inventory panel groups, keys and pickup limits", () => {
  const stock = () =>
    act(() => {
      useInventoryStore.getState().setItems([item(11, "Rifle"), item(12, "Rocket"), item(13, "Mine")]);
      useInventoryStore.setState({ inventory: [11, 12, 13].map((itemId) => ({ itemId, quantity: 2, grantedAt: 0 })) });
      useItemGroupStore.setState({ groups: [{ id: "g1", name: "Group1", itemIds: [12], activeIndex: 0, slot: 3 }] });
    });

  it("renames a group by double-click and takes dragged items into it", () => {
    stock();
    render(<InventoryPanel />);
    fireEvent.doubleClick(screen.getByTitle("Double-click to rename"));
    const input = screen.getByLabelText("Group name");
    fireEvent.change(input, { target: { value: "Heavy" } });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.blur(input);
    expect(useItemGroupStore.getState().groups[0].name).toBe("Heavy");
    const data = new Map<string, string>();
    const dataTransfer = { setData: (k: string, v: string) => data.set(k, v), getData: (k: string) => data.get(k) ?? "", get types() { return [...data.keys()]; } };
    const rowOf = (text: string) => screen.getAllByTestId("inventory-row").find((r) => r.textContent?.includes(text))!;
    fireEvent.dragStart(rowOf("Mine"), { dataTransfer });
    fireEvent.drop(rowOf("Heavy"), { dataTransfer });
    expect(useItemGroupStore.getState().groups[0].itemIds).toEqual([12, 13]);
  });

  it("reassigns the row's slot key, cancels on Escape and sets the auto-pickup limit", () => {
    stock();
    render(<InventoryPanel />);
    const openMenu = () => fireEvent.contextMenu(screen.getAllByTestId("inventory-row").find((r) => r.textContent?.includes("Group1"))!);
    openMenu();
    fireEvent.change(screen.getByLabelText("Auto-pickup limit"), { target: { value: "7" } });
    expect(pickupCapOf(zoneOf(keyBindingStore().getState().currentZoneKey), 12)).toBe(7);
    fireEvent.click(screen.getByText("Reassign Key"));
    expect(screen.getByTestId("inventory-rebind").textContent).toBe("Press key or click...");
    fireEvent.keyDown(window, { code: "ShiftLeft", key: "Shift", shiftKey: true });
    expect(screen.getByTestId("inventory-rebind").textContent).toBe("Press key or click...");
    fireEvent.keyDown(window, { code: "KeyJ", key: "j", ctrlKey: true });
    expect(screen.getByTestId("inventory-rebind").textContent).toBe("Weapon-3 bound to Ctrl+J");
    const bound = keyBindingStore().getState().getActiveKeybindings().find((k) => k.action === "Weapon 3" || k.action.startsWith("Weapon 3 ("));
    expect([bound?.key, bound?.modifiers]).toEqual(["KeyJ", ["ctrl"]]);
    openMenu();
    fireEvent.click(screen.getByText("Reassign Key"));
    fireEvent.keyDown(window, { code: "Escape", key: "Escape" });
    expect(screen.getByTestId("inventory-rebind").textContent).toBe("Rebind cancelled");
  });
});
