// The reference-sheet dialog of the library preview: a combined context sheet, a frame
// reference sheet or a custom sheet of frames picked from any sprite of the archive, sent as
// context or as the main image.

import { useEffect, useMemo, useRef, useState } from "react";
import type { ZpkSprite } from "../../formats/zpk";
import { desktopBackend } from "../../ipc/desktopBackend";
import {
  buildCombinedSheet,
  customFrameSheet,
  frameReferenceSheet,
  frameThumbnails,
  loadArchiveSprite,
  sendSheet,
  visibleProgress,
  type SheetResult,
} from "./aiSheetBuilder";
import { defaultFrameGrid, dropSpritePicks, pickAllFrames, pickClick, type PickedFrame } from "./aiSheets";

type Mode = "combined" | "frames" | "custom";

interface Props {
  bloPath: string;
  entryName: string;
  sprite: ZpkSprite;
  frameIndex: number;
  progress: (text: string) => void;
  onClose: () => void;
}

const MODES: Array<[Mode, string]> = [
  ["combined", "Combined Context"],
  ["frames", "Frame Reference Sheet"],
  ["custom", "Custom Picker"],
];

export function SheetDialog(props: Props) {
  const { bloPath, entryName, sprite, frameIndex, progress } = props;
  const initial = defaultFrameGrid(sprite.frames.length);
  const [mode, setMode] = useState<Mode>("combined");
  const [columns, setColumns] = useState(initial.columns);
  const [rows, setRows] = useState(initial.rows);
  const [asMain, setAsMain] = useState(false);
  const [sheet, setSheet] = useState<SheetResult | null>(null);
  const [picks, setPicks] = useState<PickedFrame[]>([]);
  const [layout, setLayout] = useState<"pack" | "grid">("pack");
  const [autoGrid, setAutoGrid] = useState(true);
  const [customColumns, setCustomColumns] = useState(4);
  const [customRows, setCustomRows] = useState(4);

  useEffect(() => {
    let stale = false;
    const report = visibleProgress((text) => !stale && progress(text));
    const build = async (): Promise<SheetResult | null> => {
      if (mode === "combined") return buildCombinedSheet(bloPath, entryName, sprite, frameIndex, report);
      if (mode === "frames") {
        await report("Creating frame reference sheet...");
        return frameReferenceSheet(sprite, Math.max(1, columns), Math.max(1, rows));
      }
      return customFrameSheet(picks, { layout, autoGrid, columns: customColumns, rows: customRows }, loadSprite(bloPath, entryName, sprite), report);
    };
    build().then(
      (built) => !stale && setSheet(built),
      (err) => {
        console.error("[AISheets] sheet failed:", err);
        if (!stale) setSheet(null);
      },
    ).finally(() => !stale && progress(""));
    return () => {
      stale = true;
    };
  }, [mode, columns, rows, picks, layout, autoGrid, customColumns, customRows, bloPath, entryName, sprite, frameIndex, progress]);

  return (
    <div role="dialog" aria-label="Reference sheet" className="card-neon flex flex-col gap-2 p-3 text-sm">
      <div className="flex gap-2">
        {MODES.map(([id, label]) => (
          <button key={id} type="button" className={mode === id ? "btn-neon-magenta" : "btn-neon"} onClick={() => setMode(id)}>
            {label}
          </button>
        ))}
      </div>
      {mode === "combined" && <p className="text-xs text-gray-400">Large target sprite on left + grid of frames/siblings on right.</p>}
      {mode === "frames" && (
        <div className="flex gap-2">
          <label>Columns <input className="input-neon w-16" type="number" min={1} value={columns} onChange={(e) => setColumns(Number(e.target.value))} /></label>
          <label>Rows <input className="input-neon w-16" type="number" min={1} value={rows} onChange={(e) => setRows(Number(e.target.value))} /></label>
        </div>
      )}
      {mode === "custom" && (
        <>
          <CustomPicker bloPath={bloPath} current={{ entryName, sprite }} picks={picks} setPicks={setPicks} />
          <div className="flex flex-wrap items-center gap-2">
            <label>
              Layout{" "}
              <select className="input-neon" value={layout} onChange={(e) => setLayout(e.target.value as "pack" | "grid")}>
                <option value="pack">Pack (max res)</option>
                <option value="grid">Grid</option>
              </select>
            </label>
            {layout === "grid" && (
              <>
                <label><input type="checkbox" checked={autoGrid} onChange={(e) => setAutoGrid(e.target.checked)} /> Auto grid</label>
                {!autoGrid && (
                  <>
                    <label>Columns <input className="input-neon w-16" type="number" min={1} value={customColumns} onChange={(e) => setCustomColumns(Number(e.target.value))} /></label>
                    <label>Rows <input className="input-neon w-16" type="number" min={1} value={customRows} onChange={(e) => setCustomRows(Number(e.target.value))} /></label>
                  </>
                )}
              </>
            )}
          </div>
        </>
      )}
      {sheet ? (
        <img src={sheet.dataUrl} alt="sheet preview" data-testid="sheet-preview" data-width={sheet.width} data-count={sheet.spriteCount} className="max-h-64 object-contain" />
      ) : mode !== "custom" ? (
        <p className="text-gray-500">Not enough frames for a sheet.</p>
      ) : null}
      <label><input type="checkbox" checked={asMain} onChange={(e) => setAsMain(e.target.checked)} /> Send sheet as main image</label>
      <div className="flex gap-2">
        <button type="button" className="btn-neon" disabled={!sheet} onClick={() => sheet && sendSheet(bloPath, entryName, sprite, frameIndex, sheet, asMain)}>
          Send to AI Upscaler
        </button>
        <button type="button" className="btn-neon" onClick={props.onClose}>Close</button>
      </div>
    </div>
  );
}

