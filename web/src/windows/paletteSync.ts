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
