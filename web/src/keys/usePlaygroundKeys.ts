// The playground's key dispatch for macros, the macro panel, the social chat panel, full screen
// and the weapon-slot keys (keyboard keys and mouse buttons). Runs before the view's own keys
// (capture phase) and takes only the keys it acts on.
import { useEffect, useRef } from "react";
import { isTextTarget } from "../lib/typingKey";
import { keyBindingStore } from "./keyBindingStore";
import { decideKey, escapeTarget, SlotKeys, type EscapeLayer } from "./playgroundKeys";

export interface PlaygroundKeyHooks {
  enabled: boolean;
  aimMode: "keyboard" | "mouse";
  chatActive(): boolean;
  chatText(): string;
  setChatText(text: string): void;
  /** Adds a line to the chat input's history and runs it through the interpreter. */
  runMacro(text: string): void;
  macroPanelOpen: boolean;
  socialOpen: boolean;
  toggleMacroPanel(): void;
  toggleSocial(): void;
  focusSocial?(): void;
  toggleFullscreen(): void;
  toast(text: string): void;
  /** A slot key pressed (`pressed`), or firing handed back to a slot still held / undefined to stop. */
  fireSlot(slot: number | undefined, pressed: boolean): void;
  autoMove(): boolean;
  /** Items of a slot's group that the vehicle can use (a group opens with two or more). */
  groupUsable?(slot: number | "selected"): number;
  /** Further layers Escape closes (store, class screen, uniform editor, placements…), in the chain's order. */
  escapeLayers?(): Partial<Record<EscapeLayer, boolean>>;
  closeEscapeLayer?(layer: EscapeLayer): void;
  /** The player selected in the player list ("/" writes to them). */
  selectedPlayer?(): string | null;
}

/** A mouse button as a binding names it ("Mouse0" the left button), and its bit in `buttons`. */
const mouseCode = (button: number) => `Mouse${button}`;
const BUTTON_BITS = [1, 4, 2, 8, 16];
const overUi = (t: EventTarget | null) => t instanceof Element && t.closest("button, input, select, textarea, a, [data-ui-panel]") !== null;


