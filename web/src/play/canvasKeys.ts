// The keyboard of the game canvas in playground mode: menus first (their keys never reach the game),
// then the fixed keys, then the bound actions of the active key bindings (movement, zoom with right Ctrl,
// exit vehicle, spectating). Every key typed into a text field is left to the field.
import { WHEEL_FACTOR } from "../game/camera";
import { fixedKeyAction, nextPanel, type FixedAction } from "../game/world/fixedKeys";
import { actionFor, MOVEMENT_ACTIONS, MovementKeys, resetInput, type MovementAction } from "../game/world/inputState";
import type { KeyBinding } from "../keys/keyBindings";
import { isTypingKey } from "../lib/typingKey";
import { applyViewPreset, cameraState, manualZoom, spectateStep, spectatorWarp } from "./cameraControl";
import { canvasUi, changed, closeMenu, menuKey, type CanvasAction } from "./canvasMenus";
import type { GameWorld } from "./gameWorld";
import { interactWithMapObject } from "./mapObjectOps";
import { attachedOf } from "./mapObjectState";
import { clearMoveOrder } from "./playerOrders";
import { exitVehicle } from "./vehicleOps";

type Target = Pick<Window, "addEventListener" | "removeEventListener">;

/** What the playground shows that the keys depend on: the classic HUD and the active debug panel. */
export interface KeyUiState { classicHud: () => boolean; panel: () => string | null }

