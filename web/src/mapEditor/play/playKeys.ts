// Play mode's key precedence: the debug panel, the open menu, the chat input, the store and
// inventory windows, view presets, the held actions and the one-shot actions, then zoom keys.
// Pure: a key event and what is open in, a list of actions out.
import { bindingMatches, type KeyBinding, type KeyEventLike } from "../../keys/keyBindings";
import type { PlayInput } from "./playState";

export interface PlayKeyEvent extends KeyEventLike {
  key: string;
}

export interface PlayPanels {
  menuOpen: boolean;
  textFieldFocused: boolean;
  chatActive: boolean;
  chatText: string;
  storeOpen: boolean;
  inventoryOpen: boolean;
}

export type PlayKeyAction =
  | { kind: "toggleDebugPanel" }
  | { kind: "closeMenu" }
  | { kind: "toggleMenu" }
  | { kind: "closeChat" }
  | { kind: "openChat" }
  | { kind: "storeMacro"; macro: number; text: string }
  | { kind: "clearMacro"; macro: number }
  | { kind: "closeStore" }
  | { kind: "toggleStore" }
  | { kind: "toggleInventory" }
  | { kind: "closeInventory" }
  | { kind: "openStore" }
  | { kind: "toggleHelp" }
  | { kind: "viewPreset"; preset: number }
  | { kind: "hold"; flag: keyof PlayInput }
  | { kind: "sendMacro"; text: string }
  | { kind: "zoom"; zoomIn: boolean }
  | { kind: "ultraZoom" };

export interface PlayKeyResult {
  actions: PlayKeyAction[];
  /** The key was used here: the page should not act on it too. */
  handled: boolean;
}

const HELD: [action: string, flag: keyof PlayInput][] = [
  ["Forward", "forward"],
  ["Backward", "backward"],
  ["Rotate Left", "turnLeft"],
  ["Rotate Right", "turnRight"],
  ["Strafe Left", "strafeLeft"],
  ["Strafe Right", "strafeRight"],
  ["Weapon 1 (Fire)", "fire"],
  ["Weapon 5 (Grenade)", "grenade"],
  ["Pickup/Enter Vehicle", "jump"],
];

function matches(bindings: readonly KeyBinding[], action: string, e: KeyEventLike): boolean {
  return bindings.some((b) => b.action === action && bindingMatches(b, e, bindings));
}

function macroNumber(bindings: readonly KeyBinding[], e: KeyEventLike): number | null {
  const b = bindings.find((x) => /^Macro \d+$/.test(x.action) && bindingMatches(x, e, bindings));
  return b ? Number(b.action.slice(6)) : null;
}

const done = (...actions: PlayKeyAction[]): PlayKeyResult => ({ actions, handled: true });
const NOTHING: PlayKeyResult = { actions: [], handled: false };

/** What a key press does in play mode. */
export function dispatchPlayKey(e: PlayKeyEvent, panels: PlayPanels, bindings: readonly KeyBinding[], macroTexts: Readonly<Record<string, string>>): PlayKeyResult {
  if (e.code === "F3") return done({ kind: "toggleDebugPanel" });
  if (panels.menuOpen && panels.textFieldFocused) return e.key === "Escape" ? done({ kind: "closeMenu" }) : NOTHING;
  if (panels.chatActive) {
    if (e.key === "Escape") return done({ kind: "closeChat" });
    if (e.key === "Enter") return NOTHING;
    const macro = macroNumber(bindings, e);
    if (macro === null) return NOTHING;
    const text = panels.chatText.trim();
    return done(text ? { kind: "storeMacro", macro, text } : { kind: "clearMacro", macro }, { kind: "closeChat" });
  }
  if (panels.storeOpen) {
    if (matches(bindings, "Toggle Store", e) || matches(bindings, "Main Menu", e)) return done({ kind: "closeStore" });
    if (matches(bindings, "Toggle Inventory", e)) return done({ kind: "toggleInventory" });
    return NOTHING;
  }
  if (panels.inventoryOpen) {
    if (matches(bindings, "Toggle Inventory", e) || matches(bindings, "Main Menu", e)) return done({ kind: "closeInventory" });
    if (matches(bindings, "Toggle Store", e)) return done({ kind: "openStore" });
  }
  if (e.altKey && !e.ctrlKey && !e.metaKey && /^Digit[1-4]$/.test(e.code)) return done({ kind: "viewPreset", preset: Number(e.code.slice(5)) });

  const held = HELD.filter(([action]) => matches(bindings, action, e)).map(([, flag]): PlayKeyAction => ({ kind: "hold", flag }));
  if (held.length > 0) return done(...held);
  if (matches(bindings, "Open Chat", e)) return panels.menuOpen ? NOTHING : done({ kind: "openChat" });
  if (matches(bindings, "Main Menu", e)) return done({ kind: "toggleMenu" });
  if (matches(bindings, "Toggle Store", e)) return done({ kind: "toggleStore" });
  if (matches(bindings, "Toggle Inventory", e)) return done({ kind: "toggleInventory" });
  if (matches(bindings, "Help", e)) return done({ kind: "toggleHelp" });
  const macro = macroNumber(bindings, e);
  if (macro !== null) {
    const text = macroTexts[`Macro ${macro}`] ?? "";
    return done(...(text ? [{ kind: "sendMacro", text } as const] : []));
  }
  if (e.code === "PageUp" || e.code === "PageDown") return done({ kind: "zoom", zoomIn: e.code === "PageUp" });
  if (e.code === "KeyC" && !e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey) return done({ kind: "ultraZoom" });
  return NOTHING;
}

/** Releasing a key clears the held actions bound to it, whatever the modifiers now. */
export function releasedFlags(code: string, bindings: readonly KeyBinding[]): (keyof PlayInput)[] {
  return HELD.filter(([action]) => bindings.some((b) => b.action === action && b.key.split("+").includes(code))).map(([, flag]) => flag);
}
