// The playground's panel selector (top left): one button per tool panel toggling it, the item
// editor's undo and redo, the key hint, and the badge of the open panel (bottom left).
import { itemEditorStore, useItemEditorStore } from "../stores/useDataEditorStores";
import { usePlaygroundStore } from "../stores/useGameStores";
import { openPanelBadge, PANEL_SELECTOR_HINT, panelTooltip, TOOL_PANELS } from "./toolPanels";
import { toolPanelAccent } from "./toolPanelFrame";

const PANEL_ICONS: Readonly<Record<string, string>> = {
  physics: "⚛",
  timing: "⏱",
  graphics: "🎨",
  children: "⛓",
  damage: "💥",
  weapons: "🔫",
  dummy: "🎯",
  map: "🗺",
  spells: "✨",
  "hd-sprites": "🖼",
  "dps-calc": "📊",
};

export interface UndoControls {
  canUndo: boolean;
  canRedo: boolean;
  undo(): void;
  redo(): void;
}

/** The item editor's undo stack, which the weapon-test panels edit. */
function useItemEditorUndo(): UndoControls {
  const canUndo = useItemEditorStore((s) => s.itemUndoStack.length > 0);
  const canRedo = useItemEditorStore((s) => s.itemRedoStack.length > 0);
  return { canUndo, canRedo, undo: () => itemEditorStore.getState().itemUndo(), redo: () => itemEditorStore.getState().itemRedo() };
}

export function PanelSelector({ undo: given }: { undo?: UndoControls }) {
  const editorUndo = useItemEditorUndo();
  const undo = given ?? editorUndo;
  const active = usePlaygroundStore((s) => s.playgroundPanels.activePanel);
  const badge = openPanelBadge(active);
  return (
    <>
      <div data-ui-panel data-testid="panel-selector" className="absolute left-2 top-12 z-20 flex w-52 flex-col gap-1 rounded bg-black/70 p-1 text-[11px] text-gray-100">
        <div className="grid grid-cols-2 gap-1">
          {TOOL_PANELS.map((p) => (
            <button
              key={p.id}
              type="button"
              title={panelTooltip(p)}
              data-active={active === p.id ? "true" : undefined}
              className={`flex items-center gap-1 rounded border px-1 py-0.5 text-left ${active === p.id ? "bg-gray-800" : "border-gray-700 hover:bg-gray-800"}`}
              style={active === p.id ? { borderColor: toolPanelAccent(p.id) } : undefined}
              onClick={() => usePlaygroundStore.getState().togglePanel(p.id)}
            >
              <span>{PANEL_ICONS[p.id]}</span>
              <span className="flex-1 truncate">{p.label}</span>
              <span className="text-gray-500">{p.key ?? "−"}</span>
            </button>
          ))}
        </div>
        <div className="flex gap-1">
          <button type="button" className="flex-1 rounded border border-gray-700 px-1 disabled:opacity-40" disabled={!undo.canUndo} onClick={() => undo.undo()}>
            Undo
          </button>
          <button type="button" className="flex-1 rounded border border-gray-700 px-1 disabled:opacity-40" disabled={!undo.canRedo} onClick={() => undo.redo()}>
            Redo
          </button>
        </div>
        <div className="text-center text-gray-500">{PANEL_SELECTOR_HINT}</div>
      </div>
      {badge && (
        <div data-testid="panel-badge" className="pointer-events-none absolute bottom-2 left-2 z-20 rounded bg-black/70 px-2 py-0.5 text-[11px] font-bold" style={{ color: toolPanelAccent(active ?? "") }}>
          {badge}
        </div>
      )}
    </>
  );
}
