import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { keyBindingStore } from "../keys/keyBindingStore";
import { useInventoryStore, useItemGroupStore } from "../stores/useGameStores";
import { ItemGroupWheel, type ItemGroupWheelProps } from "./ItemGroupWheel";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const names: Record<number, string> = { 1: "Rifle", 2: "Rocket", 3: "Warp Pad" };

function setUp() {
  act(() => {
    useInventoryStore.setState({ inventory: [1, 2, 3].map((itemId) => ({ itemId, quantity: 1, grantedAt: 0 })) });
    useItemGroupStore.setState({ groups: [{ id: "g", name: "Kit", itemIds: [1, 2, 3], activeIndex: 0, slot: 4 }] });
  });
  const p: ItemGroupWheelProps = { itemName: (id) => names[id], firesOnChoice: (id) => id === 3, fire: vi.fn(), slotKey: () => "4" };
  render(<ItemGroupWheel {...p} />);
  const open = () => act(() => void window.dispatchEvent(new CustomEvent("group-wheel-toggle", { detail: { slot: 4 } })));
  return { p, open };
}

describe("item-group wheel", () => {
  it("binds the chosen item to the group's slot and shows the toast for 1200 ms", () => {
    vi.useFakeTimers();
    const { p, open } = setUp();
    open();
    expect(screen.getByTestId("group-wheel").textContent).toBe("Kit1. Rifle2. Rocket3. Warp Pad");
    fireEvent.keyDown(window, { code: "Digit2" });
    expect(screen.queryByTestId("group-wheel")).toBeNull();
    expect(useItemGroupStore.getState().groups[0].activeIndex).toBe(1);
    expect(keyBindingStore().getState().weaponSlots.find((s) => s.slot === 4)?.itemId).toBe(2);
    expect(screen.getByTestId("group-toast").textContent).toBe("[4] Rocket (bound)");
    expect(p.fire).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1200));
    expect(screen.queryByTestId("group-toast")).toBeNull();
  });

  it("fires warp items on choice, moves with the wheel and closes with Escape or the backquote", () => {
    const { p, open } = setUp();
    open();
    fireEvent.keyDown(window, { code: "Escape" });
    expect(screen.queryByTestId("group-wheel")).toBeNull();
    open();
    fireEvent.keyDown(window, { code: "Backquote" });
    expect(screen.queryByTestId("group-wheel")).toBeNull();
    open();
    fireEvent.wheel(window, { deltaY: -100 });
    fireEvent.keyDown(window, { code: "Enter" });
    expect(p.fire).toHaveBeenCalledWith(4);
    expect(screen.getByTestId("group-toast").textContent).toBe("[4] Warp Pad");
  });
});
