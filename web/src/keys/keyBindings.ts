// Key bindings: the two default profiles, display names, event matching, and the stored
// record with its migrations. A stored record that cannot be read is kept aside under a
// backup key and reported, instead of silently resetting every binding.

import { emptySlotState, type SlotState } from "./weaponSlots";
import type { Modifier } from "./legacyKeys";

export type Category = "movement" | "ui" | "playerList" | "inventoryList" | "messages" | "weapons" | "vehicle" | "spectator" | "macros";

export interface KeyBinding {
  action: string;
  key: string;
  modifiers: Modifier[];
  implemented: boolean;
  category: Category;
}

type Def = [action: string, key: string, modifiers?: Modifier[], implemented?: boolean];

function defs(category: Category, list: Def[]): KeyBinding[] {
  return list.map(([action, key, modifiers = [], implemented = true]) => ({ action, key, modifiers, implemented, category }));
}

export const MACRO_COUNT = 24;
const MACRO_KEYS = ["KeyQ", "KeyW", "KeyR", "KeyT", "KeyS", "KeyV", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6",
  "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ"];

export function defaultKeyboardBindings(): KeyBinding[] {
  return [
    ...defs("movement", [
      ["Rotate Left", "ArrowLeft"], ["Rotate Right", "ArrowRight"], ["Forward", "ArrowUp"], ["Backward", "ArrowDown"],
      ["Strafe Left", "KeyZ"], ["Strafe Right", "KeyX"], ["Hyper-Forward", "Numpad7+Numpad9", [], false],
      ["Hyper-Backward", "Numpad9+Numpad6", [], false],
    ]),
    ...defs("ui", [
      ["Toggle Map", "F3"], ["Toggle Store", "F10"], ["Toggle Skill Screen", "F11"], ["Toggle Spectator", "F9"],
      ["Main Menu", "Escape"], ["Help", "F1"], ["Toggle Inventory", "KeyI"], ["Toggle List", "F2"], ["Toggle Message", "F4"],
      ["Toggle Chat Overlay", "F5"], ["Toggle Kill Overlay", "KeyV"], ["Hide All UI", "KeyH", ["ctrl"]],
      ["Toggle Orbit Camera", "KeyO", ["shift"]], ["Adaptive Camera Controls", "KeyC"],
    ]),
    ...defs("playerList", [["Player List Up", "PageUp"], ["Player List Down", "PageDown"], ["Player List Select", "Delete", ["shift"], false]]),
    ...defs("inventoryList", [["Inventory List Up", "PageUp", ["alt"]], ["Inventory List Down", "PageDown", ["alt"]], ["Inventory Fire", "Delete"]]),
    ...defs("messages", [["Message Up", "PageUp", ["shift"], false], ["Message Down", "PageDown", ["shift"], false], ["Open Chat", "Enter"]]),
    ...defs("weapons", [
      ["Weapon 1 (Fire)", "ControlLeft"], ["Weapon 2", "AltLeft"], ["Weapon 3", "ShiftLeft"], ["Weapon 4", "KeyQ+KeyW"],
      ["Weapon 5 (Grenade)", "KeyA"], ["Weapon 6", "KeyS"], ["Weapon 7", "KeyD"], ["Weapon 8", "KeyF"], ["Weapon 9", "KeyC"],
      ["Weapon 10", "KeyV"], ["Weapon 11", "End"], ["Weapon 12", "Backslash"], ["Weapon 13", "ControlRight"],
      ["Weapon 14", "ShiftRight"], ["Weapon 15", "Tab"], ["Weapon 16", "Backquote"],
    ]),
    ...defs("vehicle", [
      ["RTS Command", "Mouse2"], ["Pickup/Enter Vehicle", "Space", [], false], ["Exit Vehicle", "Backspace"],
      ["Adjust View Out", "Home"], ["Adjust View In", "Insert"], ["Zoom Out", "ArrowDown", ["ctrl"]], ["Zoom In", "ArrowUp", ["ctrl"]],
    ]),
    ...defs("spectator", [
      ["Spectate Target", "KeyS"], ["Follow Projectile", "KeyF"], ["Zoom to Target", "KeyZ"], ["Spectate Next", "BracketRight"],
      ["Spectate Prev", "BracketLeft"],
    ]),
    ...defs("macros", [
      ...MACRO_KEYS.map((key, i): Def => [`Macro ${i + 1}`, key, ["alt"]]),
      ["Macro 23", "F7"],
      ["Macro 24", "F6"],
    ]),
  ];
}

