// The kill feed: docked beside the chat window (above it when the chat sits in the lower half of
// the window, else below), or detached with "⊟" into the floating "Kill Feed" panel that can be
// moved, resized within its limits and made see-through.
import { useState, type PointerEvent as ReactPointerEvent } from "react";
import { chatStore } from "../chat/chatStore";
import { useCombatReportStore } from "../stores/useGameStores";
import { detachedDefault } from "./hudLayout";
import { chatWindowBox, clampKillFeedPanel, killFeedLook, killFeedPlacement, killFeedText, KILL_FEED_FONT_PX, visibleFeed, type FeedEntry } from "./killFeed";

const PANEL_ID = "killfeed";

export function KillFeedPanel({ feed, now, fontSize = "medium" }: { feed: readonly FeedEntry[]; now: number; fontSize?: string }) {
  const panel = useCombatReportStore((s) => s.panelPositions[PANEL_ID]);
  const [, setDragging] = useState(false);
  const px = KILL_FEED_FONT_PX[fontSize] ?? 11;
  const lines = visibleFeed(feed, now).map((e, i) => {
    const look = killFeedLook(e, now);
    return (
      <div
        key={`${e.timestamp}-${i}`}
        style={{
          color: `rgb(${look.colour.join(",")})`,
          opacity: look.opacity,
          fontSize: `${px * look.fontScale}px`,
          fontWeight: look.bold ? "bold" : undefined,
          textShadow: look.glow ? "0 0 6px rgba(255,40,40,0.9)" : undefined,
        }}
      >
        {killFeedText(e)}
      </div>
    );
  });
  const toggle = () => useCombatReportStore.getState().togglePanelDetach(PANEL_ID, { ...detachedDefault(PANEL_ID, { width: window.innerWidth, height: window.innerHeight }), detached: false });

  if (!panel?.detached) {
    const chat = chatWindowBox(chatStore().getState().settings, window.innerHeight);
    const place = killFeedPlacement(chat, window.innerHeight);
    const style = place.above ? { left: place.left, bottom: window.innerHeight - chat.top + 4 } : { left: place.left, top: chat.top + chat.height + 4 };
    return (
      <div data-testid="kill-feed" className="absolute flex flex-col gap-0.5" style={style}>
        {lines.length > 0 && (
          <button type="button" title="Detach" className="pointer-events-auto self-start text-gray-400" onClick={toggle}>
            ⊟
          </button>
        )}
        {lines}
      </div>
    );
  }

  const drag = (e: ReactPointerEvent, change: (dx: number, dy: number) => Partial<typeof panel>) => {
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY };
    setDragging(true);
    const move = (ev: PointerEvent) => useCombatReportStore.getState().setPanelPosition(PANEL_ID, change(ev.clientX - start.x, ev.clientY - start.y));
    const up = () => {
      setDragging(false);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const size = clampKillFeedPanel(panel.w, panel.h);
  const opacity = panel.opacity ?? 0.92;
  return (
    <div data-testid="kill-feed" className="pointer-events-auto absolute flex flex-col overflow-hidden rounded border border-gray-600 bg-black/70" style={{ left: panel.x, top: panel.y, width: size.w, height: size.h, opacity }}>
      <div className="flex cursor-move items-center gap-1 bg-gray-800 px-1 text-gray-200" onPointerDown={(e) => drag(e, (dx, dy) => ({ x: panel.x + dx, y: panel.y + dy }))}>
        <span className="flex-1">Kill Feed</span>
        <input
          type="range"
          min={15}
          max={100}
          value={Math.round(opacity * 100)}
          title={`Opacity: ${Math.round(opacity * 100)}%`}
          onPointerDown={(e) => e.stopPropagation()}
          onChange={(e) => useCombatReportStore.getState().setPanelOpacity(PANEL_ID, Number(e.target.value) / 100)}
          className="w-16"
        />
        <button type="button" title="Dock" onPointerDown={(e) => e.stopPropagation()} onClick={toggle}>
          ⊟
        </button>
      </div>
      <div className="flex flex-1 flex-col gap-0.5 p-1">{lines}</div>
      <div className="absolute bottom-0 right-0 h-3 w-3 cursor-nwse-resize" onPointerDown={(e) => drag(e, (dx, dy) => ({ ...clampKillFeedPanel(size.w + dx, size.h + dy) }))} />
    </div>
  );
}
