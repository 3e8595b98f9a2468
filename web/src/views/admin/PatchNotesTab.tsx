// "Patch Notes": edit a release's notes as fields with a live preview, save them to their file,
// and publish the build with its notes to every installed copy.
import { useEffect, useRef, useState } from "react";
import {
  emptyPatchNotes,
  itemSnippet,
  mapSection,
  newSection,
  notesFiles,
  patchNotesHtml,
  readPatchNotes,
  removeItem,
  removeSection,
  type PatchNotes,
} from "../../account/patchNotes";
import { sanitizeReleaseNotes } from "../../account/releaseNotes";
import { publishRelease } from "../../account/releasePublish";
import { confirm } from "../../ipc/plugins/dialog";
import { readDir, readFile, readTextFile, writeTextFile } from "../../ipc/plugins/fs";
import { errorText } from "../../lib/errorText";
import { useAppStore } from "../../stores/useAppStore";
import { adminAccess } from "./adminServices";

const SAVED_NOTICE_MS = 2000;
const joinPath = (folder: string, name: string) => `${folder.replace(/[\\/]+$/, "")}/${name}`;

/** The first folder that holds notes files: the configured one, then "scripts". */
async function findNotesFolder(configured: string): Promise<{ folder: string; files: string[] } | null> {
  for (const folder of [configured, "scripts"].filter(Boolean)) {
    const files = notesFiles((await readDir(folder).catch(() => [])).filter((e) => e.isFile).map((e) => e.name));
    if (files.length > 0) return { folder, files };
  }
  return null;
}

/** A one-line rich-text field; its HTML is read back on each edit and set only when it changes from outside. */
function ItemField({ html, onChange, label }: { html: string; onChange(html: string): void; label: string }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (ref.current && itemSnippet(ref.current.innerHTML) !== html) ref.current.innerHTML = html;
  }, [html]);
  const command = (name: string, value?: string) => {
    ref.current?.focus();
    document.execCommand(name, false, value);
    if (ref.current) onChange(itemSnippet(ref.current.innerHTML));
  };
  return (
    <div className="flex flex-1 items-center gap-1">
      <div
        ref={ref}
        role="textbox"
        aria-label={label}
        contentEditable
        suppressContentEditableWarning
        className="min-h-6 flex-1 rounded bg-gray-800 px-2 py-0.5"
        onKeyDown={(e) => e.key === "Enter" && e.preventDefault()}
        onInput={(e) => onChange(itemSnippet(e.currentTarget.innerHTML))}
      />
      <button type="button" title="Bold (Ctrl+B)" className="px-1 font-bold" onMouseDown={(e) => e.preventDefault()} onClick={() => command("bold")}>B</button>
      <button type="button" title="Italic (Ctrl+I)" className="px-1 italic" onMouseDown={(e) => e.preventDefault()} onClick={() => command("italic")}>I</button>
      <button type="button" title="Dash" className="px-1" onMouseDown={(e) => e.preventDefault()} onClick={() => command("insertHTML", " &mdash; ")}>—</button>
    </div>
  );
}

