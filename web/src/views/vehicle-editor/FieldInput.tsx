// One vehicle field's input, by its kind: number, weight, percentage, colour, choice, toggle,
// item or vehicle picker, text or skill logic.
import { useEffect, useState } from "react";
import type { FieldDef } from "./vehicleSections";
import { colourFromPicker, parseWholeNumber, percentShown, radarSwatch, weightShown, weightStored } from "./vehicleFields";

export interface NamedId {
  id: number;
  name: string;
}

export interface FieldContext {
  items: NamedId[] | null;
  vehicles: NamedId[];
  dependents: NamedId[];
  openLogic(value: string, apply: (logic: string) => void): void;
}

/** A text box over an integer: typing commits each whole number; other text leaves the field as it was. */
export function WholeNumberInput(props: { value: number; onChange(v: number): void; shown?: (v: number) => string; stored?: (typed: number) => number; blurred?: (v: number) => string; testId?: string }) {
  const shown = props.shown ?? String;
  const [focused, setFocused] = useState(false);
  const [text, setText] = useState(shown(props.value));
  useEffect(() => {
    if (!focused) setText(shown(props.value));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.value, focused]);
  return (
    <input
      className="input-neon w-24"
      data-testid={props.testId}
      value={!focused && props.blurred ? props.blurred(props.value) : text}
      onFocus={() => {
        setFocused(true);
        setText(shown(props.value));
      }}
      onBlur={() => setFocused(false)}
      onChange={(e) => {
        setText(e.target.value);
        const typed = parseWholeNumber(e.target.value);
        if (typed !== undefined) props.onChange(props.stored ? props.stored(typed) : typed);
      }}
    />
  );
}

export function NamePicker(props: { value: number; options: NamedId[] | null; none: string; onChange(v: number): void }) {
  if (!props.options) return <span className="text-gray-500">no .itm</span>;
  const known = props.options.some((o) => o.id === props.value);
  return (
    <select className="input-neon max-w-56" value={props.value} onChange={(e) => props.onChange(Number(e.target.value))}>
      <option value={0}>{props.none}</option>
      {!known && props.value !== 0 && <option value={props.value}>#{props.value}</option>}
      {props.options.map((o) => (
        <option key={o.id} value={o.id}>{o.name} [{o.id}]</option>
      ))}
    </select>
  );
}

export function FieldInput({ def, value, onChange, context }: { def: FieldDef; value: unknown; onChange(v: unknown): void; context: FieldContext }) {
  const num = typeof value === "number" ? value : Number(value) || 0;
  const testId = `field-${def.field}`;
  switch (def.type.kind) {
    case "number":
      return <WholeNumberInput testId={testId} value={num} onChange={onChange} />;
    case "weight":
      return <WholeNumberInput testId={testId} value={num} onChange={onChange} shown={(v) => String(weightShown(v))} stored={weightStored} />;
    case "percent":
      return <WholeNumberInput testId={testId} value={num} onChange={onChange} blurred={percentShown} />;
    case "colour": {
      const swatch = radarSwatch(num);
      return (
        <span className="flex items-center gap-1">
          <WholeNumberInput testId={testId} value={num} onChange={onChange} />
          {swatch ? (
            <input type="color" value={swatch} onChange={(e) => onChange(colourFromPicker(e.target.value))} />
          ) : (
            <span title="Default (cfg)">-</span>
          )}
        </span>
      );
    }
    case "named": {
      const names = def.type.names;
      return <WholeNumberInput testId={testId} value={num} onChange={onChange} blurred={(v) => names.find(([n]) => n === v)?.[1] ?? String(v)} />;
    }
    case "choice":
      return (
        <select className="input-neon" data-testid={testId} value={num} onChange={(e) => onChange(Number(e.target.value))}>
          {!def.type.options.some(([v]) => v === num) && <option value={num}>{num}</option>}
          {def.type.options.map(([v, label]) => <option key={v} value={v}>{label}</option>)}
        </select>
      );
    case "toggle":
      return (
        <button className={value ? "btn-neon" : "btn-neon-magenta"} data-testid={testId} onClick={() => onChange(!value)}>
          {value ? "Yes" : "No"}
        </button>
      );
    case "item":
      return <NamePicker value={num} options={context.items} none="* None" onChange={onChange} />;
    case "vehicle":
      return <NamePicker value={num} options={context.vehicles} none="* None" onChange={onChange} />;
    case "textarea":
      return <textarea className="input-neon w-full" rows={3} data-testid={testId} value={String(value ?? "")} onChange={(e) => onChange(e.target.value)} />;
    case "logic":
      return (
        <span className="flex items-center gap-1">
          <input className="input-neon w-40 font-mono" data-testid={testId} value={String(value ?? "")} onChange={(e) => onChange(e.target.value)} />
          <button className="btn-neon" title="Open the skill logic editor" onClick={() => context.openLogic(String(value ?? ""), onChange)}>…</button>
        </span>
      );
    default:
      return <input className="input-neon w-56" data-testid={testId} value={String(value ?? "")} onChange={(e) => onChange(e.target.value)} />;
  }
}
