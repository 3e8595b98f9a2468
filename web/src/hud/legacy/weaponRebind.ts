// "Reassign Key" of the classic inventory menu: waits up to 10 s for a key and answers in the
// feedback channel. The clock is injected so the time-out is testable without waiting.

export const REBIND_TIMEOUT_MS = 10000;
const MODIFIER_CODES = new Set(["ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight"]);

export interface RebindKey {
  code: string;
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

export type RebindOutcome =
  | { kind: "waiting" }
  | { kind: "cancelled"; text: "Rebind cancelled" }
  | { kind: "timedOut"; text: "Rebind timed out" }
  | { kind: "bound"; binding: { code: string; shift: boolean; ctrl: boolean; alt: boolean }; text: string };

export const rebindPrompt = (slot: number) => `Press a key to bind Weapon-${slot}... (Esc cancels)`;

/** The name a key is announced by, with the modifiers held. */
export function keyName(k: RebindKey): string {
  const base = k.code.startsWith("Key") ? k.code.slice(3) : k.code.startsWith("Digit") ? k.code.slice(5) : k.code;
  return [k.ctrlKey && "Ctrl", k.altKey && "Alt", k.shiftKey && "Shift", base].filter(Boolean).join("+");
}

/** What a key press (or none, when `key` is null) means `elapsedMs` after the prompt. */
export function rebindStep(slot: number, key: RebindKey | null, elapsedMs: number): RebindOutcome {
  if (elapsedMs >= REBIND_TIMEOUT_MS) return { kind: "timedOut", text: "Rebind timed out" };
  if (key === null || MODIFIER_CODES.has(key.code)) return { kind: "waiting" };
  if (key.code === "Escape") return { kind: "cancelled", text: "Rebind cancelled" };
  return {
    kind: "bound",
    binding: { code: key.code, shift: key.shiftKey, ctrl: key.ctrlKey, alt: key.altKey },
    text: `Weapon-${slot} bound to ${keyName(key)}`,
  };
}
