// The modern HUD's radar: the level's minimap with the live markers in a dockable frame (docked at
// the bottom of the side bar). A click goes to the radar-click rules of the caller.
import type { MinimapMarkerInput } from "./minimapMarkers";
import { MinimapView } from "./MinimapView";
import { HudPanelFrame } from "./HudPanelFrame";
import { useCombatReportStore, usePlaygroundStore } from "../stores/useGameStores";

export interface HudRadarProps {
  markers(): Omit<MinimapMarkerInput, "pixelsPerTile"> | null;
  /** A left click at a map point in pixels. */
  onClick(x: number, y: number): void;
}

const FRAME_PADDING = 8;

export function HudRadar(props: HudRadarProps) {
  const lvl = usePlaygroundStore((s) => s.playgroundLvl);
  const dockedWidth = usePlaygroundStore((s) => s.morvaskHud.panels.inventoryWidth);
  const floating = useCombatReportStore((s) => (s.panelPositions.radar?.detached ? s.panelPositions.radar.w : null));
  const canvas = lvl?.minimapCanvas as (CanvasImageSource & { width: number; height: number }) | null | undefined;
  const width = Math.max(60, (floating ?? dockedWidth) - FRAME_PADDING);
  return (
    <HudPanelFrame id="radar" title="Radar" dockedClassName="relative w-full">
      <div data-testid="hud-radar" className="p-1">
        {lvl && canvas && canvas.width > 0 ? (
          <MinimapView
            lvl={lvl}
            picture={{ canvas, pixelsPerTile: Math.max(1, Math.round(canvas.width / Math.max(1, lvl.levelData.width))) }}
            showLio={false}
            width={width}
            markers={props.markers}
            canWarp={() => true}
            onWarp={props.onClick}
          />
        ) : (
          <div className="text-gray-400">No map</div>
        )}
      </div>
    </HudPanelFrame>
  );
}
