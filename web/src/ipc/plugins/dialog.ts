// Native dialogs. In a browser page (loopback backend) there is no native dialog: the
// questions fall back to the browser's own, and open and save go to the in-page picker that
// the page registered, which answers as the native dialogs do.

import { invoke, transport } from "../transport";

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
}
export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}
export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

const inBrowser = () => transport().env.kind === "loopback";

export type FilePickerRequest = ({ kind: "open" } & OpenDialogOptions) | ({ kind: "save" } & SaveDialogOptions);
type FilePicker = (request: FilePickerRequest) => Promise<string | string[] | null>;

let inPagePicker: FilePicker | null = null;

/** Registers the page's own file picker for browser pages; returns its removal. */
export function setInPagePicker(picker: FilePicker): () => void {
  inPagePicker = picker;
  return () => {
    if (inPagePicker === picker) inPagePicker = null;
  };
}

function pickInPage(request: FilePickerRequest): Promise<string | string[] | null> {
  if (!inPagePicker) return Promise.reject(new Error("This page has no file picker; open the file from the main window"));
  return inPagePicker(request);
}

/** The chosen path, the chosen paths with `multiple`, or null when cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  if (inBrowser()) return pickInPage({ kind: "open", ...options });
  return invoke("plugin:dialog|open", { options });
}

export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  if (inBrowser()) return (await pickInPage({ kind: "save", ...options })) as string | null;
  return invoke("plugin:dialog|save", { options });
}

export async function message(text: string, options: MessageDialogOptions | string = {}): Promise<void> {
  const o = typeof options === "string" ? { title: options } : options;
  if (inBrowser()) return window.alert(text);
  await invoke("plugin:dialog|message", { message: text, ...o });
}

export async function ask(text: string, options: MessageDialogOptions | string = {}): Promise<boolean> {
  const o = typeof options === "string" ? { title: options } : options;
  if (inBrowser()) return window.confirm(text) as boolean;
  return invoke<boolean>("plugin:dialog|ask", { message: text, ...o });
}

export async function confirm(text: string, options: MessageDialogOptions | string = {}): Promise<boolean> {
  const o = typeof options === "string" ? { title: options } : options;
  if (inBrowser()) return window.confirm(text) as boolean;
  return invoke<boolean>("plugin:dialog|confirm", { message: text, ...o });
}
