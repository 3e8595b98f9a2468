// Small controls of the properties window: a collapsible section that remembers its state,
// sliders that preview while dragged and record one undo entry when released, and number fields.
import { useRef, useState, type ReactNode } from "react";
import { beginLiveEdit, type EditorStores, type LiveEdit } from "./editActions";
import type { EditorObject } from "./model";

export function Section(props: { title: string; storageKey: string; badge?: ReactNode; children: ReactNode }) {
  const key = `collapsible-${props.storageKey}`;
  const [open, setOpen] = useState(() => localStorage.getItem(key) !== "false");
  const toggle = () => {
    try {
      localStorage.setItem(key, String(!open));
    } catch (err) {
      console.error("[MapEditor] could not store a section's state:", err);
    }
    setOpen(!open);
  };
  return (
    <div className="border-t border-gray-700 py-1" data-section={props.storageKey}>
      <button type="button" className="w-full text-left font-semibold" onClick={toggle}>
        {open ? "▼" : "▶"} {props.title} {props.badge}
      </button>
      {open && <div className="mt-1 flex flex-col gap-1">{props.children}</div>}
    </div>
  );
}

interface SliderProps {
  label: string;
  min: number;
  max: number;
  step: number;
  value: number;
  format?: (value: number) => string;
}

/** A plain slider: `onChange` on every step, `onCommit` once when released. */
export function Slider(props: SliderProps & { onChange: (value: number) => void; onCommit?: () => void; title?: string }) {
  const shown = props.format ? props.format(props.value) : String(Math.round(props.value * 100) / 100);
  return (
    <label className="flex items-center gap-2" title={props.title}>
      <span className="w-14 shrink-0">{props.label}</span>
      <input
        type="range"
        aria-label={props.label}
        min={props.min}
        max={props.max}
        step={props.step}
        value={props.value}
        onChange={(e) => props.onChange(Number(e.target.value))}
        onPointerUp={props.onCommit}
        onKeyUp={props.onCommit}
        onBlur={props.onCommit}
        className="min-w-0 flex-1"
      />
      <span className="w-12 shrink-0 text-right">{shown}</span>
    </label>
  );
}

/** A slider over the selection: the model follows while it moves, one undo entry on release. */
export function EditSlider(props: SliderProps & { stores: EditorStores; fields: (value: number) => Partial<EditorObject> }) {
  const session = useRef<LiveEdit | null>(null);
  const change = (value: number) => {
    session.current ??= beginLiveEdit(props.stores);
    session.current.preview(props.fields(value));
  };
  const commit = () => {
    session.current?.commit();
    session.current = null;
  };
  return <Slider {...props} onChange={change} onCommit={commit} />;
}

/** A number field that applies a parsed value on Enter or when it loses the focus. */
export function NumberField(props: { label: string; value: number; onApply: (text: string) => void; width?: string }) {
  const [text, setText] = useState<string | null>(null);
  const apply = () => {
    if (text !== null) props.onApply(text);
    setText(null);
  };
  return (
    <label className="flex items-center gap-1">
      <span>{props.label}</span>
      <input
        aria-label={props.label}
        className={`${props.width ?? "w-16"} bg-gray-800 px-1`}
        value={text ?? String(props.value)}
        onChange={(e) => setText(e.target.value)}
        onBlur={apply}
        onKeyDown={(e) => e.key === "Enter" && apply()}
      />
    </label>
  );
}
