// The shell's plugin commands that the foundation of the front end uses: windows, dialogs,
// paths, text files and the version query. Everything goes through the invoke layer; this
// module only names the commands and shapes their arguments, so views and helpers can be
// tested against a fake of it.
import { invoke, listen, transport } from "./transport";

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

type WindowEventPayload = { label?: string; error?: string } | null;

/** In the loopback backend a window is a further browser page, which the asking page opens. */
function openBrowserPageFor(label: string, url: string): void {
  const env = transport().env;
  if (env.kind !== "loopback") return;
  const fragment = new URLSearchParams({ token: env.token, label });
  window.open(`${new URL(url, window.location.origin).href}#${fragment}`, label);
}

export const windowControl: WindowControl = {
  labels: () => invoke<string[]>("plugin:window|get_all_windows"),
  focus: (label) => invoke<void>("plugin:window|set_focus", { label }),
  async create(label, options) {
    let settle!: { resolve(): void; reject(reason: unknown): void };
    const outcome = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
    // Listening before asking, so a notification that follows the request at once is not missed.
    let unlistens: (() => void)[] = [];
    unlistens = await Promise.all([
      listen<WindowEventPayload>("window-created", (e) => {
        if (e.payload?.label !== label) return;
        stop();
        openBrowserPageFor(label, options.url);
        settle.resolve();
      }),
      listen<WindowEventPayload>("window-creation-failed", (e) => {
        if (e.payload?.label !== label) return;
        stop();
        settle.reject(e.payload?.error ?? "Window creation failed");
      }),
    ]);
    function stop() {
      unlistens.forEach((u) => u());
    }
    try {
      await invoke<void>("plugin:webview|create_webview_window", { options: { label, ...options } });
    } catch (err) {
      stop();
      throw err;
    }
    return outcome;
  },
  close: (label) => invoke<void>("plugin:window|close", { label }),
  async onCloseRequested(label, handler) {
    // The shell tells a window's own page that it is asked to close; the page then destroys it
    // unless the handler prevented that.
    return listen<WindowEventPayload>("window-close-requested", async (e) => {
      if (e.payload?.label !== label) return;
      let prevented = false;
      try {
        await handler({ preventDefault: () => (prevented = true) });
      } catch (err) {
        console.error("[Window] close handling failed:", err);
      }
      if (!prevented) await invoke<void>("plugin:window|destroy", { label }).catch(() => {});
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
