// The selection bar with the bulk scale, and the transform, draw order and colour sections.
import { useRef, useState } from "react";
import { offeredObjects, useAssetLibrary } from "./assetLibrary";
import { previewObjects, updateObjectsRecorded } from "./editActions";
import { useMapEditorStore } from "./mapEditorStore";
import { SORTING_LAYERS, type EditorObject, type SortingLayer } from "./model";
import type { PanelContext } from "./panelContext";
import { EditSlider, NumberField, Section, Slider } from "./panelControls";
import {
  appliedScaleStatus,
  BULK_SCALE_MAX,
  BULK_SCALE_MIN,
  drawnSize,
  lockedScale,
  parseScaleFactor,
  ROTATION_BUTTONS,
  rotationAfterButton,
  rotationDegrees,
  rotationFromDegrees,
  sameAssetLabel,
  sameAssetStatus,
  selectionBadge,
  sliderScaledStatus,
} from "./panelRules";
import { applyPivot, bulkScaleFields, sliderPivot } from "./propertyRules";

function useOpaqueSize(ctx: PanelContext) {
  const libraryObjects = useAssetLibrary((s) => s.libraryObjects);
  const mapObjects = useAssetLibrary((s) => s.mapObjects);
  const assets = offeredObjects({ libraryObjects, mapObjects });
  const assetScale = useMapEditorStore((s) => s.assetScale);
  const asset = assets.find((a) => a.id === ctx.first.assetId);
  const box = asset ? (asset.opaqueBounds ?? { width: asset.width, height: asset.height }) : null;
  return drawnSize(ctx.first, box, assetScale);
}

export function SelectionBar(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const size = useOpaqueSize(ctx);
  const badge = selectionBadge(ctx.selected.length, size);
  const store = ctx.stores.store;
  const selectSame = () => {
    const ids = store.getState().objects.filter((o) => o.assetId === ctx.first.assetId).map((o) => o.id);
    store.getState().setSelectedObjectIds(new Set(ids));
    ctx.status(sameAssetStatus(ids.length, ctx.first.assetId), 2000);
  };
  return (
    <div className="flex flex-col gap-1">
      <div className="flex flex-wrap items-center gap-1">
        <span className="rounded bg-gray-700 px-1" title={badge.tooltip} data-testid="selection-badge">
          {badge.text}
        </span>
        <button type="button" title="Ctrl+A" onClick={() => store.getState().setSelectedObjectIds(new Set(store.getState().objects.map((o) => o.id)))}>
          All
        </button>
        {ctx.selected.length === 1 && (
          <button type="button" onClick={selectSame}>
            {sameAssetLabel(ctx.first.assetId)}
          </button>
        )}
        <button type="button" className="ml-auto" title="Keyboard Shortcuts [F1]" onClick={() => ctx.ui.getState().setShortcutsOpen(true)}>
          ?
        </button>
      </div>
      {ctx.selected.length > 1 && <BulkScale ctx={ctx} />}
    </div>
  );
}

function BulkScale(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const [factor, setFactor] = useState(1);
  const [custom, setCustom] = useState("");
  const [withPositions, setWithPositions] = useState(false);
  const drag = useRef<{ originals: EditorObject[]; pivot: { x: number; y: number } } | null>(null);

  const slide = (value: number) => {
    drag.current ??= { originals: [...ctx.selected], pivot: sliderPivot(ctx.selected) };
    setFactor(value);
    previewObjects(ctx.stores, bulkScaleFields(drag.current.originals, value, withPositions ? drag.current.pivot : null));
  };
  const release = () => {
    const d = drag.current;
    drag.current = null;
    if (!d) return;
    updateObjectsRecorded(ctx.stores, bulkScaleFields(d.originals, factor, withPositions ? d.pivot : null), d.originals);
    ctx.status(sliderScaledStatus(d.originals.length, withPositions), 2000);
    setFactor(1);
  };
  const parsed = parseScaleFactor(custom);
  const apply = () => {
    if (parsed === null) return;
    updateObjectsRecorded(ctx.stores, bulkScaleFields(ctx.selected, parsed, withPositions ? applyPivot(ctx.selected) : null));
    ctx.status(appliedScaleStatus(ctx.selected.length, parsed, withPositions), 2000);
  };
  return (
    <Section title="Bulk Scale" storageKey="bulk-scale">
      <Slider label="Scale" min={BULK_SCALE_MIN} max={BULK_SCALE_MAX} step={0.01} value={factor} onChange={slide} onCommit={release} format={(v) => `${v.toFixed(2)}×`} />
      <div className="flex items-center gap-1">
        <input aria-label="Custom scale" className="w-16 bg-gray-800 px-1" placeholder="1.5" value={custom} onChange={(e) => setCustom(e.target.value)} />
        <button type="button" disabled={parsed === null} onClick={apply}>
          Apply
        </button>
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={withPositions} onChange={(e) => setWithPositions(e.target.checked)} />
          Scale Positions
        </label>
      </div>
    </Section>
  );
}

