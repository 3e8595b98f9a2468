// Search pickers: closed they show the value; open, a search box with a drop-down of matches.
import { useEffect, useRef, useState } from "react";
import { itemLabel, itemPickerRows, matchingOptions } from "./widgetRules";

interface Option {
  key: string;
  label: string;
}

function Picker({ shown, grey, options, minWidth, onChoose, label }: {
  shown: string; grey: boolean; options: (search: string) => Option[]; minWidth: number; onChoose(key: string): void; label: string;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const close = () => {
    setOpen(false);
    setSearch("");
  };
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => box.current && !box.current.contains(e.target as Node) && close();
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [open]);
  if (!open) {
    return (
      <button type="button" aria-label={label} className="min-w-0 flex-1 truncate rounded border border-gray-700 bg-gray-900 px-1 text-left" style={{ color: grey ? "#6b7280" : undefined }} onClick={() => setOpen(true)}>
        {shown}
      </button>
    );
  }
  const shownOptions = options(search);
  const choose = (key: string) => {
    onChoose(key);
    close();
  };
  return (
    <div ref={box} className="relative min-w-0 flex-1" data-ui-panel>
      <input
        autoFocus
        aria-label={label}
        className="w-full rounded border border-cyan-500 bg-gray-900 px-1"
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter" && shownOptions[0]) choose(shownOptions[0].key);
          else if (e.key === "Escape") close();
        }}
      />
      <div data-ui-panel className="absolute left-0 top-full z-50 overflow-y-auto rounded border border-gray-700 bg-gray-950" style={{ minWidth, maxHeight: 220 }}>
        {shownOptions.map((o) => (
          <div key={o.key} role="option" aria-selected={false} className="cursor-pointer truncate px-1 hover:bg-gray-800" onClick={() => choose(o.key)}>
            {o.label}
          </div>
        ))}
        {search && shownOptions.length === 0 && <div className="px-1 text-gray-500">No matches</div>}
      </div>
    </div>
  );
}

export function SearchPicker({ label, value, options, noneLabel = "* None", onChange }: {
  label: string; value: string; options: readonly string[]; noneLabel?: string; onChange(v: string): void;
}) {
  return (
    <Picker
      label={label}
      shown={value || noneLabel}
      grey={!value}
      minWidth={200}
      options={(s) => matchingOptions(options, s).map((o) => ({ key: o, label: o }))}
      onChoose={onChange}
    />
  );
}

export function ItemPicker({ label, value, names, noneLabel = "* None", onChange }: {
  label: string; value: number; names: ReadonlyMap<number, string>; noneLabel?: string; onChange(id: number): void;
}) {
  return (
    <Picker
      label={label}
      shown={itemLabel(names, value, noneLabel)}
      grey={value === 0}
      minWidth={220}
      options={(s) => itemPickerRows(names, noneLabel, s).map((r) => ({ key: String(r.id), label: r.name }))}
      onChoose={(k) => onChange(Number(k))}
    />
  );
}
