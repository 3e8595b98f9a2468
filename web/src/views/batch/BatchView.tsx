// "Batch Processing": convert a list of images one after the other with the current settings.
import { useEffect, useState } from "react";
import { processBatch, type BatchItem } from "../../hooks/imageConverter";
import { useImageConverter } from "../../hooks/useImageConverter";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { openDialog } from "../../ipc/shellApi";
import { useAppStore } from "../../stores/useAppStore";
import { BATCH_EXTENSIONS, lastBrowseDirectory, rememberBrowseFolder } from "../converter/imageInput";

const ICONS: Record<BatchItem["status"], string> = { pending: "⏳", processing: "⚙️", completed: "✅", error: "❌" };

// The list lives as long as the page, not the view.
let pageItems: BatchItem[] = [];

const newId = () => Math.random().toString(36).slice(2, 11);

function BatchPreview({ item }: { item: BatchItem }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let stale = false;
    setUrl(null);
    invoke<string>("read_image_as_data_url", { path: item.path }).then(
      (u) => !stale && setUrl(u),
      (err) => console.error("Failed to load image: " + errorText(err)),
    );
    return () => {
      stale = true;
    };
  }, [item.path]);
  return url ? <img src={url} alt={item.name} className="max-h-[360px] max-w-full" style={{ imageRendering: "pixelated" }} /> : null;
}

export default function BatchView() {
  const converter = useImageConverter();
  const processing = useAppStore((s) => s.isProcessing);
  const [items, setItemsState] = useState<BatchItem[]>(pageItems);
  const [running, setRunning] = useState(false);
  const [selected, setSelected] = useState(0);
  const [showPreview, setShowPreview] = useState(true);
  const setItems = (next: BatchItem[] | ((prev: BatchItem[]) => BatchItem[])) => {
    pageItems = typeof next === "function" ? next(pageItems) : next;
    setItemsState(pageItems);
  };
  const busy = running || processing;

  const addFiles = async () => {
    try {
      const chosen = await openDialog({ title: "Add Files", multiple: true, defaultPath: lastBrowseDirectory(), filters: [{ name: "Image", extensions: BATCH_EXTENSIONS }] });
      const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
      if (paths.length === 0) return;
      rememberBrowseFolder(paths[0]);
      setItems((prev) => [...prev, ...paths.map((path) => ({ id: newId(), path, name: path.split(/[\\/]/).pop() ?? path, status: "pending" as const }))]);
    } catch (err) {
      useAppStore.getState().addError("Failed to open file dialog: " + errorText(err));
    }
  };

  const processAll = async () => {
    setRunning(true);
    try {
      await processBatch(
        pageItems,
        (path) => converter.convertComplete(path, useAppStore.getState().options),
        (changed) => setItems((prev) => prev.map((it) => (it.id === changed.id ? changed : it))),
      );
    } finally {
      setRunning(false);
    }
  };

  const current = items[Math.min(selected, items.length - 1)];

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-view="batch">
      <h1 className="text-glow text-2xl font-bold text-cyan-300">Batch Processing</h1>
      <div className="flex gap-2">
        <button type="button" className="btn-neon px-3 py-1" disabled={busy} onClick={() => void addFiles()}>
          📂 Add Files
        </button>
        <button type="button" className="btn-neon px-3 py-1" disabled={busy || items.length === 0} onClick={() => void processAll()}>
          ▶️ Process All
        </button>
        <button type="button" className="btn-neon-magenta px-3 py-1" disabled={busy} onClick={() => setItems([])}>
          🗑️ Clear
        </button>
      </div>
      {items.length === 0 ? (
        <div className="card-neon p-8 text-center text-gray-400">
          <p>No files added yet</p>
          <p className="text-sm text-gray-500">Click "Add Files" to begin</p>
        </div>
      ) : (
        <div className="grid min-h-0 flex-1 grid-cols-2 gap-3">
          <ul className="card-neon min-h-0 overflow-auto p-2 text-sm">
            {items.map((it, i) => (
              <li key={it.id} className={`flex items-center gap-2 rounded px-2 py-1 ${i === selected ? "bg-cyan-900/30" : ""}`} data-status={it.status}>
                <span>{ICONS[it.status]}</span>
                <button type="button" className="min-w-0 flex-1 truncate text-left" onClick={() => setSelected(i)}>
                  {it.name}
                  {it.outputPath && <span className="ml-2 text-xs text-gray-500">{it.outputPath}</span>}
                  {it.error && <span className="block text-xs text-red-400">{it.error}</span>}
                </button>
                <button type="button" className="text-gray-400 hover:text-red-400" disabled={busy} onClick={() => setItems((prev) => prev.filter((p) => p.id !== it.id))}>
                  ×
                </button>
              </li>
            ))}
          </ul>
          <div className="card-neon flex min-h-0 flex-col gap-2 p-2">
            <div className="flex items-center gap-2 text-sm">
              <button type="button" className="btn-neon px-2" onClick={() => setSelected((i) => Math.max(0, i - 1))}>
                ◀ Previous
              </button>
              <span>
                {Math.min(selected, items.length - 1) + 1} / {items.length}
              </span>
              <button type="button" className="btn-neon px-2" onClick={() => setSelected((i) => Math.min(items.length - 1, i + 1))}>
                Next ▶
              </button>
              <button type="button" className="ml-auto px-2 text-gray-400" onClick={() => setShowPreview((v) => !v)}>
                {showPreview ? "🙈 Hide" : "👁️ Show"}
              </button>
            </div>
            {showPreview && current && <BatchPreview item={current} />}
          </div>
        </div>
      )}
    </div>
  );
}
