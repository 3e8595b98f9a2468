// "LVL Viewer": opens, edits and saves the game's legacy levels (.lvl and .map with their .lio
// objects) on the level canvas, with the sprite palette, several levels as windows, and the
// Advanced tools (export, position fix, radar palette import).
import { useEffect, useMemo, useRef, useState } from "react";
import { MAPParser } from "../../formats/map";
import { trimMapToContent } from "../../formats/levelTools";
import type { ZpkSprite } from "../../formats/zpk";
import { LvlPreviewCanvas, type CanvasTab, type LvlCanvasHandle } from "../../levelViewer/LvlPreviewCanvas";
import { fixFloatingPositions } from "../../levelViewer/levelSave";
import { useLevelWindows } from "../../levelViewer/levelWindows";
import { fileNameOf, importPaletteFrom, openLevel, reloadSprites, saveLevel } from "../../levelViewer/mapViewerActions";
import { NEW_LEVEL_NAME, newLevel } from "../../levelViewer/newLevel";
import { paletteSprites } from "../../levelViewer/paletteSprites";
import { paletteStore, usePaletteStore, type SelectedAsset } from "../../levelViewer/paletteStore";
import { ZPKPalettePanel } from "../../levelViewer/ZPKPalettePanel";
import { listFilesInDirectory, pickDirectory, pickOpenFile, pickSaveFile, writeBinaryAt } from "../../services/fileAccess";
import { useMapViewerStore } from "../../services/mapViewerStore";
import { lioStore } from "../../stores/lioStore";
import { useAppStore } from "../../stores/useAppStore";
import { onSyncMessage, sendSyncMessage } from "../../windows/paletteSync";
import { closePaletteWindow, getIsPoppedOut, getMinimapIsPoppedOut, openMinimapWindow, openPaletteWindow } from "../../windows/windows";
import { LevelMinimapPanel } from "../../levelViewer/LevelMinimapPanel";
import { MapInfoPanel } from "../../levelViewer/MapInfoPanel";

const TABS: CanvasTab[] = ["floors", "objects", "physics", "vision", "lio"];
const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

