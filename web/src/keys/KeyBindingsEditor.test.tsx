import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KeyBindingsEditor } from "./KeyBindingsEditor";
import { createKeyBindingStore } from "./keyBindingStore";

afterEach(cleanup);

const binding = (store: ReturnType<typeof createKeyBindingStore>, action: string) =>
  store.getState().keybindings.find((b) => b.action === action)!;

describe("key-binding editor", () => {
  it("binds a pressed key with its modifiers, and a lone modifier on release", () => {
    const store = createKeyBindingStore(null);
    render(<KeyBindingsEditor store={store} onClose={vi.fn()} />);
    fireEvent.click(screen.getByTestId("bind-Forward"));
    expect(screen.getByTestId("listen-prompt").textContent).toBe('Press a key to bind "Forward"');
    fireEvent.keyDown(window, { code: "KeyK", ctrlKey: true });
    expect(binding(store, "Forward")).toMatchObject({ key: "KeyK", modifiers: ["ctrl"] });
    fireEvent.click(screen.getByTestId("bind-Weapon 3"));
    fireEvent.keyDown(window, { code: "ShiftRight", shiftKey: true });
    expect(screen.getByTestId("listen-prompt").textContent).toContain("Holding Shift");
    fireEvent.keyUp(window, { code: "ShiftRight", shiftKey: false });
    expect(binding(store, "Weapon 3")).toMatchObject({ key: "ShiftRight", modifiers: [] });
  });

  it("leaves the binding unchanged on Escape and restores everything on Cancel", () => {
    const store = createKeyBindingStore(null);
    const onClose = vi.fn();
    render(<KeyBindingsEditor store={store} onClose={onClose} confirm={() => true} />);
    fireEvent.click(screen.getByTestId("bind-Backward"));
    fireEvent.keyDown(window, { code: "Escape" });
    expect(binding(store, "Backward").key).toBe("ArrowDown");
    fireEvent.change(screen.getByLabelText("Macro 1"), { target: { value: "?away" } });
    expect(screen.getByText("CMD")).toBeTruthy();
    fireEvent.click(screen.getByText("Cancel"));
    expect(store.getState().macroTexts["Macro 1"]).toBeUndefined();
    expect(onClose).toHaveBeenCalled();
  });
});
