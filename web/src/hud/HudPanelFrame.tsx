// The HUD's dockable, detachable panel frame. Docked, the panel sits in its place in the HUD with
// a "Detach panel" button; detached, it floats: the title bar drags it (moved by a transform while
// dragging, settled and snapped on release), a double-click on the title docks it again, and its
// edges and corners resize it. Places are saved in the combat report store's panel positions.
import { useRef, useState, type ReactNode } from "react";
import { useCombatReportStore } from "../stores/useGameStores";
import { detachedDefault } from "./hudLayout";
import { DRAG_HINT, limitsOf, opacityTitle, resizedRect, settledPosition, type PanelRect } from "./hudPanelFrame";

export interface HudPanelFrameProps {
  id: string;
  title: ReactNode;
  children: ReactNode;
  /** Extra header controls. */
  headerExtra?: ReactNode;
  /** Where the docked panel sits (class names of its place in the HUD). */
  dockedClassName?: string;
}

const EDGES = ["n", "s", "e", "w", "ne", "nw", "se", "sw"] as const;
const EDGE_STYLE: Record<(typeof EDGES)[number], React.CSSProperties> = {
  n: { top: -3, left: 6, right: 6, height: 6, cursor: "ns-resize" },
  s: { bottom: -3, left: 6, right: 6, height: 6, cursor: "ns-resize" },
  e: { right: -3, top: 6, bottom: 6, width: 6, cursor: "ew-resize" },
  w: { left: -3, top: 6, bottom: 6, width: 6, cursor: "ew-resize" },
  ne: { right: -3, top: -3, width: 10, height: 10, cursor: "nesw-resize" },
  sw: { left: -3, bottom: -3, width: 10, height: 10, cursor: "nesw-resize" },
  nw: { left: -3, top: -3, width: 10, height: 10, cursor: "nwse-resize" },
  se: { right: -3, bottom: -3, width: 10, height: 10, cursor: "nwse-resize" },
};

const windowSize = () => ({ width: window.innerWidth, height: window.innerHeight });

export function HudPanelFrame({ id, title, children, headerExtra, dockedClassName = "absolute right-2 top-10 w-56" }: HudPanelFrameProps) {
  const state = useCombatReportStore((s) => s.panelPositions[id]) ?? null;
  const [offset, setOffset] = useState<{ x: number; y: number } | null>(null);
  const [sizing, setSizing] = useState<PanelRect | null>(null);
  const gesture = useRef<{ kind: "move" | "resize"; edges: string; start: PanelRect; px: number; py: number } | null>(null);
  const store = () => useCombatReportStore.getState();
  const detached = state?.detached === true;
  const rect: PanelRect = sizing ?? (state ? { x: state.x, y: state.y, w: state.w, h: state.h } : { x: 0, y: 0, w: 240, h: 300 });

  // A panel detached before floats back where it was; the first time it takes its default place.
  const detach = () => (state ? store().setPanelPosition(id, { detached: true }) : store().setPanelPosition(id, detachedDefault(id, windowSize())));
  const dock = () => store().setPanelPosition(id, { detached: false });

  const begin = (kind: "move" | "resize", edges: string) => (e: React.PointerEvent) => {
    if (e.button !== 0 || (kind === "move" && (e.target as HTMLElement).closest("button"))) return;
    e.stopPropagation();
    gesture.current = { kind, edges, start: rect, px: e.clientX, py: e.clientY };
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
  };
  const move = (e: React.PointerEvent) => {
    const g = gesture.current;
    if (!g) return;
    const dx = e.clientX - g.px;
    const dy = e.clientY - g.py;
    if (g.kind === "move") setOffset({ x: dx, y: dy });
    else setSizing(resizedRect(g.start, g.edges, dx, dy, limitsOf(id)));
  };
  const end = () => {
    const g = gesture.current;
    gesture.current = null;
    if (g?.kind === "move" && offset) store().setPanelPosition(id, settledPosition({ ...g.start, x: g.start.x + offset.x, y: g.start.y + offset.y }, windowSize()));
    if (g?.kind === "resize" && sizing) store().setPanelPosition(id, sizing);
    setOffset(null);
    setSizing(null);
  };

  const header = (
    <div
      data-testid={`hud-panel-title-${id}`}
      title={detached ? DRAG_HINT : undefined}
      className={`flex select-none items-center gap-1 border-b border-gray-700 px-1 py-0.5 ${detached ? "cursor-move" : ""}`}
      onPointerDown={detached ? begin("move", "") : undefined}
      onPointerMove={move}
      onPointerUp={end}
      onPointerCancel={end}
      onDoubleClick={detached ? dock : undefined}
    >
      <span className="flex-1 truncate font-bold">{title}</span>
      {headerExtra}
      {detached && (
        <input
          type="range"
          aria-label="Panel opacity"
          title={opacityTitle(id, state?.opacity ?? 0.92)}
          min={0.15}
          max={1}
          step={0.05}
          value={state?.opacity ?? 0.92}
          className="w-12"
          onPointerDown={(e) => e.stopPropagation()}
          onChange={(e) => store().setPanelOpacity(id, Number(e.target.value))}
        />
      )}
      {!detached && (
        <button type="button" title="Detach panel" className="px-1 text-gray-400 hover:text-white" onClick={detach}>
          ⊟
        </button>
      )}
    </div>
  );

  if (!detached)
    return (
      <div data-ui-panel data-testid={`hud-panel-${id}`} data-docked="true" className={`${dockedClassName} z-10 flex max-h-80 flex-col rounded bg-black/60 text-xs text-gray-100`}>
        {header}
        <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
      </div>
    );

  return (
    <div
      data-ui-panel
      data-testid={`hud-panel-${id}`}
      data-docked="false"
      className="absolute z-20 flex flex-col rounded border border-gray-700 bg-black/70 text-xs text-gray-100 shadow-lg"
      style={{
        left: rect.x,
        top: rect.y,
        width: rect.w,
        height: rect.h,
        opacity: state?.opacity ?? 0.92,
        transform: offset ? `translate(${offset.x}px, ${offset.y}px)` : undefined,
      }}
    >
      {header}
      <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
      {EDGES.map((edge) => (
        <div key={edge} className="absolute" style={EDGE_STYLE[edge]} onPointerDown={begin("resize", edge)} onPointerMove={move} onPointerUp={end} onPointerCancel={end} />
      ))}
    </div>
  );
}
