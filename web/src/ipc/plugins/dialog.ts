// Native dialogs. In a browser page (loopback backend) there is no native dialog: the
// questions fall back to the browser's own, and file dialogs are refused.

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

/** The chosen path, the chosen paths with `multiple`, or null when cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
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
