// "⚙️ Editor Settings": asset folders, the play mode's item data, grid and snap, view mode,
// lighting, play mode, map tools and the test vehicle's properties.
import { useState } from "react";
import { useInventoryStore } from "../stores/useGameStores";
import { useAppStore } from "../stores/useAppStore";
import { useAssetLibrary } from "./assetLibrary";
import { mapEditorStore, useMapEditorStore } from "./mapEditorStore";
import { chooseFloorFolder, chooseObjectsFolder, loadFloorTextures, loadObjectLibrary, type MapFileDeps } from "./mapFiles";
import { loadConfigFile, loadItmFile, type PlayFileDeps } from "./playFiles";
import { lastComponent } from "./textureRules";
import { VEHICLE_DEFAULTS, type SnapEdge, type VehicleProperties } from "./model";
import { deleteObjectsRecorded, fixFloatPositions, floatPositionObjects } from "./play/mapTools";
import { playUiStore, usePlayUi } from "./play/playUiStore";
import { mapEditorUndoStore } from "./undoStore";
import { showStatus } from "./mapFiles";

const stores = { store: mapEditorStore, undo: mapEditorUndoStore };
const status = (text: string, ms: number) => showStatus({ store: mapEditorStore, setTimer: (fn, delay) => setTimeout(fn, delay) }, text, ms);
const field = "w-20 bg-gray-800 px-1";

const VEHICLE_GROUPS: [string, [keyof VehicleProperties, string, number][]][] = [
  ["Movement", [["forwardThrust", "Fwd Thrust", 500], ["backwardThrust", "Back Thrust", 500], ["strafeThrust", "Strafe Thrust", 500], ["maxForwardSpeed", "Max Fwd", 250], ["maxBackwardSpeed", "Max Back", 250], ["maxStrafeSpeed", "Max Strafe", 250]]],
  ["Rotation", [["turnSpeed", "Turn Speed", 0.5], ["rotationAccel", "Rotation Accel", 1]]],
  ["Physics", [["friction", "Friction", 0.5]]],
  ["Dimensions", [["radius", "Radius", 50], ["height", "Height", 100], ["barrelHeight", "Barrel H", 100]]],
];

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <div className="mb-2">
      <div className="font-bold text-cyan-300">{title}</div>
      {children}
    </div>
  );
}

export function FolderButton(props: { label: string; path: string; onClick: () => void; disabled: boolean }) {
  return (
    <button type="button" className="rounded bg-gray-700 px-2 py-1 disabled:opacity-50" title={props.path || "No directory selected"} disabled={props.disabled} onClick={props.onClick}>
      {props.path ? lastComponent(props.path.replace(/[\\/]+$/, "")) : props.label}
    </button>
  );
}

function AssetDirectories({ files }: { files: MapFileDeps }) {
  const objectsFolder = useAppStore((s) => s.upscaledAssetsPath);
  const floorsFolder = useAppStore((s) => s.floorTexturesPath);
  const busy = useAssetLibrary((s) => s.loadingObjects || s.loadingFloors || s.loadingMap);
  return (
    <Section title="Asset Directories">
      <div className="flex items-center justify-between gap-1">
        Objects <FolderButton label="Select Objects..." path={objectsFolder} disabled={busy} onClick={() => void chooseObjectsFolder(files)} />
      </div>
      <div className="mt-1 flex items-center justify-between gap-1">
        Textures <FolderButton label="Select Textures..." path={floorsFolder} disabled={busy} onClick={() => void chooseFloorFolder(files)} />
      </div>
      <button type="button" className="mt-1 rounded bg-gray-700 px-2 py-1 disabled:opacity-50" disabled={busy} onClick={() => void Promise.all([loadObjectLibrary(files), loadFloorTextures(files)])}>
        {busy ? "⏳ Loading..." : "Reload All"}
      </button>
    </Section>
  );
}

function ItemData({ playFiles }: { playFiles: PlayFileDeps }) {
  const items = useInventoryStore((s) => s.allItems.length);
  const cash = useInventoryStore((s) => s.cash);
  return (
    <Section title="Item Data">
      <div className="flex flex-wrap gap-1">
        <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={() => void loadItmFile(playFiles)}>Load ITM File...</button>
        <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={() => void loadConfigFile(playFiles)}>Load Config (.cfg)...</button>
      </div>
      <div className="text-gray-400" data-testid="item-data-summary">{items} items · ${cash.toLocaleString("en-US")}</div>
    </Section>
  );
}

function MapTools() {
  const [found, setFound] = useState<string[] | null>(null);
  const [note, setNote] = useState("");
  const say = (text: string) => {
    setNote(text);
    setTimeout(() => setNote((n) => (n === text ? "" : n)), 3000);
  };
  return (
    <Section title="Map Tools">
      <button type="button" className="rounded bg-gray-700 px-2" onClick={() => {
        const ids = floatPositionObjects(mapEditorStore.getState().objects).map((o) => o.id);
        if (ids.length === 0) {
          setFound(null);
          status("No floating point positions found", 2000);
          setNote("No floating point positions found");
          setTimeout(() => setNote(""), 2000);
        } else setFound(ids);
      }}>
        Find Float Positions
      </button>
      {found && (
        <div data-testid="float-positions">
          <div>Found {found.length} objects with floating point coordinates</div>
          <button type="button" className="mr-1 rounded bg-gray-700 px-2" onClick={() => {
            const n = fixFloatPositions(stores, found);
            setFound(null);
            say(`Fixed ${n} objects with floating point positions`);
          }}>Fix All (Round)</button>
          <button type="button" className="mr-1 rounded bg-gray-700 px-2" onClick={() => {
            const n = deleteObjectsRecorded(stores, found);
            setFound(null);
            say(`Deleted ${n} objects with floating point positions`);
          }}>Delete All</button>
          <button type="button" className="rounded bg-gray-700 px-2" onClick={() => setFound(null)}>Cancel</button>
        </div>
      )}
      {note && <div className="text-amber-300">{note}</div>}
    </Section>
  );
}

