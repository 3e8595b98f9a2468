// Mouse-wheel zoom of the game canvas: a notch zooms by 1.12 (1.02 with Ctrl) within the limits, saved for next time.
import { loadSavedZoom, saveZoom, wheelZoom } from "../game/world/viewControls";
import type { GameWorld } from "./gameWorld";
import { interactWithMapObject } from "./mapObjectOps";
import { manualZoom } from "./cameraControl";
import { isTypingKey } from "../lib/typingKey";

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
    manualZoom(w, wheelZoom(w.camera.zoom, e.deltaY, e.ctrlKey));
    saveZoom(storage(), w.camera.zoom);
  };
  el.addEventListener("wheel", onWheel, { passive: false });
  return () => el.removeEventListener("wheel", onWheel);
}

/** Space acts on the map object under the player (playground mode, not while typing). */
export function attachInteractKey(w: GameWorld, target: Pick<Window, "addEventListener" | "removeEventListener"> = window): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (e.code !== "Space" || e.repeat || isTypingKey(e) || !w.config.playgroundMode || w.config.inputBlocked) return;
    if (interactWithMapObject(w)) e.preventDefault();
  };
  target.addEventListener("keydown", onKey as EventListener);
  return () => target.removeEventListener("keydown", onKey as EventListener);
}
