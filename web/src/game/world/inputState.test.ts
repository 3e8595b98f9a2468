import { describe, expect, it } from "vitest";
import type { KeyBinding } from "../../keys/keyBindings";
import { actionFor, contextMenuEntries, contextMenuTitle, MovementKeys, newInputState, resetInput, type KeyEventLike } from "./inputState";

const key = (code: string, over: Partial<KeyEventLike> = {}): KeyEventLike => ({ code, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, repeat: false, ...over });
const bind = (action: string, k: string, modifiers: KeyBinding["modifiers"] = []): KeyBinding => ({ action, key: k, modifiers, implemented: true, category: "movement" });

describe("movement keys", () => {
  it("Shift+W while dead does not move; after respawn the key must be pressed again", () => {
    const s = newInputState();
    const keys = new MovementKeys();
    expect(keys.key(s, "Forward", key("KeyW", { shiftKey: true }), true, false)).toBe(false);
    expect(s.forward).toBe(false);
    // respawned, the key is still held: auto-repeat does not start moving
    expect(keys.key(s, "Forward", key("KeyW", { shiftKey: true, repeat: true }), true, true)).toBe(false);
    expect(s.forward).toBe(false);
    keys.key(s, "Forward", key("KeyW"), false, true);
    expect(keys.key(s, "Forward", key("KeyW", { shiftKey: true }), true, true)).toBe(true);
    expect([s.forward, s.shift]).toEqual([true, true]);
    resetInput(s);
    expect([s.forward, s.shift]).toEqual([false, false]);
  });

  it("bindings: movement keys match with left Ctrl held as if it were not; other actions need their modifiers", () => {
    const b = [bind("Forward", "KeyW"), bind("Zoom In", "Equal", ["ctrl"]), bind("Hide All UI", "KeyH", ["alt"]), bind("Fire", "KeyQ")];
    expect(actionFor(b, key("KeyW", { ctrlKey: true }))).toBe("Forward");
    expect(actionFor(b, key("Equal"))).toBeNull();
    expect(actionFor(b, key("Equal", { ctrlKey: true }))).toBe("Zoom In");
    expect(actionFor(b, key("KeyH", { altKey: true }))).toBe("Hide All UI");
    expect(actionFor(b, key("KeyH"))).toBeNull();
  });
});

describe("context menus", () => {
  it("Take Control is offered for own bots only offline", () => {
    expect(contextMenuEntries("ownBot", false).map((e) => e.action)).toContain("takeControl");
    expect(contextMenuEntries("ownBot", true).map((e) => e.action)).not.toContain("takeControl");
    expect(contextMenuEntries("enemyBot", false).map((e) => e.key)).toEqual(["A", "F"]);
    expect(contextMenuTitle("Bot 1", 37, 50)).toBe("Bot 1 — 74% HP");
  });
});
