// The keys the weapon-test host takes while its playground is open.
export type WeaponTestKeyAction = "escape" | "undo" | "redo";

const isTextInput = (el: Element | null) =>
  !!el && (el.tagName === "TEXTAREA" || (el as HTMLElement).isContentEditable || (el.tagName === "INPUT" && !/^(checkbox|radio|range|button|submit|color)$/i.test((el as HTMLInputElement).type)));

/** Escape always; Ctrl+Z undo, Ctrl+Shift+Z or Ctrl+Y redo, only outside text inputs. */
export function weaponTestKey(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey">, focused: Element | null): WeaponTestKeyAction | null {
  if (e.key === "Escape") return "escape";
  if (!(e.ctrlKey || e.metaKey) || isTextInput(focused)) return null;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return null;
}
