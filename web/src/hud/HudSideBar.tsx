// The modern HUD's side bar: a column docked to the right or left edge holding, from the top, the
// player count, the player list, the tickers, the menu button, the inventory and the radar. Its
// inner edge drags the width, "⇄" swaps the edge, and a hover slider sets the docked opacity.
// Parts that are detached float outside it, so the caller passes only the docked ones.
import { useRef, useState, type ReactNode } from "react";
import { usePlaygroundStore } from "../stores/useGameStores";
import { HudGuard } from "./HudGuard";
import { dockedOpacityTitle, draggedSideBarWidth } from "./hudLayout";

export interface HudSideBarProps {
  playerCount: number;
  playerList?: ReactNode;
  tickers?: ReactNode;
  inventory?: ReactNode;
  radar?: ReactNode;
  onMenu(): void;
}

export function HudSideBar(p: HudSideBarProps) {
  const panels = usePlaygroundStore((s) => s.morvaskHud.panels);
  const side = panels.dockSide === "left" ? "left" : "right";
  const opacity = panels.dockedOpacity ?? 1;
  const width = panels.inventoryWidth;
  const drag = useRef<{ x: number; width: number } | null>(null);
  const [sliderShown, setSliderShown] = useState(false);
  const store = () => usePlaygroundStore.getState();

  return (
    <div
      data-ui-panel
      data-testid="hud-sidebar"
      data-side={side}
      className="pointer-events-auto absolute bottom-0 top-10 z-10 flex flex-col gap-1 bg-black/40 text-xs text-gray-100"
      style={{ [side]: 0, width, opacity }}
    >
      <div
        title="Drag to resize"
        className="absolute bottom-0 top-0 w-1.5 cursor-ew-resize hover:bg-cyan-400/40"
        style={{ [side === "right" ? "left" : "right"]: -3 }}
        onPointerDown={(e) => {
          drag.current = { x: e.clientX, width };
          e.currentTarget.setPointerCapture?.(e.pointerId);
        }}
        onPointerMove={(e) => {
          if (drag.current) store().setInventorySize({ inventoryWidth: draggedSideBarWidth(drag.current.width, e.clientX - drag.current.x, side) });
        }}
        onPointerUp={() => void (drag.current = null)}
        onPointerCancel={() => void (drag.current = null)}
      />
      <div className="flex items-center gap-1 px-1" onMouseEnter={() => setSliderShown(true)} onMouseLeave={() => setSliderShown(false)}>
        <span data-testid="hud-player-count" className="flex-1 font-bold text-cyan-300">
          Players: {p.playerCount}
        </span>
        {sliderShown && (
          <input
            type="range"
            aria-label="Docked opacity"
            title={dockedOpacityTitle(opacity)}
            min={0.15}
            max={1}
            step={0.05}
            value={opacity}
            className="w-16"
            onChange={(e) => store().setDockedOpacity(Number(e.target.value))}
          />
        )}
        <button type="button" title="Swap dock side" className="px-1 text-gray-300 hover:text-white" onClick={() => store().toggleDockSide()}>
          ⇄
        </button>
      </div>
      {p.playerList && <div className="min-h-0 shrink">{p.playerList}</div>}
      {p.tickers}
      <HudGuard name="menu">
        <button type="button" className="btn-neon mx-1 px-1" onClick={p.onMenu}>
          MENU
        </button>
      </HudGuard>
      {p.inventory && <div className="min-h-0 flex-1">{p.inventory}</div>}
      {p.radar && <div className="mt-auto">{p.radar}</div>}
    </div>
  );
}
