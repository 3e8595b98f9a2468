// The small editing widgets of the weapon-test panels. Every row puts its label in a 64-px column;
// a held slider shows its own value and follows the item again on release.
import { useState, type ReactNode } from "react";
import {
  dialAngle, foldedAngle, FRICTION_MAX, frictionPosition, frictionValue, frictionWord, inheritedFromSlider, inheritedKnob, inheritedMinus,
  inheritedPlus, INHERITED_MAX, lightKnob, LIGHT_MAX, lightText, nearerHandle, outOfRange, dragRange, rangeValueAt, TRACK, twoSegmentPosition,
  twoSegmentValue, typedFriction, typedInteger, typedRange, type Range,
} from "./widgetRules";

const AMBER = "#f59e0b";

export function Row({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div className="flex items-center gap-1 py-0.5">
      <span className="w-16 shrink-0 truncate text-gray-400" title={typeof label === "string" ? label : undefined}>
        {label}
      </span>
      {children}
    </div>
  );
}

/** A number box: shows the value, takes any integer typed (other text is ignored). */
export function NumberBox({ value, onChange, amber, accept = typedInteger, width = 56, label }: {
  value: number; onChange(v: number): void; amber?: boolean; accept?: (t: string) => number | undefined; width?: number; label?: string;
}) {
  const [text, setText] = useState<string | null>(null);
  return (
    <input
      aria-label={label}
      className="rounded border border-gray-700 bg-gray-900 px-1 text-right"
      style={{ width, color: amber ? AMBER : undefined, borderColor: amber ? AMBER : undefined }}
      value={text ?? String(value)}
      onChange={(e) => {
        setText(e.target.value);
        const v = accept(e.target.value);
        if (v !== undefined) onChange(v);
      }}
      onBlur={() => setText(null)}
    />
  );
}

export function NumberField({ label, value, onChange }: { label: string; value: number; onChange(v: number): void }) {
  return (
    <Row label={label}>
      <NumberBox label={label} value={value} onChange={onChange} />
    </Row>
  );
}

/** A range input over track positions that keeps its own position while held. */
function Track({ label, position, max, step = 1, amber, onMove, background }: {
  label: string; position: number; max: number; step?: number; amber?: boolean; onMove(p: number): void; background?: string;
}) {
  const [held, setHeld] = useState<number | null>(null);
  return (
    <input
      type="range"
      aria-label={label}
      className="min-w-0 flex-1"
      style={{ accentColor: amber ? AMBER : undefined, background }}
      min={0}
      max={max}
      step={step}
      value={held ?? position}
      onPointerDown={() => setHeld(position)}
      onPointerUp={() => setHeld(null)}
      onPointerCancel={() => setHeld(null)}
      onBlur={() => setHeld(null)}
      onChange={(e) => {
        const p = Number(e.target.value);
        setHeld((h) => (h === null ? null : p));
        onMove(p);
      }}
    />
  );
}

export function PlainSlider({ label, value, min, max, step = 1, onChange }: {
  label: string; value: number; min: number; max: number; step?: number; onChange(v: number): void;
}) {
  const amber = outOfRange(value, min, max);
  const knob = Math.max(min, Math.min(max, value));
  return (
    <Row label={label}>
      <Track label={label} position={knob - min} max={max - min} step={step} amber={amber} onMove={(p) => onChange(p + min)} />
      <NumberBox label={label} value={value} amber={amber} onChange={onChange} />
    </Row>
  );
}

export function TwoSegmentSlider({ label, value, low, high, step, onChange }: {
  label: string; value: number; low: number; high: number; step: number; onChange(v: number): void;
}) {
  const amber = outOfRange(value, 0, high);
  return (
    <Row label={label}>
      <div className="relative flex min-w-0 flex-1">
        <Track label={label} position={twoSegmentPosition(value, low, high)} max={TRACK} amber={amber} onMove={(p) => onChange(twoSegmentValue(p, low, high, step))} />
        <span className="pointer-events-none absolute top-0 h-1 w-px bg-gray-400" style={{ left: "75%" }} />
      </div>
      <NumberBox label={label} value={value} amber={amber} onChange={onChange} />
    </Row>
  );
}

export function FrictionSlider({ value, onChange }: { value: number; onChange(v: number): void }) {
  const amber = outOfRange(value, 0, FRICTION_MAX);
  return (
    <Row label="H. Friction">
      <div className="relative flex min-w-0 flex-1">
        <Track label="H. Friction" position={frictionPosition(value)} max={TRACK} amber={amber} onMove={(p) => onChange(frictionValue(p))} />
        <span className="pointer-events-none absolute top-0 h-1 w-px bg-gray-400" style={{ left: "10%" }} />
      </div>
      <div className="flex flex-col items-end">
        <NumberBox label="H. Friction" value={value} amber={amber} accept={typedFriction} onChange={onChange} />
        <span data-testid="friction-word" className="text-[10px] text-gray-400">{frictionWord(value)}</span>
      </div>
    </Row>
  );
}

