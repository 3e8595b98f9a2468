// The persisted key-binding store: both profiles, macro texts and the weapon-slot layouts.
import { createStore } from "zustand/vanilla";
import {
  defaultKeyboardBindings, defaultMouseBindings, loadKeyBindings, saveKeyBindings, MACRO_COUNT,
  type KeyBinding, type KeyBindingState, type StorageLike,
} from "./keyBindings";
import type { Modifier } from "./legacyKeys";
import { assignWeaponSlot, autoAssignByPreference, cleanStaleSlots, setBindingContext, type SlotState } from "./weaponSlots";

export interface KeyBindingActions {
  setActiveProfile(p: "keyboard" | "mouse"): void;
  setKeybinding(action: string, key: string, modifiers: Modifier[]): void;
  resetToDefaults(): void;
  getActiveKeybindings(): KeyBinding[];
  setMacroText(action: string, text: string): void;
  setAllMacroTexts(texts: string[]): void;
  getAllMacroTexts(): string[];
  restore(snapshot: Pick<KeyBindingState, "keybindings" | "mouseKeybindings" | "macroTexts">): void;
  setBindingContext(zone: string, vehicle: string | number, usable: (item: number) => boolean): void;
  assignWeaponSlot(slot: number, item: number | null, automatic: boolean): void;
  /** A newly held item goes to the zone's slot for it, else its own key preference. */
  autoAssignByPreference(item: number, preferredSlot: number | undefined): void;
  /** Items no longer held leave their slots; removed items held again come back. */
  cleanStaleSlots(held: ReadonlySet<number>): void;
}

export type KeyBindingStoreState = KeyBindingState & KeyBindingActions;

function browserStorage(): StorageLike | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function createKeyBindingStore(storage: StorageLike | null = browserStorage(), report: (t: string) => void = (t) => console.error(t)) {
  const initial = storage ? loadKeyBindings(storage, report) : loadKeyBindings({ getItem: () => null, setItem: () => undefined }, report);
  const store = createStore<KeyBindingStoreState>()((set, get) => {
    const profileKey = () => (get().activeProfile === "mouse" ? "mouseKeybindings" : "keybindings");
    const slots = (next: SlotState) => set({ ...next });
    return {
      ...initial,
      setActiveProfile: (p) => set({ activeProfile: p }),
      setKeybinding: (action, key, modifiers) => {
        const k = profileKey();
        set({ [k]: get()[k].map((b) => (b.action === action ? { ...b, key, modifiers } : b)) } as Partial<KeyBindingStoreState>);
      },
      resetToDefaults: () => {
        const k = profileKey();
        set({ [k]: k === "mouseKeybindings" ? defaultMouseBindings() : defaultKeyboardBindings() } as Partial<KeyBindingStoreState>);
      },
      getActiveKeybindings: () => get()[profileKey()],
      setMacroText: (action, text) => set({ macroTexts: { ...get().macroTexts, [action]: text } }),
      setAllMacroTexts: (texts) => {
        const macroTexts: Record<string, string> = {};
        for (let i = 0; i < MACRO_COUNT; i++) macroTexts[`Macro ${i + 1}`] = (texts[i] ?? "").trim();
        set({ macroTexts });
      },
      getAllMacroTexts: () => Array.from({ length: MACRO_COUNT }, (_, i) => get().macroTexts[`Macro ${i + 1}`] ?? ""),
      restore: (s) => set({ keybindings: s.keybindings, mouseKeybindings: s.mouseKeybindings, macroTexts: s.macroTexts }),
      setBindingContext: (zone, vehicle, usable) => slots(setBindingContext(get(), zone, vehicle, usable)),
      assignWeaponSlot: (slot, item, automatic) => slots(assignWeaponSlot(get(), slot, item, automatic)),
      autoAssignByPreference: (item, preferred) => slots(autoAssignByPreference(get(), item, preferred)),
      cleanStaleSlots: (held) => slots(cleanStaleSlots(get(), held)),
    };
  });
  if (storage) {
    store.subscribe((s) => {
      const { keybindings, mouseKeybindings, activeProfile, macroTexts, currentZoneKey, weaponSlots, zoneWeaponSlots, zoneUnassignedItems, zoneInitDone, zoneItemSlot } = s;
      saveKeyBindings(storage, { keybindings, mouseKeybindings, activeProfile, macroTexts, currentZoneKey, weaponSlots, zoneWeaponSlots, zoneUnassignedItems, zoneInitDone, zoneItemSlot });
    });
  }
  return store;
}

export type KeyBindingStore = ReturnType<typeof createKeyBindingStore>;

let shared: KeyBindingStore | undefined;
export function keyBindingStore(): KeyBindingStore {
  shared ??= createKeyBindingStore();
  return shared;
}
