// "Skill Logic Editor": edits a compact skill logic expression by skill names or ids. Without a
// skill file it loads the zone's own (the local server's level settings), else asks for one.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { compileSkillLogic, humanizeSkillLogic, parseSkillFile, type SkillFile } from "../formats/rpg";
import { joinPath, pickOpenFile, readTextAt } from "../services/fileAccess";
import { lioStore, useLioStore } from "../stores/lioStore";
import { useLocalServerStore } from "../stores/useLocalServerStore";
import { insertIntoLogic, moveHighlight, skillRows } from "./skillLogicList";

export interface SkillLogicEditorProps {
  value: string;
  onChange(logic: string): void;
  onClose(): void;
  externalRpgFile?: SkillFile | null;
}

async function loadSkillFile(): Promise<void> {
  const { serverPath, levelConfig } = useLocalServerStore.getState();
  if (serverPath && levelConfig?.rpg_file) {
    try {
      const path = await joinPath(serverPath, "assets", levelConfig.rpg_file);
      const file = parseSkillFile(await readTextAt(path), path);
      lioStore.getState().setRpgFile(file);
      console.log("Auto-loaded " + file.skills.length + " RPG skills from " + path);
      return;
    } catch (err) {
      console.warn("Failed to auto-load RPG:", err);
    }
  }
  try {
    const path = await pickOpenFile({
      title: "Select the RPG skill file (.rpg)",
      defaultPath: serverPath ? await joinPath(serverPath, "assets") : undefined,
      filterName: "RPG Files",
      extensions: ["rpg"],
    });
    if (!path) throw new Error("cancelled");
    const file = parseSkillFile(await readTextAt(path), path);
    lioStore.getState().setRpgFile(file);
    console.log("Loaded " + file.skills.length + " RPG skills from " + path);
  } catch (err) {
    console.warn("RPG file dialog cancelled or failed:", err);
  }
}

export function SkillLogicEditor({ value, onChange, onClose, externalRpgFile }: SkillLogicEditorProps) {
  const storeFile = useLioStore((s) => s.rpgFile);
  const file = externalRpgFile ?? storeFile;
  const [logic, setLogic] = useState(value);
  const [loading, setLoading] = useState(false);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const [highlight, setHighlight] = useState(0);
  const numeric = useRef<HTMLInputElement>(null);
  const triedLoad = useRef(false);

  const load = async () => {
    setLoading(true);
    try {
      await loadSkillFile();
    } finally {
      setLoading(false);
    }
  };

  useEffect(() => {
    if (file || triedLoad.current) return;
    triedLoad.current = true;
    void load();
    // runs once on opening
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const rows = useMemo(() => (file ? skillRows(file, open) : []), [file, open]);
  const humanized = useMemo(() => humanizeSkillLogic(logic, file), [logic, file]);

  const insert = (text: string) => {
    const field = numeric.current;
    const focused = field !== null && document.activeElement === field;
    const sel = focused ? { start: field.selectionStart ?? logic.length, end: field.selectionEnd ?? logic.length } : null;
    const next = insertIntoLogic(logic, text, sel);
    setLogic(next.value);
    if (focused) requestAnimationFrame(() => field.setSelectionRange(next.caret, next.caret));
  };
  const toggle = (name: string) =>
    setOpen((prev) => {
      const next = new Set(prev);
      if (!next.delete(name)) next.add(name);
      return next;
    });
  const activate = (i: number) => {
    const row = rows[i];
    if (!row) return;
    if (row.kind === "category") toggle(row.name);
    else insert(String(row.skill.skillId));
  };
  const onListKey = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      setHighlight((h) => moveHighlight(h, e.key === "ArrowDown" ? 1 : -1, rows.length));
    } else if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      activate(highlight);
    }
  };

  return (
    <div className="fixed inset-0 z-[1000] flex items-center justify-center bg-black/60" onMouseDown={onClose}>
      <div
        role="dialog"
        aria-label="Skill Logic Editor"
        className="card-neon flex flex-col bg-[#12121c] p-4 text-sm text-gray-100"
        style={{ width: 700, maxHeight: "80vh" }}
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => e.stopPropagation()}
      >
        <h2 className="mb-3 text-lg text-cyan-300">Skill Logic Editor</h2>
        <div className="flex min-h-0 flex-1 gap-4">
          <div className="w-64 min-h-0 overflow-auto border border-gray-700 p-2" tabIndex={0} onKeyDown={onListKey} aria-label="Skills">
            {loading && <div>Loading RPG file...</div>}
            {!loading && !file && (
              <div className="space-y-2">
                <div>No RPG file loaded.</div>
                <button className="btn-neon px-2 py-1" onClick={() => void load()}>Load RPG File</button>
                <div className="text-gray-400">You can still edit the raw numeric logic below.</div>
              </div>
            )}
            {file && (
              <>
                <div className="mb-1 text-gray-300">Skills ({file.skills.length})</div>
                {rows.map((row, i) =>
                  row.kind === "category" ? (
                    <div key={`c:${row.name}`} className={`cursor-pointer font-semibold ${i === highlight ? "bg-cyan-900/50" : ""}`} onClick={() => { setHighlight(i); toggle(row.name); }}>
                      {open.has(row.name) ? "▾" : "▸"} {row.name} ({row.count})
                    </div>
                  ) : (
                    <div
                      key={`s:${row.skill.skillId}:${i}`}
                      title={row.skill.description || row.skill.name}
                      className={`cursor-pointer pl-4 ${row.skill.skillId < 0 ? "italic text-amber-400" : ""} ${i === highlight ? "bg-cyan-900/50" : ""}`}
                      onClick={() => { setHighlight(i); insert(String(row.skill.skillId)); }}
                    >
                      {row.skill.skillId} {row.skill.name}
                    </div>
                  ),
                )}
              </>
            )}
          </div>
          <div className="flex flex-1 flex-col gap-3">
            <div className="flex flex-wrap gap-2">
              {([["And", "&"], ["Or", "|"], ["Not", "!"], ["(", "("], [")", ")"]] as const).map(([label, op]) => (
                <button key={label} className="btn-neon px-2 py-1" onMouseDown={(e) => e.preventDefault()} onClick={() => insert(op)}>{label}</button>
              ))}
              <button className="btn-neon-magenta px-2 py-1" onClick={() => setLogic("")}>Clear</button>
            </div>
            <label className="flex flex-col gap-1">
              Text Logic (Names)
              <textarea className="input-neon h-24 p-1" placeholder="e.g., Field Medic|Jump Trooper" value={humanized} onChange={(e) => setLogic(compileSkillLogic(e.target.value, file))} />
            </label>
            <label className="flex flex-col gap-1">
              Numeric Logic (IDs)
              <input ref={numeric} className="input-neon p-1" placeholder="e.g., 1|2" value={logic} onChange={(e) => setLogic(e.target.value)} />
            </label>
          </div>
        </div>
        <div className="mt-3 flex justify-end gap-2">
          <button className="btn-neon-magenta px-3 py-1" onClick={onClose}>Cancel</button>
          <button className="btn-neon px-3 py-1" onClick={() => { onChange(logic); onClose(); }}>Done</button>
        </div>
      </div>
    </div>
  );
}