export function AngleDial({ label, value, min = -180, max = 180, onChange }: {
  label: string; value: number; min?: number; max?: number; onChange(v: number): void;
}) {
  const amber = outOfRange(value, min, max);
  const a = (foldedAngle(value) * Math.PI) / 180;
  const setFrom = (e: React.PointerEvent<SVGSVGElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    onChange(dialAngle(e.clientX - (r.left + r.width / 2), e.clientY - (r.top + r.height / 2)));
  };
  return (
    <Row label={label}>
      <svg
        width={28}
        height={28}
        viewBox="-14 -14 28 28"
        className="cursor-pointer"
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture?.(e.pointerId);
          setFrom(e);
        }}
        onPointerMove={(e) => e.buttons & 1 && setFrom(e)}
      >
        <circle r={11} fill="none" stroke={amber ? AMBER : "#6b7280"} />
        {[0, 90, 180, 270].map((t) => (
          <line key={t} x1={0} y1={-11} x2={0} y2={-9} stroke="#6b7280" transform={`rotate(${t})`} />
        ))}
        <line x1={0} y1={0} x2={Math.sin(a) * 10} y2={-Math.cos(a) * 10} stroke={amber ? AMBER : "#f0f0f0"} strokeWidth={1.5} />
      </svg>
      <span className="flex-1" />
      <NumberBox label={label} value={value} amber={amber} onChange={onChange} />
      <span>°</span>
    </Row>
  );
}

export function RangeSlider({ label, start, end, max, onChange }: {
  label: string; start: number; end: number; max: number; onChange(r: Range): void;
}) {
  const m = Math.max(1, max);
  const r = { start, end };
  const drag = (e: React.PointerEvent<HTMLDivElement>, handle?: "start" | "end") => {
    const box = e.currentTarget.getBoundingClientRect();
    const v = rangeValueAt((e.clientX - box.left) / Math.max(1, box.width), m);
    onChange(dragRange(r, handle ?? nearerHandle(r, v), v));
  };
  const [handle, setHandle] = useState<"start" | "end" | null>(null);
  const pct = (v: number) => `${(Math.max(0, Math.min(m, v)) / m) * 100}%`;
  return (
    <Row label={label}>
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="text-[10px] text-gray-500">max {m}</span>
        <div className="flex items-center gap-1">
          <NumberBox label={`${label} start`} width={40} value={start} onChange={(v) => onChange(typedRange(r, "start", v, m))} />
          <div
            className="relative h-3 flex-1 rounded bg-gray-800"
            onPointerDown={(e) => {
              e.currentTarget.setPointerCapture?.(e.pointerId);
              const box = e.currentTarget.getBoundingClientRect();
              const h = nearerHandle(r, rangeValueAt((e.clientX - box.left) / Math.max(1, box.width), m));
              setHandle(h);
              drag(e, h);
            }}
            onPointerMove={(e) => handle && drag(e, handle)}
            onPointerUp={() => setHandle(null)}
          >
            <div className="absolute inset-y-0 bg-red-500/40" style={{ left: pct(start), width: `calc(${pct(end)} - ${pct(start)})` }} />
            <div className="absolute inset-y-0 w-1 bg-white" style={{ left: pct(start) }} />
            <div className="absolute inset-y-0 w-1 bg-white" style={{ left: pct(end) }} />
          </div>
          <NumberBox label={`${label} end`} width={40} value={end} onChange={(v) => onChange(typedRange(r, "end", v, m))} />
        </div>
      </div>
    </Row>
  );
}

export function InheritedSpeedControl({ value, onChange }: { value: number; onChange(v: number): void }) {
  const lit = (on: boolean) => `rounded border px-1 ${on ? "border-cyan-400 text-cyan-300" : "border-gray-700 text-gray-500"}`;
  return (
    <Row label="Inh. Spd">
      <button type="button" title="Full velocity inheritance (+)" className={lit(value >= 0)} onClick={() => onChange(inheritedPlus(value))}>+</button>
      <button type="button" title="Directional only (-)" className={lit(value < 0)} onClick={() => onChange(inheritedMinus(value))}>-</button>
      <Track label="Inh. Spd" position={Math.round(inheritedKnob(value) * INHERITED_MAX)} max={INHERITED_MAX} step={10} onMove={(p) => onChange(inheritedFromSlider(value, p))} />
      <NumberBox label="Inh. Spd" value={value} onChange={onChange} />
    </Row>
  );
}

const GRADIENTS: Record<string, string> = {
  Hue: "linear-gradient(to right, red, yellow, lime, cyan, blue, magenta, red)",
  Saturation: "linear-gradient(to right, #808080, #ff0000)",
  Value: "linear-gradient(to right, #000000, #ffffff)",
};

export function ColourAdjustSlider({ label, value, onChange }: { label: string; value: number; onChange(v: number): void }) {
  return (
    <Row label={label}>
      <Track label={label} position={Math.max(-128, Math.min(127, value)) + 128} max={255} background={GRADIENTS[label]} onMove={(p) => onChange(p - 128)} />
      <span className="w-8 text-right">{value}</span>
      {value !== 0 ? (
        <button type="button" title="Reset to 0" className="px-1 text-gray-400 hover:text-white" onClick={() => onChange(0)}>×</button>
      ) : (
        <span className="w-4" />
      )}
    </Row>
  );
}

const LIGHT_BANDS = "linear-gradient(to right, #fff, #111 25%, #f00 25%, #110000 50%, #0f0 50%, #001100 75%, #00f 75%, #000011)";

export function LightSlider({ value, onChange }: { value: number; onChange(v: number): void }) {
  return (
    <Row label="Light">
      <Track label="Light" position={lightKnob(value)} max={LIGHT_MAX} background={LIGHT_BANDS} onMove={onChange} />
      <span data-testid="light-text" className="w-20 text-right">{lightText(value)}</span>
    </Row>
  );
}

export function SectionHeading({ children, accent = "red" }: { children: ReactNode; accent?: "red" | "amber" | "grey" }) {
  const colour = { red: "#f87171", amber: AMBER, grey: "#9ca3af" }[accent];
  return (
    <div className="mt-2 border-t border-gray-700 pt-1 text-[10px] font-bold uppercase tracking-wide" style={{ color: colour }}>
      {children}
    </div>
  );
}
