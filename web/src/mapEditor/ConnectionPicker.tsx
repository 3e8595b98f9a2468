// The connections compass of the properties window and the connection picker: choose a connected
// asset to place next to the object, or, in edit mode, add, remove and adjust the connections.
import { useState } from "react";
import { offeredObjects, useAssetLibrary } from "./assetLibrary";
import { placeConnectedAsset } from "./connectedPlacement";
import {
  addConnection,
  COMPASS,
  connectionCount,
  degreesToRadians,
  editConnection,
  hasCustomSettings,
  radiansToDegrees,
  removeConnection,
  resetConnection,
  searchAssets,
  snapConnectionDegrees,
  type ConnectionFields,
} from "./connectionRules";
import type { EditorStores } from "./editActions";
import { useEditorUiStore } from "./editorUiStore";
import { assetName } from "./libraryRules";
import { useMapEditorStore } from "./mapEditorStore";
import { directionInfo, type AssetDefaults, type Connection } from "./model";
import type { PanelContext } from "./panelContext";
import { Section, Slider } from "./panelControls";

const ARROWS: Record<string, string> = { n: "↑", ne: "↗", e: "→", se: "↘", s: "↓", sw: "↙", w: "←", nw: "↖" };

export function ConnectionsSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const defaults = useMapEditorStore((s) => s.assetDefaults[ctx.first.assetId]) ?? {};
  return (
    <Section title="Connections" storageKey="connections">
      <div className="grid w-36 grid-cols-3 gap-0.5" data-testid="connections-compass">
        {COMPASS.map((direction, i) =>
          direction ? (
            <button key={direction} type="button" className="rounded bg-gray-700 px-1" title={directionInfo(direction).label} onClick={() => ctx.ui.getState().openPicker({ sourceId: ctx.first.id, direction })}>
              {ARROWS[direction]} {connectionCount(defaults, direction)}
            </button>
          ) : (
            <span key={i} className="text-center text-gray-500">
              ●
            </span>
          ),
        )}
      </div>
    </Section>
  );
}

function ConnectionEditor(props: { connection: Connection; onChange: (fields: ConnectionFields) => void; onReset: () => void }) {
  const c = props.connection;
  const number = (label: string, value: number, apply: (v: number) => void) => (
    <label className="flex items-center gap-1">
      <span className="w-28">{label}</span>
      <input type="number" className="w-16 bg-gray-800 px-1" value={value} onChange={(e) => Number.isFinite(e.target.valueAsNumber) && apply(e.target.valueAsNumber)} />
    </label>
  );
  return (
    <div className="ml-4 flex flex-col gap-1 border-l border-gray-700 pl-2">
      {number("Offset X (pixels)", c.offsetX, (v) => props.onChange({ offsetX: v }))}
      {number("Offset Y (pixels)", c.offsetY, (v) => props.onChange({ offsetY: v }))}
      <div className="flex gap-2">
        <label>
          <input type="checkbox" checked={!!c.flipX} onChange={(e) => props.onChange({ flipX: e.target.checked })} /> Flip X
        </label>
        <label>
          <input type="checkbox" checked={!!c.flipY} onChange={(e) => props.onChange({ flipY: e.target.checked })} /> Flip Y
        </label>
      </div>
      <Slider label="Rotation" min={-180} max={180} step={15} value={radiansToDegrees(c.rotation ?? 0)} format={(v) => `${v}°`} onChange={(v) => props.onChange({ rotation: degreesToRadians(snapConnectionDegrees(v)) })} />
      <Slider label="Scale X" min={0.1} max={5} step={0.1} value={c.scaleX ?? 1} onChange={(v) => props.onChange({ scaleX: v })} />
      <Slider label="Scale Y" min={0.1} max={5} step={0.1} value={c.scaleY ?? 1} onChange={(v) => props.onChange({ scaleY: v })} />
      <button type="button" onClick={props.onReset}>
        Reset All Settings
      </button>
    </div>
  );
}

