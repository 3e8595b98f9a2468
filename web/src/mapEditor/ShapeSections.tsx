// The edge-tint grid and the collision (physics) section of the properties window.
import { useState } from "react";
import { applyToAllEdges, clickEdge, EDGE_LABELS, EDGE_SLIDERS, edgeTint, setEdgeField, sliderShown, toggleEdge } from "./edgeTintRules";
import type { EdgeName } from "./model";
import { SHAPE_PRESETS } from "./model";
import type { PanelContext } from "./panelContext";
import { EditSlider, Section } from "./panelControls";
import { CORNERS, HEIGHT_LEVELS, RESET_BOUNDS, SHAPE_BUTTONS, shapePresetOf, toggleCorner } from "./panelRules";

const GRID: readonly (EdgeName | null)[] = [null, "north", null, "west", null, "east", null, "south", null];

export function EdgeHsvSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first } = ctx;
  const [picked, setPicked] = useState<EdgeName[]>(["north"]);
  const lead = picked[0];
  const tint = lead ? edgeTint(first.edgeHSV, lead) : null;
  return (
    <Section title="Edge HSV" storageKey="edge-hsv">
      <div className="grid w-24 grid-cols-3 gap-0.5" data-testid="edge-grid">
        {GRID.map((edge, i) =>
          edge ? (
            <button
              key={edge}
              type="button"
              title="Click to select, double-click to switch on or off"
              className={`rounded px-1 ${picked.includes(edge) ? "ring-1 ring-cyan-400" : ""} ${first.edgeHSV?.[edge]?.enabled ? "bg-cyan-700" : "bg-gray-700"}`}
              onClick={() => setPicked(clickEdge(picked, edge))}
              onDoubleClick={() => ctx.update({ edgeHSV: toggleEdge(first.edgeHSV, edge) })}
            >
              {EDGE_LABELS[edge]}
            </button>
          ) : (
            <span key={i} />
          ),
        )}
      </div>
      {tint &&
        EDGE_SLIDERS.map((s) => (
          <EditSlider
            key={s.field}
            stores={ctx.stores}
            label={s.label}
            min={s.min}
            max={s.max}
            step={1}
            value={sliderShown(tint, s.field)}
            fields={(v) => ({ edgeHSV: setEdgeField(first.edgeHSV, picked, s.field, v) })}
          />
        ))}
      <div className="flex flex-wrap gap-1">
        <button type="button" disabled={!lead} onClick={() => lead && ctx.update({ edgeHSV: applyToAllEdges(first.edgeHSV, lead) })}>
          Apply to All Edges
        </button>
        <button type="button" onClick={() => ctx.update({ edgeHSV: undefined })}>
          Reset Edge HSV
        </button>
      </div>
    </Section>
  );
}

export function PhysicsSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first, stores } = ctx;
  const on = first.physicsEnabled !== false;
  const preset = shapePresetOf(first.physicsShape);
  return (
    <Section title="Physics" storageKey="physics">
      <button type="button" onClick={() => ctx.update({ physicsEnabled: !on })}>
        Collision {on ? "ON" : "OFF"}
      </button>
      <div className="flex gap-1">
        {HEIGHT_LEVELS.map((label, level) => (
          <button key={label} type="button" className={(first.physicsHeightLevel ?? 0) === level ? "text-cyan-300" : ""} onClick={() => ctx.update({ physicsHeightLevel: level })}>
            {level} {label}
          </button>
        ))}
      </div>
      <div className="font-semibold">Bounds</div>
      <EditSlider stores={stores} label="W" min={0.1} max={2} step={0.05} value={first.physicsScaleX ?? 1} fields={(v) => ({ physicsScaleX: v })} />
      <EditSlider stores={stores} label="H" min={0.1} max={1} step={0.05} value={first.physicsScaleY ?? 0.5} fields={(v) => ({ physicsScaleY: v })} />
      <EditSlider stores={stores} label="OX" min={-1} max={1} step={0.05} value={first.physicsOffsetX ?? 0} fields={(v) => ({ physicsOffsetX: v })} />
      <EditSlider stores={stores} label="OY" min={-1} max={1} step={0.05} value={first.physicsOffsetY ?? 0} fields={(v) => ({ physicsOffsetY: v })} />
      <button type="button" onClick={() => ctx.update({ ...RESET_BOUNDS })}>
        Reset bounds
      </button>
      <div className="font-semibold">Shape</div>
      <div className="flex flex-wrap gap-1">
        {SHAPE_BUTTONS.map((b) => (
          <button key={b.preset} type="button" className={preset === b.preset ? "text-cyan-300" : ""} onClick={() => ctx.update({ physicsShape: { ...SHAPE_PRESETS[b.preset] } })}>
            {b.label}
          </button>
        ))}
      </div>
      <div className="flex items-center gap-1">
        <span>Corners:</span>
        {CORNERS.map((c) => (
          <button key={c} type="button" className={first.physicsShape?.[c] ? "text-cyan-300" : ""} onClick={() => ctx.update({ physicsShape: toggleCorner(first.physicsShape, c) })}>
            {c.toUpperCase()}
          </button>
        ))}
        <button type="button" onClick={() => ctx.update({ physicsShape: { ...SHAPE_PRESETS.rectangle } })}>
          Reset to rectangle
        </button>
      </div>
      <EditSlider stores={stores} label="Rot" min={-180} max={180} step={5} value={first.physicsRotation ?? 0} fields={(v) => ({ physicsRotation: v })} format={(v) => `${v}°`} />
      <button type="button" onClick={() => ctx.update({ physicsRotation: 0 })}>
        Reset rotation to 0°
      </button>
    </Section>
  );
}
