// What a key press means in the playground: full screen, the macro panel, macros, the social
// chat panel, item groups and weapon-slot keys. Pure decisions over the active bindings; the
// view carries them out.
import { bindingMatches, slotForKey, type KeyBinding, type KeyEventLike } from "./keyBindings";

export type KeyDecision =
  | { kind: "fullscreen" }
  | { kind: "macroPanel" }
  | { kind: "social" }
  /** Run the macro's text through the chat interpreter. */
  | { kind: "macro"; action: string }
  /** The chat input's text becomes the macro. */
  | { kind: "storeMacro"; action: string }
  | { kind: "group"; slot: number | "selected" }
  | { kind: "slot"; slot: number }
  /** "/" with a player selected: the chat input gets ":name:" to write to them. */
  | { kind: "whisper"; text: string };

export interface KeyContext {
  bindings: readonly KeyBinding[];
  /** Codes held before this press (this press not included). */
  held: ReadonlySet<string>;
  chatActive: boolean;
  chatText: string;
  aimMode: "keyboard" | "mouse";
  pointerOverUi: boolean;
  autoMove: boolean;
  /** The name of the player selected in the player list, if any. */
  selectedPlayer?: string | null;
}

const FUNCTION_KEY = /^F([1-9]|1[0-2])$/;

/**
 * Macro bindings fire with Alt held and exact modifiers; a macro bound to a plain function key
 * (the defaults of macros 23 and 24) fires on that key alone.
 */
export function macroFor(e: KeyEventLike, bindings: readonly KeyBinding[]): KeyBinding | undefined {
  return bindings.find((b) => {
    if (b.category !== "macros" || !bindingMatches(b, e, bindings)) return false;
    if (e.altKey) return b.modifiers.includes("alt");
    return b.modifiers.length === 0 && FUNCTION_KEY.test(b.key) && !e.ctrlKey && !e.shiftKey && !e.metaKey;
  });
}

function movementCodes(bindings: readonly KeyBinding[]): Set<string> {
  return new Set(bindings.filter((b) => b.category === "movement").flatMap((b) => b.key.split("+")));
}

/** The decision for a key press, before slot-key timing (see SlotKeys). */
export function decideKey(e: KeyEventLike, ctx: KeyContext): KeyDecision | undefined {
  if (e.altKey && e.code === "Enter") return { kind: "fullscreen" };
  if (e.ctrlKey && !e.altKey && e.code === "KeyM") return { kind: "macroPanel" };
  const macro = macroFor(e, ctx.bindings);
  if (macro) return ctx.chatActive && ctx.chatText.trim() ? { kind: "storeMacro", action: macro.action } : { kind: "macro", action: macro.action };
  if (ctx.chatActive) return undefined;
  if (e.code === "F4" && !e.altKey && !e.ctrlKey) return { kind: "social" };
  if (e.code === "Slash" && ctx.selectedPlayer && !e.altKey && !e.ctrlKey && !e.metaKey) return { kind: "whisper", text: `:${ctx.selectedPlayer}:` };
  if (e.code === "Backquote" && !e.altKey && !e.ctrlKey && !e.shiftKey && !e.metaKey) return { kind: "group", slot: "selected" };
  if (ctx.aimMode === "mouse" && movementCodes(ctx.bindings).has(e.code)) return undefined;
  if ((e.code === "ShiftLeft" || e.code === "ShiftRight") && (ctx.pointerOverUi || ctx.autoMove)) return undefined;
  const held = new Set(ctx.held);
  held.add(e.code);
  const slot = slotForKey(ctx.bindings, e.code, held);
  if (slot === undefined) return undefined;
  return e.altKey ? { kind: "group", slot } : { kind: "slot", slot };
}

export const DOUBLE_PRESS_MS = 300;

/**
 * Held slot keys: a second press of the same slot within 300 ms opens its group; releasing a key
 * hands firing back to the most recent slot key still held.
 */
export class SlotKeys {
  private held: { code: string; slot: number }[] = [];
  private lastPress = new Map<number, number>();

  /** A slot key went down; "group" when it is the second press within 300 ms. */
  press(code: string, slot: number, now: number): "slot" | "group" {
    const last = this.lastPress.get(slot);
    this.lastPress.set(slot, now);
    this.held = this.held.filter((h) => h.code !== code);
    this.held.push({ code, slot });
    return last !== undefined && now - last <= DOUBLE_PRESS_MS ? "group" : "slot";
  }

  /** A key went up; the slot to fire now (the newest still held), or undefined to stop firing. */
  release(code: string): { wasHeld: boolean; slot: number | undefined } {
    const wasHeld = this.held.some((h) => h.code === code);
    this.held = this.held.filter((h) => h.code !== code);
    return { wasHeld, slot: this.held.at(-1)?.slot };
  }

  releaseAll(): void {
    this.held = [];
  }

  get active(): number | undefined {
    return this.held.at(-1)?.slot;
  }
}

/** Where Escape goes first: the open layers in the order they give way; with none open, the ESC menu. */
export const ESCAPE_ORDER = [
  "chatText", "produceMenu", "repairPicker", "macroPanel", "social", "uniformEditor", "store", "classScreen",
  "roleRoutePlacement", "flagWaypointPlacement", "waypointPlacement",
] as const;
export type EscapeLayer = (typeof ESCAPE_ORDER)[number];

export function escapeTarget(open: Readonly<Partial<Record<EscapeLayer, boolean>>>): EscapeLayer | "menu" {
  return ESCAPE_ORDER.find((layer) => open[layer]) ?? "menu";
}
