// The shell's plugin commands that the foundation of the front end uses: windows, dialogs,
// paths, text files and the version query. Everything goes through the invoke layer; this
// module only names the commands and shapes their arguments, so views and helpers can be
// tested against a fake of it.
import { invoke, listen } from "./transport";

export interface WindowCreateOptions {
  url: string;
  title: string;
  width: number;
  height: number;
  minWidth?: number;
  minHeight?: number;
  x?: number;
  y?: number;
  resizable?: boolean;
  decorations?: boolean;
  focus?: boolean;
  visible?: boolean;
}

export interface CloseRequest {
  preventDefault(): void;
}

export interface WindowControl {
  /** Labels of every open window of the application. */
  labels(): Promise<string[]>;
  focus(label: string): Promise<void>;
  /** Asks the shell for a window; resolves on its created notification, rejects with the failure text. */
  create(label: string, options: WindowCreateOptions): Promise<void>;
  close(label: string): Promise<void>;
  /** Runs the handler when the window is asked to close; the handler may prevent it. */
  onCloseRequested(label: string, handler: (request: CloseRequest) => void | Promise<void>): Promise<() => void>;
  outerPosition(label: string): Promise<{ x: number; y: number }>;
  outerSize(label: string): Promise<{ width: number; height: number }>;
  scaleFactor(label: string): Promise<number>;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  title?: string;
  filters?: DialogFilter[];
}

export interface AskDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export const windowControl: WindowControl = {
  labels: () => invoke<string[]>("plugin:window|get_all_windows"),
  focus: (label) => invoke<void>("plugin:window|set_focus", { label }),
  async create(label, options) {
    const settled = new Promise<void>((resolve, reject) => {
      let unlistens: (() => void)[] = [];
      const done = (fn: () => void) => {
        unlistens.forEach((u) => u());
        unlistens = [];
        fn();
      };
      Promise.all([
        listen<unknown>("window-created", (e) => {
          if (e.payload === label) done(resolve);
        }),
        listen<{ label: string; error: string }>("window-creation-failed", (e) => {
          if (e.payload?.label === label) done(() => reject(e.payload.error));
        }),
      ]).then((u) => (unlistens = u), reject);
    });
    await invoke<void>("plugin:webview|create_webview_window", { options: { label, ...options } });
    return settled;
  },
  close: (label) => invoke<void>("plugin:window|close", { label }),
  async onCloseRequested(label, handler) {
    return listen<unknown>("window-close-requested", async (e) => {
      if (e.payload !== label) return;
      let prevented = false;
      await handler({ preventDefault: () => (prevented = true) });
      if (!prevented) await invoke<void>("plugin:window|destroy", { label });
    });
  },
  outerPosition: (label) => invoke<{ x: number; y: number }>("plugin:window|outer_position", { label }),
  outerSize: (label) => invoke<{ width: number; height: number }>("plugin:window|outer_size", { label }),
  scaleFactor: (label) => invoke<number>("plugin:window|scale_factor", { label }),
};

/** The open dialog: a path, a list of paths with `multiple`, or null when the user cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}

/** The ask dialog with two buttons; true when the first (ok) button was chosen. */
export function askDialog(message: string, options: AskDialogOptions): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|ask", { message, ...options });
}

export function appVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

export function readTextFile(path: string): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", { path });
}

export function pathJoin(paths: string[]): Promise<string> {
  return invoke<string>("plugin:path|join", { paths });
}

export function pathDirname(path: string): Promise<string> {
  return invoke<string>("plugin:path|dirname", { path });
}

export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}
