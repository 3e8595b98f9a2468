// The selected entry: a sprite in the player, a sound in the audio player, with export.
import { useEffect, useMemo, useState } from "react";
import { extractBloEntryChecked } from "../../services/fileAccess";
import { useAppStore } from "../../stores/useAppStore";
import { AudioPlayer } from "./AudioPlayer";
import { exportEntryWithDialog, exportFailureText } from "./entryExport";
import { libraryStore, useLibraryStore } from "./libraryInstance";
import { thumbnailKey } from "./libraryModel";
import { EntryBytesCache, parseSpriteForDisplay } from "./spriteParse";
import { SpriteRenderer } from "./SpriteRenderer";
import { sendToUpscaler, sendVehicleSheet, visibleProgress } from "./aiSheetBuilder";
import { vehicleSheetDefaults } from "./aiSheets";
import { SheetDialog } from "./SheetDialog";

const previewCache = new EntryBytesCache(30);

const BACKGROUNDS: [string, string][] = [
  ["checkerboard", "Checkerboard"],
  ["#000000", "Black"],
  ["#ffffff", "White"],
  ["#ff00ff", "Magenta"],
];

export function PreviewPanel() {
  const selected = useLibraryStore((s) => s.selectedItem);
  const autoPlay = useLibraryStore((s) => s.autoPlayAudio);
  const background = useLibraryStore((s) => s.previewBackground);
  // Bytes and failures carry the key they belong to, so a new selection never shows the last one's.
  // The dialog keeps the frame that was on show when it opened, while the player runs on.
  const [sheetDialog, setSheetDialog] = useState<number | null>(null);
  const [frameIndex, setFrameIndex] = useState(0);
  const [aiStatus, setAiStatus] = useState("");
  const [loaded, setLoaded] = useState<{ key: string; bytes: Uint8Array | null; failed: boolean } | null>(null);
  const selectedKey = selected.bloPath && selected.entryName ? thumbnailKey(selected.bloPath, selected.entryName) : null;

  useEffect(() => {
    const { bloPath, entryName } = selected;
    if (!bloPath || !entryName) return;
    const key = thumbnailKey(bloPath, entryName);
    const cached = previewCache.get(key);
    if (cached) {
      setLoaded({ key, bytes: cached, failed: false });
      return;
    }
    let stale = false;
    extractBloEntryChecked(bloPath, entryName).then(
      (data) => {
        previewCache.set(key, data);
        if (!stale) setLoaded({ key, bytes: data, failed: false });
      },
      (err) => {
        console.error("Failed to load entry:", err);
        if (!stale) setLoaded({ key, bytes: null, failed: true });
      },
    );
    return () => {
      stale = true;
    };
  }, [selected]);
  const current = loaded && loaded.key === selectedKey ? loaded : null;
  const bytes = current?.bytes ?? null;
  const failed = current?.failed ?? false;

  const name = selected.entryName ?? "";
  const lower = name.toLowerCase();
  const sprite = useMemo(() => (bytes && lower.endsWith(".zpk") ? parseSpriteForDisplay(bytes) : null), [bytes, lower]);

  // The vehicle sheet's inputs start from the sprite's own grid each time another sprite shows.
  const [vehicleEdit, setVehicleEdit] = useState<{ sprite: unknown; values: ReturnType<typeof vehicleSheetDefaults> } | null>(null);
  const vehicle =
    vehicleEdit && vehicleEdit.sprite === sprite
      ? vehicleEdit.values
      : vehicleSheetDefaults(sprite?.header.columnCount ?? 1, sprite?.header.rowCount ?? 1);
  const setVehicle = (values: typeof vehicle) => setVehicleEdit({ sprite, values });

  const onExport = async () => {
    if (!selected.bloPath || !selected.entryName) return;
    try {
      if (await exportEntryWithDialog(selected.bloPath, selected.entryName)) {
        useAppStore.getState().addSuccessMessage("Exported " + selected.entryName);
      }
    } catch (err) {
      useAppStore.getState().addError(exportFailureText(selected.entryName, err));
    }
  };

  return (
    <div className="card-neon flex min-h-0 flex-col gap-3 p-4" data-testid="library-preview">
      <div className="flex items-center gap-2">
        <span className="truncate font-semibold text-cyan-200">{name || "Preview"}</span>
        {name && (
          <button type="button" className="btn-neon ml-auto px-3 py-1 text-sm" onClick={() => void onExport()}>
            Export
          </button>
        )}
        {sprite && selected.bloPath && (
          <>
            <button type="button" className="btn-neon px-3 py-1 text-sm" onClick={() => void sendToUpscaler(selected.bloPath!, name, sprite, Math.min(frameIndex, sprite.frames.length - 1), visibleProgress(setAiStatus))}>
              🤖 Send to AI Upscaler
            </button>
            <button
              type="button"
              className="btn-neon px-3 py-1 text-sm"
              onClick={() => sendVehicleSheet(selected.bloPath!, name, sprite, vehicle.columns, vehicle.totalRows, vehicle.sampleRows)}
            >
              🚗 Vehicle Sheet
            </button>
            <button type="button" className="btn-neon px-3 py-1 text-sm" onClick={() => setSheetDialog(sheetDialog === null ? Math.min(frameIndex, sprite.frames.length - 1) : null)}>
              Sheet…
            </button>
          </>
        )}
      </div>
      {sprite && selected.bloPath && (
        <div className="flex flex-wrap items-center gap-2 text-xs text-gray-400" data-testid="vehicle-sheet-inputs">
          {(
            [
              ["columns", "Columns (frames):"],
              ["totalRows", "Total rows (angles):"],
              ["sampleRows", "Sample to rows:"],
            ] as const
          ).map(([field, label]) => (
            <label key={field} className="flex items-center gap-1">
              {label}
              <input
                className="input-neon w-14 px-1"
                type="number"
                min={1}
                value={vehicle[field]}
                onChange={(e) => setVehicle({ ...vehicle, [field]: Math.max(1, Math.floor(Number(e.target.value)) || 1) })}
              />
            </label>
          ))}
        </div>
      )}
      {sheetDialog !== null && sprite && selected.bloPath && (
        <SheetDialog
          bloPath={selected.bloPath}
          entryName={name}
          sprite={sprite}
          frameIndex={Math.min(sheetDialog, sprite.frames.length - 1)}
          progress={setAiStatus}
          onClose={() => setSheetDialog(null)}
        />
      )}
      {aiStatus && (
        <p className="text-xs text-cyan-200" data-testid="library-ai-status">
          {aiStatus}
        </p>
      )}
      <div className="flex items-center gap-3 text-xs text-gray-400">
        <label className="flex items-center gap-1">
          Background
          <select
            className="input-neon px-1 py-0.5"
            value={background}
            onChange={(e) => libraryStore.getState().setPreviewBackground(e.target.value)}
          >
            {BACKGROUNDS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={autoPlay} onChange={(e) => libraryStore.getState().setAutoPlayAudio(e.target.checked)} />
          Auto-play sounds
        </label>
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        {failed ? (
          <div className="p-6 text-center text-red-400">Failed to load entry</div>
        ) : !name ? (
          <SpriteRenderer sprite={null} />
        ) : lower.endsWith(".zpk") ? (
          bytes ? (
            <SpriteRenderer sprite={sprite} background={background === "checkerboard" ? null : background} onFrameChange={setFrameIndex} />
          ) : (
            <div className="p-6 text-center text-gray-500">Loading...</div>
          )
        ) : lower.endsWith(".wav") ? (
          <AudioPlayer bytes={bytes} autoPlay={autoPlay} />
        ) : (
          <div className="p-6 text-center text-gray-500">Unknown file type</div>
        )}
      </div>
    </div>
  );
}

