// The persisted key-binding store: both profiles, macro texts and the weapon-slot layouts.
import { createStore } from "zustand/vanilla";
import {
  defaultKeyboardBindings, defaultMouseBindings, loadKeyBindings, saveKeyBindings, slotForKey, MACRO_COUNT,
  type Category, type KeyBinding, type KeyBindingState, type StorageLike,
} from "./keyBindings";
import type { Modifier } from "./legacyKeys";
import {
  assignWeaponSlot, autoAssignByPreference, cleanStaleSlots, emptySlots, setBindingContext, slotForItemAny, zoneKey,
  type SlotState, type WeaponSlot,
} from "./weaponSlots";

export interface KeyBindingActions {
  setActiveProfile(p: "keyboard" | "mouse"): void;
  setKeybinding(action: string, key: string, modifiers: Modifier[]): void;
  resetToDefaults(): void;
  getActiveKeybindings(): KeyBinding[];
  /** The active profile's binding of an action. */
  getKeybinding(action: string): KeyBinding | undefined;
  getByCategory(category: Category): KeyBinding[];
  setMacroText(action: string, text: string): void;
  setAllMacroTexts(texts: string[]): void;
  getAllMacroTexts(): string[];
  /** The text of "Macro 1" … "Macro 24" ("" when none). */
  getMacroText(action: string): string;
  clearMacroTexts(): void;
  restore(snapshot: Pick<KeyBindingState, "keybindings" | "mouseKeybindings" | "macroTexts">): void;
  setBindingContext(zone: string, vehicle: string | number, usable: (item: number) => boolean): void;
  /** The zone's own layout: the context "<zone .cfg lower-case>::default". */
  setCurrentZone(zone: string): void;
  getWeaponSlot(slot: number): WeaponSlot | undefined;
  /** The slot whose current item this is. */
  getSlotForItem(item: number): number | undefined;
  /** The slot holding the item and its recency: 0 the current item, 1 the newest backup, … */
  getSlotForItemAny(item: number): { slot: number; recency: number } | undefined;
  /** The weapon slot (1-16) a pressed code selects, with the codes held with it. */
  getSlotForKey(code: string, held: ReadonlySet<string>): number | undefined;
  clearWeaponSlots(): void;
  /** A zone's layout was set up once (a zone name means its "::default" layout; none the current one). */
  markZoneInitDone(zone?: string): void;
  isZoneInitDone(zone?: string): boolean;
  assignWeaponSlot(slot: number, item: number | null, automatic: boolean): void;
  /** A newly held item goes to the zone's slot for it, else its own key preference. */
  autoAssignByPreference(item: number, preferredSlot: number | undefined): void;
  /** Items no longer held leave their slots; removed items held again come back. */
  cleanStaleSlots(held: ReadonlySet<number>): void;
}

export type KeyBindingStoreState = KeyBindingState & KeyBindingActions;

/** The layout key a zone names: a full "<zone>::<vehicle>" key as is, a zone name its default layout, none the current one. */
const initKey = (s: SlotState, zone: string | undefined) => (zone === undefined ? s.currentZoneKey : zone.includes("::") ? zone.toLowerCase() : zoneKey(zone));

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
      getKeybinding: (action) => get()[profileKey()].find((b) => b.action === action),
      getByCategory: (category) => get()[profileKey()].filter((b) => b.category === category),
      getMacroText: (action) => get().macroTexts[action] ?? "",
      clearMacroTexts: () => set({ macroTexts: {} }),
      getAllMacroTexts: () => Array.from({ length: MACRO_COUNT }, (_, i) => get().macroTexts[`Macro ${i + 1}`] ?? ""),
      restore: (s) => set({ keybindings: s.keybindings, mouseKeybindings: s.mouseKeybindings, macroTexts: s.macroTexts }),
      setBindingContext: (zone, vehicle, usable) => slots(setBindingContext(get(), zone, vehicle, usable)),
      setCurrentZone: (zone) => slots(setBindingContext(get(), zone, "default", () => true)),
      getWeaponSlot: (slot) => get().weaponSlots.find((s) => s.slot === slot),
      getSlotForItem: (item) => get().weaponSlots.find((s) => s.itemId === item)?.slot,
      getSlotForItemAny: (item) => slotForItemAny(get().weaponSlots, item),
      getSlotForKey: (code, held) => slotForKey(get()[profileKey()], code, held),
      clearWeaponSlots: () => set({ weaponSlots: emptySlots() }),
      markZoneInitDone: (zone) => set({ zoneInitDone: { ...get().zoneInitDone, [initKey(get(), zone)]: true } }),
      isZoneInitDone: (zone) => get().zoneInitDone[initKey(get(), zone)] === true,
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
