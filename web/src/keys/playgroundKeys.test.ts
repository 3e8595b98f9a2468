import { describe, expect, it } from "vitest";
import { defaultKeyboardBindings, defaultMouseBindings } from "./keyBindings";
import { decideKey, escapeTarget, SlotKeys, type KeyContext } from "./playgroundKeys";

type Mods = Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>>;
const ev = (code: string, mods: Mods = {}) => ({ code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods });

function ctx(over: Partial<KeyContext> = {}): KeyContext {
  return {
    bindings: defaultKeyboardBindings(),
    held: new Set(),
    chatActive: false,
    chatText: "",
    aimMode: "keyboard",
    pointerOverUi: false,
    autoMove: false,
    ...over,
  };
}

describe("playground key decisions", () => {
  it.each([
    ["Alt+Enter toggles full screen", ev("Enter", { altKey: true }), ctx(), { kind: "fullscreen" }],
    ["Ctrl+M opens the macro panel", ev("KeyM", { ctrlKey: true }), ctx(), { kind: "macroPanel" }],
    ["Alt+Q fires macro 1", ev("KeyQ", { altKey: true }), ctx(), { kind: "macro", action: "Macro 1" }],
    ["Alt+Q with chat text stores it", ev("KeyQ", { altKey: true }), ctx({ chatActive: true, chatText: "gg" }), { kind: "storeMacro", action: "Macro 1" }],
    ["Alt+Q with an empty chat input fires", ev("KeyQ", { altKey: true }), ctx({ chatActive: true }), { kind: "macro", action: "Macro 1" }],
    ["plain F7 fires macro 23", ev("F7"), ctx(), { kind: "macro", action: "Macro 23" }],
    ["Ctrl+F7 fires nothing", ev("F7", { ctrlKey: true }), ctx(), undefined],
    ["Alt+Digit1 fires macro 7, not a slot", ev("Digit1", { altKey: true }), ctx(), { kind: "macro", action: "Macro 7" }],
    ["F4 opens the social panel", ev("F4"), ctx(), { kind: "social" }],
    ["Backquote opens the selected item's group", ev("Backquote"), ctx(), { kind: "group", slot: "selected" }],
    ["KeyA is slot 5", ev("KeyA"), ctx(), { kind: "slot", slot: 5 }],
    ["Alt+End opens slot 11's group", ev("End", { altKey: true }), ctx(), { kind: "group", slot: 11 }],
    ["Q then W is the chord of slot 4", ev("KeyW"), ctx({ held: new Set(["KeyQ"]) }), { kind: "slot", slot: 4 }],
    ["typing in chat gives no slot", ev("KeyA"), ctx({ chatActive: true }), undefined],
    ["a movement key is no slot key with mouse aim", ev("KeyS"), ctx({ aimMode: "mouse", bindings: defaultMouseBindings() }), undefined],
    ["Shift over the UI is no slot key", ev("ShiftLeft", { shiftKey: true }), ctx({ pointerOverUi: true }), undefined],
    ["Shift is slot 3 otherwise", ev("ShiftLeft", { shiftKey: true }), ctx(), { kind: "slot", slot: 3 }],
    ["Shift during auto-move is no slot key", ev("ShiftLeft", { shiftKey: true }), ctx({ autoMove: true }), undefined],
    ["/ with a selected player writes to them", ev("Slash"), ctx({ selectedPlayer: "Vex" }), { kind: "whisper", text: ":Vex:" }],
    ["/ without a selection does nothing", ev("Slash"), ctx(), undefined],
  ])("%s", (_name, e, c, expected) => {
    expect(decideKey(e, c)).toEqual(expected);
  });
});

describe("held slot keys", () => {
  it("hands firing back to the newest key still held and detects double presses", () => {
    const keys = new SlotKeys();
    expect(keys.press("KeyA", 5, 1000)).toBe("slot");
    expect(keys.press("KeyS", 6, 1050)).toBe("slot");
    expect(keys.release("KeyS")).toEqual({ wasHeld: true, slot: 5 });
    expect(keys.release("KeyA")).toEqual({ wasHeld: true, slot: undefined });
    expect(keys.release("KeyZ")).toEqual({ wasHeld: false, slot: undefined });
    expect(keys.press("KeyA", 5, 1300)).toBe("group");
    expect(keys.press("KeyA", 5, 1601)).toBe("slot");
    keys.releaseAll();
    expect(keys.active).toBeUndefined();
  });

  it("gives Escape to chat text, then the macro panel, then the social panel, then the menu", () => {
    expect(escapeTarget({ chatText: true, macroPanel: true, social: true })).toBe("chatText");
    expect(escapeTarget({ chatText: false, macroPanel: true, social: true })).toBe("macroPanel");
    expect(escapeTarget({ chatText: false, macroPanel: false, social: true })).toBe("social");
    expect(escapeTarget({ chatText: false, macroPanel: false, social: false })).toBe("menu");
  });

  it("closes the produce menu and the repair picker before the macro panel, and placements last", () => {
    expect(escapeTarget({ produceMenu: true, repairPicker: true, macroPanel: true })).toBe("produceMenu");
    expect(escapeTarget({ repairPicker: true, macroPanel: true, store: true })).toBe("repairPicker");
    expect(escapeTarget({ store: true, classScreen: true, uniformEditor: true })).toBe("uniformEditor");
    expect(escapeTarget({ waypointPlacement: true, flagWaypointPlacement: true, classScreen: true })).toBe("classScreen");
    expect(escapeTarget({ waypointPlacement: true, flagWaypointPlacement: true })).toBe("flagWaypointPlacement");
    expect(escapeTarget({ waypointPlacement: true })).toBe("waypointPlacement");
  });
});
