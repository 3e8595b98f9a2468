// An event string edited as chips (or as raw text), with a command menu for picked entries.
import { useMemo, useState } from "react";
import type { NamedId } from "./FieldInput";
import { chipColour, EVENT_COMMANDS, parseEventString, withEntry, withoutEntry, withTypedEntries } from "./eventStrings";

type Command = (typeof EVENT_COMMANDS)[number];

export function EventStringEditor(props: { label: string; value: string; onChange(v: string): void; items: NamedId[]; skills: NamedId[]; testId?: string }) {
  const [raw, setRaw] = useState(false);
  const [typed, setTyped] = useState("");
  const [menu, setMenu] = useState(false);
  const [command, setCommand] = useState<Command | null>(null);
  const [filter, setFilter] = useState("");
  const [argument, setArgument] = useState("");
  const [copied, setCopied] = useState(false);
  const entries = parseEventString(props.value);

  const names = command?.takes === "item" ? props.items : command?.takes === "skill" ? props.skills : null;
  const listed = useMemo(
    () => (names ?? []).filter((n) => n.name.toLowerCase().includes(filter.toLowerCase())).sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: "base" })),
    [names, filter],
  );
  const commitTyped = () => {
    if (typed.trim() === "") return;
    props.onChange(withTypedEntries(props.value, typed));
    setTyped("");
  };
  const add = (value: string) => {
    if (!command || value.trim() === "") return;
    props.onChange(withEntry(props.value, command.command, value.trim()));
    setCommand(null);
    setMenu(false);
    setArgument("");
    setFilter("");
  };
  const cancel = () => {
    setCommand(null);
    setMenu(false);
  };

  return (
    <div className="mb-2" data-testid={props.testId}>
      <div className="flex items-center gap-2">
        <span className="w-32 text-gray-400">{props.label}</span>
        <button className="btn-neon text-xs" onClick={() => setRaw(!raw)}>{raw ? "Show chips" : "Show raw text"}</button>
        <button
          className="btn-neon text-xs"
          onClick={() => {
            void navigator.clipboard?.writeText(props.value).catch(() => {});
            setCopied(true);
            setTimeout(() => setCopied(false), 1500);
          }}
        >
          {copied ? "✓" : "Copy raw text"}
        </button>
      </div>
      {raw ? (
        <input className="input-neon mt-1 w-full font-mono" placeholder="event1=value1,event2=value2,..." value={props.value} onChange={(e) => props.onChange(e.target.value)} />
      ) : (
        <div className="mt-1 flex flex-wrap items-center gap-1">
          {entries.map((entry, i) => (
            <span key={`${i}-${entry.text}`} className="rounded px-2 py-0.5 text-xs text-black" style={{ background: chipColour(entry.command) }} data-chip={entry.command}>
              {entry.text}
              <button className="ml-1" title="Remove" onClick={() => props.onChange(withoutEntry(props.value, i))}>×</button>
            </span>
          ))}
          <input
            className="input-neon w-56 text-xs"
            placeholder={entries.length === 0 ? "Type command=value, press Enter..." : ""}
            value={typed}
            onChange={(e) => {
              if (e.target.value.endsWith(",")) {
                props.onChange(withTypedEntries(props.value, e.target.value));
                setTyped("");
              } else setTyped(e.target.value);
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") commitTyped();
              else if (e.key === "Backspace" && typed === "" && entries.length > 0) props.onChange(withoutEntry(props.value, entries.length - 1));
            }}
            onBlur={commitTyped}
          />
          <button className="btn-neon text-xs" title="Add event" onClick={() => setMenu(!menu)}>+</button>
        </div>
      )}
      {menu && !command && (
        <div className="card-neon mt-1 flex flex-wrap gap-1 p-1">
          {EVENT_COMMANDS.map((c) => (
            <button key={c.command} className="btn-neon text-xs" onClick={() => setCommand(c)}>{c.label}</button>
          ))}
        </div>
      )}
      {command && (
        <div className="card-neon mt-1 p-2" onKeyDown={(e) => e.key === "Escape" && cancel()}>
          <div className="mb-1 text-xs text-gray-400">{command.label} ({command.takes})</div>
          {names ? (
            <>
              <input className="input-neon mb-1 w-full text-xs" placeholder="Filter..." value={filter} autoFocus onChange={(e) => setFilter(e.target.value)} />
              <div className="max-h-40 overflow-auto">
                {listed.length === 0 && <div className="text-xs text-gray-500">No matches</div>}
                {listed.map((n) => (
                  <button key={n.id} className="block w-full text-left text-xs hover:text-cyan-300" onClick={() => add(String(n.id))}>{n.name} [{n.id}]</button>
                ))}
              </div>
            </>
          ) : (
            <span className="flex gap-1">
              <input className="input-neon text-xs" value={argument} autoFocus onChange={(e) => setArgument(e.target.value)} onKeyDown={(e) => e.key === "Enter" && add(argument)} />
              <button className="btn-neon text-xs" onClick={() => add(argument)}>Add</button>
            </span>
          )}
        </div>
      )}
    </div>
  );
}
