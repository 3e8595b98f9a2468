// Opening and closing the front end's own pop-out windows (palette, minimap) and the IPC latency
// test window. A pop-out remembers where and how large it was when closed, and whether it is open.
import type { WindowControl, WindowCreateOptions } from "../ipc/shellApi";
import { readJson, readSetting, writeSetting } from "../stores/settingsStorage";
import type { PaletteSyncType } from "./paletteSync";

export const WINDOW_CREATION_TIMEOUT_MS = 5000;

export interface PopoutSpec {
  label: "palette" | "minimap";
  title: string;
  url: string;
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
  geometryKey: string;
  flagKey: string;
  stateMessage: PaletteSyncType;
  logPrefix: string;
  requestSyncOnOpen: boolean;
}

export const PALETTE_POPOUT: PopoutSpec = {
  label: "palette",
  title: "ZPK Palette",
  url: "/?window=palette",
  width: 400,
  height: 500,
  minWidth: 300,
  minHeight: 300,
  geometryKey: "palette_window_pos",
  flagKey: "palette_is_popped_out",
  stateMessage: "POPOUT_STATE_CHANGED",
  logPrefix: "[PaletteSync] Failed to create palette window:",
  requestSyncOnOpen: false,
};

export const MINIMAP_POPOUT: PopoutSpec = {
  label: "minimap",
  title: "Minimap Radar",
  url: "/?window=minimap",
  width: 350,
  height: 350,
  minWidth: 200,
  minHeight: 200,
  geometryKey: "minimap_window_pos",
  flagKey: "minimap_is_popped_out",
  stateMessage: "MINIMAP_POPOUT_STATE_CHANGED",
  logPrefix: "[PaletteSync] Failed to create minimap window:",
  requestSyncOnOpen: true,
};

export interface WindowGeometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface PopoutDeps {
  windows: WindowControl;
  broadcast(type: PaletteSyncType, payload?: unknown): void;
}

function readGeometry(key: string): Partial<WindowGeometry> {
  const value = readJson(key);
  if (value === null || typeof value !== "object") return {};
  const out: Partial<WindowGeometry> = {};
  for (const field of ["x", "y", "width", "height"] as const) {
    const v = (value as Record<string, unknown>)[field];
    if (typeof v === "number" && Number.isFinite(v)) out[field] = v;
  }
  return out;
}

/** Pop-out windows have no toasts of their own, so a refused write is only logged. */
function store(key: string, value: string): void {
  const failure = writeSetting(key, value);
  if (failure) console.error(`[PaletteSync] Failed to store ${key}:`, failure);
}

function setPoppedOut(spec: PopoutSpec, deps: PopoutDeps, value: boolean): void {
  store(spec.flagKey, String(value));
  deps.broadcast(spec.stateMessage, value);
}

/** Rejects with "Window creation timeout" when `pending` has not settled within the limit. */
export function withCreationTimeout<T>(pending: Promise<T>, ms = WINDOW_CREATION_TIMEOUT_MS): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject("Window creation timeout"), ms);
    pending.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

/**
 * Run by the pop-out's own page (the shell tells only a window's own page that it is asked to
 * close): on the close request, remembers where and how large the window was and clears the
 * popped-out flag.
 */
export async function watchPopoutClose(spec: PopoutSpec, deps: PopoutDeps): Promise<() => void> {
  const { windows } = deps;
  return windows.onCloseRequested(spec.label, async () => {
    try {
      // The shell reports physical pixels; the creation options take logical ones.
      const [pos, size, scale] = await Promise.all([
        windows.outerPosition(spec.label),
        windows.outerSize(spec.label),
        windows.scaleFactor(spec.label).catch(() => 1),
      ]);
      const s = scale > 0 ? scale : 1;
      const geometry: WindowGeometry = {
        x: Math.round(pos.x / s),
        y: Math.round(pos.y / s),
        width: Math.round(size.width / s),
        height: Math.round(size.height / s),
      };
      store(spec.geometryKey, JSON.stringify(geometry));
    } catch (err) {
      console.error(`[PaletteSync] Failed to save ${spec.label} window geometry:`, err);
    }
    setPoppedOut(spec, deps, false);
  });
}

/**
 * Focuses the pop-out when it is already open, else creates it where it was last closed.
 * Returns the window's label, or null when it could not be created.
 */
export async function openPopout(spec: PopoutSpec, deps: PopoutDeps): Promise<string | null> {
  const { windows } = deps;
  try {
    const labels = await windows.labels();
    if (labels.includes(spec.label)) {
      await windows.focus(spec.label);
      return spec.label;
    }
    const saved = readGeometry(spec.geometryKey);
    const options: WindowCreateOptions = {
      url: spec.url,
      title: spec.title,
      width: saved.width ?? spec.width,
      height: saved.height ?? spec.height,
      minWidth: spec.minWidth,
      minHeight: spec.minHeight,
      resizable: true,
      decorations: true,
      focus: true,
    };
    if (saved.x !== undefined && saved.y !== undefined) {
      options.x = saved.x;
      options.y = saved.y;
    }
    await withCreationTimeout(windows.create(spec.label, options));
  } catch (err) {
    console.error(spec.logPrefix, err);
    return null;
  }
  setPoppedOut(spec, deps, true);
  if (spec.requestSyncOnOpen) deps.broadcast("REQUEST_SYNC");
  return spec.label;
}

export async function closePopout(spec: PopoutSpec, deps: PopoutDeps): Promise<void> {
  try {
    const labels = await deps.windows.labels();
    if (labels.includes(spec.label)) await deps.windows.close(spec.label);
  } catch {
    // closing is best effort; the flag below is what the panels read
  }
  setPoppedOut(spec, deps, false);
}

export async function isPopoutOpen(spec: PopoutSpec, deps: PopoutDeps): Promise<boolean> {
  try {
    return (await deps.windows.labels()).includes(spec.label);
  } catch {
    return false;
  }
}

/** The stored popped-out flag (it may be stale after a crash until the next open or close). */
export function storedPoppedOut(spec: PopoutSpec): boolean {
  return readSetting(spec.flagKey) === "true";
}

export const IPC_TEST_WINDOW = {
  label: "ipctest",
  options: {
    url: "/?window=ipctest",
    title: "IPC Latency Test",
    width: 520,
    height: 480,
    resizable: true,
    focus: true,
  } satisfies WindowCreateOptions,
};

/** Opens the IPC latency test window (from the developer console), or focuses it. */
export async function openIpcTestWindow(windows: WindowControl): Promise<void> {
  try {
    if ((await windows.labels()).includes(IPC_TEST_WINDOW.label)) {
      await windows.focus(IPC_TEST_WINDOW.label);
      return;
    }
    await withCreationTimeout(windows.create(IPC_TEST_WINDOW.label, IPC_TEST_WINDOW.options));
  } catch (err) {
    console.error("[IpcLatencyTest] Failed to open window:", err);
  }
}
