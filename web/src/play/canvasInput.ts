// Mouse-wheel zoom of the game canvas: a notch zooms by 1.12 (1.02 with Ctrl) within the limits, saved for next time.
import { openProduceMenu, produceMenuKey, produceMenuOpen } from "./produceOps";
import { isProduceKey } from "../game/world/produceMenu";
import { closeRepairPicker, selectRepairTarget } from "../game/repairPicker";
import { combatOf } from "./combatSection";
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
    if (openProduceMenu(w) || interactWithMapObject(w)) e.preventDefault();
  };
  // An open produce menu or repair picker takes its keys before the slot and macro keys (capture phase).
  const onMenuKey = (e: KeyboardEvent) => {
    if (e.repeat || isTypingKey(e) || !w.config.playgroundMode) return;
    const repair = combatOf(w).fire.repair;
    let taken = false;
    if (produceMenuOpen(w) && isProduceKey(e.code)) {
      produceMenuKey(w, e.code);
      taken = true;
    } else if (repair.offered.length > 0 && (e.code === "Escape" || /^Digit[1-9]$/.test(e.code))) {
      if (e.code === "Escape") closeRepairPicker(repair);
      else selectRepairTarget(repair, Number(e.code.slice(5)) - 1);
      taken = true;
    }
    if (!taken) return;
    e.preventDefault();
    e.stopImmediatePropagation();
  };
  target.addEventListener("keydown", onMenuKey as EventListener, true);
  target.addEventListener("keydown", onKey as EventListener);
  return () => {
    target.removeEventListener("keydown", onMenuKey as EventListener, true);
    target.removeEventListener("keydown", onKey as EventListener);
  };
}