const MOUSE_CHANGES: Record<string, [string, Modifier[]?]> = {
  Forward: ["KeyW"], Backward: ["KeyS"], "Strafe Left": ["KeyA"], "Strafe Right": ["KeyD"], "Weapon 1 (Fire)": ["Mouse0"],
  "Weapon 2": ["Mouse2"], "Weapon 3": ["Mouse1"], "Weapon 4": ["Mouse3"], "Weapon 5 (Grenade)": ["Mouse4"], "Weapon 6": ["KeyQ"],
  "Weapon 7": ["KeyE"], "Weapon 8": ["KeyR"], "RTS Command": ["Mouse2", ["shift"]],
};

export function defaultMouseBindings(): KeyBinding[] {
  return defaultKeyboardBindings().map((b) => {
    const change = MOUSE_CHANGES[b.action];
    return change ? { ...b, key: change[0], modifiers: change[1] ?? [] } : b;
  });
}

const SHORT: Record<string, string> = {
  ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down", ControlLeft: "LCtrl", ControlRight: "RCtrl",
  AltLeft: "LAlt", AltRight: "RAlt", ShiftLeft: "LShift", ShiftRight: "RShift", PageUp: "PgUp", PageDown: "PgDn",
  Backquote: "`", Backslash: "\\",
};
const MODIFIER_NAMES: [Modifier, string][] = [["ctrl", "Ctrl"], ["alt", "Alt"], ["shift", "Shift"], ["meta", "Meta"]];

function shortKey(code: string): string {
  return SHORT[code] ?? code.replace(/^Key(?=.)/, "").replace(/^Digit(?=.)/, "").replace(/^Numpad/, "Num");
}

export function formatBinding(b: Pick<KeyBinding, "key" | "modifiers">): string {
  const mods = MODIFIER_NAMES.filter(([m]) => b.modifiers.includes(m)).map(([, name]) => name);
  return [...mods, b.key.split("+").map(shortKey).join("+")].join("+");
}

