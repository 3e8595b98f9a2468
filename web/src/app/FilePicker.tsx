// The in-page file picker (see filePicker.ts): folders and files of the back end's file
// system, the dialog's filters, and a path field that takes a typed folder or file.
import { useCallback, useEffect, useState } from "react";
import { useStore } from "zustand";
import { exists, readDir, stat, type FileInfo } from "../ipc/plugins/fs";
import { homeDir } from "../ipc/plugins/path";
import { errorText } from "../lib/errorText";
import { joinName, parentOf, pickerStore, visibleEntries, type PickerAnswer, type PickerEntry, type PickerRequest } from "./filePicker";

interface Listing {
  folder: string;
  entries: PickerEntry[];
}

async function listFolder(folder: string): Promise<Listing> {
  const entries = await readDir(folder);
  return { folder, entries: entries.map((e) => ({ name: e.name, isDirectory: e.isDirectory })) };
}

/** What is at an absolute path, or null when nothing is (asked without a failing call). */
async function infoAt(path: string): Promise<FileInfo | null> {
  if (!path.startsWith("/")) return null;
  if (!(await exists(path).catch(() => false))) return null;
  return stat(path).catch(() => null);
}

/** Where the picker opens, and the name a save starts with, as the native dialogs do it. */
async function startOf(request: PickerRequest): Promise<{ folder: string; name: string }> {
  const given = request.defaultPath?.trim() ?? "";
  if (given === "") return { folder: await homeDir(), name: "" };
  const info = await infoAt(given);
  if (info?.isDirectory) return { folder: given, name: "" };
  if (!given.includes("/")) return { folder: await homeDir(), name: request.kind === "save" ? given : "" };
  return { folder: parentOf(given), name: request.kind === "save" ? given.slice(given.lastIndexOf("/") + 1) : "" };
}

