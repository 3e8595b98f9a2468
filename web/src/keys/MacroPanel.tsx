// The macro panel (Ctrl+M, "?macros"): the 24 macro texts with their keys, edited in place,
// saved to a macro file and loaded from the macro files of the data folder.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { formatBinding } from "./keyBindings";
import { keyBindingStore, type KeyBindingStore } from "./keyBindingStore";
import { loadMacroFile, macroSaveName, serializeMacros, writeDataFile, type DataFolder } from "./macroFiles";

const VARIABLE = /(%[a-z]+(?:\[[^\]]*\])?)/gi;

/** A macro text split into plain parts and chat variables (for colouring). */
export function variableParts(text: string): { text: string; variable: boolean }[] {
  return text.split(VARIABLE).filter(Boolean).map((part) => ({ text: part, variable: /^%[a-z]/i.test(part) }));
}

export interface MacroPanelProps {
  store?: KeyBindingStore;
  folder(): Promise<DataFolder>;
  listFiles(): Promise<string[]>;
  onClose(): void;
  notify?(text: string): void;
}

export function MacroPanel({ store = keyBindingStore(), folder, listFiles, onClose, notify }: MacroPanelProps) {
  const state = useStore(store);
  const macros = state.getActiveKeybindings().filter((b) => b.category === "macros");
  const [fileName, setFileName] = useState<string | null>(null);
  const [saved, setSaved] = useState(() => serializeMacros(state.getAllMacroTexts()));
  const [editing, setEditing] = useState<number | null>(null);
  const [draft, setDraft] = useState("");
  const [browsing, setBrowsing] = useState<string[] | null | "error">(null);
  const [asking, setAsking] = useState(false);
  const [name, setName] = useState("");
  const [message, setMessage] = useState("");
  const editRef = useRef<HTMLInputElement>(null);
  const changed = serializeMacros(state.getAllMacroTexts()) !== saved;

  useEffect(() => editRef.current?.focus(), [editing]);

  const say = (text: string) => {
    setMessage(text);
    notify?.(text);
  };

  const commit = (i: number) => store.getState().setMacroText(`Macro ${i + 1}`, draft.trim());
  const startEdit = (i: number) => {
    setEditing(i);
    setDraft(store.getState().macroTexts[`Macro ${i + 1}`] ?? "");
  };

  const onEditKey = (e: KeyboardEvent<HTMLInputElement>, i: number) => {
    e.stopPropagation();
    if (e.key === "Enter") {
      commit(i);
      setEditing(null);
    } else if (e.key === "Escape") {
      e.preventDefault();
      setEditing(null);
    } else if (e.key === "Tab") {
      e.preventDefault();
      commit(i);
      startEdit((i + (e.shiftKey ? macros.length - 1 : 1)) % macros.length);
    }
  };

  const save = async (target: string) => {
    const f = await folder();
    const file = macroSaveName(target);
    const answer = await writeDataFile(f, file, serializeMacros(store.getState().getAllMacroTexts()), (p) => `Saved macros to ${p}`);
    if (answer.startsWith("Saved")) {
      setFileName(file);
      setSaved(serializeMacros(store.getState().getAllMacroTexts()));
      say(answer);
    } else say(answer.startsWith("Not saved") ? answer : `Failed to save macros: ${answer}`);
  };

  const requestSave = () => {
    if (fileName) void save(fileName);
    else setAsking(true);
  };

  const browse = async () => {
    try {
      setBrowsing((await listFiles()).sort());
    } catch {
      setBrowsing("error");
    }
  };

  const pick = async (file: string) => {
    const found = await loadMacroFile([await folder()], file);
    if ("error" in found) {
      say(found.error);
      return;
    }
    store.getState().setAllMacroTexts(found.texts);
    setSaved(serializeMacros(store.getState().getAllMacroTexts()));
    setFileName(file);
    setBrowsing(null);
    say(`Loaded macros from ${found.path}`);
  };

  return (
    <div
      data-testid="macro-panel"
      className="pointer-events-auto flex max-h-full w-[520px] flex-col gap-1 rounded border border-gray-600 bg-gray-900/95 p-2 text-sm text-gray-100"
      onKeyDown={(e) => {
        if (e.ctrlKey && e.code === "KeyS") {
          e.preventDefault();
          requestSave();
        }
      }}
    >
      <div className="flex items-center gap-2">
        <h2 className="font-semibold">{browsing ? "Macro Files" : `${fileName ?? "Current Macros"}${changed && fileName ? " (*)" : ""}`}</h2>
        <div className="ml-auto flex gap-2">
          {browsing ? (
            <button type="button" onClick={() => setBrowsing(null)}>
              {"<- Back"}
            </button>
          ) : (
            <>
              <button type="button" onClick={requestSave}>
                Save
              </button>
              <button type="button" onClick={() => void browse()}>
                Browse
              </button>
            </>
          )}
          <button type="button" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </div>
      </div>
      {asking && (
        <form
          className="flex gap-1"
          onSubmit={(e) => {
            e.preventDefault();
            if (!name.trim()) return;
            setAsking(false);
            void save(name.trim());
          }}
        >
          <input autoFocus className="flex-1 bg-gray-800 px-1" placeholder="filename.mc0" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.stopPropagation()} />
          <button type="submit">Save</button>
        </form>
      )}
      {message && <div className="text-xs text-gray-300">{message}</div>}
      {browsing === "error" && <div className="text-gray-400">Set Morvask install path in Settings</div>}
      {Array.isArray(browsing) &&
        (browsing.length === 0 ? (
          <div className="text-gray-400">No macro files found</div>
        ) : (
          <ul className="overflow-y-auto">
            {browsing.map((f) => (
              <li key={f}>
                <button type="button" className="text-blue-300 hover:underline" onClick={() => void pick(f)}>
                  {f}
                </button>
              </li>
            ))}
          </ul>
        ))}
      {!browsing && (
        <div className="overflow-y-auto">
          {macros.map((b, i) => {
            const text = state.macroTexts[b.action] ?? "";
            return (
              <div key={b.action} className="flex items-center gap-2" data-testid={`macro-line-${i + 1}`}>
                <span className="w-20 shrink-0 text-gray-400">{formatBinding(b)}</span>
                {editing === i ? (
                  <input
                    ref={editRef}
                    aria-label={b.action}
                    className="flex-1 bg-gray-800 px-1"
                    value={draft}
                    onChange={(e) => setDraft(e.target.value)}
                    onKeyDown={(e) => onEditKey(e, i)}
                    onBlur={() => {
                      if (editing === i) {
                        commit(i);
                        setEditing(null);
                      }
                    }}
                  />
                ) : (
                  <button type="button" className="min-h-[1.2em] flex-1 text-left hover:bg-gray-800" onClick={() => startEdit(i)}>
                    {variableParts(text).map((part, n) => (
                      <span key={n} className={part.variable ? "text-amber-300" : undefined}>
                        {part.text}
                      </span>
                    ))}
                  </button>
                )}
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