export function SettingsPanel({ onClose, files, playFiles }: { onClose(): void; files: MapFileDeps; playFiles: PlayFileDeps }) {
  const s = useMapEditorStore((x) => x);
  const damageNumbers = usePlayUi((u) => u.showDamageNumbers);
  const [viewMode, setViewMode] = useState<"Normal" | "Blueprint">("Normal");
  const setVehicle = (key: keyof VehicleProperties, value: number) => {
    if (Number.isFinite(value)) s.setVehicleProperties({ ...s.vehicleProperties, [key]: value });
  };
  return (
    <div className="absolute right-2 top-2 z-40 max-h-[700px] min-h-[300px] w-[300px] min-w-[220px] max-w-[400px] overflow-auto rounded border border-cyan-500/60 bg-gray-900/95 p-2 text-xs text-gray-200" data-testid="editor-settings">
      <div className="mb-1 flex justify-between">
        <span className="font-bold">Settings</span>
        <button type="button" className="rounded bg-gray-700 px-2" onClick={onClose}>✕</button>
      </div>
      <AssetDirectories files={files} />
      <ItemData playFiles={playFiles} />
      <Section title="Grid & Snap">
        <div>Floor Tile: 256×256 world units</div>
        <label className="block">Grid Size <input type="number" className={field} min={10} max={500} step={10} value={s.gridSize} onChange={(e) => s.setGridSize(Math.min(500, Math.max(10, Number(e.target.value) || 100)))} /></label>
        <label className="block">Snap Edge{" "}
          <select className="bg-gray-800" value={s.snapEdge} onChange={(e) => s.setSnapEdge(e.target.value as SnapEdge)}>
            {(["center", "left", "right", "top", "bottom"] as const).map((edge) => <option key={edge} value={edge}>{edge[0]!.toUpperCase() + edge.slice(1)}</option>)}
          </select>
        </label>
        <label className="block">Scale <input type="number" className={field} min={0.1} max={5} step={0.1} value={s.assetScale} onChange={(e) => { const v = Number(e.target.value); if (v >= 0.1 && v <= 5) s.setAssetScale(v); }} /></label>
      </Section>
      <Section title="View">
        <label>Mode{" "}
          <select className="bg-gray-800" value={viewMode} onChange={(e) => setViewMode(e.target.value as "Normal" | "Blueprint")}>
            <option>Normal</option>
            <option>Blueprint</option>
          </select>
        </label>
      </Section>
      <Section title="Lighting">
        <label className="block"><input type="checkbox" checked={s.lightingEnabled} onChange={(e) => s.setLightingEnabled(e.target.checked)} /> Lighting</label>
        <label className="block">Ambient colour <input type="color" value={s.ambientLightColor} onChange={(e) => s.setAmbientLightColor(e.target.value)} /></label>
        <label className="block">Ambient <input type="range" min={0} max={1} step={0.05} value={s.ambientLightIntensity} onChange={(e) => s.setAmbientLightIntensity(Number(e.target.value))} /> {Math.round(s.ambientLightIntensity * 100)}%</label>
        <label className="block"><input type="checkbox" checked={s.showLightGizmos} onChange={(e) => s.setShowLightGizmos(e.target.checked)} /> 💡 Light Gizmos</label>
        <label className="block" title="Show all warp portal connections (not just selected objects)"><input type="checkbox" checked={s.showAllWarps} onChange={(e) => s.setShowAllWarps(e.target.checked)} /> 🌀 Show All Warps</label>
      </Section>
      <Section title="Play Mode">
        <label className="block"><input type="checkbox" checked={damageNumbers} onChange={(e) => playUiStore.getState().patch({ showDamageNumbers: e.target.checked })} /> 💥 Damage Numbers</label>
      </Section>
      <MapTools />
      <Section title="Vehicle">
        {VEHICLE_GROUPS.map(([group, fields]) => (
          <div key={group} className="mb-1">
            <div className="text-gray-400">{group}</div>
            {fields.map(([key, label, step]) => (
              <label key={key} className="flex justify-between">
                {label}
                <input type="number" className={field} step={step} value={s.vehicleProperties[key]} onChange={(e) => setVehicle(key, Number(e.target.value))} />
              </label>
            ))}
          </div>
        ))}
        <button type="button" className="rounded bg-gray-700 px-2" title="Reset to defaults" onClick={() => s.setVehicleProperties({ ...VEHICLE_DEFAULTS })}>Reset</button>
      </Section>
    </div>
  );
}
