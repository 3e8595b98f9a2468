// The palette's "LIO" tab: load and save the level's objects, create them, choose the zone
// settings file, filter and list them (doors under their switches), link, delete and edit.
import { useEffect, useRef, useState } from "react";
import { LIO_TYPE_COLORS, LioType, type LioEntry } from "../formats/lio";
import { cfgFileKeys } from "./zoneCfgKeys";
import { pickOpenFile, pickSaveFile } from "../services/fileAccess";
import { readZoneSettings } from "../services/zoneSettings";
import { ALL_LIO_TYPES, lioStore, lioTypeDisplayName, useLioStore } from "../stores/lioStore";
import { doorSubgroups, linkSelectedDoorsToSwitches, lioPathFor, rangeSelection } from "./paletteCells";
import { LioPropertyEditor } from "./LioPropertyEditor";

export const LIO_SYMBOLS: Record<number, string> = { 1: "🚪", 2: "🔘", 3: "🚩", 4: "🌀", 5: "📦", 6: "🔮", 7: "🔊", 8: "🔤", 9: "🌄", 10: "📁" };
export const cfgForLevelKey = (levelPath: string) => "cfg_for_lvl::" + (levelPath.split(/[\\/]/).pop() ?? levelPath).toLowerCase();
const hex = (c: number) => "#" + c.toString(16).padStart(6, "0");
const fileName = (p: string) => p.split(/[\\/]/).pop() ?? p;

function Row({ entry, selected, onPress, onEnter, onDouble }: { entry: LioEntry; selected: boolean; onPress(e: React.MouseEvent): void; onEnter(): void; onDouble(): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!selected) return;
    const t = setTimeout(() => ref.current?.scrollIntoView?.({ block: "nearest" }), 150);
    return () => clearTimeout(t);
  }, [selected]);
  return (
    <div
      ref={ref}
      data-lio-id={entry.general.id}
      className={`cursor-pointer truncate pl-4 ${selected ? "bg-cyan-800/60" : "hover:bg-gray-800"}`}
      onMouseDown={onPress}
      onMouseEnter={onEnter}
      onDoubleClick={onDouble}
    >
      {entry.general.id} {entry.general.name || "—"}
    </div>
  );
}

