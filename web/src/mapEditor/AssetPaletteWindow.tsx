// The floating "Asset Palette" window of edit mode: tabs for the object assets, the floor
// textures (with the eraser and fill mode) and the physics layer (how many objects collide, and
// switching collision on or off for all of them). Dragged by its title, sized by its corner.
import { useRef, useState } from "react";
import { useAppStore } from "../stores/useAppStore";
import { AssetPalette } from "./AssetPalette";
import { DELETE_TILE_ENTRY, useAssetLibrary } from "./assetLibrary";
import { mapEditorStore, useMapEditorStore } from "./mapEditorStore";
import { physicsCount, setPhysicsOnAll } from "./physicsLayer";

type Tab = "objects" | "floor" | "physics";

const TABS: [Tab, string][] = [
  ["objects", "🎯 Objects"],
  ["floor", "🏗️ Floor"],
  ["physics", "⚡ Physics"],
];

function PhysicsTab() {
  const objects = useMapEditorStore((s) => s.objects);
  const count = physicsCount(objects);
  const setAll = (on: boolean) => mapEditorStore.getState().setObjects(setPhysicsOnAll(objects, on));
  return (
    <div className="space-y-2" data-testid="physics-tab">
      <div className="font-bold text-cyan-300">⚡ Physics Layer</div>
      <div className="text-gray-400">View and edit physics collision properties on objects. Green outlines show collision boundaries.</div>
      <div>
        Physics-enabled objects: <b data-testid="physics-count">{count.enabled} / {count.all}</b>
      </div>
      <div className="flex gap-1">
        <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={() => setAll(true)}>Enable All</button>
        <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={() => setAll(false)}>Disable All</button>
      </div>
      <ul className="list-disc pl-4 text-gray-400">
        <li>Select objects to toggle their physics in the modifier panel</li>
        <li>
          In play mode, press <b>Enter</b> then type <b>?showphysics</b> to toggle debug view
        </li>
        <li>Physics uses opaque bounding boxes for collisions</li>
      </ul>
    </div>
  );
}

function FloorTools({ fillMode, setFillMode }: { fillMode: boolean; setFillMode(on: boolean): void }) {
  const selected = useAssetLibrary((s) => s.selectedAssetId);
  const toggleAsset = useAssetLibrary((s) => s.toggleAsset);
  return (
    <div className="mb-2 space-y-1">
      <div className="flex gap-1">
        <button
          type="button"
          onClick={() => toggleAsset(DELETE_TILE_ENTRY)}
          className={`rounded border px-2 py-1 ${selected === DELETE_TILE_ENTRY ? "border-red-400 bg-red-900/40" : "border-gray-700"}`}
        >
          🗑️ Eraser
        </button>
        <button
          type="button"
          title="Fill connected tiles of the same texture with the selected texture"
          onClick={() => setFillMode(!fillMode)}
          className={`rounded border px-2 py-1 ${fillMode ? "border-cyan-400 bg-cyan-900/40" : "border-gray-700"}`}
        >
          Fill
        </button>
      </div>
      {fillMode && (
        <div className="text-amber-300">
          <b>Fill Mode:</b> Select a texture below, then click on a tile region to replace all connected tiles of that type.
        </div>
      )}
    </div>
  );
}

export function AssetPaletteWindow({ fillMode, setFillMode }: { fillMode: boolean; setFillMode(on: boolean): void }) {
  const layerMode = useMapEditorStore((s) => s.layerMode);
  const [physics, setPhysics] = useState(false);
  const [at, setAt] = useState({ x: 230, y: 100 });
  const drag = useRef<{ dx: number; dy: number } | null>(null);
  const objectsFolder = useAppStore((s) => s.upscaledAssetsPath);
  const floorsFolder = useAppStore((s) => s.floorTexturesPath);
  const tab: Tab = physics ? "physics" : layerMode;

  const choose = (next: Tab) => {
    const s = mapEditorStore.getState();
    setPhysics(next === "physics");
    // The physics layer is about objects, so it edits in the objects' layer mode.
    s.setLayerMode(next === "floor" ? "floor" : "objects");
    if (next === "objects") {
      s.setSelectedFloorTileId(null);
      s.setSelectedFloorTileIds(new Set());
    }
  };

  const empty =
    tab === "objects"
      ? objectsFolder
        ? 'No objects found. Click "Reload Objects" to scan.'
        : "Please set upscaled assets directory in Settings."
      : objectsFolder || floorsFolder
        ? 'No floor textures found. Click "Reload Floor Textures" to scan.'
        : "Please set floor textures directory in Settings.";

  return (
    <div
      className="absolute z-30 flex flex-col overflow-hidden rounded border border-cyan-500/60 bg-gray-900/95 text-xs text-gray-200 shadow-lg"
      style={{ left: at.x, top: at.y, width: 320, height: 600, minWidth: 250, minHeight: 300, maxWidth: 600, maxHeight: 1200, resize: "both" }}
      data-testid="asset-palette-window"
    >
      <div
        className="cursor-move select-none border-b border-gray-700 bg-gray-800 px-2 py-1 font-bold"
        onPointerDown={(e) => {
          drag.current = { dx: e.clientX - at.x, dy: e.clientY - at.y };
          e.currentTarget.setPointerCapture(e.pointerId);
        }}
        onPointerMove={(e) => drag.current && setAt({ x: e.clientX - drag.current.dx, y: Math.max(0, e.clientY - drag.current.dy) })}
        onPointerUp={() => (drag.current = null)}
      >
        Asset Palette
      </div>
      <div className="flex gap-1 border-b border-gray-700 p-1">
        {TABS.map(([id, label]) => (
          <button key={id} type="button" className={`rounded px-2 py-1 ${tab === id ? "bg-cyan-700" : "bg-gray-700"}`} onClick={() => choose(id)}>
            {label}
          </button>
        ))}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-2">
        {tab === "physics" ? (
          <PhysicsTab />
        ) : (
          <>
            {tab === "floor" && <FloorTools fillMode={fillMode} setFillMode={setFillMode} />}
            <AssetPalette emptyText={empty} />
          </>
        )}
      </div>
    </div>
  );
}
