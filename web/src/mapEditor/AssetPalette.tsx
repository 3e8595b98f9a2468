// The asset palette's list: the loaded objects or floor textures, grouped by folder, as a
// two-column grid of thumbnails. Clicking an entry chooses it for placement; clicking it again
// puts it down. The floating window around it holds the tabs and the floor tools.
import { useState } from "react";
import { offeredFloors, offeredObjects, useAssetLibrary } from "./assetLibrary";
import { groupByFolder } from "./libraryRules";
import { useMapEditorStore } from "./mapEditorStore";
import type { AssetRecord } from "./model";

export function AssetPalette({ emptyText }: { emptyText: string }) {
  const layerMode = useMapEditorStore((s) => s.layerMode);
  const libraryObjects = useAssetLibrary((s) => s.libraryObjects);
  const mapObjects = useAssetLibrary((s) => s.mapObjects);
  const libraryFloors = useAssetLibrary((s) => s.libraryFloors);
  const mapFloors = useAssetLibrary((s) => s.mapFloors);
  const selected = useAssetLibrary((s) => s.selectedAssetId);
  const toggleAsset = useAssetLibrary((s) => s.toggleAsset);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});

  const floor = layerMode === "floor";
  const assets = floor ? offeredFloors({ libraryFloors, mapFloors }) : offeredObjects({ libraryObjects, mapObjects });
  const mapOnly = new Set((floor ? mapFloors : mapObjects).map((a) => a.id));
  const libraryIds = new Set((floor ? libraryFloors : libraryObjects).map((a) => a.id));
  const prefix = floor ? "collapsed_floor_" : "collapsed_objects_";

  const entry = (a: AssetRecord) => {
    const fromMap = mapOnly.has(a.id) && !libraryIds.has(a.id);
    return (
      <button
        key={a.id}
        type="button"
        title={fromMap ? `${a.name} (from compiled map)` : a.name}
        data-asset-id={a.id}
        onClick={() => toggleAsset(a.id)}
        className={`flex flex-col items-center rounded border p-1 text-[10px] ${selected === a.id ? "border-cyan-400 bg-cyan-900/40" : "border-gray-700 hover:border-gray-500"}`}
      >
        {a.thumbnail ? <img src={a.thumbnail} alt="" className="h-12 w-12 object-contain" style={{ imageRendering: "pixelated" }} /> : <div className="h-12 w-12 bg-gray-800" />}
        <span className="w-full truncate">{a.name}</span>
        {fromMap && <span className="text-[9px] text-amber-400">map</span>}
      </button>
    );
  };

  return (
    <div className="text-xs text-gray-200" data-testid="asset-palette">
      {assets.length === 0 && <div className="text-gray-500">{emptyText}</div>}
      {groupByFolder(assets).map((group) => {
        const key = prefix + group.folder;
        const closed = collapsed[key] === true;
        return (
          <div key={key} className="mb-2">
            <button type="button" className="w-full text-left font-semibold" onClick={() => setCollapsed({ ...collapsed, [key]: !closed })}>
              {closed ? "▶" : "▼"} {group.label} ({group.assets.length})
            </button>
            {!closed && <div className="mt-1 grid grid-cols-2 gap-1">{group.assets.map(entry)}</div>}
          </div>
        );
      })}
    </div>
  );
}
