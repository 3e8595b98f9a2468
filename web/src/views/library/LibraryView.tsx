// "Content Library": browse the game's archives, preview and play entries, export them.
import { useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickDirectory } from "../../services/fileAccess";
import { useAppStore } from "../../stores/useAppStore";
import { BrowserPanel } from "./BrowserPanel";
import { libraryStore, useLibraryStore } from "./libraryInstance";
import { PreviewPanel } from "./PreviewPanel";
import { UpscaledSheetsTab } from "./UpscaledSheetsTab";

type Tab = "browser" | "assets" | "upscaled";
const TABS: [Tab, string][] = [
  ["browser", "BLO Browser"],
  ["assets", "My Assets"],
  ["upscaled", "Upscaled Spritesheets"],
];

function ExportQueueBar() {
  const queue = useLibraryStore((s) => s.exportQueue);
  const exporting = useLibraryStore((s) => s.isExporting);
  const progress = useLibraryStore((s) => s.exportProgress);
  if (queue.length === 0 && !exporting) return null;
  const exportAll = async () => {
    let folder: string | null;
    try {
      folder = await pickDirectory("Select export folder");
    } catch (err) {
      useAppStore.getState().addError("Failed to open file dialog: " + errorText(err));
      return;
    }
    if (!folder) return;
    try {
      const total = queue.length;
      const names = await libraryStore.getState().exportSelected(folder);
      libraryStore.getState().clearExportQueue();
      if (names.length === total) useAppStore.getState().addSuccessMessage(`Exported ${names.length} files`);
      else useAppStore.getState().addError(`Exported ${names.length} of ${total} files`);
    } catch (err) {
      console.error("Bulk export failed:", err);
      useAppStore.getState().addError("Bulk export failed: " + errorText(err));
    }
  };
  return (
    <div className="card-neon flex items-center gap-3 px-3 py-2 text-sm" data-testid="export-queue">
      <span>{queue.length} items queued</span>
      {exporting && <span className="text-cyan-300">{progress}%</span>}
      <button type="button" className="btn-neon ml-auto px-3 py-1" disabled={exporting} onClick={() => void exportAll()}>
        Export All
      </button>
      <button type="button" className="px-2 text-gray-400 hover:text-red-400" disabled={exporting} onClick={() => libraryStore.getState().clearExportQueue()}>
        ×
      </button>
    </div>
  );
}

export default function LibraryView() {
  const [tab, setTab] = useState<Tab>("browser");
  return (
    <div className="flex h-full flex-col gap-3 p-4" data-view="library">
      <div className="flex items-center gap-4">
        <h1 className="text-glow text-2xl font-bold text-cyan-300">Content Library</h1>
        <div className="flex gap-1">
          {TABS.map(([id, label]) => (
            <button
              key={id}
              type="button"
              onClick={() => setTab(id)}
              className={`rounded px-3 py-1 text-sm ${tab === id ? "bg-cyan-500/30 text-cyan-100" : "text-gray-400 hover:text-cyan-200"}`}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      {tab === "browser" && (
        <>
          <ExportQueueBar />
          <div className="grid min-h-0 flex-1 grid-cols-[minmax(280px,1fr)_minmax(320px,1fr)] gap-3">
            <BrowserPanel />
            <PreviewPanel />
          </div>
        </>
      )}
      {tab === "assets" && (
        <div className="card-neon p-8 text-center text-gray-400">
          <p>Your converted and saved assets will appear here.</p>
          <p className="text-sm text-gray-500">Use the Converter to create new assets from images.</p>
        </div>
      )}
      {tab === "upscaled" && <UpscaledSheetsTab />}
    </div>
  );
}
