// The floating frame every playground tool panel uses: a header with the title in the panel's
// accent, its key and a close button, dragged live and stored on release; a scrolling body.
// Presses inside never reach the game canvas.
import { useRef, useState, type ReactNode } from "react";
import { usePlaygroundStore } from "../stores/useGameStores";
import { TOOL_PANELS } from "./toolPanels";
import { draggedPosition, TOOL_PANEL_WIDTH, toolPanelAccent, toolPanelBodyMaxHeight, toolPanelPosition, type Point } from "./toolPanelFrame";

export interface ToolPanelFrameProps {
  panelId: string;
  title: ReactNode;
  children: ReactNode;
  headerExtra?: ReactNode;
  width?: number;
}

const windowSize = () => ({ width: window.innerWidth, height: window.innerHeight });

export function ToolPanelFrame({ panelId, title, children, headerExtra, width = TOOL_PANEL_WIDTH }: ToolPanelFrameProps) {
  const stored = usePlaygroundStore((s) => s.playgroundPanels.panelPosition);
  const [dragging, setDragging] = useState<Point | null>(null);
  const drag = useRef<{ start: Point; pointer: Point; moved: boolean } | null>(null);
  const shown = dragging ?? toolPanelPosition(stored, windowSize(), width);
  const key = TOOL_PANELS.find((p) => p.id === panelId)?.key ?? "−";
  const accent = toolPanelAccent(panelId);

  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
    drag.current = { start: shown, pointer: { x: e.clientX, y: e.clientY }, moved: false };
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    const delta = { x: e.clientX - d.pointer.x, y: e.clientY - d.pointer.y };
    if (!d.moved && delta.x === 0 && delta.y === 0) return;
    d.moved = true;
    setDragging(draggedPosition(d.start, delta, windowSize()));
  };
  const onPointerUp = () => {
    const d = drag.current;
    drag.current = null;
    if (d?.moved && dragging) usePlaygroundStore.getState().setPanelPosition(dragging);
    setDragging(null);
  };

  return (
    <div
      data-ui-panel
      data-testid={`tool-panel-${panelId}`}
      className="absolute z-30 flex flex-col rounded border border-gray-700 bg-gray-950/95 text-xs text-gray-100 shadow-lg"
      style={{ left: shown.x, top: shown.y, width }}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
    >
      <div
        data-testid="tool-panel-header"
        className="flex cursor-move select-none items-center gap-2 border-b border-gray-700 px-2 py-1"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
      >
        <span className="font-bold" style={{ color: accent }}>
          {title}
        </span>
        <span className="text-gray-500">[{key}]</span>
        <span className="flex-1" />
        {headerExtra}
        <button type="button" title="Close (Esc)" className="px-1 text-gray-400 hover:text-white" onClick={() => usePlaygroundStore.getState().closePanel()}>
          ×
        </button>
      </div>
      <div className="overflow-y-auto p-2" style={{ maxHeight: toolPanelBodyMaxHeight(window.innerHeight) }}>
        {children}
      </div>
    </div>
  );
}
