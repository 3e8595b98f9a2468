// The map editor view: toolbar actions, asset palette, map canvas, properties panel and status
// line. It hands a pending map from the home page to the editor and cleans up extracted
// textures when it closes.
import { useEffect, useRef, useState } from "react";
import { chatStore } from "../chat/chatStore";
import { pickOpenFile, readTextAt } from "../services/fileAccess";
import { useInventoryStore } from "../stores/useGameStores";
import { useAppStore } from "../stores/useAppStore";
import { useAssetLibrary } from "./assetLibrary";
import { AssetPaletteWindow } from "./AssetPaletteWindow";
import { attachTools } from "./canvasTools";
import { editorFileDeps } from "./editorServices";
import { redoLast, undoLast } from "./editActions";
import { createMapCanvas, type MapCanvas } from "./mapCanvas";
import { mapEditorStore, useMapEditorStore } from "./mapEditorStore";
import { chooseFloorFolder, chooseObjectsFolder, cleanupOnClose, loadFloorTextures, loadObjectLibrary, openCompiledMap, saveCompiledMap, showStatus } from "./mapFiles";
import type { TurretType } from "./model";
import { getTextureManager } from "./pixiTextures";
import type { PlayFileDeps } from "./playFiles";
import { PropertiesPanel } from "./PropertiesPanel";
import { ConnectionPicker } from "./ConnectionPicker";
import { editorUiStore, useEditorUiStore } from "./editorUiStore";
import { HsvPopup } from "./HsvPopup";
import { ShortcutList } from "./ShortcutList";
import { mapEditorUndoStore } from "./undoStore";
import { ControlsHelp } from "./play/ControlsHelp";
import { PlayModeLayer } from "./play/PlayModeLayer";
import { ModeSwitch, PlayStatus, VolumeControl } from "./play/PlayToolbar";
import { FolderButton, SettingsPanel } from "./SettingsPanel";
import { ArcadeScreen } from "./ArcadeScreen";
import { LoadingArcade } from "./LoadingArcade";

const stores = { store: mapEditorStore, undo: mapEditorUndoStore };

const playFileDeps: PlayFileDeps = {
  pickOpen: (o) => pickOpenFile(o),
  readText: (path) => readTextAt(path),
  setItems: (items) => useInventoryStore.getState().setItems(items),
  setCash: (amount) => useInventoryStore.getState().setCash(amount),
  chat: (message) => void chatStore().getState().addChatMessage({ type: "system", message }),
};

function LayerShortcutBanner() {
  const open = useEditorUiStore((s) => s.layerShortcutOpen);
  if (!open) return null;
  return (
    <div className="absolute left-1/2 top-2 z-30 flex -translate-x-1/2 items-center gap-2 rounded bg-cyan-900/90 px-3 py-1 text-xs" data-testid="layer-shortcut-banner">
      <span>
        Draw Order: Press <b>1-6</b> to set layer
      </span>
      <button type="button" className="rounded bg-gray-700 px-1" title="Close" onClick={() => editorUiStore.getState().setLayerShortcutOpen(false)}>
        ✕
      </button>
    </div>
  );
}

