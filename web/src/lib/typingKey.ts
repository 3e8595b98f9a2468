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

/** A one-character key or Tab without Ctrl, Alt or Meta, aimed at a text field. */
export function isTypingKey(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "metaKey" | "target">): boolean {
  if (e.ctrlKey || e.altKey || e.metaKey) return false;
  if (e.key !== "Tab" && [...e.key].length !== 1) return false;
  return isTextTarget(e.target);
}
