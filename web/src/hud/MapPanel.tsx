// The "Map" tool panel: loads a legacy level (.lvl or .map) with its sprites and optional .lio
// objects into the playground, shows its live minimap, and holds the debug-overlay popover.
import { useEffect, useState } from "react";
import { mapViewerStore, useMapViewerStore } from "../services/mapViewerStore";
import { usePlaygroundStore } from "../stores/useGameStores";
import { DebugOverlaysPopover } from "./DebugOverlaysPopover";
import { levelSummary, loadPlaygroundLevel } from "./mapPanelLoad";
import { mapPanelDeps, minimapCanvasOf } from "./mapPanelServices";
import type { MinimapMarkerInput } from "./minimapMarkers";
import { MinimapView } from "./MinimapView";
import { ToolPanelFrame } from "./ToolPanelFrame";
import { TOOL_PANEL_WIDTH } from "./toolPanelFrame";

export interface MapPanelProps {
  /** The minimap's live markers; none draws none. */
  markers(): Omit<MinimapMarkerInput, "pixelsPerTile"> | null;
  /** Whether a click on the minimap may warp the player now. */
  canWarp(): boolean;
}

export async function loadLevelIntoPlayground(): Promise<void> {
  const store = usePlaygroundStore.getState();
  const progress = (text: string) => usePlaygroundStore.getState().setPlaygroundLvlLoading(true, text);
  progress("Opening file...");
  try {
    const lvl = await loadPlaygroundLevel(mapPanelDeps(progress));
    store.setPlaygroundLvlLoading(false);
    if (!lvl) return;
    store.setPlaygroundLvl(lvl);
    const canvas = await minimapCanvasOf(lvl);
    // Only the level still loaded takes the picture.
    if (usePlaygroundStore.getState().playgroundLvl?.filePath === lvl.filePath) usePlaygroundStore.getState().updatePlaygroundMinimap(canvas);
  } catch (err) {
    console.error("[MapPanel] Load error:", err);
    usePlaygroundStore.getState().setPlaygroundLvlLoading(false);
  }
}

export function MapPanel(props: MapPanelProps) {
  const lvl = usePlaygroundStore((s) => s.playgroundLvl);
  const loading = usePlaygroundStore((s) => s.playgroundLvlLoading);
  const progress = usePlaygroundStore((s) => s.playgroundLvlProgress);
  const showLio = usePlaygroundStore((s) => s.debugOverlays.showLIO !== false);
  const indexSize = useMapViewerStore((s) => s.zpkIndex.size);
  const [overlaysOpen, setOverlaysOpen] = useState(false);
  // The archive index of the configured folder (from its cache when there is one) is what finds the level's sprites.
  useEffect(() => {
    const s = mapViewerStore.getState();
    if (s.bloDirectory && s.zpkIndex.size === 0 && !s.isIndexing) void s.buildZpkIndex(s.bloDirectory);
  }, []);
  const canvas = lvl?.minimapCanvas as (CanvasImageSource & { width: number; height: number }) | null | undefined;

  const gear = (
    <span className="relative">
      <button type="button" data-debug-gear title="Debug overlays" className="px-1 text-gray-400 hover:text-white" onClick={() => setOverlaysOpen((o) => !o)}>
        ⚙
      </button>
      {overlaysOpen && <DebugOverlaysPopover onClose={() => setOverlaysOpen(false)} />}
    </span>
  );

  return (
    <ToolPanelFrame panelId="map" title="Map" headerExtra={gear}>
      <div data-testid="map-panel" className="flex flex-col gap-2">
        <button type="button" className="btn-neon px-2 py-1" disabled={loading || indexSize === 0} onClick={() => void loadLevelIntoPlayground()}>
          Load Map (.lvl / .map)
        </button>
        {indexSize === 0 && <div className="text-amber-300">No BLO directory configured. Set one in Map Viewer first.</div>}
        {loading && <div data-testid="map-progress" className="text-cyan-300">{progress}</div>}
        {lvl && (
          <>
            <div data-testid="map-loaded">
              <div className="font-bold">{lvl.fileName}</div>
              <div className="text-gray-400">{levelSummary(lvl)}</div>
            </div>
            {canvas && canvas.width > 0 && (
              <MinimapView
                lvl={lvl}
                picture={{ canvas, pixelsPerTile: Math.max(1, Math.round(canvas.width / Math.max(1, lvl.levelData.width))) }}
                showLio={showLio}
                width={TOOL_PANEL_WIDTH - 18}
                markers={props.markers}
                canWarp={props.canWarp}
                onWarp={(x, y) => usePlaygroundStore.getState().setPlaygroundWarpTo({ x, y })}
              />
            )}
            <button type="button" className="btn-neon-magenta px-2 py-1" onClick={() => usePlaygroundStore.getState().setPlaygroundLvl(null)}>
              Unload Map
            </button>
          </>
        )}
      </div>
    </ToolPanelFrame>
  );
}
