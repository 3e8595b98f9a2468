// The properties of the selected objects: every edit applies to the whole selection with one
// undo entry. Shown in edit mode while objects are selected.
import { useState } from "react";
import { setDefaultsFromObject, updateSelectedObjects } from "./editActions";
import { assetName } from "./libraryRules";
import { mapEditorStore, useMapEditorStore } from "./mapEditorStore";
import { DEFAULT_LIGHT, LIGHT_PRESETS, SORTING_LAYERS, type EditorObject, type SnapEdge, type SortingLayer } from "./model";
import { NEW_WARP, parseWarpSize, RESET_ALL, switchAreaShape, warpBack } from "./propertyRules";
import { mapEditorUndoStore } from "./undoStore";

const stores = { store: mapEditorStore, undo: mapEditorUndoStore };
const update = (fields: Partial<EditorObject>) => updateSelectedObjects(stores, fields);

function Slider(props: { label: string; min: number; max: number; step: number; value: number; onChange: (v: number) => void }) {
  return (
    <label className="flex items-center gap-2">
      <span className="w-14">{props.label}</span>
      <input type="range" min={props.min} max={props.max} step={props.step} value={props.value} onChange={(e) => props.onChange(Number(e.target.value))} className="flex-1" />
      <span className="w-10 text-right">{Math.round(props.value * 100) / 100}</span>
    </label>
  );
}

function Section(props: { title: string; storageKey: string; children: React.ReactNode }) {
  const [open, setOpen] = useState(() => localStorage.getItem(`collapsible-${props.storageKey}`) !== "false");
  const toggle = () => {
    localStorage.setItem(`collapsible-${props.storageKey}`, String(!open));
    setOpen(!open);
  };
  return (
    <div className="border-t border-gray-700 py-1">
      <button type="button" className="w-full text-left font-semibold" onClick={toggle}>
        {open ? "▼" : "▶"} {props.title}
      </button>
      {open && <div className="mt-1 flex flex-col gap-1">{props.children}</div>}
    </div>
  );
}

