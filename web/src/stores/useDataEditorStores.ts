// The page's item, skill and vehicle editor stores as React hooks, wired to the file dialogs and
// reads and to the local server's folder and level set.
import { useStore } from "zustand";
import * as fs from "../ipc/plugins/fs";
import { pickOpenFile, pickSaveFile, readTextAt, writeTextAt } from "../services/fileAccess";
import { joinFolder, type EditorFileDeps } from "./editorFiles";
import { createItemEditorStore, type ItemEditorState } from "./itemEditorStore";
import { createSkillEditorStore, type SkillEditorState } from "./skillEditorStore";
import { useLocalServerStore } from "./useLocalServerStore";
import { createVehicleEditorStore, type VehicleEditorState } from "./vehicleEditorStore";

function browserStorage(): EditorFileDeps["storage"] {
  return {
    getItem: (k) => localStorage.getItem(k),
    setItem: (k, v) => localStorage.setItem(k, v),
    removeItem: (k) => localStorage.removeItem(k),
  };
}

const fileDeps: EditorFileDeps = {
  readText: readTextAt,
  fileExists: (path) => fs.exists(path),
  writeText: writeTextAt,
  pickOpen: pickOpenFile,
  pickSave: pickSaveFile,
  serverAssetsFolder: () => {
    const server = useLocalServerStore.getState().serverPath;
    return server ? joinFolder(server, "assets") : null;
  },
  levelSet: () => useLocalServerStore.getState().levelConfig,
  storage: browserStorage(),
  logError: (message, err) => console.error(message, err),
};

export const skillEditorStore = createSkillEditorStore(fileDeps);
export const vehicleEditorStore = createVehicleEditorStore({ ...fileDeps, skills: skillEditorStore });
export const itemEditorStore = createItemEditorStore({ ...fileDeps, skills: skillEditorStore, now: () => Date.now() });

export function useItemEditorStore<T>(selector: (s: ItemEditorState) => T): T {
  return useStore(itemEditorStore, selector);
}

export function useSkillEditorStore<T>(selector: (s: SkillEditorState) => T): T {
  return useStore(skillEditorStore, selector);
}

export function useVehicleEditorStore<T>(selector: (s: VehicleEditorState) => T): T {
  return useStore(vehicleEditorStore, selector);
}