// Parsed sprites of the picker, kept while the page lives; the previewed sprite needs no reading.
const pickerSprites = new Map<string, Promise<ZpkSprite>>();

function loadSprite(currentBlo: string, currentEntry: string, current: ZpkSprite) {
  return (bloPath: string, zpkName: string): Promise<ZpkSprite> => {
    if (bloPath === currentBlo && zpkName === currentEntry) return Promise.resolve(current);
    const key = `${bloPath}\u0000${zpkName}`;
    let loading = pickerSprites.get(key);
    if (!loading) {
      loading = loadArchiveSprite(bloPath, zpkName);
      loading.catch(() => pickerSprites.delete(key));
      if (pickerSprites.size > 40) pickerSprites.clear();
      pickerSprites.set(key, loading);
    }
    return loading;
  };
}

function CustomPicker(props: {
  bloPath: string;
  current: { entryName: string; sprite: ZpkSprite };
  picks: PickedFrame[];
  setPicks: (picks: PickedFrame[]) => void;
}) {
  const { bloPath, current, picks, setPicks } = props;
  const [entries, setEntries] = useState<string[] | null>(null);
  const [browsed, setBrowsed] = useState<{ name: string; sprite: ZpkSprite } | null>(null);
  const [browseError, setBrowseError] = useState<string | null>(null);
  const anchor = useRef<PickedFrame | null>(null);
  const load = useMemo(() => loadSprite(bloPath, current.entryName, current.sprite), [bloPath, current]);

  useEffect(() => {
    let stale = false;
    desktopBackend.readAllBloContents([bloPath]).then(
      ([listing]) => !stale && setEntries((listing?.entries ?? []).map((e) => e.name).filter((n) => /\.zpk$/i.test(n))),
      (err) => {
        console.error("[AISheets] archive listing failed:", err);
        if (!stale) setEntries([]);
      },
    );
    return () => {
      stale = true;
    };
  }, [bloPath]);

  const browse = (name: string) => {
    setBrowseError(null);
    load(bloPath, name).then(
      (sprite) => setBrowsed({ name, sprite }),
      (err) => setBrowseError(`Failed to load ${name}: ${err instanceof Error ? err.message : String(err)}`),
    );
  };
  const thumbs = useMemo(() => (browsed ? frameThumbnails(browsed.sprite) : []), [browsed]);
  const isPicked = (i: number) => picks.some((p) => p.bloPath === bloPath && p.zpkName === browsed?.name && p.frameIndex === i);

  return (
    <div className="grid grid-cols-[10rem_1fr_12rem] gap-2" data-testid="custom-picker">
      <div className="max-h-64 overflow-auto">
        {(entries ?? []).map((name) => (
          <button key={name} type="button" className={browsed?.name === name ? "btn-neon-magenta block w-full truncate text-left" : "btn-neon block w-full truncate text-left"} onClick={() => browse(name)}>
            {name}
          </button>
        ))}
      </div>
      <div className="max-h-64 overflow-auto">
        {browseError && <p className="text-red-400">{browseError}</p>}
        {!browsed ? (
          <p className="text-gray-400">Pick a ZPK from the left to browse frames</p>
        ) : (
          <>
            <div className="mb-1 flex items-center gap-2 text-xs">
              <span className="text-gray-400">Shift-click=range</span>
              <button type="button" className="btn-neon px-2" onClick={() => setPicks(pickAllFrames(picks, bloPath, browsed.name, browsed.sprite.frames.length))}>Select all</button>
              <button type="button" className="btn-neon px-2" onClick={() => setPicks(dropSpritePicks(picks, bloPath, browsed.name))}>Deselect</button>
            </div>
            <div className="flex flex-wrap gap-1">
              {thumbs.map((url, i) => (
                <button
                  key={i}
                  type="button"
                  title={`${browsed.name} #${i}`}
                  data-frame={i}
                  data-picked={isPicked(i) ? "true" : "false"}
                  className={isPicked(i) ? "border-2 border-fuchsia-400 bg-black p-0.5" : "border-2 border-transparent bg-black p-0.5"}
                  onClick={(e) => {
                    const frame = { bloPath, zpkName: browsed.name, frameIndex: i };
                    setPicks(pickClick(picks, frame, anchor.current, e.shiftKey));
                    anchor.current = frame;
                  }}
                >
                  {url ? <img src={url} alt="" className="h-10 w-10 object-contain" style={{ imageRendering: "pixelated" }} /> : <span className="block h-10 w-10" />}
                </button>
              ))}
            </div>
          </>
        )}
      </div>
      <div className="max-h-64 overflow-auto" data-testid="picked-frames">
        <div className="flex items-center gap-2">
          <span className="font-semibold">Selected Frames</span>
          <span className="text-gray-400">({picks.length})</span>
          <button type="button" className="btn-neon ml-auto px-2 text-xs" onClick={() => setPicks([])}>Clear all</button>
        </div>
        {picks.length === 0 ? (
          <p className="text-xs text-gray-400">
            No frames picked yet.
            <br />
            Click thumbnails to build the sheet.
          </p>
        ) : (
          <ul className="text-xs">
            {picks.map((p) => (
              <li key={`${p.zpkName}#${p.frameIndex}`}>
                {p.zpkName} #{p.frameIndex}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
