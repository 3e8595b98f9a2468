// The camera's settings shared with the stores: the view offset with the chat store (its percentage
// and presets; the canvas stores what the player sets with Home / Insert or a preset), and the
// spectator camera with the playground's cinematic settings and follow target.
import { chatStore } from "../chat/chatStore";
import { cameraState, setCameraOptions, setViewOffset } from "./cameraControl";
import type { GameWorld } from "./gameWorld";
import { clampZoom } from "../game/camera";
import { usePlaygroundStore } from "../stores/useGameStores";

type Store = Pick<ReturnType<typeof chatStore>, "getState" | "subscribe">;

export function linkViewOffset(w: GameWorld, store: Store = chatStore()): () => void {
  const apply = () => {
    const st = store.getState().settings;
    const p = st.viewOffsetPresets;
    if (Array.isArray(p) && p.length >= 4) setCameraOptions(w, { presets: [p[0], p[1], p[2], p[3]] });
    if (Number.isFinite(st.viewOffsetPercent) && st.viewOffsetPercent !== cameraState(w).viewPct) setViewOffset(w, st.viewOffsetPercent);
    if (Number.isFinite(st.viewAdjustSpeed) && st.viewAdjustSpeed !== cameraState(w).speed) setViewOffset(w, NaN, st.viewAdjustSpeed);
  };
  apply();
  cameraState(w).storeViewPct = (pct) => {
    if (store.getState().settings.viewOffsetPercent !== pct) store.getState().setViewOffsetPercent(pct);
  };
  const off = store.subscribe(apply);
  return () => {
    off();
    cameraState(w).storeViewPct = () => {};
  };
}

type PlaygroundStore = Pick<typeof usePlaygroundStore, "getState" | "subscribe">;

/**
 * The spectator camera follows the playground's cinematic settings and its follow target; while
 * spectating, the active camera slot's zoom (when it or the active slot changes) becomes the zoom.
 */
export function linkCinematic(w: GameWorld, store: PlaygroundStore = usePlaygroundStore): () => void {
  let lastTarget: number | null | undefined;
  let lastSlot = "";
  const apply = () => {
    const st = store.getState();
    const c = st.cinematicCamera;
    setCameraOptions(w, {
      followStyle: c.easing,
      smoothFollow: c.slowPanMode || c.orbitActive || c.autoCamera,
      zoomSpeed: c.zoomSpeed,
      cycleInterval: c.cycleInterval,
      autoCamera: c.autoCamera || c.autoDirector,
      spectatorZoomMs: Math.max(0, Number(c.specZoomDuration) || 0) * 1000,
    });
    if (st.spectatorFollowTarget !== lastTarget) {
      lastTarget = st.spectatorFollowTarget;
      cameraState(w).spec.follow = lastTarget ?? -1;
    }
    const slot = st.spectatorCamSlots[st.spectatorActiveCamSlot];
    const key = slot ? `${slot.id}:${slot.zoom}` : "";
    if (key !== lastSlot) {
      lastSlot = key;
      if (slot && w.config.spectator && Number.isFinite(slot.zoom) && slot.zoom > 0) cameraState(w).targetZoom = clampZoom(slot.zoom);
    }
  };
  apply();
  return store.subscribe(apply);
}