export default function MapEditorView() {
  const host = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<MapCanvas | null>(null);
  const [deps] = useState(() => editorFileDeps(getTextureManager(), () => canvasRef.current));
  const [fillMode, setFillMode] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(true);
  const [turret, setTurret] = useState<TurretType | null>(null);
  const [panel, setPanel] = useState<"settings" | "help" | "arcade" | null>(null);
  const mode = useMapEditorStore((s) => s.mode);
  const fullscreen = useMapEditorStore((s) => s.playModeFullscreen);
  const playFull = mode === "play" && fullscreen;
  const getCanvas = useRef(() => canvasRef.current).current;
  const fillRef = useRef(fillMode);
  const turretRef = useRef(turret);
  fillRef.current = fillMode;
  turretRef.current = turret;

  const objectsFolder = useAppStore((s) => s.upscaledAssetsPath);
  const floorsFolder = useAppStore((s) => s.floorTexturesPath);
  const defaultMapPath = useAppStore((s) => s.defaultMapPath);
  const status = useMapEditorStore((s) => s.loadingStatus);
  const snapEnabled = useMapEditorStore((s) => s.snapEnabled);
  const gridSize = useMapEditorStore((s) => s.gridSize);
  const repeatMode = useMapEditorStore((s) => s.repeatMode);
  const lighting = useMapEditorStore((s) => s.lightingEnabled);
  const physics = useMapEditorStore((s) => s.showPhysicsOverlay);
  const objectCount = useMapEditorStore((s) => s.objects.length);
  const tileCount = useMapEditorStore((s) => s.floorTextureTiles.length);
  const zoom = useMapEditorStore((s) => s.zoom);
  const loadingObjects = useAssetLibrary((s) => s.loadingObjects);
  const loadingFloors = useAssetLibrary((s) => s.loadingFloors);
  const loadingMap = useAssetLibrary((s) => s.loadingMap);
  const compiling = useAssetLibrary((s) => s.compiling);
  const busy = loadingObjects || loadingFloors || loadingMap;

  useEffect(() => {
    let cancelled = false;
    let detach: (() => void) | null = null;
    void createMapCanvas(host.current!, { store: mapEditorStore, library: useAssetLibrary, textures: getTextureManager() }, () => cancelled)
      .then((canvas) => {
        if (!canvas) return;
        canvasRef.current = canvas;
        detach = attachTools(canvas, stores, useAssetLibrary, {
          fillMode: () => fillRef.current,
          turretPlacement: () => turretRef.current,
          setTurretPlacement: setTurret,
          ui: editorUiStore,
        });
      })
      .catch((err: unknown) => showStatus(deps, `Error: ${err instanceof Error ? err.message : String(err)}`));
    return () => {
      cancelled = true;
      detach?.();
      canvasRef.current?.destroy();
      canvasRef.current = null;
      void cleanupOnClose(deps);
    };
  }, [deps]);

  // A map handed over by the home page opens here, in play mode when asked.
  useEffect(() => {
    const app = useAppStore.getState();
    const pending = app.pendingMapToLoad;
    if (typeof pending !== "string" || !pending) return;
    const play = app.pendingPlayMode;
    app.setTransient({ pendingMapToLoad: null, pendingPlayMode: false });
    if (play) mapEditorStore.getState().setMode("play");
    void openCompiledMap(deps, pending);
  }, [deps]);

  const s = mapEditorStore.getState();
  const button = "rounded bg-gray-700 px-2 py-1 disabled:opacity-50";
  const toggle = (on: boolean) => `rounded px-2 py-1 ${on ? "bg-cyan-700" : "bg-gray-700"}`;

  return (
    <div className={`flex flex-col bg-gray-950 text-sm text-gray-200 ${playFull ? "fixed inset-0 z-50" : "h-full"}`} data-testid="map-editor">
      <div className={`flex flex-wrap items-center gap-1 border-b border-gray-700 p-1 ${playFull ? "hidden" : ""}`}>
        <ModeSwitch />
        <span>Objects:</span>
        <FolderButton label="Select Objects..." path={objectsFolder} disabled={busy} onClick={() => void chooseObjectsFolder(deps)} />
        <span>Textures:</span>
        <FolderButton label="Select Textures..." path={floorsFolder} disabled={busy} onClick={() => void chooseFloorFolder(deps)} />
        <button type="button" className={button} disabled={busy} onClick={() => void Promise.all([loadObjectLibrary(deps), loadFloorTextures(deps)])}>
          {busy ? "⏳ Loading..." : "Reload All"}
        </button>
        <button type="button" className={button} disabled={busy || compiling || (objectCount === 0 && tileCount === 0)} onClick={() => void saveCompiledMap(deps)}>
          Save
        </button>
        <button type="button" className={button} disabled={busy} onClick={() => void openCompiledMap(deps)}>
          Open
        </button>
        {defaultMapPath && (
          <button type="button" className={button} disabled={busy} onClick={() => void openCompiledMap(deps, defaultMapPath)}>
            Demo
          </button>
        )}
        <span className="mx-1 text-gray-600">|</span>
        {mode === "edit" && (
          <button type="button" className={toggle(paletteOpen)} title={paletteOpen ? "Hide Asset Palette" : "Show Asset Palette"} onClick={() => setPaletteOpen(!paletteOpen)}>
            🎨 Assets
          </button>
        )}
        <button type="button" className={toggle(snapEnabled)} onClick={() => s.setSnapEnabled(!snapEnabled)} title="Toggle snap to grid (G)">
          Snap
        </button>
        <input type="number" className="w-16 bg-gray-800 px-1" value={gridSize} min={1} onChange={(e) => s.setGridSize(Math.max(1, Math.round(Number(e.target.value) || 100)))} title="Grid size" />
        <button type="button" className={toggle(repeatMode)} onClick={() => s.setRepeatMode(!repeatMode)}>
          Repeat
        </button>
        <span>Turret</span>
        <button type="button" className={toggle(turret === "machinegun")} onClick={() => setTurret(turret === "machinegun" ? null : "machinegun")}>
          MG
        </button>
        <button type="button" className={toggle(turret === "rocket")} onClick={() => setTurret(turret === "rocket" ? null : "rocket")}>
          Rocket
        </button>
        <button type="button" className={toggle(lighting)} onClick={() => s.setLightingEnabled(!lighting)}>
          Lights
        </button>
        <button type="button" className={toggle(physics)} onClick={() => s.setShowPhysicsOverlay(!physics)}>
          Physics
        </button>
        <button type="button" className={button} onClick={() => showStatus(deps, undoLast(stores) ?? "", 1500)}>
          Undo
        </button>
        <button type="button" className={button} onClick={() => showStatus(deps, redoLast(stores) ?? "", 1500)}>
          Redo
        </button>
        {mode === "play" && <PlayStatus />}
        <VolumeControl />
        <button type="button" className={button} title="Play Asteroid Game (Fullscreen)" onClick={() => setPanel("arcade")}>
          🚀
        </button>
        <button type="button" className={button} title="Show Controls Help" onClick={() => setPanel(panel === "help" ? null : "help")}>
          ❓
        </button>
        <button type="button" className={button} title="Editor Settings" onClick={() => setPanel(panel === "settings" ? null : "settings")}>
          ⚙️
        </button>
      </div>
      <div className="relative flex min-h-0 flex-1">
        {mode === "edit" && paletteOpen && <AssetPaletteWindow fillMode={fillMode} setFillMode={setFillMode} />}
        <div ref={host} className="relative min-w-0 flex-1" data-testid="map-canvas" />
        <HsvPopup canvas={() => canvasRef.current} />
        <PropertiesPanel stores={stores} />
        <ConnectionPicker stores={stores} />
        <ShortcutList />
        <PlayModeLayer canvas={getCanvas} />
        <LayerShortcutBanner />
        {panel === "settings" && <SettingsPanel onClose={() => setPanel(null)} files={deps} playFiles={playFileDeps} />}
        {panel === "help" && <ControlsHelp onClose={() => setPanel(null)} />}
        {panel === "arcade" && <ArcadeScreen standaloneMode onExitStandalone={() => setPanel(null)} />}
        <LoadingArcade />
      </div>
      <div className={`flex justify-between border-t border-gray-700 px-2 py-0.5 text-xs ${playFull ? "hidden" : ""}`} data-testid="map-editor-status">
        <span>{status}</span>
        <span>
          {objectCount} objects · {tileCount} tiles · zoom {zoom.toFixed(2)}
        </span>
      </div>
    </div>
  );
}
