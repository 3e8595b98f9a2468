// The keyboard shortcut list: F1 or "?" toggles it, Escape or a click outside closes it.
import { useEffect } from "react";
import { isTextTarget } from "../lib/typingKey";
import { useEditorUiStore } from "./editorUiStore";
import { SHORTCUT_FOOTER, SHORTCUT_GROUPS, togglesShortcutList } from "./shortcutList";

export function ShortcutList() {
  const open = useEditorUiStore((s) => s.shortcutsOpen);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const ui = useEditorUiStore.getState();
      if (togglesShortcutList(e.key, e.shiftKey, isTextTarget(e.target))) {
        e.preventDefault();
        e.stopImmediatePropagation();
        ui.setShortcutsOpen(!ui.shortcutsOpen);
      } else if (e.key === "Escape" && ui.shortcutsOpen) {
        e.stopImmediatePropagation();
        ui.setShortcutsOpen(false);
      }
    };
    // Ahead of the canvas keys, so Escape closes the list before it clears the selection.
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, []);
  if (!open) return null;
  return (
    <div className="absolute inset-0 z-40 flex items-center justify-center bg-black/50" onClick={() => useEditorUiStore.getState().setShortcutsOpen(false)} data-testid="shortcut-list">
      <div className="max-h-[90%] w-[520px] overflow-y-auto rounded border border-cyan-700 bg-gray-900 p-3 text-xs" onClick={(e) => e.stopPropagation()}>
        <div className="mb-2 text-sm font-bold">Keyboard Shortcuts</div>
        <div className="grid grid-cols-2 gap-3">
          {SHORTCUT_GROUPS.map((g) => (
            <div key={g.category}>
              <div className="font-semibold text-cyan-300">{g.category}</div>
              {g.rows.map((r) => (
                <div key={r.keys + r.description} className="flex justify-between gap-2">
                  <kbd className="text-gray-100">{r.keys}</kbd>
                  <span className="text-right text-gray-400">{r.description}</span>
                </div>
              ))}
            </div>
          ))}
        </div>
        <div className="mt-2 text-center text-gray-500">{SHORTCUT_FOOTER}</div>
      </div>
    </div>
  );
}
