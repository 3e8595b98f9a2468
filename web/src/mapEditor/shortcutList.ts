// The keyboard shortcut list (F1 or "?"): the keys the canvas handles, grouped by category, and
// the rule for the keys that toggle the list.

export interface Shortcut {
  keys: string;
  description: string;
}

export interface ShortcutGroup {
  category: string;
  rows: readonly Shortcut[];
}

// Every row names a key the canvas really handles, with what it does there.
export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  {
    category: "Placement",
    rows: [
      { keys: "Click", description: "Place object (asset chosen)" },
      { keys: "Click Object", description: "Select it and exit placement" },
      { keys: "Esc / Right Click", description: "Exit placement mode" },
      { keys: "Drag (Repeat on)", description: "Place a line of objects" },
    ],
  },
  {
    category: "Selection",
    rows: [
      { keys: "Left Click", description: "Select object" },
      { keys: "Ctrl/Shift+Click", description: "Multi-select toggle" },
      { keys: "Drag Empty Space", description: "Box select" },
      { keys: "Ctrl+A", description: "Select all objects" },
      { keys: "Escape", description: "Deselect all" },
      { keys: "Delete", description: "Delete selected" },
    ],
  },
  {
    category: "Navigation",
    rows: [
      { keys: "Middle Click", description: "Pan camera" },
      { keys: "Scroll", description: "Zoom in/out" },
    ],
  },
  {
    category: "Transform",
    rows: [
      { keys: "Drag Selected", description: "Move objects" },
      { keys: "Drag Handle", description: "Resize (keeps aspect)" },
      { keys: "Ctrl+Scroll", description: "Scale selected" },
      { keys: "Q / E", description: "Rotate by 22.5°" },
      { keys: "G", description: "Toggle snap to grid" },
      { keys: "Arrow Keys / Numpad", description: "Place connected asset" },
      { keys: "Shift+Arrow", description: "Place connected asset (diagonal)" },
    ],
  },
  {
    category: "HSV Mode",
    rows: [
      { keys: "H", description: "Enter hue mode" },
      { keys: "S", description: "Enter saturation mode" },
      { keys: "V", description: "Enter value mode" },
      { keys: "Scroll / ↑↓", description: "Adjust (±5° / ±5%)" },
      { keys: "Esc", description: "Exit mode" },
    ],
  },
  {
    category: "Macros",
    rows: [
      { keys: "Alt+S", description: "Select same object+frame" },
      { keys: "Alt+D + 1-6", description: "Set sorting layer" },
      { keys: "Alt+F", description: "Cycle flips" },
      { keys: "Alt+R", description: "Reset rotation, scale, flips and colour" },
    ],
  },
  {
    category: "Edit",
    rows: [
      { keys: "Ctrl+C", description: "Copy" },
      { keys: "Ctrl+X", description: "Cut" },
      { keys: "Ctrl+V", description: "Paste" },
      { keys: "Ctrl+Z", description: "Undo" },
      { keys: "Ctrl+Y / Ctrl+Shift+Z", description: "Redo" },
    ],
  },
];

export const SHORTCUT_FOOTER = "Press F1 or ? to toggle";

/** F1, or "?" typed with Shift, toggles the list when no text field has the focus. */
export function togglesShortcutList(key: string, shiftKey: boolean, inTextField: boolean): boolean {
  if (inTextField) return false;
  return key === "F1" || (key === "?" && shiftKey);
}