const SPECTATOR_KEYS: Record<string, "up" | "down" | "left" | "right"> = { ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right" };
const SPECTATOR_MOVES: Partial<Record<MovementAction, "up" | "down" | "left" | "right">> = {
  Forward: "up", Backward: "down", "Rotate Left": "left", "Rotate Right": "right", "Strafe Left": "left", "Strafe Right": "right",
};

/**
 * Installs the canvas's key listeners on the window; returns the remover. `act` reaches the playground
 * with the fixed actions it owns ("toggleChatOverlay", "toggleHd", "panel", …).
 */
export function attachCanvasKeys(w: GameWorld, bindings: () => readonly KeyBinding[], act: CanvasAction, ui: KeyUiState, target: Target = window, now: () => number = () => performance.now()): () => void {
  const input = w.player.input;
  const movement = new MovementKeys();
  let rightCtrl = false;
  const spec = () => cameraState(w).spec;

  // Capture phase: an open menu takes its keys before anything else sees them.
  const menuCapture = (e: KeyboardEvent) => {
    if (!canvasUi(w).menu || isTypingKey(e)) return;
    if (menuKey(w, e, act)) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  };

  const fixed = (a: FixedAction, e: KeyboardEvent): boolean => {
    switch (a) {
      case "suppress":
        break;
      case "preset1": case "preset2": case "preset3": case "preset4":
        applyViewPreset(w, Number(a.slice(6)) as 1 | 2 | 3 | 4);
        break;
      case "interact":
        if (e.repeat) break;
        interactWithMapObject(w);
        break;
      case "acceptPortal": {
        const a2 = attachedOf(w);
        const offer = a2?.portalOffer;
        if (offer && w.nowMs <= offer.until) {
          spectatorWarp(w, offer.x, offer.y);
          a2!.portalOffer = null;
          changed(w);
        }
        break;
      }
      case "dismissText": {
        const a2 = attachedOf(w);
        if (a2) a2.textDismissed = a2.sys.activeText?.id ?? null;
        changed(w);
        act(a);
        break;
      }
      case "toggleClassicHud":
        act(a, !ui.classicHud());
        break;
      case "closeObjectMenu":
        closeMenu(w);
        break;
      case "nextDebugPanel":
        act("panel", nextPanel(ui.panel()));
        break;
      default:
        if (a.startsWith("panel:")) {
          const p = a.slice(6);
          act("panel", ui.panel() === p ? null : p);
        } else act(a);
    }
    return true;
  };

  const down = (e: KeyboardEvent) => {
    if (e.code === "ControlRight") rightCtrl = true;
    if (!w.config.playgroundMode || isTypingKey(e)) return;
    const all = bindings();
    const bound = actionFor(all, e);
    const f = fixedKeyAction(e, { spectating: w.config.spectator, classicHud: ui.classicHud(), objectMenuOpen: !!canvasUi(w).menu });
    // a plain key the player bound to an action (a weapon slot on Tab or E, …) keeps that action;
    // function keys, Escape, the Ctrl / Alt chords and the harmless dismiss / portal keys stay fixed
    const harmless = f === "dismissText" || f === "acceptPortal";
    const yieldsToBinding = bound !== null && !harmless && !/^F\d+$/.test(e.code) && e.code !== "Escape" && !e.altKey && !e.ctrlKey;
    if (f && !yieldsToBinding) {
      if (fixed(f, e)) e.preventDefault();
      return;
    }
    if (w.config.inputBlocked) return;
    // spectating, right Ctrl + Up / Down is the cinematic zoom while held
    if (w.config.spectator && rightCtrl && (e.code === "ArrowUp" || e.code === "ArrowDown")) {
      spec().zoomHold = e.code === "ArrowUp" ? 1 : -1;
      e.preventDefault();
      return;
    }
    if ((bound === "Zoom In" || bound === "Zoom Out") && rightCtrl) {
      e.preventDefault();
      if (!e.repeat) manualZoom(w, w.camera.zoom * (bound === "Zoom In" ? WHEEL_FACTOR ** 2 : WHEEL_FACTOR ** -2), now(), true);
      return;
    }
    let move = bound as MovementAction | null;
    if (!(move && move in MOVEMENT_ACTIONS) && e.ctrlKey && !rightCtrl) {
      const plain = actionFor(all, { ...e, ctrlKey: false, code: e.code, shiftKey: e.shiftKey, altKey: e.altKey, metaKey: e.metaKey });
      move = plain && plain in MOVEMENT_ACTIONS ? (plain as MovementAction) : null;
    }
    if (w.config.spectator) {
      // cinematic controls: Ctrl + arrows the slow dolly pan
      const dir = SPECTATOR_KEYS[e.code] ?? (move ? SPECTATOR_MOVES[move] : undefined);
      if (dir) {
        spec().keys[dir] = true;
        spec().keys.shift = e.shiftKey;
        spec().keys.ctrl = e.ctrlKey;
        spec().keys.cine = e.ctrlKey && e.code in SPECTATOR_KEYS;
        e.preventDefault();
        return;
      }
      if (bound === "Spectate Next" || bound === "Spectate Prev") {
        if (!e.repeat) spectateStep(w, bound === "Spectate Next" ? 1 : -1);
        e.preventDefault();
      } else if (bound === "Spectate Target" || bound === "Zoom to Target") {
        // the dummy under the pointer becomes the followed target (zoomed in for "Zoom to Target")
        const h = canvasUi(w).hovered;
        if (h >= 0) {
          spec().follow = h;
          if (bound === "Zoom to Target") manualZoom(w, 1.5, now());
        }
        e.preventDefault();
      } else if (bound === "Follow Projectile" || bound === "Hide All UI") {
        act(bound === "Hide All UI" ? "hideAllUi" : "followProjectile", spec().follow);
        e.preventDefault();
      }
      return;
    }
    if (bound === "Hide All UI") {
      act("hideAllUi");
      e.preventDefault();
      return;
    }
    if (move && move in MOVEMENT_ACTIONS) {
      if (movement.key(input, move, e, true, w.player.alive)) clearMoveOrder(w.moveOrder);
      e.preventDefault();
      return;
    }
    if (bound === "Exit Vehicle" && !e.repeat) {
      if (exitVehicle(w)) e.preventDefault();
    }
  };

  const up = (e: KeyboardEvent) => {
    if (e.code === "ControlRight") rightCtrl = false;
    const dir = SPECTATOR_KEYS[e.code];
    if (dir) spec().keys[dir] = false;
    if (e.code === "ArrowUp" || e.code === "ArrowDown" || e.code === "ControlRight") spec().zoomHold = 0;
    const all = bindings();
    const plain = actionFor(all, { ...e, ctrlKey: false, code: e.code, shiftKey: e.shiftKey, altKey: e.altKey, metaKey: e.metaKey });
    const any = [actionFor(all, e), plain];
    for (const a of any) {
      if (a && a in MOVEMENT_ACTIONS) {
        movement.key(input, a as MovementAction, e, false, w.player.alive);
        const sd = SPECTATOR_MOVES[a as MovementAction];
        if (sd) spec().keys[sd] = false;
      }
    }
    if (e.code === "Space") input.fire = false;
  };

  const blur = () => {
    resetInput(input);
    const k = spec().keys;
    k.up = k.down = k.left = k.right = k.shift = k.ctrl = k.cine = false;
    spec().zoomHold = 0;
    rightCtrl = false;
  };
  const hidden = () => {
    if (typeof document !== "undefined" && document.hidden) blur();
  };

  target.addEventListener("keydown", menuCapture as EventListener, { capture: true } as AddEventListenerOptions);
  target.addEventListener("keydown", down as EventListener);
  target.addEventListener("keyup", up as EventListener);
  target.addEventListener("blur", blur);
  if (typeof document !== "undefined") document.addEventListener("visibilitychange", hidden);
  return () => {
    target.removeEventListener("keydown", menuCapture as EventListener, { capture: true } as EventListenerOptions);
    target.removeEventListener("keydown", down as EventListener);
    target.removeEventListener("keyup", up as EventListener);
    target.removeEventListener("blur", blur);
    if (typeof document !== "undefined") document.removeEventListener("visibilitychange", hidden);
  };
}
