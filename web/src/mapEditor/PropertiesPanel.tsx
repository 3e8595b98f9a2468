// The properties window of the selected objects: a movable, resizable floating window whose
// edits apply to the whole selection with one undo entry. Shown in edit mode while objects are
// selected.
import { useRef, useState } from "react";
import { useAssetLibrary } from "./assetLibrary";
import { ConnectionsSection } from "./ConnectionPicker";
import { setDefaultsFromObject, updateSelectedObjects, type EditorStores } from "./editActions";
import { editorUiStore } from "./editorUiStore";
import { LightingSection } from "./LightingSection";
import { showStatus } from "./mapFiles";
import { useMapEditorStore } from "./mapEditorStore";
import type { SnapEdge } from "./model";
import type { PanelContext } from "./panelContext";
import { Section } from "./panelControls";
import { initialPanelRect, movePanel, resizePanel, panelTitle, type PanelRect } from "./panelRules";
import { RESET_ALL } from "./propertyRules";
import { ColorSection, DrawOrderSection, SelectionBar, TransformSection } from "./SelectionSections";
import { EdgeHsvSection, PhysicsSection } from "./ShapeSections";
import { WarpSection } from "./WarpSection";

type Gesture = { kind: "move" | "resize"; x: number; y: number; start: PanelRect } | null;

function useWindowFrame() {
  const [rect, setRect] = useState<PanelRect>(() => initialPanelRect(window.innerWidth));
  const gesture = useRef<Gesture>(null);
  const begin = (kind: "move" | "resize") => (e: React.PointerEvent) => {
    e.preventDefault();
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
    gesture.current = { kind, x: e.clientX, y: e.clientY, start: rect };
  };
  const move = (e: React.PointerEvent) => {
    const g = gesture.current;
    if (!g) return;
    const dx = e.clientX - g.x;
    const dy = e.clientY - g.y;
    setRect(g.kind === "move" ? movePanel(g.start, dx, dy, { width: window.innerWidth, height: window.innerHeight }) : resizePanel(g.start, dx, dy));
  };
  const end = () => {
    gesture.current = null;
  };
  return { rect, handlers: (kind: "move" | "resize") => ({ onPointerDown: begin(kind), onPointerMove: move, onPointerUp: end, onPointerCancel: end }) };
}

function SnapEdgeSection(props: { ctx: PanelContext }) {
  const { first, stores } = props.ctx;
  const globalEdge = useMapEditorStore((s) => s.snapEdge);
  const assetEdge = useMapEditorStore((s) => s.assetDefaults[first.assetId]?.snapEdge);
  const choose = (value: string) => {
    const s = stores.store.getState();
    const next = { ...s.getAssetDefaults(first.assetId) };
    if (value) next.snapEdge = value as SnapEdge;
    else delete next.snapEdge;
    s.setAssetDefaults(first.assetId, next);
  };
  return (
    <Section title="Snap Edge" storageKey="snap-edge">
      <select aria-label="Snap edge" className="bg-gray-800" value={assetEdge ?? ""} onChange={(e) => choose(e.target.value)}>
        <option value="">Use Global ({globalEdge})</option>
        <option value="center">Center</option>
        <option value="left">Left Edge</option>
        <option value="right">Right Edge</option>
        <option value="top">Top Edge</option>
        <option value="bottom">Bottom Edge</option>
      </select>
      <div className="text-gray-500">H-tiles: Left/Right. V-tiles: Top/Bottom.</div>
    </Section>
  );
}

export function PropertiesPanel(props: { stores: EditorStores }) {
  const { stores } = props;
  const objects = useMapEditorStore((s) => s.objects);
  const ids = useMapEditorStore((s) => s.selectedObjectIds);
  const mode = useMapEditorStore((s) => s.mode);
  // the warp section's hints follow these
  useMapEditorStore((s) => s.warpLinkingSourceId);
  useMapEditorStore((s) => s.warpAreaDrawingSourceId);
  const frame = useWindowFrame();
  const selected = objects.filter((o) => ids.has(o.id));
  const first = selected[0];
  if (mode !== "edit" || !first) return null;
  const single = selected.length === 1;
  const ctx: PanelContext = {
    stores,
    library: useAssetLibrary,
    ui: editorUiStore,
    selected,
    first,
    update: (fields) => updateSelectedObjects(stores, fields),
    status: (text, ms) => showStatus({ store: stores.store, setTimer: (run, wait) => void setTimeout(run, wait) }, text, ms),
  };
  const { rect } = frame;
  return (
    <div
      className="fixed z-20 flex flex-col rounded border border-gray-600 bg-gray-900/95 text-xs text-gray-200 shadow-lg"
      style={{ left: rect.x, top: rect.y, width: rect.width, height: rect.height }}
      data-testid="properties-panel"
    >
      <div className="cursor-move select-none border-b border-gray-700 px-2 py-1 font-bold" data-testid="properties-title" {...frame.handlers("move")}>
        {panelTitle(selected)}
      </div>
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto p-2">
        <SelectionBar ctx={ctx} />
        <TransformSection ctx={ctx} />
        <DrawOrderSection ctx={ctx} />
        <ColorSection ctx={ctx} />
        <EdgeHsvSection ctx={ctx} />
        <PhysicsSection ctx={ctx} />
        <LightingSection ctx={ctx} />
        <WarpSection ctx={ctx} />
        {single && <ConnectionsSection ctx={ctx} />}
        {single && <SnapEdgeSection ctx={ctx} />}
        <div className="mt-2 flex gap-1">
          <button type="button" disabled={!single} title={single ? "" : "Only available for single selection"} onClick={() => setDefaultsFromObject(stores, first)}>
            Set Default
          </button>
          <button type="button" onClick={() => ctx.update({ ...RESET_ALL })}>
            Reset All
          </button>
        </div>
      </div>
      <div className="absolute right-0 bottom-0 h-3 w-3 cursor-se-resize bg-gray-600" title="Resize" data-testid="properties-resize" {...frame.handlers("resize")} />
    </div>
  );
}