export function LioEditorTab({ levelPath, width }: { levelPath: string | null; width: number }) {
  const s = useLioStore();
  const [newMenu, setNewMenu] = useState(false);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const dragging = useRef(false);
  const listed = s.getFilteredEntries();
  const selected = new Set(s.selectedIds);
  const firstKind = s.getEntryById(s.selectedIds[0] ?? -1)?.general.type;
  const lastKind = useRef<number | undefined>(undefined);

  useEffect(() => {
    const up = () => (dragging.current = false);
    window.addEventListener("mouseup", up);
    return () => window.removeEventListener("mouseup", up);
  }, []);
  useEffect(() => {
    if (firstKind === undefined || firstKind === lastKind.current) return;
    setOpen((prev) => {
      const next = new Set(prev);
      if (lastKind.current !== undefined) next.delete(`k${lastKind.current}`);
      next.add(`k${firstKind}`);
      return next;
    });
    lastKind.current = firstKind;
  }, [firstKind]);

  const toggleOpen = (key: string) =>
    setOpen((prev) => {
      const next = new Set(prev);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  const press = (e: React.MouseEvent, id: number) => {
    const store = lioStore.getState();
    if (e.ctrlKey || e.metaKey) store.toggleSelection(id);
    else if (e.shiftKey && store.selectedIds.length > 0) store.setSelection(rangeSelection(store.entries, store.selectedIds[0], id));
    else store.setSelection([id]);
    dragging.current = true;
  };
  const enter = (id: number) => dragging.current && lioStore.getState().addToSelection(id);

  const load = async () => {
    const path = await pickOpenFile({ title: "Open LIO File", filterName: "LIO Files", extensions: ["lio"] });
    if (path) await lioStore.getState().loadFile(path).catch(() => {});
  };
  const save = async () => {
    let path = s.filePath;
    if (!path) {
      const suggested = levelPath ? fileName(lioPathFor(levelPath)) : "level.lio";
      path = await pickSaveFile({ title: "Save LIO File", suggestedName: suggested, filterName: "LIO Files", extensions: ["lio"] });
    }
    if (path) await lioStore.getState().saveFile(path).catch(() => {});
  };
  const chooseCfg = async () => {
    const path = await pickOpenFile({ title: "Select Zone .cfg File", filterName: "Zone Config", extensions: ["cfg"] });
    if (!path) return;
    try {
      await lioStore.getState().loadAssetsFromCfg(path, cfgFileKeys(await readZoneSettings(path)));
    } catch (err) {
      console.warn("Failed to load zone cfg:", err);
    }
  };
  const pickCandidate = async (path: string) => {
    try {
      await lioStore.getState().loadAssetsFromCfg(path, cfgFileKeys(await readZoneSettings(path)));
      lioStore.getState().setPendingCfgChoices(null);
      if (levelPath) localStorage.setItem(cfgForLevelKey(levelPath), path);
    } catch (err) {
      console.warn("Failed to load picked cfg:", err);
    }
  };
  const clearCfg = () => {
    lioStore.getState().setCfgFilePath(null);
    if (levelPath) localStorage.removeItem(cfgForLevelKey(levelPath));
  };
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === "Delete" && s.selectedIds.length > 0) {
      e.stopPropagation();
      lioStore.getState().deleteEntries(s.selectedIds);
    }
  };

  const counts = new Map<number, number>();
  for (const e of s.entries) counts.set(e.general.type, (counts.get(e.general.type) ?? 0) + 1);
  const selDoors = s.entries.filter((e) => selected.has(e.general.id) && e.general.type === LioType.Door).length;
  const selSwitches = s.entries.filter((e) => selected.has(e.general.id) && e.general.type === LioType.Switch).length;
  const listWidth = Math.min(320, Math.max(140, Math.floor(width / 3)));

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-1 text-xs" onKeyDown={onKey} tabIndex={-1}>
      <div className="flex flex-wrap items-center gap-1">
        <button className="btn-neon px-2" onClick={() => void load()}>Load</button>
        <button className="btn-neon px-2" disabled={s.entries.length === 0} onClick={() => void save()}>Save{s.hasUnsavedChanges ? "*" : ""}</button>
        <div className="relative">
          <button className="btn-neon px-2" onClick={() => setNewMenu((v) => !v)}>+ New</button>
          {newMenu && (
            <div className="absolute z-10 bg-gray-900 p-1 shadow" role="menu">
              {ALL_LIO_TYPES.map((t) => (
                <div key={t} role="menuitem" className="cursor-pointer px-2 hover:bg-gray-700" onClick={() => { lioStore.getState().createEntry(t, 256, 256); setNewMenu(false); }}>
                  {LIO_SYMBOLS[t]} {lioTypeDisplayName(t)}
                </div>
              ))}
            </div>
          )}
        </div>
        <label><input type="checkbox" checked={s.visible} onChange={() => lioStore.getState().toggleVisible()} /> Overlay</label>
        <label className="flex items-center gap-1">
          Opacity: {Math.round(s.opacity * 100)}%
          <input type="range" min={0.1} max={1} step={0.1} value={s.opacity} onChange={(e) => lioStore.getState().setOpacity(Number(e.target.value))} />
        </label>
        <span className="truncate text-gray-400">{s.filePath ? fileName(s.filePath) : ""}</span>
      </div>
      <div className="flex items-center gap-1">
        <button className="btn-neon flex-1 truncate px-2 text-left" onClick={() => void chooseCfg()}>{s.cfgFilePath ? fileName(s.cfgFilePath) : "Click to select zone .cfg file"}</button>
        {s.cfgFilePath && <button className="px-1" onClick={clearCfg}>x</button>}
      </div>
      {s.pendingCfgChoices && (
        <div className="flex flex-wrap gap-1">
          {s.pendingCfgChoices.map((c) => <button key={c.path} className="btn-neon-magenta px-2" onClick={() => void pickCandidate(c.path)}>{fileName(c.path)}</button>)}
        </div>
      )}
      <div className="flex flex-wrap items-center gap-1">
        <input className="input-neon px-1" placeholder="Search..." value={s.searchTerm} onChange={(e) => lioStore.getState().setSearchTerm(e.target.value)} />
        <select className="input-neon" value={s.filterType ?? ""} onChange={(e) => lioStore.getState().setFilterType(e.target.value === "" ? null : Number(e.target.value))}>
          <option value="">All ({s.entries.length})</option>
          {ALL_LIO_TYPES.filter((t) => counts.has(t)).map((t) => <option key={t} value={t}>{LIO_SYMBOLS[t]} {lioTypeDisplayName(t)} ({counts.get(t)})</option>)}
        </select>
        {ALL_LIO_TYPES.map((t) => {
          const on = s.visibleTypes.includes(t);
          return (
            <button key={t} title={`${on ? "Hide" : "Show"} ${lioTypeDisplayName(t)}`} style={{ opacity: on ? 1 : 0.35 }} onClick={() => lioStore.getState().toggleTypeVisible(t)}>
              {LIO_SYMBOLS[t]}
            </button>
          );
        })}
      </div>
      <div className="flex min-h-0 flex-1 gap-2">
        <div className="flex min-h-0 flex-col" style={{ width: listWidth }}>
          <div className="min-h-0 flex-1 overflow-auto border border-gray-700" aria-label="LIO objects">
            {listed.length === 0 && <div className="p-2 text-gray-400">{s.entries.length === 0 ? "No LIO loaded" : "No matches"}</div>}
            {ALL_LIO_TYPES.filter((t) => listed.some((e) => e.general.type === t)).map((t) => {
              const ofKind = listed.filter((e) => e.general.type === t);
              const key = `k${t}`;
              return (
                <div key={t}>
                  <div className="cursor-pointer font-semibold" style={{ color: hex(LIO_TYPE_COLORS[t] ?? 0xffffff) }} onClick={() => { toggleOpen(key); lioStore.getState().setSelection([ofKind[0].general.id]); }}>
                    {open.has(key) ? "▾" : "▸"} {LIO_SYMBOLS[t]} {lioTypeDisplayName(t)} ({ofKind.length})
                  </div>
                  {open.has(key) && t === LioType.Door &&
                    doorSubgroups(listed).map((g) => {
                      const gk = `d${g.switchId ?? "u"}`;
                      const isOpen = g.switchId === null ? !open.has(gk) : open.has(gk);
                      return (
                        <div key={gk} className="pl-2">
                          <div className="cursor-pointer text-gray-300" onClick={() => { toggleOpen(gk); lioStore.getState().setSelection([g.doors[0].general.id]); }}>
                            {isOpen ? "▾" : "▸"} {g.label} ({g.doors.length})
                          </div>
                          {isOpen && g.doors.map((e) => <Row key={e.general.id} entry={e} selected={selected.has(e.general.id)} onPress={(ev) => press(ev, e.general.id)} onEnter={() => enter(e.general.id)} onDouble={() => lioStore.getState().panToEntry(e.general.id)} />)}
                        </div>
                      );
                    })}
                  {open.has(key) && t !== LioType.Door &&
                    ofKind.map((e) => <Row key={e.general.id} entry={e} selected={selected.has(e.general.id)} onPress={(ev) => press(ev, e.general.id)} onEnter={() => enter(e.general.id)} onDouble={() => lioStore.getState().panToEntry(e.general.id)} />)}
                </div>
              );
            })}
          </div>
          {s.selectedIds.length > 0 && (
            <div className="flex items-center gap-1 pt-1">
              <span>{s.selectedIds.length} sel</span>
              <button className="btn-neon-magenta px-1" onClick={() => lioStore.getState().deleteEntries(s.selectedIds)}>Del</button>
              {selDoors > 0 && selSwitches > 0 && (
                <button
                  className="btn-neon px-1"
                  title={`Link ${selDoors} door(s) to ${selSwitches} switch(es)`}
                  onClick={() => lioStore.getState().setEntries(linkSelectedDoorsToSwitches(lioStore.getState().entries, lioStore.getState().selectedIds))}
                >
                  Link {selDoors}D/{selSwitches}S
                </button>
              )}
            </div>
          )}
        </div>
        <div className="min-h-0 flex-1">
          <LioPropertyEditor width={width - listWidth} />
        </div>
      </div>
    </div>
  );
}
