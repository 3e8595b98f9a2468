import { cleanup, fireEvent, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { keyBindingStore } from "./keyBindingStore";
import { usePlaygroundKeys, type PlaygroundKeyHooks } from "./usePlaygroundKeys";

afterEach(cleanup);

function hooks(over: Partial<PlaygroundKeyHooks> = {}): PlaygroundKeyHooks {
  return {
    enabled: true,
    aimMode: "keyboard",
    chatActive: () => false,
    chatText: () => "",
    setChatText: vi.fn(),
    runMacro: vi.fn(),
    macroPanelOpen: false,
    socialOpen: false,
    toggleMacroPanel: vi.fn(),
    toggleSocial: vi.fn(),
    toggleFullscreen: vi.fn(),
    toast: vi.fn(),
    fireSlot: vi.fn(),
    autoMove: () => false,
    ...over,
  };
}

describe("playground key dispatch", () => {
  it("runs a macro with Alt, stores typed chat text as the macro, and leaves empty macros alone", () => {
    keyBindingStore().getState().setMacroText("Macro 1", "gg");
    const h = hooks();
    renderHook(() => usePlaygroundKeys(h));
    const viewKey = vi.fn();
    window.addEventListener("keydown", viewKey);
    fireEvent.keyDown(window, { code: "KeyQ", altKey: true });
    expect(h.runMacro).toHaveBeenCalledWith("gg");
    fireEvent.keyDown(window, { code: "Digit1", altKey: true });
    expect(viewKey).toHaveBeenCalledTimes(1); // the empty macro 7 left Alt+1 to the view
    window.removeEventListener("keydown", viewKey);
    cleanup();

    const typing = hooks({ chatActive: () => true, chatText: () => " push mid " });
    renderHook(() => usePlaygroundKeys(typing));
    fireEvent.keyDown(window, { code: "KeyW", altKey: true });
    expect(keyBindingStore().getState().macroTexts["Macro 2"]).toBe("push mid");
    expect(typing.setChatText).toHaveBeenCalledWith("");
    expect(typing.toast).toHaveBeenCalledWith('Macro "Macro 2" stored');
  });

  it("fires slot keys while held and hands firing back on release", () => {
    const h = hooks();
    renderHook(() => usePlaygroundKeys(h));
    fireEvent.keyDown(window, { code: "KeyA" });
    fireEvent.keyDown(window, { code: "KeyS" });
    fireEvent.keyUp(window, { code: "KeyS" });
    fireEvent.keyUp(window, { code: "KeyA" });
    expect(vi.mocked(h.fireSlot).mock.calls).toEqual([[5, true], [6, true], [5, false], [undefined, false]]);
  });

  it("fires the slots bound to mouse buttons over the game, never over the page's controls", () => {
    keyBindingStore().getState().setActiveProfile("mouse");
    const h = hooks({ aimMode: "mouse" });
    renderHook(() => usePlaygroundKeys(h));
    const game = document.createElement("canvas");
    const button = document.createElement("button");
    document.body.append(game, button);
    const press = (target: Element, type: "pointerDown" | "pointerUp" | "pointerMove", button: number, buttons: number) =>
      fireEvent[type](target, { pointerType: "mouse", button, buttons });
    press(game, "pointerDown", 0, 1); // left: "Weapon 1 (Fire)"
    press(game, "pointerMove", 2, 3); // right pressed as well: "Weapon 2"
    press(game, "pointerMove", 2, 1); // right let go: back to slot 1
    press(game, "pointerUp", 0, 0);
    press(button, "pointerDown", 0, 1);
    press(button, "pointerUp", 0, 0);
    expect(vi.mocked(h.fireSlot).mock.calls).toEqual([[1, true], [2, true], [1, false], [undefined, false]]);
    game.remove();
    button.remove();
    keyBindingStore().getState().setActiveProfile("keyboard");
  });

  it("gives Escape to an input first, then closes the macro panel", () => {
    const h = hooks({ macroPanelOpen: true });
    renderHook(() => usePlaygroundKeys(h));
    const input = document.createElement("input");
    document.body.append(input);
    fireEvent.keyDown(input, { code: "Escape" });
    expect(h.toggleMacroPanel).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { code: "Escape" });
    expect(h.toggleMacroPanel).toHaveBeenCalledTimes(1);
    input.remove();
  });
});
