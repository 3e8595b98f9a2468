// The reference-sheet dialog of the library preview: a combined context sheet or a frame
// reference sheet, sent as context or as the main image.

import { useMemo, useState } from "react";
import type { ZpkSprite } from "../../formats/zpk";
import { combinedContextSheet, frameReferenceSheet, sendSheet } from "./aiSheetBuilder";
import { defaultFrameGrid } from "./aiSheets";

export function SheetDialog(props: { bloPath: string; entryName: string; sprite: ZpkSprite; onClose: () => void }) {
  const initial = defaultFrameGrid(props.sprite.frames.length);
  const [mode, setMode] = useState<"combined" | "frames">("combined");
  const [columns, setColumns] = useState(initial.columns);
  const [rows, setRows] = useState(initial.rows);
  const [asMain, setAsMain] = useState(false);
  const sheet = useMemo(
    () => (mode === "combined" ? combinedContextSheet(props.sprite, 0) : frameReferenceSheet(props.sprite, Math.max(1, columns), Math.max(1, rows))),
    [mode, columns, rows, props.sprite],
  );
  return (
    <div role="dialog" aria-label="Reference sheet" className="card-neon flex flex-col gap-2 p-3 text-sm">
      <div className="flex gap-2">
        <button type="button" className={mode === "combined" ? "btn-neon-magenta" : "btn-neon"} onClick={() => setMode("combined")}>Combined Context</button>
        <button type="button" className={mode === "frames" ? "btn-neon-magenta" : "btn-neon"} onClick={() => setMode("frames")}>Frame Reference Sheet</button>
      </div>
      {mode === "combined" ? (
        <p className="text-xs text-gray-400">Large target sprite on left + grid of frames/siblings on right.</p>
      ) : (
        <div className="flex gap-2">
          <label>Columns <input className="input-neon w-16" type="number" min={1} value={columns} onChange={(e) => setColumns(Number(e.target.value))} /></label>
          <label>Rows <input className="input-neon w-16" type="number" min={1} value={rows} onChange={(e) => setRows(Number(e.target.value))} /></label>
        </div>
      )}
      {sheet ? <img src={sheet.dataUrl} alt="sheet preview" className="max-h-64 object-contain" /> : <p className="text-gray-500">Not enough frames for a sheet.</p>}
      <label><input type="checkbox" checked={asMain} onChange={(e) => setAsMain(e.target.checked)} /> Send sheet as main image</label>
      <div className="flex gap-2">
        <button type="button" className="btn-neon" disabled={!sheet} onClick={() => sheet && sendSheet(props.bloPath, props.entryName, props.sprite, sheet, asMain)}>Send to AI Upscaler</button>
        <button type="button" className="btn-neon" onClick={props.onClose}>Close</button>
      </div>
    </div>
  );
}