export interface KeyEventLike {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

function modifiersEqual(b: KeyBinding, e: KeyEventLike): boolean {
  return b.modifiers.includes("ctrl") === e.ctrlKey && b.modifiers.includes("alt") === e.altKey &&
    b.modifiers.includes("shift") === e.shiftKey && b.modifiers.includes("meta") === e.metaKey;
}

/** Whether `b` fires for the event: exact modifiers, or none unless a modifier binding on the code matches. */
export function bindingMatches(b: KeyBinding, e: KeyEventLike, all: readonly KeyBinding[]): boolean {
  if (b.key !== e.code) return false;
  if (b.modifiers.length) return modifiersEqual(b, e);
  return !all.some((o) => o !== b && o.key === e.code && o.modifiers.length > 0 && modifiersEqual(o, e));
}

/** Weapon slot (1-16) of a pressed code: an exact chord of the held codes first, then a single code. */
export function slotForKey(bindings: readonly KeyBinding[], code: string, held: ReadonlySet<string>): number | undefined {
  const weapons = bindings.filter((b) => b.category === "weapons");
  if (held.size > 1) {
    const chord = weapons.findIndex((b) => {
      const codes = b.key.split("+");
      return codes.length === held.size && codes.every((c) => held.has(c));
    });
    if (chord >= 0) return chord + 1;
  }
  const single = weapons.findIndex((b) => b.key === code);
  return single >= 0 ? single + 1 : undefined;
}

export const STORE_KEY = "keybindings-store";
export const BACKUP_KEY = "keybindings-store.unreadable";
export const STORE_VERSION = 5;

export interface KeyBindingState extends SlotState {
  keybindings: KeyBinding[];
  mouseKeybindings: KeyBinding[];
  activeProfile: "keyboard" | "mouse";
  macroTexts: Record<string, string>;
}

export function defaultState(): KeyBindingState {
  return {
    ...emptySlotState(),
    keybindings: defaultKeyboardBindings(),
    mouseKeybindings: defaultMouseBindings(),
    activeProfile: "keyboard",
    macroTexts: {},
  };
}

/** Defaults' actions with the key and modifiers of the stored binding of the same action. */
export function mergeBindings(defaults: KeyBinding[], stored: unknown): KeyBinding[] {
  if (!Array.isArray(stored)) return defaults;
  const byAction = new Map<string, { key: string; modifiers: Modifier[] }>();
  for (const b of stored) {
    if (b && typeof b.action === "string" && typeof b.key === "string" && b.key) {
      const modifiers = Array.isArray(b.modifiers) ? (b.modifiers.filter((m: unknown) => ["ctrl", "alt", "shift", "meta"].includes(m as string)) as Modifier[]) : [];
      byAction.set(b.action, { key: b.key, modifiers });
    }
  }
  return defaults.map((d) => {
    const s = byAction.get(d.action);
    return s ? { ...d, key: s.key, modifiers: s.modifiers } : d;
  });
}

function withDefaultSuffix<T>(map: unknown): Record<string, T> {
  const out: Record<string, T> = {};
  if (!map || typeof map !== "object" || Array.isArray(map)) return out;
  for (const [k, v] of Object.entries(map as Record<string, T>)) out[k.includes("::") ? k : `${k}::default`] = v;
  return out;
}

type Raw = Record<string, unknown>;

/** Brings a stored record of any older version to the current shape. */
export function migrate(raw: Raw, version: number): KeyBindingState {
  const base = defaultState();
  const stored = { ...raw };
  if (version < 3 && Array.isArray(stored.keybindings)) {
    stored.keybindings = (stored.keybindings as Raw[]).map((b) => {
      if (b?.action === "Zoom In" && b.key === "Insert") return { ...b, key: "ArrowUp", modifiers: ["ctrl"] };
      if (b?.action === "Zoom Out" && b.key === "Home") return { ...b, key: "ArrowDown", modifiers: ["ctrl"] };
      return b;
    });
  }
  const state: KeyBindingState = {
    ...base,
    keybindings: mergeBindings(base.keybindings, stored.keybindings),
    mouseKeybindings: version < 4 ? base.mouseKeybindings : mergeBindings(base.mouseKeybindings, stored.mouseKeybindings),
    activeProfile: version >= 4 && stored.activeProfile === "mouse" ? "mouse" : "keyboard",
    macroTexts: stored.macroTexts && typeof stored.macroTexts === "object" ? { ...(stored.macroTexts as Record<string, string>) } : {},
    weaponSlots: Array.isArray(stored.weaponSlots) && stored.weaponSlots.length === 16 ? (stored.weaponSlots as KeyBindingState["weaponSlots"]) : base.weaponSlots,
  };
  if (version >= 2) {
    const fix = version < 5;
    const key = typeof stored.currentZoneKey === "string" ? stored.currentZoneKey : "";
    state.currentZoneKey = fix && key && !key.includes("::") ? `${key}::default` : key;
    state.zoneWeaponSlots = fix ? withDefaultSuffix(stored.zoneWeaponSlots) : ((stored.zoneWeaponSlots as KeyBindingState["zoneWeaponSlots"]) ?? {});
    state.zoneUnassignedItems = fix ? withDefaultSuffix(stored.zoneUnassignedItems) : ((stored.zoneUnassignedItems as KeyBindingState["zoneUnassignedItems"]) ?? {});
    state.zoneInitDone = fix ? withDefaultSuffix(stored.zoneInitDone) : ((stored.zoneInitDone as KeyBindingState["zoneInitDone"]) ?? {});
    state.zoneItemSlot = (stored.zoneItemSlot as KeyBindingState["zoneItemSlot"]) ?? {};
  }
  return state;
}

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Reads the stored record; an unreadable one is copied to the backup key and reported. */
export function loadKeyBindings(storage: StorageLike, report: (text: string) => void): KeyBindingState {
  let text: string | null = null;
  try {
    text = storage.getItem(STORE_KEY);
  } catch {
    return defaultState();
  }
  if (!text) return defaultState();
  try {
    const parsed = JSON.parse(text) as { state?: Raw; version?: number };
    if (!parsed || typeof parsed !== "object" || !parsed.state || typeof parsed.state !== "object") throw new Error("no state");
    return migrate(parsed.state, typeof parsed.version === "number" ? parsed.version : 0);
  } catch {
    let kept = false;
    try {
      if (storage.getItem(BACKUP_KEY) === null) {
        storage.setItem(BACKUP_KEY, text);
        kept = true;
      }
    } catch {
      // no room for the copy; reported below
    }
    report(
      kept
        ? `[Keys] the stored key bindings could not be read; they were kept as '${BACKUP_KEY}' and the defaults are used`
        : "[Keys] the stored key bindings could not be read; the defaults are used",
    );
    return defaultState();
  }
}

export function saveKeyBindings(storage: StorageLike, state: KeyBindingState): boolean {
  try {
    storage.setItem(STORE_KEY, JSON.stringify({ state, version: STORE_VERSION }));
    return true;
  } catch {
    return false;
  }
}
