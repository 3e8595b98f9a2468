// Folder choice, search, filters and the archive list (tree or thumbnail grid).
import { useEffect, useMemo, useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickDirectory } from "../../services/fileAccess";
import { useAppStore } from "../../stores/useAppStore";
import { libraryStore, useLibraryStore } from "./libraryInstance";
import { lastSegment, type FileTypeFilter, type SearchScope } from "./libraryModel";
import { LibraryGrid } from "./LibraryGrid";
import { LibraryTree } from "./LibraryTree";

const PLACEHOLDERS: Record<SearchScope, string> = {
  blo: "Search BLO names...",
  entries: "Search ZPK/WAV...",
  all: "Search all...",
};
const SCOPES: [SearchScope, string][] = [
  ["blo", "BLO"],
  ["entries", "ZPK/WAV"],
  ["all", "All"],
];
const TYPES: [FileTypeFilter, string][] = [
  ["all", "Both"],
  ["zpk", "ZPK"],
  ["wav", "WAV"],
];

/** On first show: the default saved location, else the remembered folders again. */
function useFirstShowScan() {
  useEffect(() => {
    const st = libraryStore.getState();
    if (st.isScanning) return;
    if (st.loadedDirectories.length === 0) {
      void st.loadDefaultPath().then((loaded) => {
        const now = libraryStore.getState();
        if (!loaded && now.currentDirectory) void now.setCurrentDirectory(now.currentDirectory);
      });
    } else if (st.bloFiles.length === 0) {
      const [first, ...rest] = st.loadedDirectories;
      void st.scanDirectory(first, false).then(async () => {
        for (const dir of rest) await libraryStore.getState().scanDirectory(dir, true);
      });
    }
  }, []);
}

const chip = (active: boolean) => `rounded px-2 py-0.5 text-xs ${active ? "bg-cyan-500/30 text-cyan-200" : "text-gray-400 hover:text-cyan-200"}`;

/** Saved locations: open one, keep the shown folder, choose the default, forget one. */
function SavedLocations({ current }: { current: string | null }) {
  const saved = useLibraryStore((s) => s.savedPaths);
  const defaultId = useLibraryStore((s) => s.defaultPathId);
  const [chosen, setChosen] = useState("");
  const st = libraryStore.getState;
  const chosenEntry = saved.find((p) => p.id === chosen);
  const alreadySaved = current !== null && saved.some((p) => p.path === current);
  return (
    <div className="flex flex-wrap items-center gap-1 text-xs">
      <select
        className="input-neon max-w-[14rem] px-1 py-0.5"
        value={chosen}
        aria-label="Saved locations"
        onChange={(e) => {
          setChosen(e.target.value);
          if (e.target.value) void st().loadFromSavedPath(e.target.value);
        }}
      >
        <option value="">Saved locations...</option>
        {saved.map((p) => (
          <option key={p.id} value={p.id}>
            {p.id === defaultId ? "★ " : ""}
            {p.name}
          </option>
        ))}
      </select>
      {current && !alreadySaved && (
        <button type="button" className={chip(false)} onClick={() => st().addSavedPath(lastSegment(current), current)}>
          Save location
        </button>
      )}
      {chosenEntry && chosenEntry.id !== defaultId && (
        <button type="button" className={chip(false)} onClick={() => st().setDefaultPath(chosenEntry.id)}>
          Make default
        </button>
      )}
      {chosenEntry && (
        <button
          type="button"
          className={chip(false)}
          onClick={() => {
            st().removeSavedPath(chosenEntry.id);
            setChosen("");
          }}
        >
          Forget
        </button>
      )}
    </div>
  );
}

