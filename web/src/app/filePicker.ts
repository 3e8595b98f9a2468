// The in-page file picker that answers the dialog plugin's open and save when the page is
// served to a browser: one request at a time, answered as the native dialogs answer (a
// path, a list of paths with `multiple`, or null when cancelled). The folder listing comes
// from the back end, so the picker shows the back end's files, not the browser's.
import { createStore } from "zustand/vanilla";
import type { DialogFilter } from "../ipc/plugins/dialog";

export interface PickerRequest {
  kind: "open" | "save";
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type PickerAnswer = string | string[] | null;

export interface PickerEntry {
  name: string;
  isDirectory: boolean;
}

interface PickerState {
  request: PickerRequest | null;
  finish: ((answer: PickerAnswer) => void) | null;
}

export const pickerStore = createStore<PickerState>(() => ({ request: null, finish: null }));

/** Shows the picker for `request`; a request still open is cancelled first. */
export function showInPagePicker(request: PickerRequest): Promise<PickerAnswer> {
  pickerStore.getState().finish?.(null);
  return new Promise((resolve) => {
    pickerStore.setState({
      request,
      finish: (answer) => {
        pickerStore.setState({ request: null, finish: null });
        resolve(answer);
      },
    });
  });
}

/** The folder holding `path` ("/" for a top-level entry and for "/" itself). */
export function parentOf(path: string): string {
  const trimmed = path.length > 1 ? path.replace(/\/+$/, "") : path;
  const cut = trimmed.lastIndexOf("/");
  return cut <= 0 ? "/" : trimmed.slice(0, cut);
}

export function joinName(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : folder + "/" + name;
}

/** True when the file name's extension is one of `extensions` (any case); "*" takes every file. */
export function matchesFilter(name: string, extensions: readonly string[] | undefined): boolean {
  if (!extensions || extensions.length === 0 || extensions.includes("*")) return true;
  const dot = name.lastIndexOf(".");
  if (dot < 0) return false;
  const ext = name.slice(dot + 1).toLowerCase();
  return extensions.some((e) => e.toLowerCase() === ext);
}

/**
 * What the picker lists: folders first, then (unless folders are picked) the files that the
 * chosen filter takes; each group by name, case-insensitively. Hidden entries are left out.
 */
export function visibleEntries(entries: readonly PickerEntry[], directoryOnly: boolean, extensions?: readonly string[]): PickerEntry[] {
  const byName = (a: PickerEntry, b: PickerEntry) => a.name.localeCompare(b.name, undefined, { sensitivity: "base" });
  const shown = entries.filter((e) => !e.name.startsWith("."));
  const folders = shown.filter((e) => e.isDirectory).sort(byName);
  const files = directoryOnly ? [] : shown.filter((e) => !e.isDirectory && matchesFilter(e.name, extensions)).sort(byName);
  return [...folders, ...files];
}
