// The key-binding editor: profile tabs, rows that listen for a key or chord, macro texts,
// OK / Cancel with the snapshot taken on opening.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { formatBinding, type KeyBinding } from "./keyBindings";
import { keyBindingStore, type KeyBindingStore } from "./keyBindingStore";
import type { Modifier } from "./legacyKeys";
import { ImportBanner } from "./ImportBanner";
import { LegacyImportDialog } from "./LegacyImportDialog";

const MODIFIER_CODES: Record<string, Modifier> = {
  ShiftLeft: "shift", ShiftRight: "shift", ControlLeft: "ctrl", ControlRight: "ctrl", AltLeft: "alt", AltRight: "alt", MetaLeft: "meta", MetaRight: "meta",
};

function heldModifiers(e: { ctrlKey: boolean; altKey: boolean; shiftKey: boolean; metaKey: boolean }): Modifier[] {
  const out: Modifier[] = [];
  if (e.ctrlKey) out.push("ctrl");
  if (e.altKey) out.push("alt");
  if (e.shiftKey) out.push("shift");
  if (e.metaKey) out.push("meta");
  return out;
}

export function macroTag(text: string): string | undefined {
  if (text.startsWith("?")) return "CMD";
  if (text.startsWith("//") || text.startsWith("'")) return "TEAM";
  if (/^:[^:]+:/.test(text)) return "PM";
  if (text.startsWith("#")) return "SQD";
  if (text.startsWith(";")) return "CH";
  return undefined;
}

export interface KeyBindingsEditorProps {
  store?: KeyBindingStore;
  onClose(): void;
  confirm?(question: string): boolean;
  onImport?(): void;
}