export function usePlaygroundKeys(h: PlaygroundKeyHooks): void {
  const ref = useRef(h);
  ref.current = h;
  useEffect(() => {
    if (!h.enabled) return;
    const slots = new SlotKeys();
    const held = new Set<string>();
    let pointerOverUi = false;

    const stop = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    const openGroup = (slot: number | "selected") => {
      if ((ref.current.groupUsable?.(slot) ?? 0) >= 2) window.dispatchEvent(new CustomEvent("group-wheel-toggle", { detail: { slot } }));
    };

    /** A slot bound to a mouse button fires while the button is held over the game (not over the page's controls). */
    const mouse = (e: PointerEvent) => {
      if (e.pointerType !== "mouse" || e.button < 0 || e.button >= BUTTON_BITS.length) return;
      const code = mouseCode(e.button);
      const pressed = (e.buttons & BUTTON_BITS[e.button]) !== 0;
      if (!pressed) {
        held.delete(code);
        const r = slots.release(code);
        if (r.wasHeld) ref.current.fireSlot(r.slot, false);
        return;
      }
      if (held.has(code) || overUi(e.target)) return;
      const c = ref.current;
      const decision = decideKey(
        { code, altKey: e.altKey, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, metaKey: e.metaKey },
        { bindings: keyBindingStore().getState().getActiveKeybindings(), held, chatActive: c.chatActive(), chatText: c.chatText(), aimMode: c.aimMode, pointerOverUi: false, autoMove: c.autoMove() },
      );
      held.add(code);
      if (decision?.kind !== "slot") return;
      slots.press(code, decision.slot, performance.now());
      c.fireSlot(decision.slot, true);
    };

    const down = (e: KeyboardEvent) => {
      const c = ref.current;
      if (e.code === "AltLeft" || e.code === "AltRight" || e.code === "F10") e.preventDefault();
      if (e.code === "Escape") {
        // An input handles its own Escape first (clearing text, cancelling an edit).
        if (isTextTarget(e.target)) return;
        const target = escapeTarget({ ...c.escapeLayers?.(), chatText: false, macroPanel: c.macroPanelOpen, social: c.socialOpen });
        if (target === "macroPanel") {
          stop(e);
          c.toggleMacroPanel();
        } else if (target === "social") {
          stop(e);
          c.toggleSocial();
        } else if (target !== "menu" && c.closeEscapeLayer) {
          stop(e);
          c.closeEscapeLayer(target);
        }
        return;
      }
      if (e.code === "Enter" && !e.altKey && c.socialOpen && !isTextTarget(e.target)) {
        stop(e);
        c.focusSocial?.();
        return;
      }
      const typing = isTextTarget(e.target);
      // While typing, only chords that cannot be text reach the dispatch (Alt macros, Ctrl+M).
      if (typing && !e.altKey && !(e.ctrlKey && e.code === "KeyM")) return;
      if (typing && !c.chatActive() && !e.ctrlKey) return;
      const decision = decideKey(e, {
        bindings: keyBindingStore().getState().getActiveKeybindings(),
        held,
        chatActive: c.chatActive(),
        chatText: c.chatText(),
        aimMode: c.aimMode,
        pointerOverUi,
        autoMove: c.autoMove(),
        selectedPlayer: c.selectedPlayer?.() ?? null,
      });
      held.add(e.code);
      if (!decision) return;
      if (decision.kind === "slot") {
        if (e.repeat) return;
        if (slots.press(e.code, decision.slot, performance.now()) === "group") openGroup(decision.slot);
        c.fireSlot(decision.slot, true);
        return;
      }
      // A macro without text leaves its key to others (Alt+1-4 also pick the view presets).
      if (decision.kind === "macro" && !(keyBindingStore().getState().macroTexts[decision.action] ?? "").trim()) return;
      stop(e);
      if (e.repeat) return;
      switch (decision.kind) {
        case "fullscreen": return c.toggleFullscreen();
        case "macroPanel": return c.toggleMacroPanel();
        case "social": return c.toggleSocial();
        case "group": return openGroup(decision.slot);
        case "whisper": return c.setChatText(decision.text);
        case "storeMacro": {
          keyBindingStore().getState().setMacroText(decision.action, c.chatText().trim());
          c.setChatText("");
          c.toast(`Macro "${decision.action}" stored`);
          return;
        }
        case "macro": {
          const text = keyBindingStore().getState().macroTexts[decision.action] ?? "";
          if (text.trim()) c.runMacro(text);
          return;
        }
      }
    };
    const up = (e: KeyboardEvent) => {
      held.delete(e.code);
      const r = slots.release(e.code);
      if (r.wasHeld) ref.current.fireSlot(r.slot, false);
    };
    const releaseAll = () => {
      held.clear();
      if (slots.active !== undefined) ref.current.fireSlot(undefined, false);
      slots.releaseAll();
    };
    const pointer = (e: PointerEvent) => {
      pointerOverUi = e.target instanceof Element && e.target.closest("button, input, [data-ui-panel]") !== null;
    };
    const hidden = () => {
      if (document.hidden) releaseAll();
    };
    window.addEventListener("keydown", down, true);
    window.addEventListener("keyup", up, true);
    window.addEventListener("blur", releaseAll);
    window.addEventListener("pointermove", pointer);
    // a second button pressed while one is held arrives as a pointer move
    for (const type of ["pointerdown", "pointerup", "pointermove"] as const) window.addEventListener(type, mouse, true);
    document.addEventListener("visibilitychange", hidden);
    return () => {
      for (const type of ["pointerdown", "pointerup", "pointermove"] as const) window.removeEventListener(type, mouse, true);
      window.removeEventListener("keydown", down, true);
      window.removeEventListener("keyup", up, true);
      window.removeEventListener("blur", releaseAll);
      window.removeEventListener("pointermove", pointer);
      document.removeEventListener("visibilitychange", hidden);
    };
  }, [h.enabled]);
}
