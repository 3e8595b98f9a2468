import { describe, expect, it, vi } from "vitest";
import {
  BACKUP_KEY, STORE_KEY, bindingMatches, defaultKeyboardBindings, defaultMouseBindings, formatBinding, loadKeyBindings,
  saveKeyBindings, slotForKey, type KeyBinding,
} from "./keyBindings";

function memory(entries: Record<string, string> = {}) {
  const data = new Map(Object.entries(entries));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const find = (list: KeyBinding[], action: string) => list.find((b) => b.action === action)!;
const event = (code: string, mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>> = {}) => ({
  code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods,
});

describe("default profiles", () => {
  it("differ only in the mouse-aim keys", () => {
    const keyboard = defaultKeyboardBindings();
    const mouse = defaultMouseBindings();
    expect(mouse.map((b) => b.action)).toEqual(keyboard.map((b) => b.action));
    expect(formatBinding(find(mouse, "RTS Command"))).toBe("Shift+Mouse2");
    expect(find(mouse, "Weapon 9").key).toBe("KeyC");
    expect(keyboard.filter((b) => b.category === "macros")).toHaveLength(24);
    expect(keyboard.filter((b) => b.category === "weapons")).toHaveLength(16);
  });

  it.each([
    [{ key: "ArrowLeft", modifiers: [] }, "Left"],
    [{ key: "KeyH", modifiers: ["ctrl"] }, "Ctrl+H"],
    [{ key: "Numpad7+Numpad9", modifiers: [] }, "Num7+Num9"],
    [{ key: "Digit1", modifiers: ["shift", "alt"] }, "Alt+Shift+1"],
    [{ key: "ControlLeft", modifiers: [] }, "LCtrl"],
    [{ key: "Backslash", modifiers: [] }, "\\"],
  ] as const)("%j shows as %s", (binding, shown) => {
    expect(formatBinding({ key: binding.key, modifiers: [...binding.modifiers] })).toBe(shown);
  });
});

describe("key matching", () => {
  const keyboard = defaultKeyboardBindings();

  it("needs exact modifiers and lets a modifier binding shadow the plain one", () => {
    const up = find(keyboard, "Forward");
    const zoomIn = find(keyboard, "Zoom In");
    expect(bindingMatches(up, event("ArrowUp"), keyboard)).toBe(true);
    expect(bindingMatches(up, event("ArrowUp", { ctrlKey: true }), keyboard)).toBe(false);
    expect(bindingMatches(zoomIn, event("ArrowUp", { ctrlKey: true }), keyboard)).toBe(true);
    expect(bindingMatches(zoomIn, event("ArrowUp", { ctrlKey: true, shiftKey: true }), keyboard)).toBe(false);
    expect(bindingMatches(up, event("ArrowUp", { shiftKey: true }), keyboard)).toBe(true);
  });

  it("finds weapon slots by chord first, then by single code", () => {
    expect(slotForKey(keyboard, "KeyW", new Set(["KeyQ", "KeyW"]))).toBe(4);
    expect(slotForKey(keyboard, "KeyA", new Set(["KeyA"]))).toBe(5);
    expect(slotForKey(keyboard, "Backquote", new Set(["Backquote", "KeyZ"]))).toBe(16);
    expect(slotForKey(keyboard, "KeyZ", new Set(["KeyZ"]))).toBeUndefined();
  });
});

describe("stored key bindings", () => {
  it("migrates a version 1 record: zoom keys, mouse profile, zone keys", () => {
    const v1 = {
      version: 1,
      state: {
        keybindings: [
          { action: "Zoom In", key: "Insert", modifiers: [] },
          { action: "Zoom Out", key: "Home", modifiers: [] },
          { action: "Forward", key: "KeyK", modifiers: [] },
          { action: "Gone Action", key: "KeyP", modifiers: [] },
        ],
        macroTexts: { "Macro 1": "hi" },
      },
    };
    const state = loadKeyBindings(memory({ [STORE_KEY]: JSON.stringify(v1) }), vi.fn());
    expect(formatBinding(find(state.keybindings, "Zoom In"))).toBe("Ctrl+Up");
    expect(formatBinding(find(state.keybindings, "Zoom Out"))).toBe("Ctrl+Down");
    expect(find(state.keybindings, "Forward").key).toBe("KeyK");
    expect(state.keybindings.some((b) => b.action === "Gone Action")).toBe(false);
    expect(find(state.mouseKeybindings, "Forward").key).toBe("KeyW");
    expect(state.activeProfile).toBe("keyboard");
    expect(state.macroTexts).toEqual({ "Macro 1": "hi" });
  });

  it("migrates a version 2 record: zoom keys moved, mouse profile added, zone keys suffixed", () => {
    const v2 = {
      version: 2,
      state: {
        keybindings: [{ action: "Zoom In", key: "Insert", modifiers: [] }, { action: "Zoom Out", key: "KeyM", modifiers: [] }],
        activeProfile: "mouse",
        currentZoneKey: "arena.cfg",
        zoneItemSlot: { "arena.cfg": { 12: 3 } },
        zoneInitDone: { "arena.cfg": true, "duel.cfg::7": true },
      },
    };
    const state = loadKeyBindings(memory({ [STORE_KEY]: JSON.stringify(v2) }), vi.fn());
    expect(formatBinding(find(state.keybindings, "Zoom In"))).toBe("Ctrl+Up");
    expect(formatBinding(find(state.keybindings, "Zoom Out"))).toBe("M");
    expect(state.mouseKeybindings).toEqual(defaultMouseBindings());
    expect(state.activeProfile).toBe("keyboard");
    expect(state.currentZoneKey).toBe("arena.cfg::default");
    expect(state.zoneInitDone).toEqual({ "arena.cfg::default": true, "duel.cfg::7": true });
    expect(state.zoneItemSlot).toEqual({ "arena.cfg": { 12: 3 } });
  });

  it("appends ::default to zone keys of a version 4 record", () => {
    const slots = Array.from({ length: 16 }, (_, i) => ({ slot: i + 1, itemId: null, backupIds: [], removedIds: [] }));
    const v4 = {
      version: 4,
      state: {
        activeProfile: "mouse",
        currentZoneKey: "z.cfg",
        zoneWeaponSlots: { "z.cfg": slots, "y.cfg::3": slots },
        zoneInitDone: { "z.cfg": true },
        zoneUnassignedItems: { "z.cfg": [4] },
      },
    };
    const state = loadKeyBindings(memory({ [STORE_KEY]: JSON.stringify(v4) }), vi.fn());
    expect(state.currentZoneKey).toBe("z.cfg::default");
    expect(Object.keys(state.zoneWeaponSlots).sort()).toEqual(["y.cfg::3", "z.cfg::default"]);
    expect(state.zoneInitDone).toEqual({ "z.cfg::default": true });
    expect(state.zoneUnassignedItems).toEqual({ "z.cfg::default": [4] });
    expect(state.activeProfile).toBe("mouse");
  });

  it("keeps an unreadable record aside, reports it and never overwrites an earlier copy", () => {
    const storage = memory({ [STORE_KEY]: "{broken" });
    const report = vi.fn();
    const state = loadKeyBindings(storage, report);
    expect(state.keybindings).toEqual(defaultKeyboardBindings());
    expect(storage.data.get(BACKUP_KEY)).toBe("{broken");
    expect(report).toHaveBeenCalledWith(expect.stringContaining(BACKUP_KEY));
    storage.data.set(STORE_KEY, "{other broken");
    loadKeyBindings(storage, report);
    expect(storage.data.get(BACKUP_KEY)).toBe("{broken");
  });

  it("reads back what it saved", () => {
    const storage = memory();
    const state = loadKeyBindings(storage, vi.fn());
    state.macroTexts["Macro 2"] = "?away";
    state.keybindings = state.keybindings.map((b) => (b.action === "Help" ? { ...b, key: "F12" } : b));
    expect(saveKeyBindings(storage, state)).toBe(true);
    const again = loadKeyBindings(storage, vi.fn());
    expect(find(again.keybindings, "Help").key).toBe("F12");
    expect(again.macroTexts["Macro 2"]).toBe("?away");
  });
});
