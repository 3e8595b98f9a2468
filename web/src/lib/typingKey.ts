// Whether a key press is text being typed into a field, so game and view shortcuts leave it alone.

const NON_TEXT_INPUTS = new Set(["button", "checkbox", "color", "file", "image", "radio", "range", "reset", "submit"]);

function isTextElement(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") return !NON_TEXT_INPUTS.has(((el as HTMLInputElement).type || "text").toLowerCase());
  return (el as HTMLElement).isContentEditable === true;
}

/** A text area, select, editable element or text-like input is the target or holds the focus. */
export function isTextTarget(target: EventTarget | null): boolean {
  if (isTextElement(target instanceof Element ? target : null)) return true;
  return typeof document !== "undefined" && isTextElement(document.activeElement);
}

/**
 * Any key aimed at (or with focus in) a text field is typing, modifiers and arrows included: the
 * field owns the caret keys, Enter and its own shortcuts, so a game or view shortcut must not act too.
 */
export function isTypingKey(e: Pick<KeyboardEvent, "target">): boolean {
  return isTextTarget(e.target);
}