export function PropertiesPanel() {
  const objects = useMapEditorStore((s) => s.objects);
  const ids = useMapEditorStore((s) => s.selectedObjectIds);
  const mode = useMapEditorStore((s) => s.mode);
  const globalEdge = useMapEditorStore((s) => s.snapEdge);
  const defaults = useMapEditorStore((s) => s.assetDefaults);
  const selected = objects.filter((o) => ids.has(o.id));
  const first = selected[0];
  if (mode !== "edit" || !first) return null;
  const single = selected.length === 1;
  const title = selected.length > 1 ? `Editing ${selected.length} Objects` : assetName(first.assetId) || "Asset Modifier";
  const light = first.light;
  const warp = first.warp;
  const dest = warp?.destination;
  const setDest = (destination: NonNullable<typeof dest>) => update({ warp: { ...warp!, destination } });
  const assetEdge = defaults[first.assetId]?.snapEdge;

  return (
    <div className="absolute top-20 right-4 z-10 flex max-h-[660px] w-80 flex-col overflow-y-auto rounded border border-gray-600 bg-gray-900/95 p-2 text-xs text-gray-200" data-testid="properties-panel">
      <div className="mb-1 font-bold">{title}</div>
      <div className="flex gap-1">
        <span className="rounded bg-gray-700 px-1">{selected.length > 1 ? `${selected.length} selected` : first.assetId}</span>
        <button type="button" onClick={() => mapEditorStore.getState().setSelectedObjectIds(new Set(objects.map((o) => o.id)))}>
          All
        </button>
      </div>
      <Section title="Transform" storageKey="transform">
        <Slider label="Scale X" min={0.1} max={5} step={0.01} value={first.scaleX ?? 1} onChange={(v) => update({ scaleX: v })} />
        <Slider label="Scale Y" min={0.1} max={5} step={0.01} value={first.scaleY ?? 1} onChange={(v) => update({ scaleY: v })} />
        <div className="flex flex-wrap gap-1">
          <button type="button" onClick={() => update({ scaleX: 1, scaleY: 1 })}>Reset scale</button>
          <button type="button" onClick={() => update({ flipX: !first.flipX })}>Flip H</button>
          <button type="button" onClick={() => update({ flipY: !first.flipY })}>Flip V</button>
          {[-45, -22, 0, 22, 45, 90].map((deg) => (
            <button key={deg} type="button" onClick={() => update({ rotation: deg === 0 ? 0 : deg === 90 ? Math.PI / 2 : (first.rotation ?? 0) + (Math.sign(deg) * Math.PI) / (Math.abs(deg) === 45 ? 4 : 8) })}>
              {deg > 0 && deg !== 90 ? `+${deg}` : deg}
            </button>
          ))}
        </div>
        <div>Rotation {Math.round(((first.rotation ?? 0) * 180) / Math.PI)}°</div>
      </Section>
      <Section title="Draw Order" storageKey="draw-order">
        <select value={first.sortingLayer ?? "dynamic-sorted"} onChange={(e) => update({ sortingLayer: e.target.value as SortingLayer })} className="bg-gray-800">
          {SORTING_LAYERS.map((l) => (
            <option key={l.id} value={l.id} title={l.description}>
              {l.label}
            </option>
          ))}
        </select>
        <input type="number" value={first.drawOrder ?? 0} onChange={(e) => update({ drawOrder: Math.round(Number(e.target.value) || 0) })} className="bg-gray-800" />
        <div className="text-gray-500">Alt+D then 1-6 to set layer</div>
      </Section>
      <Section title="Color" storageKey="color">
        <Slider label="Hue" min={-180} max={180} step={1} value={first.hue ?? 0} onChange={(v) => update({ hue: v })} />
        <Slider label="Sat" min={0} max={2} step={0.01} value={first.saturation ?? 1} onChange={(v) => update({ saturation: v })} />
        <Slider label="Bright" min={0} max={2} step={0.01} value={first.value ?? 1} onChange={(v) => update({ value: v })} />
        <Slider label="Alpha" min={0} max={1} step={0.01} value={first.opacity ?? 1} onChange={(v) => update({ opacity: v })} />
        <button type="button" onClick={() => update({ hue: 0, saturation: 1, value: 1, opacity: 1 })}>Reset Color</button>
      </Section>
      <Section title="Physics" storageKey="physics">
        <button type="button" onClick={() => update({ physicsEnabled: first.physicsEnabled === false })}>Collision {first.physicsEnabled === false ? "OFF" : "ON"}</button>
        <div className="flex gap-1">
          {["Ground", "Low", "Medium", "High"].map((label, level) => (
            <button key={label} type="button" className={(first.physicsHeightLevel ?? 0) === level ? "text-cyan-300" : ""} onClick={() => update({ physicsHeightLevel: level })}>
              {label}
            </button>
          ))}
        </div>
      </Section>
      <Section title="Lighting" storageKey="lighting">
        <button type="button" onClick={() => update({ light: light?.enabled ? { ...light, enabled: false } : { ...DEFAULT_LIGHT, ...light, enabled: true } })}>
          Light Source {light?.enabled ? "ON" : "OFF"}
          {selected.length > 1 ? " BULK" : ""}
        </button>
        {light?.enabled && (
          <>
            <div className="flex flex-wrap gap-1">
              {LIGHT_PRESETS.map((p) => (
                <button key={p.name} type="button" onClick={() => update({ light: { ...light, ...p.light } })}>
                  {p.name}
                </button>
              ))}
            </div>
            <input className="bg-gray-800" placeholder="#FFFFFF" value={light.color} onChange={(e) => update({ light: { ...light, color: e.target.value } })} />
            <Slider label="Power" min={0.1} max={2} step={0.05} value={light.intensity} onChange={(v) => update({ light: { ...light, intensity: v } })} />
            <Slider label="Radius" min={50} max={800} step={10} value={light.radius} onChange={(v) => update({ light: { ...light, radius: v } })} />
            <Slider label="Falloff" min={0.3} max={3} step={0.1} value={light.falloff} onChange={(v) => update({ light: { ...light, falloff: v } })} />
            <button type="button" onClick={() => update({ light: { ...light, offsetX: 0, offsetY: 0 } })}>Reset offset</button>
          </>
        )}
      </Section>
      <Section title="Warp Portal" storageKey="warp-portal">
        <button type="button" onClick={() => update({ warp: warp ? undefined : { ...NEW_WARP } })}>
          Warp {warp ? "ON" : "OFF"} {warp ? (dest ? "LINKED" : "UNLINKED") : ""}
        </button>
        {warp && (
          <>
            <div>Destination: {!dest ? "Not set" : dest.type === "area" ? `Area (${Math.round(dest.x ?? 0)}, ${Math.round(dest.y ?? 0)})` : `→ ${assetName(objects.find((o) => o.id === dest.objectId)?.assetId ?? "")}`}</div>
            <div className="flex flex-wrap gap-1">
              <button type="button" onClick={() => mapEditorStore.getState().setWarpLinkingSourceId(first.id)}>🔗 Link Object</button>
              <button type="button" onClick={() => mapEditorStore.getState().setWarpAreaDrawingSourceId(first.id)}>📍 Reposition Area</button>
              {dest && <button type="button" onClick={() => update({ warp: { ...warp, destination: undefined } })}>✕ Clear Destination</button>}
              {dest?.type === "object" && (
                <button type="button" title="Make both objects warp to each other" onClick={() => makeBidirectional(first)}>
                  🔄 Make Bidirectional
                </button>
              )}
            </div>
            {dest?.type === "area" && (
              <div className="flex flex-wrap items-center gap-1">
                <span>Shape:</span>
                <button type="button" onClick={() => setDest(switchAreaShape(dest, "circle"))}>○ Circle</button>
                <button type="button" onClick={() => setDest(switchAreaShape(dest, "square"))}>□ Square</button>
                {dest.shape === "square" ? (
                  <>
                    W: <input className="w-14 bg-gray-800" defaultValue={dest.width} onBlur={(e) => setDest({ ...dest, width: parseWarpSize(e.target.value) })} />
                    H: <input className="w-14 bg-gray-800" defaultValue={dest.height} onBlur={(e) => setDest({ ...dest, height: parseWarpSize(e.target.value) })} />
                  </>
                ) : (
                  <>
                    R: <input className="w-14 bg-gray-800" defaultValue={dest.radius} onBlur={(e) => setDest({ ...dest, radius: parseWarpSize(e.target.value) })} />
                  </>
                )}
              </div>
            )}
            <Slider label="Trigger" min={10} max={200} step={5} value={warp.triggerRadius} onChange={(v) => update({ warp: { ...warp, triggerRadius: v } })} />
            <Slider label="Cooldown" min={0} max={30} step={0.5} value={warp.cooldown} onChange={(v) => update({ warp: { ...warp, cooldown: v } })} />
          </>
        )}
      </Section>
      {single && (
        <Section title="Snap Edge" storageKey="snap-edge">
          <select
            className="bg-gray-800"
            value={assetEdge ?? ""}
            onChange={(e) => {
              const s = mapEditorStore.getState();
              const current = s.getAssetDefaults(first.assetId);
              const next = { ...current };
              if (e.target.value) next.snapEdge = e.target.value as SnapEdge;
              else delete next.snapEdge;
              s.setAssetDefaults(first.assetId, next);
            }}
          >
            <option value="">Use Global ({globalEdge})</option>
            <option value="center">Center</option>
            <option value="left">Left Edge</option>
            <option value="right">Right Edge</option>
            <option value="top">Top Edge</option>
            <option value="bottom">Bottom Edge</option>
          </select>
          <div className="text-gray-500">H-tiles: Left/Right. V-tiles: Top/Bottom.</div>
        </Section>
      )}
      <div className="mt-2 flex gap-1">
        <button type="button" disabled={!single} title={single ? "" : "Only available for single selection"} onClick={() => setDefaultsFromObject(stores, first)}>
          Set Default
        </button>
        <button type="button" onClick={() => update({ ...RESET_ALL })}>Reset All</button>
      </div>
    </div>
  );
}

function makeBidirectional(source: EditorObject) {
  const back = warpBack(source, mapEditorStore.getState().objects);
  if (!back) return;
  const target = mapEditorStore.getState().objects.find((o) => o.id === back.objectId)!;
  const before = { warp: target.warp };
  const after = { warp: back.warp };
  mapEditorStore.getState().updateObject(back.objectId, after);
  mapEditorUndoStore.getState().pushAction({ type: "UPDATE_OBJECT", objectId: back.objectId, before, after });
}