export function KeyBindingsEditor({ store = keyBindingStore(), onClose, confirm = (q) => window.confirm(q), onImport }: KeyBindingsEditorProps) {
  const state = useStore(store);
  const snapshot = useRef({ keybindings: state.keybindings, mouseKeybindings: state.mouseKeybindings, macroTexts: state.macroTexts });
  const [listening, setListening] = useState<string | null>(null);
  const [holding, setHolding] = useState<Modifier[]>([]);
  const [importing, setImporting] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const bindings = state.activeProfile === "mouse" ? state.mouseKeybindings : state.keybindings;
  const profileName = state.activeProfile === "mouse" ? "Mouse" : "Keyboard";

  useEffect(() => {
    if (!listening) return;
    let pendingModifier: string | null = null;
    const down = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      if (e.code === "Escape") {
        setListening(null);
        return;
      }
      if (MODIFIER_CODES[e.code]) {
        pendingModifier = e.code;
        setHolding(heldModifiers(e));
        return;
      }
      store.getState().setKeybinding(listening, e.code, heldModifiers(e));
      setListening(null);
    };
    const up = (e: KeyboardEvent) => {
      if (pendingModifier && MODIFIER_CODES[e.code] && heldModifiers(e).length === 0) {
        store.getState().setKeybinding(listening, pendingModifier, []);
        setListening(null);
      }
    };
    const mouse = (e: MouseEvent) => {
      if ((e.target as HTMLElement | null)?.closest?.("button")) return;
      store.getState().setKeybinding(listening, `Mouse${e.button}`, heldModifiers(e));
      setListening(null);
    };
    window.addEventListener("keydown", down, true);
    window.addEventListener("keyup", up, true);
    window.addEventListener("mousedown", mouse, true);
    return () => {
      window.removeEventListener("keydown", down, true);
      window.removeEventListener("keyup", up, true);
      window.removeEventListener("mousedown", mouse, true);
      setHolding([]);
    };
  }, [listening, store]);

  const implemented = bindings.filter((b) => b.implemented);
  const movement = implemented.filter((b) => b.category === "movement");
  const weapons = implemented.filter((b) => b.category === "weapons");
  const other = implemented.filter((b) => !["movement", "weapons", "macros"].includes(b.category));
  const macros = bindings.filter((b) => b.category === "macros");

  const cancel = () => {
    const s = store.getState();
    const changed =
      JSON.stringify([s.keybindings, s.mouseKeybindings, s.macroTexts]) !==
      JSON.stringify([snapshot.current.keybindings, snapshot.current.mouseKeybindings, snapshot.current.macroTexts]);
    if (changed && !confirm("You have unsaved changes. Discard them?")) return;
    s.restore(snapshot.current);
    onClose();
  };

  const row = (b: KeyBinding) => (
    <button
      key={b.action}
      type="button"
      data-testid={`bind-${b.action}`}
      className={`flex w-full justify-between px-2 py-0.5 text-left ${listening === b.action ? "bg-blue-900" : "hover:bg-gray-800"}`}
      onClick={() => setListening(b.action)}
    >
      <span>{b.action === "RTS Command" ? "RTS Command (order selected bots)" : b.action}</span>
      <span className="text-gray-300">{formatBinding(b)}</span>
    </button>
  );

  return (
    <div data-testid="keybindings-editor" className="flex max-h-full flex-col gap-2 rounded bg-gray-900 p-3 text-sm text-gray-100">
      <div className="flex items-center gap-2">
        <h2 className="text-base font-semibold">
          {profileName} Configuration ({implemented.length}/{bindings.length})
        </h2>
        {(["keyboard", "mouse"] as const).map((p) => (
          <button key={p} type="button" className={state.activeProfile === p ? "text-white underline" : "text-gray-400"} onClick={() => store.getState().setActiveProfile(p)}>
            {p === "mouse" ? "Mouse" : "Keyboard"}
          </button>
        ))}
        <button type="button" className="ml-auto text-gray-300" onClick={() => (onImport ? onImport() : setImporting(true))}>
          Import from Morvask
        </button>
        <button
          type="button"
          className="text-gray-300"
          onClick={() => {
            if (confirm(`Reset ${profileName} keybindings to defaults? This only affects the ${profileName} profile.`)) store.getState().resetToDefaults();
          }}
        >
          Reset {profileName}
        </button>
      </div>
      <ImportBanner />
      {importing && <LegacyImportDialog store={store} onClose={() => setImporting(false)} onDone={setNotice} />}
      {notice && <div className="text-green-300">{notice}</div>}
      {listening && (
        <div data-testid="listen-prompt" className="text-yellow-300">
          {holding.length
            ? `Holding ${holding.map((m) => m[0].toUpperCase() + m.slice(1)).join("+")} — press the key to complete the chord`
            : `Press a key to bind "${listening === "RTS Command" ? "RTS Command (order selected bots)" : listening}"`}
        </div>
      )}
      <div className="grid flex-1 grid-cols-2 gap-3 overflow-y-auto">
        <section>
          <h3 className="font-semibold">Movement</h3>
          {movement.map(row)}
          <h3 className="mt-2 font-semibold">Weapons</h3>
          {weapons.map(row)}
          <p className="text-xs text-gray-500">Distinguish left/right Shift, Ctrl, Alt</p>
        </section>
        <section>
          <h3 className="font-semibold">Other</h3>
          {other.map(row)}
          <h3 className="mt-2 font-semibold">Message Macros</h3>
          <p className="text-xs text-gray-500">(key to rebind, text to edit) Press Enter to type messages</p>
          {macros.map((b) => {
            const text = state.macroTexts[b.action] ?? "";
            const tag = macroTag(text);
            return (
              <div key={b.action} className="flex items-center gap-1">
                <button type="button" className="w-24 shrink-0 text-left text-gray-300" onClick={() => setListening(b.action)}>
                  {formatBinding(b)}
                </button>
                <input
                  aria-label={b.action}
                  className="flex-1 bg-gray-800 px-1"
                  value={text}
                  onChange={(e) => store.getState().setMacroText(b.action, e.target.value)}
                />
                {tag && <span className="text-xs text-gray-400">{tag}</span>}
              </div>
            );
          })}
        </section>
      </div>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={cancel}>
          Cancel
        </button>
        <button type="button" className="rounded bg-blue-700 px-3" onClick={onClose}>
          OK
        </button>
      </div>
    </div>
  );
}
