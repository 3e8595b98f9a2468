// What the play-mode panels show and which of them are open: vitals, frame rate and zoom pushed
// by the play session, the overlays the chat commands switch, the debug switches and the volume.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { loadDebugSwitches, saveDebugSwitch, type DebugSwitches } from "./debugSwitches";
import { MAX_ENERGY, MAX_HEALTH } from "./playState";

export const GAME_VOLUME_KEY = "gameVolume";
export const DEFAULT_GAME_VOLUME = 0.5;

export interface PlayUiState {
  health: number;
  energy: number;
  fps: number;
  zoom: number;
  ultraZoom: boolean;
  debugPanelOpen: boolean;
  storeOpen: boolean;
  inventoryOpen: boolean;
  menuOpen: boolean;
  keyHelpOpen: boolean;
  chatActive: boolean;
  combatAwareness: boolean;
  showTurretRange: boolean;
  showDamageNumbers: boolean;
  chatFrameTexturePath: string | null;
  volume: number;
  switches: DebugSwitches;
  setSwitch<K extends keyof DebugSwitches>(name: K, value: DebugSwitches[K]): void;
  setVolume(volume: number): void;
  patch(fields: Partial<Omit<PlayUiState, "setSwitch" | "setVolume" | "patch">>): void;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The master volume under "gameVolume" (default 0.5), kept within 0..1. */
export function readGameVolume(store: Pick<Storage, "getItem"> | null = storage()): number {
  try {
    const raw = store?.getItem(GAME_VOLUME_KEY);
    if (raw === null || raw === undefined || raw === "") return DEFAULT_GAME_VOLUME;
    const n = Number(raw);
    return Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : DEFAULT_GAME_VOLUME;
  } catch {
    return DEFAULT_GAME_VOLUME;
  }
}

export function createPlayUiStore() {
  const store = storage();
  return createStore<PlayUiState>()((set, get) => ({
    health: MAX_HEALTH,
    energy: MAX_ENERGY,
    fps: 0,
    zoom: 0.2,
    ultraZoom: false,
    debugPanelOpen: false,
    storeOpen: false,
    inventoryOpen: false,
    menuOpen: false,
    keyHelpOpen: false,
    chatActive: false,
    combatAwareness: false,
    showTurretRange: false,
    showDamageNumbers: true,
    chatFrameTexturePath: null,
    volume: readGameVolume(store),
    switches: store ? loadDebugSwitches(store) : loadDebugSwitches({ getItem: () => null }),
    setSwitch: (name, value) => {
      set({ switches: { ...get().switches, [name]: value } });
      if (store) saveDebugSwitch(store, name, value);
    },
    setVolume: (volume) => {
      const v = Math.min(1, Math.max(0, volume));
      set({ volume: v });
      try {
        store?.setItem(GAME_VOLUME_KEY, String(v));
      } catch (err) {
        console.error("[MapEditor] could not store the volume", err);
      }
    },
    patch: (fields) => set(fields),
  }));
}

export type PlayUiStore = ReturnType<typeof createPlayUiStore>;

export const playUiStore: PlayUiStore = createPlayUiStore();

export function usePlayUi<T>(selector: (s: PlayUiState) => T): T {
  return useStore(playUiStore, selector);
}
