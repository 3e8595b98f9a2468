// Transient interface state the canvas keys and the panels share: the shortcut list and the
// connection picker (opened by arrow keys with several connections, or by the compass).
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import type { Direction } from "./model";

export interface PickerRequest {
  sourceId: string;
  direction: Direction;
}

export interface EditorUiState {
  shortcutsOpen: boolean;
  picker: PickerRequest | null;
  /** Alt+D was pressed: a number key 1-6 sets the selection's sorting layer. */
  layerShortcutOpen: boolean;
  setLayerShortcutOpen(open: boolean): void;
  setShortcutsOpen(open: boolean): void;
  openPicker(request: PickerRequest): void;
  closePicker(): void;
}

export function createEditorUiStore() {
  return createStore<EditorUiState>()((set) => ({
    shortcutsOpen: false,
    picker: null,
    layerShortcutOpen: false,
    setLayerShortcutOpen: (open) => set({ layerShortcutOpen: open }),
    setShortcutsOpen: (open) => set({ shortcutsOpen: open }),
    openPicker: (request) => set({ picker: request }),
    closePicker: () => set({ picker: null }),
  }));
}

export type EditorUiStoreApi = ReturnType<typeof createEditorUiStore>;
export const editorUiStore: EditorUiStoreApi = createEditorUiStore();

function useEditorUiHook<T>(selector: (s: EditorUiState) => T): T {
  return useStore(editorUiStore, selector);
}
export const useEditorUiStore = Object.assign(useEditorUiHook, editorUiStore);
