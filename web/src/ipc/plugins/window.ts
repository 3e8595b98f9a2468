// The shell's windows: create (with created and creation-failed notifications), list,
// focus, show, hide, close with a close request the page can prevent and answer later,
// and geometry. In the loopback backend a window is a further browser page that the page
// asking for it opens itself.

import { invoke, listen, transport } from "../transport";

export interface WindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  x?: number;
  y?: number;
  resizable?: boolean;
  decorations?: boolean;
  focus?: boolean;
  visible?: boolean;
}

export interface Position {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}

export interface CloseRequestedEvent {
  preventDefault(): void;
  isPreventDefault(): boolean;
}

/** Opens a window's page in the browser (loopback only). */
function openBrowserPage(label: string, options: WindowOptions): void {
  const env = transport().env;
  const url = new URL(options.url ?? "/", location.origin);
  url.hash = `token=${encodeURIComponent(env.token)}&label=${encodeURIComponent(label)}`;
  const features = [
    "popup",
    options.width ? `width=${Math.round(options.width)}` : "",
    options.height ? `height=${Math.round(options.height)}` : "",
    options.x !== undefined ? `left=${Math.round(options.x)}` : "",
    options.y !== undefined ? `top=${Math.round(options.y)}` : "",
  ]
    .filter(Boolean)
    .join(",");
  window.open(url.toString(), label, features);
}

export class AppWindow {
  constructor(readonly label: string) {}

  /** The window of this page. */
  static current(): AppWindow {
    return new AppWindow(transport().env.label);
  }

  /** Creates a window; resolves once it exists, rejects with the failure text. */
  static async create(label: string, options: WindowOptions = {}): Promise<AppWindow> {
    let settle: { ok: () => void; fail: (e: unknown) => void } = { ok: () => {}, fail: () => {} };
    const outcome = new Promise<void>((ok, fail) => (settle = { ok, fail }));
    const stopCreated = await listen<{ label: string }>("window-created", (e) => {
      if (e.payload.label === label) settle.ok();
    });
    const stopFailed = await listen<{ label: string; error: string }>("window-creation-failed", (e) => {
      if (e.payload.label === label) settle.fail(e.payload.error);
    });
    try {
      await invoke("plugin:webview|create_webview_window", { options: { ...options, label } });
      await outcome;
      if (transport().env.kind === "loopback") openBrowserPage(label, options);
      return new AppWindow(label);
    } finally {
      stopCreated();
      stopFailed();
    }
  }

  static async getAll(): Promise<AppWindow[]> {
    const labels = await invoke<string[]>("plugin:window|get_all_windows");
    return labels.map((label) => new AppWindow(label));
  }

  static async getByLabel(label: string): Promise<AppWindow | null> {
    const labels = await invoke<string[]>("plugin:window|get_all_windows");
    return labels.includes(label) ? new AppWindow(label) : null;
  }

  setFocus(): Promise<void> {
    return invoke("plugin:window|set_focus", { label: this.label });
  }
  show(): Promise<void> {
    return invoke("plugin:window|show", { label: this.label });
  }
  hide(): Promise<void> {
    return invoke("plugin:window|hide", { label: this.label });
  }
  /** Asks the window to close; its page may prevent it. */
  close(): Promise<void> {
    return invoke("plugin:window|close", { label: this.label });
  }
  /** Closes the window without asking. */
  destroy(): Promise<void> {
    return invoke("plugin:window|destroy", { label: this.label });
  }
  outerPosition(): Promise<Position> {
    return invoke("plugin:window|outer_position", { label: this.label });
  }
  innerPosition(): Promise<Position> {
    return invoke("plugin:window|inner_position", { label: this.label });
  }
  outerSize(): Promise<Size> {
    return invoke("plugin:window|outer_size", { label: this.label });
  }
  innerSize(): Promise<Size> {
    return invoke("plugin:window|inner_size", { label: this.label });
  }
  isVisible(): Promise<boolean> {
    return invoke("plugin:window|is_visible", { label: this.label });
  }
  isFocused(): Promise<boolean> {
    return invoke("plugin:window|is_focused", { label: this.label });
  }
  title(): Promise<string> {
    return invoke("plugin:window|title", { label: this.label });
  }
  scaleFactor(): Promise<number> {
    return invoke("plugin:window|scale_factor", { label: this.label });
  }

  /**
   * Runs `handler` when this window is asked to close (only from this window's own page).
   * Unless it calls preventDefault, the window then closes; a prevented close can be
   * answered later with destroy().
   */
  async onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<() => void> {
    return listen<{ label: string }>("window-close-requested", async (e) => {
      if (e.payload.label !== this.label) return;
      let prevented = false;
      const event: CloseRequestedEvent = {
        preventDefault: () => {
          prevented = true;
        },
        isPreventDefault: () => prevented,
      };
      await handler(event);
      if (!prevented) await this.destroy();
    });
  }

  /** Files dropped on this window, with their native paths. */
  onDragDrop(handler: (e: { paths: string[]; position: Position }) => void): Promise<() => void> {
    return listen<{ paths: string[]; position: Position }>("drag-drop", (e) => handler(e.payload));
  }
}
