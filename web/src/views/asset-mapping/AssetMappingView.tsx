// "Asset Mapping": which HD image stands for which ZPK sprite. Mappings are found from the HD
// folder layout, aligned, edited side by side, bound from a folder of exported images, and HD
// files are copied into the canonical tree; a small sandbox lights HD sprites with normal maps.
import { useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickOpenFile, pickSaveFile, readTextAt, writeTextAt } from "../../services/fileAccess";
import { EXPORT_FILE_NAME, useAssetMappingStore } from "../../stores/assetMappingStore";
import { autoAlignMappings, autoAlignMessage, autoDetectMappings, autoDetectMessage } from "../../stores/assetMappingTasks";
import { FolderImport } from "./FolderImport";
import { HdMigrator } from "./HdMigrator";
import { LightingSandbox } from "./LightingSandbox";
import { assetFolder, libraryArchives, listFolderIfPresent, readMappedImage, renderMappedFrame } from "./mappingServices";
import { MappingEditor } from "./MappingEditor";

type Tab = "editor" | "folder" | "migrator" | "lighting";
const TABS: [Tab, string][] = [["editor", "Editor"], ["folder", "Folder Import"], ["migrator", "HD Migrator"], ["lighting", "Lighting Lab"]];

const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export default function AssetMappingView() {
  const count = useAssetMappingStore((s) => s.mappings.length);
  const unique = useAssetMappingStore((s) => s.mappings.filter((m) => !m.derivedFrom).length);
  const [tab, setTab] = useState<Tab>("editor");
  const [status, setStatus] = useState("");
  const [busy, setBusy] = useState(false);

  const run = async (work: () => Promise<string>, failure: string) => {
    setBusy(true);
    try {
      setStatus(await work());
    } catch (err) {
      setStatus(`${failure}${errorText(err)}`);
    } finally {
      setBusy(false);
    }
  };

  const autoDetect = () =>
    run(async () => {
      const folder = await assetFolder().catch(() => null);
      if (!folder) return "Please ensure assets are downloaded first.";
      const store = useAssetMappingStore.getState();
      const found = await autoDetectMappings(folder, store.mappings, { archives: await libraryArchives(), listFolder: listFolderIfPresent });
      const added = store.addMappingsBatch(found.mappings);
      return autoDetectMessage({ added, imagesSeen: found.imagesSeen });
    }, "Auto-detect failed: ");

  const autoAlign = () =>
    run(async () => {
      const folder = await assetFolder();
      const store = useAssetMappingStore.getState();
      const result = await autoAlignMappings(store.mappings, {
        renderFrame: renderMappedFrame,
        readImage: (m) => readMappedImage(folder, m),
        update: (id, fields) => useAssetMappingStore.getState().updateMapping(id, fields),
        yieldToPage,
      });
      return autoAlignMessage(result);
    }, "Auto-align failed: ");

  const exportFile = () =>
    run(async () => {
      const path = await pickSaveFile({ title: "Export Asset Mappings", suggestedName: EXPORT_FILE_NAME, filterName: "JSON", extensions: ["json"] });
      if (!path) return "";
      await writeTextAt(path, useAssetMappingStore.getState().exportMappings());
      return `Exported ${count} mappings`;
    }, "Failed to export mappings: ");

  const importFile = (mode: "merge" | "replace") =>
    run(async () => {
      const path = await pickOpenFile({ title: "Import Asset Mappings", filterName: "JSON", extensions: ["json"] });
      if (!path) return "";
      const result = useAssetMappingStore.getState().importMappings(await readTextAt(path), mode);
      const errors = result.errors.length > 0 ? ` — ${[...new Set(result.errors)].join("; ")}` : "";
      return `Imported ${result.imported}, skipped ${result.skipped}${errors}`;
    }, "Failed to import mappings: ");

  return (
    <div className="flex h-full flex-col gap-3 p-4 text-sm" data-testid="asset-mapping-view">
      <header className="flex flex-wrap items-center gap-2">
        <h1 className="text-glow mr-4 text-xl text-cyan-300">Asset Mapping</h1>
        <span className="text-gray-400">{count} mappings ({unique} unique)</span>
        <button className="btn-neon" disabled={busy} onClick={autoDetect} title="Scan upscaled asset folders and create mappings (map objects → o_*.blo, map textures → f_*.blo)">
          Auto-Detect
        </button>
        <button className="btn-neon" disabled={busy || count === 0} onClick={autoAlign} title="Auto-align all mappings: compute target dimensions and offset by matching ZPK and HD opaque regions">
          Auto-Align
        </button>
        <button className="btn-neon" disabled={busy || count === 0} onClick={exportFile}>Export</button>
        <button className="btn-neon" disabled={busy} onClick={() => importFile("merge")}>Import (merge)</button>
        <button className="btn-neon" disabled={busy} onClick={() => importFile("replace")}>Import (replace)</button>
        <button
          className="btn-neon-magenta"
          disabled={busy || count === 0}
          onClick={() => window.confirm(`Remove all ${count} mappings?`) && useAssetMappingStore.getState().clearAllMappings()}
        >
          Clear All
        </button>
      </header>
      {status && <div className="card-neon px-3 py-2" data-testid="asset-mapping-status">{status}</div>}
      <nav className="flex gap-2">
        {TABS.map(([id, label]) => (
          <button key={id} className={tab === id ? "btn-neon-magenta" : "btn-neon"} onClick={() => setTab(id)}>{label}</button>
        ))}
      </nav>
      <div className="min-h-0 flex-1 overflow-auto">
        {tab === "editor" && <MappingEditor />}
        {tab === "folder" && <FolderImport />}
        {tab === "migrator" && <HdMigrator />}
        {tab === "lighting" && <LightingSandbox />}
      </div>
    </div>
  );
}