export function ConnectionPicker(props: { stores: EditorStores }) {
  const { stores } = props;
  const request = useEditorUiStore((s) => s.picker);
  const libraryObjects = useAssetLibrary((s) => s.libraryObjects);
  const mapObjects = useAssetLibrary((s) => s.mapObjects);
  const objects = useMapEditorStore((s) => s.objects);
  const allDefaults = useMapEditorStore((s) => s.assetDefaults);
  const [editing, setEditing] = useState(false);
  const [search, setSearch] = useState("");
  const [open, setOpen] = useState<number | null>(null);
  const source = request ? objects.find((o) => o.id === request.sourceId) : undefined;
  if (!request || !source) return null;
  const { direction } = request;
  const defaults: AssetDefaults = allDefaults[source.assetId] ?? {};
  const list = defaults.connections?.[direction] ?? [];
  const assets = offeredObjects({ libraryObjects, mapObjects });
  const thumb = (id: string) => assets.find((a) => a.id === id)?.thumbnail;
  const save = (next: AssetDefaults) => stores.store.getState().setAssetDefaults(source.assetId, next);
  const close = () => {
    setEditing(false);
    setOpen(null);
    setSearch("");
    useEditorUiStore.getState().closePicker();
  };
  const choose = (c: Connection) => {
    placeConnectedAsset(stores, useAssetLibrary, source, c, direction);
    close();
  };
  const results = searchAssets(assets, search);
  return (
    <div className="absolute inset-0 z-30 flex items-center justify-center bg-black/50" onClick={close} data-testid="connection-picker">
      <div className="flex max-h-[80%] w-96 flex-col gap-2 overflow-y-auto rounded border border-cyan-700 bg-gray-900 p-3 text-xs" onClick={(e) => e.stopPropagation()}>
        <div className="flex items-center justify-between">
          <span className="font-bold">{directionInfo(direction).label} Connections</span>
          <span className="flex gap-1">
            <button type="button" onClick={() => setEditing(!editing)}>
              {editing ? "✓ Edit Mode" : "✏️ Edit"}
            </button>
            <button type="button" onClick={close}>
              ✕
            </button>
          </span>
        </div>
        {list.length === 0 && <div className="text-gray-400">No connections defined</div>}
        {list.map((c, i) => (
          <div key={`${c.assetId}-${i}`} className="flex flex-col gap-1">
            <div className="flex items-center gap-2">
              <button type="button" className="flex flex-1 items-center gap-2 text-left" disabled={editing} onClick={() => choose(c)} data-connection={c.assetId}>
                {thumb(c.assetId) && <img src={thumb(c.assetId)} alt="" className="h-8 w-8 object-contain" style={{ imageRendering: "pixelated" }} />}
                <span>{assetName(c.assetId)}</span>
                {hasCustomSettings(c) && <span className="text-cyan-300">Has custom settings</span>}
              </button>
              {editing && (
                <>
                  <button type="button" onClick={() => setOpen(open === i ? null : i)}>
                    ⚙
                  </button>
                  <button type="button" title="Remove connection" onClick={() => save(removeConnection(defaults, direction, i))}>
                    Remove connection
                  </button>
                </>
              )}
            </div>
            {editing && open === i && <ConnectionEditor connection={c} onChange={(f) => save(editConnection(defaults, direction, i, f))} onReset={() => save(resetConnection(defaults, direction, i))} />}
          </div>
        ))}
        {editing && (
          <div className="flex flex-col gap-1 border-t border-gray-700 pt-2">
            <input className="bg-gray-800 px-1" placeholder="Search assets..." value={search} onChange={(e) => setSearch(e.target.value)} />
            {results.shown.map((a) => (
              <button key={a.id} type="button" className="flex items-center gap-2 text-left" onClick={() => save(addConnection(defaults, direction, a.id))} data-add-connection={a.id}>
                <img src={a.thumbnail} alt="" className="h-6 w-6 object-contain" style={{ imageRendering: "pixelated" }} />
                {a.name} <span className="text-gray-500">{a.id}</span>
              </button>
            ))}
            {results.more && <div className="text-gray-400">Showing first 50 results. Refine your search to see more.</div>}
          </div>
        )}
      </div>
    </div>
  );
}
