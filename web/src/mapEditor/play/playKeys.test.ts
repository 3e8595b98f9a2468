import { describe, expect, it } from "vitest";
import { defaultKeyboardBindings } from "../../keys/keyBindings";
import { DEFAULT_DEBUG_SWITCHES, loadDebugSwitches, saveDebugSwitch } from "./debugSwitches";
import { dispatchPlayKey, releasedFlags, type PlayKeyEvent, type PlayPanels } from "./playKeys";

const bindings = defaultKeyboardBindings();
const closed: PlayPanels = { menuOpen: false, textFieldFocused: false, chatActive: false, chatText: "", storeOpen: false, inventoryOpen: false };

function key(code: string, mods: Partial<PlayKeyEvent> = {}): PlayKeyEvent {
  const k = code.startsWith("Key") ? code.slice(3).toLowerCase() : code.startsWith("Digit") ? code.slice(5) : code;
  return { code, key: k, ctrlKey: code.startsWith("Control"), altKey: false, shiftKey: false, metaKey: false, ...mods };
}

describe("play-mode key precedence", () => {
  it.each<[string, PlayKeyEvent, Partial<PlayPanels>, unknown[]]>([
    ["F3 first, even in the chat", key("F3"), { chatActive: true }, [{ kind: "toggleDebugPanel" }]],
    ["only Escape acts in the menu's text field", key("ArrowUp"), { menuOpen: true, textFieldFocused: true }, []],
    ["Escape closes the menu from its text field", key("Escape"), { menuOpen: true, textFieldFocused: true }, [{ kind: "closeMenu" }]],
    ["Escape clears and closes the chat", key("Escape"), { chatActive: true }, [{ kind: "closeChat" }]],
    ["a macro key in the chat stores its text", key("KeyQ", { altKey: true }), { chatActive: true, chatText: " hello " }, [{ kind: "storeMacro", macro: 1, text: "hello" }, { kind: "closeChat" }]],
    ["a macro key on an empty chat clears the macro", key("F6"), { chatActive: true }, [{ kind: "clearMacro", macro: 24 }, { kind: "closeChat" }]],
    ["movement does nothing while chatting", key("ArrowUp"), { chatActive: true }, []],
    ["the store's key closes the store", key("F10"), { storeOpen: true }, [{ kind: "closeStore" }]],
    ["Escape closes the store", key("Escape"), { storeOpen: true }, [{ kind: "closeStore" }]],
    ["I with the store open shows the inventory", key("KeyI"), { storeOpen: true }, [{ kind: "toggleInventory" }]],
    ["no driving while the store is open", key("ArrowUp"), { storeOpen: true }, []],
    ["F10 from the inventory opens the store", key("F10"), { inventoryOpen: true }, [{ kind: "openStore" }]],
    ["driving goes on with the inventory open", key("ArrowUp"), { inventoryOpen: true }, [{ kind: "hold", flag: "forward" }]],
    ["Alt+2 picks view preset 2 before macro 8", key("Digit2", { altKey: true }), {}, [{ kind: "viewPreset", preset: 2 }]],
    ["left control fires", key("ControlLeft"), {}, [{ kind: "hold", flag: "fire" }]],
    ["A throws grenades", key("KeyA"), {}, [{ kind: "hold", flag: "grenade" }]],
    ["Space jumps", key("Space"), {}, [{ kind: "hold", flag: "jump" }]],
    ["Enter opens the chat", key("Enter"), {}, [{ kind: "openChat" }]],
    ["but not with the menu open", key("Enter"), { menuOpen: true }, []],
    ["Escape toggles the menu", key("Escape"), {}, [{ kind: "toggleMenu" }]],
    ["F1 shows the key help", key("F1"), {}, [{ kind: "toggleHelp" }]],
    ["PageUp zooms in", key("PageUp"), {}, [{ kind: "zoom", zoomIn: true }]],
    ["C toggles the ultra zoom", key("KeyC"), {}, [{ kind: "ultraZoom" }]],
  ])("%s", (_name, event, panels, actions) => {
    expect(dispatchPlayKey(event, { ...closed, ...panels }, bindings, {}).actions).toEqual(actions);
  });

  it("a macro key sends its stored text and nothing else", () => {
    expect(dispatchPlayKey(key("F7"), closed, bindings, { "Macro 23": "?sp" }).actions).toEqual([{ kind: "sendMacro", text: "?sp" }]);
    expect(dispatchPlayKey(key("F7"), closed, bindings, {}).actions).toEqual([]);
  });

  it("releasing a key clears the flags bound to it", () => {
    expect(releasedFlags("ControlLeft", bindings)).toEqual(["fire"]);
    expect(releasedFlags("ArrowLeft", bindings)).toEqual(["turnLeft"]);
    expect(releasedFlags("KeyP", bindings)).toEqual([]);
  });
});

describe("debug switches", () => {
  it("reads the stored seven and ignores bad values and the others", () => {
    const stored: Record<string, string> = { debug_maxFPS: "60", debug_lighting: "false", debug_smoothFollow: "maybe", debug_turrets: "false" };
    const switches = loadDebugSwitches({ getItem: (k) => stored[k] ?? null });
    expect(switches).toEqual({ ...DEFAULT_DEBUG_SWITCHES, maxFPS: 60, lighting: false });
    const written: Record<string, string> = {};
    const storage = { setItem: (k: string, v: string) => void (written[k] = v) };
    saveDebugSwitch(storage, "lowResolution", true);
    saveDebugSwitch(storage, "turrets", false);
    expect(written).toEqual({ debug_lowResolution: "true" });
  });
});
