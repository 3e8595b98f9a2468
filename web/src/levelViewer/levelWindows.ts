// The map viewer's open levels, one window each: the active one, and which have unsaved edits
// (read by the main window's close question).
import { create } from "zustand";
import type { LoadedLevel } from "./levelFiles";

export interface LevelWindow {
  id: number;
  level: LoadedLevel;
  unsaved: boolean;
}

export interface LevelWindowsState {
  windows: LevelWindow[];
  activeId: number | null;
  openWindow(level: LoadedLevel): number;
  closeWindow(id: number): void;
  setActive(id: number): void;
  markUnsaved(id: number, unsaved: boolean): void;
  replaceLevel(id: number, level: LoadedLevel): void;
  active(): LevelWindow | null;
  unsavedNames(): string[];
}

let nextId = 1;

export const useLevelWindows = create<LevelWindowsState>()((set, get) => ({
  windows: [],
  activeId: null,
  openWindow(level) {
    const same = get().windows.find((w) => w.level.path === level.path);
    if (same) {
      set((s) => ({ windows: s.windows.map((w) => (w.id === same.id ? { ...w, level, unsaved: false } : w)), activeId: same.id }));
      return same.id;
    }
    const id = nextId++;
    set((s) => ({ windows: [...s.windows, { id, level, unsaved: false }], activeId: id }));
    return id;
  },
  closeWindow(id) {
    set((s) => {
      const windows = s.windows.filter((w) => w.id !== id);
      return { windows, activeId: s.activeId === id ? (windows[windows.length - 1]?.id ?? null) : s.activeId };
    });
  },
  setActive: (activeId) => set({ activeId }),
  markUnsaved: (id, unsaved) => set((s) => ({ windows: s.windows.map((w) => (w.id === id && w.unsaved !== unsaved ? { ...w, unsaved } : w)) })),
  replaceLevel: (id, level) => set((s) => ({ windows: s.windows.map((w) => (w.id === id ? { ...w, level } : w)) })),
  active: () => get().windows.find((w) => w.id === get().activeId) ?? null,
  unsavedNames: () => get().windows.filter((w) => w.unsaved).map((w) => w.level.name),
}));