function Picker({ request, finish }: { request: PickerRequest; finish(answer: PickerAnswer): void }) {
  const [listing, setListing] = useState<Listing | null>(null);
  const [typedPath, setTypedPath] = useState("");
  const [name, setName] = useState("");
  const [selected, setSelected] = useState<string[]>([]);
  const [filterIndex, setFilterIndex] = useState(0);
  const [problem, setProblem] = useState("");
  const [replaceTarget, setReplaceTarget] = useState<string | null>(null);
  const filters = request.filters ?? [];
  const extensions = filters[filterIndex]?.extensions;
  const directoryOnly = request.kind === "open" && request.directory === true;
  const multiple = request.kind === "open" && request.multiple === true && !directoryOnly;

  const go = useCallback(async (folder: string): Promise<boolean> => {
    try {
      const next = await listFolder(folder);
      setListing(next);
      setTypedPath(next.folder);
      setSelected([]);
      setProblem("");
      return true;
    } catch (err) {
      setProblem(`Cannot list ${folder}: ${errorText(err)}`);
      return false;
    }
  }, []);

  useEffect(() => {
    let live = true;
    startOf(request)
      .then(async ({ folder, name }) => {
        if (!live) return;
        setName(name);
        // A save into a folder that does not exist yet keeps the whole proposed path.
        if (!(await go(folder)) && live && request.kind === "save" && name) setName(joinName(folder, name));
      })
      .catch((err) => live && setProblem(`Cannot open the picker: ${errorText(err)}`));
    return () => {
      live = false;
    };
  }, [request, go]);

  const answerFiles = (paths: string[]) => finish(multiple ? paths : (paths[0] ?? null));

  const save = async (target: string) => {
    const info = await infoAt(target);
    if (info?.isDirectory) return go(target);
    if (info) return setReplaceTarget(target);
    finish(target);
  };

  // A typed path: a folder is opened; a file is the answer where a file is asked for.
  const takeTypedPath = async () => {
    const path = typedPath.trim();
    if (path === "" || path === listing?.folder) return accept();
    const info = await infoAt(path);
    if (info?.isDirectory) return go(path);
    if (request.kind === "save") return save(path);
    if (info && !directoryOnly) return answerFiles([path]);
    setProblem(directoryOnly ? `Not a folder: ${path}` : `No such file: ${path}`);
  };

  const accept = async () => {
    if (request.kind === "save") {
      const typed = name.trim();
      if (typed === "") return setProblem("Type a file name");
      if (!typed.startsWith("/") && !listing) return setProblem("Type the whole path");
      return save(typed.startsWith("/") || !listing ? typed : joinName(listing.folder, typed));
    }
    if (!listing) return;
    const chosen = selected.map((n) => joinName(listing.folder, n));
    if (directoryOnly) return finish(chosen[0] ?? listing.folder);
    if (chosen.length === 0) return setProblem("Choose a file");
    answerFiles(chosen);
  };

  const openEntry = (entry: PickerEntry) => {
    if (!listing) return;
    const path = joinName(listing.folder, entry.name);
    if (entry.isDirectory) return void go(path);
    if (request.kind === "save") return void save(path);
    answerFiles([path]);
  };

  const clickEntry = (entry: PickerEntry) => {
    if (request.kind === "save") {
      if (!entry.isDirectory) setName(entry.name);
      return;
    }
    if (entry.isDirectory !== directoryOnly) return setSelected([]);
    setSelected((s) => (multiple ? (s.includes(entry.name) ? s.filter((n) => n !== entry.name) : [...s, entry.name]) : [entry.name]));
  };

  const shown = listing ? visibleEntries(listing.entries, directoryOnly, extensions) : [];
  const acceptLabel = request.kind === "save" ? "Save" : directoryOnly ? "Select Folder" : "Open";
  const title = request.title || (request.kind === "save" ? "Save File" : directoryOnly ? "Select Folder" : "Open File");

  return (
    <div className="fixed inset-0 z-[980] flex items-center justify-center bg-black/60" onKeyDown={(e) => e.key === "Escape" && finish(null)}>
      <div role="dialog" aria-label={title} data-testid="file-picker" data-folder={listing?.folder ?? ""} className="card-neon flex max-h-[85vh] w-[36rem] flex-col gap-2 p-4 text-sm text-gray-100">
        <h2 className="text-glow text-lg font-bold text-cyan-300">{title}</h2>
        <div className="flex gap-1">
          <button type="button" className="btn-neon px-2 py-1" title="Up" disabled={!listing || listing.folder === "/"} onClick={() => listing && void go(parentOf(listing.folder))}>
            ↑
          </button>
          <input
            className="input-neon flex-1 px-2 py-1"
            aria-label="Path"
            data-testid="picker-path"
            value={typedPath}
            onChange={(e) => setTypedPath(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && void takeTypedPath()}
          />
          <button type="button" className="btn-neon px-2 py-1" onClick={() => void takeTypedPath()}>
            Go
          </button>
        </div>
        <ul className="min-h-40 flex-1 overflow-auto rounded border border-cyan-900/50" role="listbox" aria-label="Files" aria-multiselectable={multiple}>
          {shown.map((entry) => (
            <li
              key={entry.name}
              role="option"
              aria-selected={selected.includes(entry.name)}
              className={`cursor-pointer truncate px-2 py-0.5 ${selected.includes(entry.name) ? "bg-cyan-900/60" : "hover:bg-white/5"}`}
              onClick={() => clickEntry(entry)}
              onDoubleClick={() => openEntry(entry)}
            >
              {entry.isDirectory ? "📁" : "📄"} {entry.name}
            </li>
          ))}
          {listing && shown.length === 0 ? <li className="px-2 py-1 text-gray-500">Empty folder</li> : null}
        </ul>
        {request.kind === "save" ? (
          <label className="flex items-center gap-2">
            File name
            <input className="input-neon flex-1 px-2 py-1" data-testid="picker-name" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.key === "Enter" && void accept()} />
          </label>
        ) : null}
        {filters.length > 0 ? (
          <select className="input-neon px-2 py-1" aria-label="File type" value={filterIndex} onChange={(e) => setFilterIndex(Number(e.target.value))}>
            {filters.map((f, i) => (
              <option key={i} value={i}>
                {f.name} ({f.extensions.map((x) => "*." + x).join(", ")})
              </option>
            ))}
          </select>
        ) : null}
        {problem ? (
          <p role="alert" className="text-red-400" data-testid="picker-problem">
            {problem}
          </p>
        ) : null}
        {replaceTarget ? (
          <div className="flex items-center gap-2 text-amber-300">
            <span className="flex-1">“{replaceTarget}” already exists. Replace it?</span>
            <button type="button" className="btn-neon-magenta px-2 py-1" onClick={() => finish(replaceTarget)}>
              Replace
            </button>
            <button type="button" className="btn-neon px-2 py-1" onClick={() => setReplaceTarget(null)}>
              Keep
            </button>
          </div>
        ) : null}
        <div className="flex justify-end gap-2">
          <button type="button" className="btn-neon px-3 py-1" onClick={() => finish(null)}>
            Cancel
          </button>
          <button type="button" className="btn-neon px-3 py-1" data-testid="picker-accept" disabled={!listing && request.kind !== "save"} onClick={() => void accept()}>
            {acceptLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

/** Shows the picker while a request is open; mounted once per page. */
export function FilePickerHost() {
  const request = useStore(pickerStore, (s) => s.request);
  const finish = useStore(pickerStore, (s) => s.finish);
  if (!request || !finish) return null;
  return <Picker request={request} finish={finish} />;
}
