// The view offset shared with the chat store: its percentage and presets follow the store, and the
// canvas stores what the player sets with Home / Insert or a preset.
import { chatStore } from "../../chat/chatStore";
import { cameraState, setCameraOptions, setViewOffset } from "./cameraControl";
import type { GameWorld } from "./gameWorld";

type Store = Pick<ReturnType<typeof chatStore>, "getState" | "subscribe">;

export function linkViewOffset(w: GameWorld, store: Store = chatStore()): () => void {
  const apply = () => {
    const st = store.getState().settings;
    const p = st.viewOffsetPresets;
    if (Array.isArray(p) && p.length >= 4) setCameraOptions(w, { presets: [p[0], p[1], p[2], p[3]] });
    if (Number.isFinite(st.viewOffsetPercent) && st.viewOffsetPercent !== cameraState(w).viewPct) setViewOffset(w, st.viewOffsetPercent);
  };
  apply();
  cameraState(w).storeViewPct = (pct) => {
    if (store.getState().settings.viewOffsetPercent !== pct) store.getState().updateSettings({ viewOffsetPercent: Math.round(pct) });
  };
  const off = store.subscribe(apply);
  return () => {
    off();
    cameraState(w).storeViewPct = () => {};
  };
}
