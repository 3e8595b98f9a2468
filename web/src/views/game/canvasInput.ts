// Mouse-wheel zoom of the game canvas: a notch zooms by 1.12 (1.02 with Ctrl) within the limits, saved for next time.
import { loadSavedZoom, saveZoom, wheelZoom } from "../../game/world/viewControls";
import type { GameWorld } from "./gameWorld";

const storage = () => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

/** Installs the wheel listener on the canvas host; returns the remover. */
export function attachWheelZoom(el: HTMLElement, w: GameWorld): () => void {
  const saved = loadSavedZoom(storage());
  if (saved !== null) w.camera.zoom = wheelZoom(saved, 0, false);
  const onWheel = (e: WheelEvent) => {
    if ((e.target as HTMLElement | null)?.closest?.("[data-ui-panel]")) return;
    e.preventDefault();
    w.camera.zoom = wheelZoom(w.camera.zoom, e.deltaY, e.ctrlKey);
    saveZoom(storage(), w.camera.zoom);
  };
  el.addEventListener("wheel", onWheel, { passive: false });
  return () => el.removeEventListener("wheel", onWheel);
}