export function BrowserPanel() {
  useFirstShowScan();
  const dirs = useLibraryStore((s) => s.loadedDirectories);
  const bloFiles = useLibraryStore((s) => s.bloFiles);
  const contents = useLibraryStore((s) => s.loadedContents);
  const isScanning = useLibraryStore((s) => s.isScanning);
  const scanError = useLibraryStore((s) => s.scanError);
  const query = useLibraryStore((s) => s.searchQuery);
  const scope = useLibraryStore((s) => s.searchScope);
  const type = useLibraryStore((s) => s.fileTypeFilter);
  const results = useLibraryStore((s) => s.searchResults);
  const viewMode = useLibraryStore((s) => s.viewMode);
  const expandedCount = useLibraryStore((s) => s.expandedNodes.size);
  const currentDirectory = useLibraryStore((s) => s.currentDirectory);

  const files = useMemo(
    () => libraryStore.getState().getFilteredBloFiles(),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [bloFiles, contents, query, scope, type],
  );

  const choose = async (add: boolean) => {
    try {
      const folder = await pickDirectory(add ? "Add Morvask Assets Directory" : "Select Morvask Assets Directory");
      if (!folder) return;
      if (add) await libraryStore.getState().addDirectory(folder);
      else await libraryStore.getState().setCurrentDirectory(folder);
    } catch (err) {
      console.error("Failed to select directory:", err);
      useAppStore.getState().addError("Failed to select directory: " + errorText(err));
    }
  };

  let status: string | null = null;
  if (isScanning) status = "Scanning directories...";
  else if (scanError) status = "Error scanning directory";
  else if (dirs.length === 0) status = "Select a directory to browse BLO files";
  else if (bloFiles.length === 0) status = "No BLO files found in selected directories";
  else if (query.trim() !== "" && files.length === 0) status = `No files match "${query.trim()}"`;

  return (
    <div className="card-neon flex min-h-0 flex-col gap-2 p-3">
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className="btn-neon px-3 py-1 text-sm" onClick={() => void choose(false)}>
          {dirs.length > 0 ? "Replace" : "Select Directory"}
        </button>
        <button type="button" className="btn-neon px-2 py-1 text-sm" title="Add another directory" onClick={() => void choose(true)}>
          +
        </button>
        {dirs.map((d) => (
          <span key={d} className="flex items-center gap-1 rounded bg-cyan-900/30 px-2 py-0.5 text-xs" title={d} data-dir-chip={d}>
            {lastSegment(d)}
            {dirs.length > 1 && (
              <button type="button" className="text-gray-400 hover:text-red-400" onClick={() => libraryStore.getState().removeDirectory(d)}>
                ×
              </button>
            )}
          </span>
        ))}
      </div>
      <SavedLocations current={dirs.length > 0 ? currentDirectory : null} />
      <input
        className="input-neon px-2 py-1 text-sm"
        placeholder={PLACEHOLDERS[scope]}
        value={query}
        onChange={(e) => libraryStore.getState().setSearchQuery(e.target.value)}
      />
      <div className="flex flex-wrap items-center gap-1">
        {SCOPES.map(([value, label]) => (
          <button key={value} type="button" className={chip(scope === value)} onClick={() => libraryStore.getState().setSearchScope(value)}>
            {label}
          </button>
        ))}
        <span className="mx-1 text-gray-600">|</span>
        {TYPES.map(([value, label]) => (
          <button key={value} type="button" className={chip(type === value)} onClick={() => void libraryStore.getState().setFileTypeFilter(value)}>
            {label}
          </button>
        ))}
        <span className="mx-1 text-gray-600">|</span>
        <button type="button" className={chip(viewMode === "tree")} onClick={() => libraryStore.getState().setViewMode("tree")}>
          Tree
        </button>
        <button type="button" className={chip(viewMode === "grid")} onClick={() => libraryStore.getState().setViewMode("grid")}>
          Grid
        </button>
      </div>
      {status && (
        <div className="p-4 text-center text-sm text-gray-400" data-testid="library-status">
          <div>{status}</div>
          {isScanning && <div className="text-xs text-gray-500">Large directories may take a moment</div>}
          {!isScanning && scanError && <div className="text-xs text-red-400">{scanError}</div>}
        </div>
      )}
      {!status && query.trim() !== "" && <div className="text-xs text-gray-400">Found {results.length} results</div>}
      {!isScanning && files.length > 0 && (viewMode === "tree" ? <LibraryTree files={files} /> : <LibraryGrid files={files} />)}
      <div className="border-t border-cyan-900/40 pt-1 text-xs text-gray-500" data-testid="library-footer">
        {bloFiles.length} BLO files • {dirs.length} {dirs.length === 1 ? "directory" : "directories"} • {expandedCount} expanded
      </div>
    </div>
  );
}
