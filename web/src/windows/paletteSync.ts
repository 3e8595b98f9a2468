// The "palette-sync" broadcast channel that keeps the docked panels and their pop-out windows in
// step. Opened lazily, once per page.

export type PaletteSyncType =
  | "POPOUT_STATE_CHANGED"
  | "MINIMAP_POPOUT_STATE_CHANGED"
  | "REQUEST_SYNC"
  | "SELECTION_CHANGED"
  | "TAB_CHANGED"
  | "MAP_LOADED"
  | "MAP_UNLOADED"
  | "CAMERA_CHANGED"
  | "NAVIGATE_TO"
  | "HIGHLIGHT_ASSET"
  | "CATEGORY_CHANGED"
  | "OVERLAY_CHANGED";

export interface PaletteSyncMessage {
  type: PaletteSyncType;
  payload?: unknown;
}

let channel: BroadcastChannel | null = null;

export function paletteSyncChannel(): BroadcastChannel | null {
  if (!channel && typeof BroadcastChannel !== "undefined") channel = new BroadcastChannel("palette-sync");
  return channel;
}

export function postPaletteSync(type: PaletteSyncType, payload?: unknown): void {
  paletteSyncChannel()?.postMessage({ type, payload } satisfies PaletteSyncMessage);
}

/** Opens the page's channel (once); safe to call again. */
export function initPaletteSync(): void {
  paletteSyncChannel();
}

export function sendSyncMessage(message: PaletteSyncMessage): void {
  paletteSyncChannel()?.postMessage(message);
}

/** Calls `listener` with every message another page of the application sends; answers the unsubscribe. */
export function onSyncMessage(listener: (message: PaletteSyncMessage) => void): () => void {
  const ch = paletteSyncChannel();
  if (!ch) return () => {};
  const handler = (event: MessageEvent) => {
    const data = event.data as PaletteSyncMessage | null;
    if (data && typeof data === "object" && typeof data.type === "string") listener(data);
  };
  ch.addEventListener("message", handler);
  return () => ch.removeEventListener("message", handler);
}

export const MAP_PATH_KEY = "palette_current_map_path";
export const MAP_NAME_KEY = "palette_map_name";

function remember(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch (err) {
    console.error(`[PaletteSync] Failed to store ${key}:`, err);
  }
}

function recall(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** The level shown by the pop-outs: its display name and its file. */
export const setMapName = (name: string | null) => remember(MAP_NAME_KEY, name);
export const getMapName = () => recall(MAP_NAME_KEY);
export const setMapPath = (path: string | null) => remember(MAP_PATH_KEY, path);
export const getMapPath = () => recall(MAP_PATH_KEY);
