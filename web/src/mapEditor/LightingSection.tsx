// The lighting section: switch, presets, type, colour, power and reach, the offset picked on a
// preview of the object, the spotlight and area sizes, and the animation pattern.
import { offeredObjects, useAssetLibrary } from "./assetLibrary";
import { offsetFromPreview, previewLayout, previewMarker, LIGHT_PATTERNS, LIGHT_TYPES, toggledLight, withPreset } from "./lightPanelRules";
import { useMapEditorStore } from "./mapEditorStore";
import { LIGHT_PRESETS, type LightSource } from "./model";
import type { PanelContext } from "./panelContext";
import { EditSlider, Section } from "./panelControls";

const PREVIEW_SIDE = 160;

function OffsetPreview(props: { ctx: PanelContext; light: LightSource }) {
  const { ctx, light } = props;
  const { first } = ctx;
  const libraryObjects = useAssetLibrary((s) => s.libraryObjects);
  const mapObjects = useAssetLibrary((s) => s.mapObjects);
  const assetScale = useMapEditorStore((s) => s.assetScale);
  const asset = offeredObjects({ libraryObjects, mapObjects }).find((a) => a.id === first.assetId);
  const layout = previewLayout(first, asset?.width ?? 0, asset?.height ?? 0, assetScale, PREVIEW_SIDE);
  const marker = previewMarker(light, layout);
  const pick = (e: React.MouseEvent<HTMLDivElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    const offset = offsetFromPreview(e.clientX - r.left - r.width / 2, e.clientY - r.top - r.height / 2, layout);
    ctx.update({ light: { ...light, ...offset } });
  };
  const flip = `scale(${first.flipX ? -1 : 1}, ${first.flipY ? -1 : 1})`;
  return (
    <div
      className="relative cursor-crosshair overflow-hidden rounded bg-gray-800"
      style={{ width: PREVIEW_SIDE, height: PREVIEW_SIDE }}
      title="Click to place the light"
      data-testid="light-offset-preview"
      onClick={pick}
    >
      {asset && (
        <img
          src={asset.url || asset.thumbnail}
          alt=""
          draggable={false}
          className="pointer-events-none absolute"
          style={{
            left: PREVIEW_SIDE / 2 - layout.imageWidth / 2,
            top: PREVIEW_SIDE / 2 - layout.imageHeight / 2,
            width: layout.imageWidth,
            height: layout.imageHeight,
            transform: `rotate(${first.rotation ?? 0}rad) ${flip}`,
          }}
        />
      )}
      <span
        className="pointer-events-none absolute h-3 w-3 rounded-full border-2 border-white"
        style={{ left: PREVIEW_SIDE / 2 + marker.x - 6, top: PREVIEW_SIDE / 2 + marker.y - 6, background: light.color }}
      />
    </div>
  );
}

export function LightingSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first, stores } = ctx;
  const light = first.light;
  const set = (fields: Partial<LightSource>) => (light ? { light: { ...light, ...fields } } : {});
  return (
    <Section title="Lighting" storageKey="lighting">
      <button type="button" onClick={() => ctx.update({ light: toggledLight(light) })}>
        Light Source {light?.enabled ? "ON" : "OFF"}
        {ctx.selected.length > 1 ? " BULK" : ""}
      </button>
      {light?.enabled && (
        <>
          <div className="font-semibold">PRESETS</div>
          <div className="flex flex-wrap gap-1">
            {LIGHT_PRESETS.map((p) => (
              <button key={p.name} type="button" onClick={() => ctx.update({ light: withPreset(light, p) })}>
                {p.name}
              </button>
            ))}
          </div>
          <div className="flex items-center gap-1">
            <span>Type</span>
            {LIGHT_TYPES.map((t) => (
              <button key={t.type} type="button" className={light.type === t.type ? "text-cyan-300" : ""} onClick={() => ctx.update(set({ type: t.type }))}>
                {t.label}
              </button>
            ))}
          </div>
          <label className="flex items-center gap-1">
            <span>Color</span>
            <input className="w-24 bg-gray-800 px-1" placeholder="#FFFFFF" defaultValue={light.color} key={light.color} onBlur={(e) => e.target.value !== light.color && ctx.update(set({ color: e.target.value }))} />
          </label>
          <EditSlider stores={stores} label="Power" min={0.1} max={2} step={0.05} value={light.intensity} fields={(v) => set({ intensity: v })} />
          <EditSlider stores={stores} label="Radius" min={50} max={800} step={10} value={light.radius} fields={(v) => set({ radius: v })} />
          <EditSlider stores={stores} label="Falloff" min={0.3} max={3} step={0.1} value={light.falloff} fields={(v) => set({ falloff: v })} />
          <div className="flex items-center gap-2">
            <span>Offset</span>
            <span>
              {Math.round(light.offsetX)}, {Math.round(light.offsetY)}
            </span>
            <button type="button" onClick={() => ctx.update(set({ offsetX: 0, offsetY: 0 }))}>
              Reset offset
            </button>
          </div>
          <OffsetPreview ctx={ctx} light={light} />
          {light.type === "spot" && (
            <>
              <EditSlider stores={stores} label="Angle" min={0} max={2 * Math.PI} step={0.1} value={light.angle ?? 0} fields={(v) => set({ angle: v })} />
              <EditSlider stores={stores} label="Cone" min={Math.PI / 12} max={Math.PI} step={0.05} value={light.coneAngle ?? Math.PI / 4} fields={(v) => set({ coneAngle: v })} />
              <EditSlider stores={stores} label="Edge" min={0} max={1} step={0.05} value={light.coneEdgeSoftness ?? 0} fields={(v) => set({ coneEdgeSoftness: v })} />
            </>
          )}
          {light.type === "area" && (
            <>
              <EditSlider stores={stores} label="Width" min={50} max={500} step={10} value={light.areaWidth ?? 200} fields={(v) => set({ areaWidth: v })} />
              <EditSlider stores={stores} label="Height" min={50} max={500} step={10} value={light.areaHeight ?? 100} fields={(v) => set({ areaHeight: v })} />
            </>
          )}
          <div className="font-semibold">ANIMATION</div>
          <div className="flex flex-wrap gap-1">
            {LIGHT_PATTERNS.map((p) => (
              <button key={p.pattern} type="button" title={p.description} className={light.pattern === p.pattern ? "text-cyan-300" : ""} onClick={() => ctx.update(set({ pattern: p.pattern }))}>
                {p.label}
              </button>
            ))}
          </div>
          <EditSlider stores={stores} label="Speed" min={0.1} max={5} step={0.1} value={light.patternSpeed ?? 1} fields={(v) => set({ patternSpeed: v })} />
          <EditSlider stores={stores} label="Effect" min={0.1} max={1} step={0.05} value={light.patternIntensity ?? 0.3} fields={(v) => set({ patternIntensity: v })} />
        </>
      )}
    </Section>
  );
}