function Field({ label, hint, value, onChange }: { label: string; hint: string; value: string; onChange(v: string): void }) {
  return (
    <label className="flex flex-col text-xs text-gray-400">
      {label}
      <input aria-label={label} placeholder={hint} className="rounded bg-gray-800 px-2 py-1 text-sm text-gray-100" value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

function Editor({ notes, onChange }: { notes: PatchNotes; onChange(n: PatchNotes): void }) {
  return (
    <div className="flex flex-col gap-2">
      <div className="grid grid-cols-4 gap-2">
        <Field label="Version" hint="1.6.3" value={notes.version} onChange={(version) => onChange({ ...notes, version })} />
        <Field label="Date" hint="2026-05-03" value={notes.date} onChange={(date) => onChange({ ...notes, date })} />
        <Field label="Files" hint="10" value={notes.filesChanged} onChange={(filesChanged) => onChange({ ...notes, filesChanged })} />
        <Field label="Lines" hint="655" value={notes.linesAdded} onChange={(linesAdded) => onChange({ ...notes, linesAdded })} />
      </div>
      {notes.sections.map((section, si) => (
        <div key={si} className="rounded border border-gray-700 p-2">
          <div className="mb-1 flex gap-2">
            <input aria-label="Section Title" placeholder="Section Title" className="flex-1 rounded bg-gray-800 px-2 py-1" value={section.title} onChange={(e) => onChange(mapSection(notes, si, (s) => ({ ...s, title: e.target.value })))} />
            <button type="button" aria-label="Remove section" onClick={() => onChange(removeSection(notes, si))}>✕</button>
          </div>
          {section.items.map((item, ii) => (
            <div key={ii} className="mb-1 flex items-center gap-1">
              <span>•</span>
              <ItemField label={`Item ${ii + 1} of ${section.title}`} html={item} onChange={(html) => onChange(mapSection(notes, si, (s) => ({ ...s, items: s.items.map((x, i) => (i === ii ? html : x)) })))} />
              <button type="button" aria-label="Remove item" onClick={() => onChange(removeItem(notes, si, ii))}>✕</button>
            </div>
          ))}
          <button type="button" className="text-xs text-cyan-300" onClick={() => onChange(mapSection(notes, si, (s) => ({ ...s, items: [...s.items, ""] })))}>+ Add item</button>
        </div>
      ))}
      <button type="button" className="self-start text-xs text-cyan-300" onClick={() => onChange({ ...notes, sections: [...notes.sections, newSection()] })}>+ Add section</button>
    </div>
  );
}

export function PatchNotesTab() {
  const notesFolder = useAppStore((s) => s.patchNotesFolder);
  const outputFolder = useAppStore((s) => s.releaseOutputFolder);
  const setSetting = useAppStore((s) => s.setSetting);
  const [folder, setFolder] = useState<string | null>(null);
  const [files, setFiles] = useState<string[]>([]);
  const [openFile, setOpenFile] = useState<string | null>(null);
  const [notes, setNotes] = useState<PatchNotes>(emptyPatchNotes);
  const [savedText, setSavedText] = useState("");
  const [status, setStatus] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [log, setLog] = useState<string[]>([]);

  const load = async (path: string) => {
    setOpenFile(path);
    try {
      const text = await readTextFile(path);
      setNotes(readPatchNotes(text));
      setSavedText(text);
    } catch {
      setNotes(emptyPatchNotes());
      setSavedText("");
    }
  };

  useEffect(() => {
    void findNotesFolder(notesFolder).then((found) => {
      setFolder(found?.folder ?? null);
      setFiles(found?.files ?? []);
      if (found) void load(joinPath(found.folder, found.files[0]));
    });
  }, [notesFolder]);

  const html = patchNotesHtml(notes);
  const unsaved = html !== savedText;

  const save = async () => {
    if (!openFile) return;
    setSaving(true);
    try {
      await writeTextFile(openFile, html);
      setSavedText(html);
      setStatus("Saved!");
      setTimeout(() => setStatus((s) => (s === "Saved!" ? null : s)), SAVED_NOTICE_MS);
    } catch (err) {
      setStatus(`Error: ${errorText(err)}`);
    } finally {
      setSaving(false);
    }
  };

  const publish = async () => {
    setPublishing(true);
    setLog([]);
    try {
      await publishRelease(
        {
          access: adminAccess,
          confirm: (q) => confirm(q),
          readBytes: readFile,
          readText: readTextFile,
          writeText: writeTextFile,
          now: () => new Date(),
          log: (line) => setLog((l) => [...l, line]),
        },
        { version: notes.version, html, openFile, outputFolder },
      );
    } finally {
      setPublishing(false);
    }
  };

  return (
    <div className="flex flex-col gap-3 text-sm" data-testid="patch-notes">
      <div className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col text-xs text-gray-400">
          Notes folder
          <input aria-label="Notes folder" placeholder={folder ?? "scripts"} className="w-64 rounded bg-gray-800 px-2 py-1 text-sm text-gray-100" value={notesFolder} onChange={(e) => setSetting("patchNotesFolder", e.target.value)} />
        </label>
        <label className="flex flex-col text-xs text-gray-400">
          Release output folder
          <input aria-label="Release output folder" placeholder="build/release-output" className="w-64 rounded bg-gray-800 px-2 py-1 text-sm text-gray-100" value={outputFolder} onChange={(e) => setSetting("releaseOutputFolder", e.target.value)} />
        </label>
        <select aria-label="Notes file" className="rounded bg-gray-800 py-1" value={openFile ?? ""} onChange={(e) => folder && void load(joinPath(folder, e.target.value.split("/").pop()!))}>
          {files.length === 0 && <option value="">No notes files</option>}
          {files.map((f) => <option key={f} value={folder ? joinPath(folder, f) : f}>{f}</option>)}
        </select>
      </div>
      <div className="flex items-center gap-2">
        <button type="button" className="rounded bg-gray-700 px-3 py-1 disabled:opacity-40" disabled={!unsaved || saving} onClick={() => void save()}>
          {saving ? "Saving..." : "Save to Disk"}
        </button>
        <button type="button" className="rounded bg-emerald-700 px-3 py-1 disabled:opacity-40" disabled={publishing || unsaved} onClick={() => void publish()}>
          {publishing ? "Publishing..." : "Publish Release"}
        </button>
        <span className={status?.startsWith("Error") ? "text-red-400" : "text-gray-300"}>{status ?? (unsaved ? "Unsaved changes" : "")}</span>
      </div>
      {log.length > 0 && (
        <pre className="whitespace-pre-wrap rounded bg-gray-900 p-2 text-xs" data-testid="publish-log">
          {log.map((line, i) => (
            <div key={i} className={line.startsWith("Error") ? "text-red-400" : line.includes("successfully") ? "text-emerald-400" : ""}>{line}</div>
          ))}
        </pre>
      )}
      <div className="grid grid-cols-2 gap-4">
        <Editor notes={notes} onChange={setNotes} />
        <div className="patch-notes-content rounded border border-gray-800 p-3" data-testid="patch-notes-preview" dangerouslySetInnerHTML={{ __html: sanitizeReleaseNotes(html) }} />
      </div>
    </div>
  );
}