export default function MapViewerView() {
  const viewer = useMapViewerStore();
  const install = useAppStore((s) => s.morvaskInstallPath);
  const { windows, activeId } = useLevelWindows();
  const active = windows.find((w) => w.id === activeId) ?? null;
  const [loading, setLoading] = useState<string | null>(null);
  const [message, setMessage] = useState<{ title: string; text: string } | null>(null);
  const [levelFiles, setLevelFiles] = useState<string[] | null>(null);
  const [picker, setPicker] = useState(false);
  const [tab, setTab] = useState<CanvasTab>("floors");
  const [fill, setFill] = useState(false);
  const [zoom, setZoom] = useState(1);
  const [showPalette, setShowPalette] = useState(true);
  const [poppedOut, setPoppedOut] = useState(getIsPoppedOut());
  const [showMinimap, setShowMinimap] = useState(false);
  const [showInfo, setShowInfo] = useState(false);
  const [minimapOut, setMinimapOut] = useState(getMinimapIsPoppedOut());
  const [view, setView] = useState({ x: 0, y: 0, width: 800, height: 600 });
  const [settings, setSettings] = useState(false);
  const [advanced, setAdvanced] = useState(false);
  const [generateBmp, setGenerateBmp] = useState(true);
  const [brightness, setBrightness] = useState(0.75);
  const [closing, setClosing] = useState<number | null>(null);
  const [, setRevision] = useState(0);
  const [highlight, setHighlight] = useState<string | null>(null);
  const asset = usePaletteStore((s) => s.selectedAsset);
  const layers = usePaletteStore((s) => s.clipboardLayers);
  const canvas = useRef<LvlCanvasHandle>(null);

  useEffect(() => {
    if (viewer.bloDirectory && viewer.zpkIndex.size === 0 && !viewer.isIndexing) void viewer.buildZpkIndex(viewer.bloDirectory);
    // once on entry
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    if (!install) return;
    void Promise.all([listFilesInDirectory(install, "lvl").catch(() => []), listFilesInDirectory(install, "map").catch(() => [])])
      .then(([a, b]) => setLevelFiles([...a, ...b].sort((x, y) => fileNameOf(x).localeCompare(fileNameOf(y)))))
      .catch((err) => console.warn("[MapViewer] Failed to scan for level files:", err));
  }, [install]);
  // With the palette in its own window, choices made there reach this window's palette store.
  useEffect(() => onSyncMessage((m) => {
    if (!getIsPoppedOut()) return;
    if (m.type === "SELECTION_CHANGED") {
      const chosen = (m.payload as SelectedAsset | null) ?? null;
      paletteStore.getState().setSelectedAsset(chosen);
      if (!chosen) return;
      onAssetSelect(chosen);
      // The channel carries no sprite; painting a new floor needs it to draw the tiles.
      if (chosen.bloPath && chosen.zpkName && (chosen.type === "floors" || chosen.type === "objects")) {
        void paletteSprites.load(chosen.bloPath, chosen.zpkName).then((r) => {
          if ("sprite" in r && paletteStore.getState().selectedAsset === chosen) paletteStore.getState().setSelectedAsset({ ...chosen, zpk: r.sprite });
        });
      }
    } else if (m.type === "POPOUT_STATE_CHANGED") setPoppedOut(Boolean(m.payload));
  }), []);
  useEffect(() => onSyncMessage((m) => {
    if (m.type === "MINIMAP_POPOUT_STATE_CHANGED") setMinimapOut(Boolean(m.payload));
  }), []);
  useEffect(() => {
    const again = () => {
      setPoppedOut(getIsPoppedOut());
      setMinimapOut(getMinimapIsPoppedOut());
    };
    window.addEventListener("focus", again);
    return () => window.removeEventListener("focus", again);
  }, []);

  const open = async (path: string) => {
    setPicker(false);
    setLoading("Reading LVL file...");
    try {
      const level = await openLevel(path, setLoading);
      useLevelWindows.getState().openWindow(level);
      useMapViewerStore.getState().setLoadedMap(level.data);
    } catch (err) {
      setMessage({ title: "Error", text: errorText(err) || "Failed to load LVL file" });
    } finally {
      setLoading(null);
    }
  };
  const openDialog = async () => {
    const path = await pickOpenFile({ title: "Open Morvask Map", filterName: "Morvask Level/Map Files", extensions: ["lvl", "map"] });
    if (path) await open(path);
  };
  const openClick = () => (levelFiles && levelFiles.length > 0 ? setPicker(true) : void openDialog());
  const createNew = () => {
    const data = newLevel();
    useLevelWindows.getState().openWindow({ path: "", name: NEW_LEVEL_NAME, data, originalWidth: data.width, originalHeight: data.height, floorSprites: new Map(), objectSprites: new Map(), physicsZpk: null, visionZpk: null });
    lioStore.getState().clear();
  };

  const save = async (saveAs = false): Promise<boolean> => {
    const w = useLevelWindows.getState().active();
    if (!w) return false;
    let path = w.level.path;
    if (saveAs || !path) {
      const chosen = await pickSaveFile({ title: "Save Morvask Map As", suggestedName: path || w.level.name, filterName: "Morvask Level Files", extensions: ["lvl"] });
      if (!chosen) return false;
      path = chosen;
    }
    try {
      const result = await saveLevel(w.level, path, { generateBmp, gamma: brightness });
      if (path !== w.level.path) {
        useLevelWindows.getState().replaceLevel(w.id, { ...w.level, path, name: fileNameOf(path) });
        useMapViewerStore.getState().addRecentMap(path);
      }
      useLevelWindows.getState().markUnsaved(w.id, false);
      if (result.cleanup.kept > 0) {
        setMessage({ title: "Saved", text: `Kept ${result.cleanup.kept} tiles whose floor sprite did not load (set the content folder and reload sprites to clean them).` });
      }
      return true;
    } catch (err) {
      setMessage({ title: "Error", text: `Failed to save: ${errorText(err)}` });
      return false;
    }
  };
  const edited = () => {
    if (active) useLevelWindows.getState().markUnsaved(active.id, true);
    setRevision((r) => r + 1);
  };
  const reload = async () => {
    if (!active) return;
    setLoading("Reloading sprites...");
    try {
      useLevelWindows.getState().replaceLevel(active.id, await reloadSprites(active.level, setLoading));
    } finally {
      setLoading(null);
    }
  };
  const exportMap = async () => {
    setAdvanced(false);
    if (!active) return;
    const path = await pickSaveFile({ title: "Export as MAP (Compiled)", suggestedName: active.level.path.replace(/\.lvl$/i, ".map"), filterName: "Morvask Map Files", extensions: ["map"] });
    if (!path) return;
    try {
      await writeBinaryAt(path, MAPParser.serialize(trimMapToContent(active.level.data)));
    } catch (err) {
      setMessage({ title: "Error", text: `Failed to export MAP: ${errorText(err)}` });
    }
  };
  const fixFloats = () => {
    setAdvanced(false);
    if (!active || active.level.data.entities.length === 0) return setMessage({ title: "Fix Floating Point", text: "No map loaded or no entities to fix." });
    const n = fixFloatingPositions(active.level.data);
    if (n === 0) return setMessage({ title: "Fix Floating Point", text: "No floating point positions found. All entity coordinates are already integers." });
    edited();
    setMessage({ title: "Fix Floating Point", text: `Fixed ${n} entity position${n === 1 ? "" : "s"} with floating point coordinates.` });
  };
  const importPalette = async () => {
    setAdvanced(false);
    if (!active) return setMessage({ title: "Import Failed", text: "No map is currently loaded." });
    const path = await pickOpenFile({ title: "Select LVL to import radar palette from", filterName: "Morvask Level Files", extensions: ["lvl"] });
    if (!path) return;
    const result = await importPaletteFrom(path, active.level);
    if (result.changed) edited();
    setMessage({ title: result.title, text: result.text });
  };
  const closeWindow = async (id: number, choice: "ask" | "discard" | "save") => {
    const w = windows.find((x) => x.id === id);
    if (!w) return;
    if (choice === "ask" && w.unsaved) return setClosing(id);
    if (choice === "save") {
      useLevelWindows.getState().setActive(id);
      if (!(await save())) return;
    }
    setClosing(null);
    useLevelWindows.getState().closeWindow(id);
    if (useLevelWindows.getState().windows.length === 0) sendSyncMessage({ type: "MAP_UNLOADED" });
  };
  const togglePopout = async (open: boolean) => {
    if (open) {
      const label = await openPaletteWindow();
      setPoppedOut(label !== null);
    } else {
      await closePaletteWindow();
      setPoppedOut(false);
    }
  };

  const level = active?.level ?? null;
  const floorSprites = useMemo(() => (level?.floorSprites ?? new Map<number, ZpkSprite>()) as Map<number, ZpkSprite>, [level]);
  const onAssetSelect = (a: SelectedAsset) => {
    if (a.type === "physics" || a.type === "vision" || a.type === "floors" || a.type === "objects") setTab(a.type);
  };

  const status = viewer.isIndexing
    ? "Indexing BLO Files — Please wait..."
    : viewer.bloDirectory && viewer.indexBuilt && viewer.zpkIndex.size === 0
      ? "No .blo files found in this folder — sprites can't render. Pick the zone folder that contains the .blo files."
      : viewer.zpkIndex.size > 0
        ? `✓ ${viewer.zpkIndex.size} ZPK sprites ready`
        : "";

  return (
    <div className="relative flex h-full flex-col text-sm text-gray-100">
      <div className="flex flex-wrap items-center gap-1 border-b border-gray-800 p-1">
        <button className="btn-neon px-2" onClick={openClick}>📂 Open LVL…</button>
        <button className="btn-neon px-2" onClick={createNew}>+ New Blank Map</button>
        <button className="btn-neon px-2" disabled={!active} onClick={() => void save()} title="Save (Ctrl+S)">Save</button>
        <button className="btn-neon px-2" disabled={!active} onClick={() => void save(true)}>Save As</button>
        <button className="btn-neon px-2" disabled={!active} onClick={() => void reload()}>Reload Sprites</button>
        <span className="mx-1 h-5 border-l border-gray-700" />
        {TABS.map((t) => <button key={t} className={tab === t ? "btn-neon px-2" : "px-2"} onClick={() => setTab(t)}>{t}</button>)}
        <button title={poppedOut ? "Close popout & restore ZPK Palette" : "ZPK Palette Panel"} className={showPalette ? "btn-neon px-2" : "px-2"} onClick={() => (poppedOut ? void togglePopout(false) : setShowPalette((v) => !v))}>Palette</button>
        <button title="Toggle Minimap" className={showMinimap ? "btn-neon px-2" : "px-2"} onClick={() => setShowMinimap((v) => !v)}>Minimap</button>
        <button title="Fill: Click a tile to replace all matching tiles" disabled={tab === "objects" || !asset} className={fill ? "btn-neon-magenta px-2" : "px-2"} onClick={() => setFill((f) => !f)}>Fill</button>
        <span title="Layers to copy/paste (Ctrl+C/V)" className="flex gap-0.5">
          {(["objects", "floors", "physics", "vision"] as const).map((l) => (
            <button key={l} className={layers[l] ? "btn-neon px-1" : "px-1 opacity-50"} onClick={() => paletteStore.getState().setClipboardLayer(l, !layers[l])}>{l[0].toUpperCase()}</button>
          ))}
        </span>
        <span className="px-2 text-gray-400">{Math.round(zoom * 100)}%</span>
        <div className="relative">
          <button className="px-2" onClick={() => setAdvanced((v) => !v)}>Advanced ▾</button>
          {advanced && (
            <div className="absolute z-50 grid bg-gray-900 p-1 shadow" role="menu">
              <button className="px-2 text-left" onClick={() => void exportMap()}>Export .map</button>
              <button className="px-2 text-left" onClick={fixFloats}>Fix Floating Point Positions</button>
              <button className="px-2 text-left" onClick={() => void importPalette()}>Import Radar Palette from LVL...</button>
            </div>
          )}
        </div>
        <button className="px-2" onClick={() => setSettings((v) => !v)}>Settings</button>
        <label className="flex items-center gap-1 px-1"><input type="checkbox" checked={generateBmp} onChange={(e) => setGenerateBmp(e.target.checked)} /> Generate BMP on Save</label>
        {generateBmp && (
          <label className="flex items-center gap-1">Brightness:<input type="range" min={0.4} max={1} step={0.05} value={brightness} onChange={(e) => setBrightness(Number(e.target.value))} />{brightness.toFixed(2)}</label>
        )}
      </div>
      {settings && (
        <div className="card-neon m-1 grid gap-1 p-2">
          <div className="font-semibold">BLO Directory</div>
          <div className="text-gray-400">Set the directory containing Morvask BLO files to load floor/object sprites.</div>
          <div className="flex items-center gap-2">
            <span className="truncate">{viewer.bloDirectory || "No directory set"}</span>
            <button className="btn-neon px-2" onClick={async () => {
              const dir = await pickDirectory("Select Morvask Content Directory (containing BLO files)");
              if (!dir) return;
              viewer.setBloDirectory(dir);
              await viewer.buildZpkIndex(dir);
            }}>Browse</button>
            <button className="btn-neon px-2" disabled={!active} onClick={() => void reload()}>Reload Sprites</button>
            <button className="btn-neon-magenta px-2" title="Force rebuild the ZPK index (clears cache)" onClick={() => void viewer.rebuildZpkIndex()}>Rebuild</button>
          </div>
          {viewer.zpkIndex.size > 0 && <div>✓ Indexed {viewer.zpkIndex.size} ZPK sprites</div>}
          <label className="flex items-center gap-1"><input type="checkbox" checked={showInfo} onChange={(e) => setShowInfo(e.target.checked)} /> Show Map Info</label>
        </div>
      )}
      {windows.length > 0 && (
        <div className="flex gap-1 border-b border-gray-800 px-1">
          {windows.map((w) => (
            <div key={w.id} className={`flex items-center gap-1 px-2 ${w.id === activeId ? "bg-cyan-900/40" : ""}`}>
              <button onClick={() => useLevelWindows.getState().setActive(w.id)}>{w.level.name}{w.unsaved ? " *" : ""}</button>
              <button title="Close" onClick={() => void closeWindow(w.id, "ask")}>×</button>
            </div>
          ))}
        </div>
      )}
      <div className="relative min-h-0 flex-1">
        {!active && (
          <div className="flex h-full flex-col items-center justify-center gap-3">
            <div className="text-xl text-cyan-300">No Map Loaded</div>
            <div className="flex gap-2">
              <button className="btn-neon px-3 py-1" onClick={openClick}>📂 Open LVL…</button>
              <button className="btn-neon px-3 py-1" onClick={createNew}>+ New Blank Map</button>
            </div>
            {viewer.recentMaps.length > 0 && (
              <div className="grid gap-1" aria-label="Recent Maps">
                <div className="text-gray-400">Recent Maps</div>
                {viewer.recentMaps.map((p) => <button key={p} title={p} className="text-left text-cyan-200 hover:underline" onClick={() => void open(p)}>{fileNameOf(p)}</button>)}
              </div>
            )}
            {status && <div className="text-gray-400">{status}</div>}
          </div>
        )}
        {active && level && (
          <div className="h-full" onKeyDown={(e) => {
            if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "s") {
              e.preventDefault();
              void save();
            }
          }}>
            <LvlPreviewCanvas
              key={active.id}
              ref={canvas}
              levelData={level.data}
              filePath={level.path}
              floorSprites={floorSprites}
              objectSprites={level.objectSprites}
              physicsZpk={level.physicsZpk}
              visionZpk={level.visionZpk}
              activeTab={tab}
              selectedAsset={asset}
              fillMode={fill}
              onFillModeChange={setFill}
              onTabChange={setTab}
              onTilesUpdate={edited}
              onEntitiesUpdate={edited}
              onFloorsUpdate={edited}
              onObjectsUpdate={edited}
              onFloorSpriteAdded={(i, sprite) => level.floorSprites.set(i, sprite)}
              onZoomChange={setZoom}
              onCameraChange={setView}
              onAssetDoubleClick={(key) => {
                setHighlight(key);
                sendSyncMessage({ type: "HIGHLIGHT_ASSET", payload: key });
              }}
            />
          </div>
        )}
        {showInfo && active && <MapInfoPanel level={active.level} onClose={() => setShowInfo(false)} />}
        {showMinimap && !minimapOut && level && (
          <LevelMinimapPanel
            level={level.data}
            floorSprites={floorSprites}
            objectSprites={level.objectSprites}
            view={view}
            onNavigate={(x, y) => canvas.current?.centreOn(x, y)}
            onPopout={() => void openMinimapWindow().then((label) => setMinimapOut(label !== null))}
            onClose={() => setShowMinimap(false)}
          />
        )}
        {showPalette && !poppedOut && active && (
          <ZPKPalettePanel
            key={active?.id ?? 0}
            level={level?.data ?? null}
            levelName={level?.name}
            levelPath={level?.path || null}
            floorSprites={level?.floorSprites ?? new Map()}
            objectSprites={level?.objectSprites ?? new Map()}
            physicsZpk={level?.physicsZpk ?? null}
            visionZpk={level?.visionZpk ?? null}
            onAssetSelect={onAssetSelect}
            onClose={() => setShowPalette(false)}
            highlightedObjectId={highlight}
            onHighlightClear={() => setHighlight(null)}
            onPopoutChange={(o) => void togglePopout(o)}
            onTerrainIdChange={(i, t) => {
              if (!level) return;
              level.data.terrainIds[i] = t;
              edited();
            }}
            onPhysicsHeightChange={(low, high) => {
              if (!level) return;
              level.data.physicsLow = low;
              level.data.physicsHigh = high;
              edited();
            }}
          />
        )}
        {picker && levelFiles && (
          <div className="absolute inset-0 z-[70] flex items-center justify-center bg-black/60" onClick={() => setPicker(false)}>
            <div className="card-neon max-h-[70%] w-96 overflow-auto bg-gray-900 p-2" role="dialog" aria-label="Open level" onClick={(e) => e.stopPropagation()}>
              {levelFiles.map((p) => <button key={p} title={p} className="block w-full text-left hover:bg-gray-800" onClick={() => void open(p)}>{fileNameOf(p)}</button>)}
              <button className="btn-neon mt-2 px-2" onClick={() => void openDialog()}>Browse…</button>
            </div>
          </div>
        )}
        {loading && (
          <div className="absolute inset-0 z-[70] flex items-center justify-center bg-black/60" role="status">
            <div className="card-neon bg-gray-900 p-4"><div className="text-cyan-300">Loading Map</div><div>{loading}</div></div>
          </div>
        )}
        {message && (
          <div className="absolute inset-0 z-[70] flex items-center justify-center bg-black/50" role="alertdialog" aria-label={message.title}>
            <div className="card-neon max-w-md bg-gray-900 p-4">
              <div className="mb-1 font-semibold">{message.title}</div>
              <div className="mb-2">{message.text}</div>
              <button className="btn-neon px-2" onClick={() => setMessage(null)}>OK</button>
            </div>
          </div>
        )}
        {closing !== null && (
          <div className="absolute inset-0 z-[70] flex items-center justify-center bg-black/50" role="alertdialog" aria-label="Unsaved Changes">
            <div className="card-neon bg-gray-900 p-4">
              <div className="mb-2">Unsaved Changes</div>
              <div className="flex gap-2">
                <button className="px-2" onClick={() => setClosing(null)}>Cancel</button>
                <button className="btn-neon-magenta px-2" onClick={() => void closeWindow(closing, "discard")}>Don't Save</button>
                <button className="btn-neon px-2" onClick={() => void closeWindow(closing, "save")}>Save</button>
              </div>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
