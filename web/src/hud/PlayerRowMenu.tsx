// The player list's row menu: entries with their picking letter underlined (the letter picks
// them), "Mark" opening the shape and colour choices, Escape closing.
import { useEffect, useState } from "react";
import { MARK_COLORS } from "../stores/inventoryStore";
import { entryForKey, MARK_COLOUR_NAMES, MARK_SHAPES, type PlayerRowAction, type PlayerRowMenuEntry } from "./playerRowMenu";

export interface PlayerRowMenuProps {
  entries: PlayerRowMenuEntry[];
  x: number;
  y: number;
  onPick(action: Exclude<PlayerRowAction, "mark">): void;
  onMark(style: { shape?: string; color?: string }): void;
  onClose(): void;
}

function Underlined({ entry }: { entry: PlayerRowMenuEntry }) {
  const i = entry.accelerator;
  if (i < 0) return <>{entry.text}</>;
  return (
    <>
      {entry.text.slice(0, i)}
      <u>{entry.text[i]}</u>
      {entry.text.slice(i + 1)}
    </>
  );
}

export function PlayerRowMenu(p: PlayerRowMenuProps) {
  const [marking, setMarking] = useState(false);
  const pick = (entry: PlayerRowMenuEntry) => {
    if (entry.action === "mark") return setMarking(true);
    p.onPick(entry.action);
    p.onClose();
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        p.onClose();
        return;
      }
      const entry = marking ? null : entryForKey(p.entries, e.key);
      if (!entry) return;
      e.preventDefault();
      e.stopPropagation();
      pick(entry);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });
  return (
    <div data-ui-panel data-testid="player-row-menu" className="fixed z-50 flex min-w-36 flex-col rounded border border-gray-600 bg-gray-950 py-0.5 text-xs text-gray-100" style={{ left: p.x, top: p.y }} onMouseLeave={p.onClose}>
      {!marking &&
        p.entries.map((entry) => (
          <button key={entry.action} type="button" className="px-2 py-0.5 text-left hover:bg-gray-800" onClick={() => pick(entry)}>
            <Underlined entry={entry} />
          </button>
        ))}
      {marking && (
        <div data-testid="mark-choices" className="flex flex-col gap-1 px-2 py-1">
          <div className="flex flex-wrap gap-1">
            {MARK_SHAPES.map((shape) => (
              <button key={shape} type="button" className="rounded bg-gray-800 px-1 hover:bg-gray-700" onClick={() => p.onMark({ shape })}>
                {shape}
              </button>
            ))}
          </div>
          <div className="flex flex-wrap gap-1">
            {MARK_COLOUR_NAMES.map((color) => (
              <button key={color} type="button" title={color} aria-label={color} className="h-4 w-4 rounded border border-gray-600" style={{ background: MARK_COLORS[color] }} onClick={() => {
                p.onMark({ color });
                p.onClose();
              }} />
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