export function TransformSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first } = ctx;
  const [locked, setLocked] = useState(true);
  const size = useOpaqueSize(ctx);
  const current = { scaleX: first.scaleX ?? 1, scaleY: first.scaleY ?? 1 };
  const setAxis = (axis: "x" | "y", text: string) => {
    const value = Number.parseFloat(text);
    if (!Number.isFinite(value) || value <= 0) return;
    ctx.update(lockedScale(axis, value, current, locked));
  };
  return (
    <Section title="Transform" storageKey="transform">
      <div className="flex flex-wrap items-center gap-2">
        <NumberField label="X" value={Math.round(current.scaleX * 1000) / 1000} onApply={(t) => setAxis("x", t)} />
        <NumberField label="Y" value={Math.round(current.scaleY * 1000) / 1000} onApply={(t) => setAxis("y", t)} />
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={locked} onChange={(e) => setLocked(e.target.checked)} />
          🔒
        </label>
      </div>
      {ctx.selected.length === 1 && (
        <div>
          {size.width} × {size.height} px
        </div>
      )}
      <div className="flex flex-wrap gap-1">
        <button type="button" onClick={() => ctx.update({ scaleX: 1, scaleY: 1 })}>
          Reset scale
        </button>
        <button type="button" onClick={() => ctx.update({ flipX: !first.flipX })}>
          Flip ↔
        </button>
        <button type="button" onClick={() => ctx.update({ flipY: !first.flipY })}>
          Flip ↕
        </button>
      </div>
      <div className="flex flex-wrap items-center gap-1">
        <NumberField label="Rot" value={rotationDegrees(first.rotation)} width="w-12" onApply={(t) => {
          const r = rotationFromDegrees(t);
          if (r !== null) ctx.update({ rotation: r });
        }} />
        {ROTATION_BUTTONS.map((b) => (
          <button key={b} type="button" onClick={() => ctx.update({ rotation: rotationAfterButton(b, first.rotation ?? 0) })}>
            {b > 0 && b !== 90 ? `+${b}` : b}
          </button>
        ))}
      </div>
    </Section>
  );
}

export function DrawOrderSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first } = ctx;
  return (
    <Section title="Draw Order" storageKey="draw-order">
      <select aria-label="Sorting layer" value={first.sortingLayer ?? "dynamic-sorted"} onChange={(e) => ctx.update({ sortingLayer: e.target.value as SortingLayer })} className="bg-gray-800">
        {SORTING_LAYERS.map((l) => (
          <option key={l.id} value={l.id} title={l.description}>
            {l.label}
          </option>
        ))}
      </select>
      <NumberField label="Order" value={first.drawOrder ?? 0} onApply={(t) => {
        const n = Number.parseFloat(t);
        if (Number.isFinite(n)) ctx.update({ drawOrder: Math.round(n) });
      }} />
      <div className="text-gray-500">Alt+D then 1-6 to set layer</div>
      <label className="flex items-center gap-1">
        <input type="checkbox" checked={!!first.useNearestFiltering} onChange={(e) => ctx.update({ useNearestFiltering: e.target.checked })} />
        Nearest Filter
      </label>
      <label className="flex items-center gap-1">
        <input type="checkbox" checked={!!first.disableMipmaps} onChange={(e) => ctx.update({ disableMipmaps: e.target.checked })} />
        No Mipmaps
      </label>
    </Section>
  );
}

export function ColorSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first, stores } = ctx;
  return (
    <Section title="Color" storageKey="color">
      <EditSlider stores={stores} label="Hue" min={-180} max={180} step={1} value={first.hue ?? 0} fields={(v) => ({ hue: v })} />
      <EditSlider stores={stores} label="Sat" min={0} max={2} step={0.01} value={first.saturation ?? 1} fields={(v) => ({ saturation: v })} />
      <EditSlider stores={stores} label="Bright" min={0} max={2} step={0.01} value={first.value ?? 1} fields={(v) => ({ value: v })} />
      <EditSlider stores={stores} label="Alpha" min={0} max={1} step={0.01} value={first.opacity ?? 1} fields={(v) => ({ opacity: v })} />
      <button type="button" onClick={() => ctx.update({ hue: 0, saturation: 1, value: 1, opacity: 1 })}>
        Reset Color
      </button>
    </Section>
  );
}
