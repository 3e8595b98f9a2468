// The "Dummy" tool panel: the bots' weapon switching, loadout and banned weapons, behaviour, the
// dummies list with its actions, the performance switches, respawn delay and auto-spawn count.
import { useEffect, useMemo, useState } from "react";
import { ItemType } from "../../formats/itm";
import type { GameHandle } from "../../play/gameHandle";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { weaponMatches } from "../menu/gamePageRules";
import { ToolPanelFrame } from "../ToolPanelFrame";
import { addToLoadout, AI_BEHAVIOURS, AI_ROLES, AI_STYLES, dummyRow, PERF_SWITCHES, removeFromLoadout, setLoadoutRange, WEAPON_SWITCH_MODES, type DummyRow } from "./botPanelRules";

const heading = "mt-2 font-bold text-cyan-300";
const chip = "rounded bg-gray-800 px-1";

function useDummyRows(game: () => GameHandle | null): DummyRow[] {
  const [rows, setRows] = useState<DummyRow[]>([]);
  useEffect(() => {
    const read = () => {
      const g = game();
      setRows(g ? g.getDummyNames().flatMap((_, i) => { const info = g.getDummyInfo(i); return info ? [dummyRow(i, info)] : []; }) : []);
    };
    read();
    const timer = setInterval(read, 250);
    return () => clearInterval(timer);
  }, [game]);
  return rows;
}

export function DummyPanel({ game }: { game: () => GameHandle | null }) {
  const config = usePlaygroundStore((s) => s.dummyConfig);
  const set = usePlaygroundStore.getState().setDummyConfig;
  const items = useInventoryStore((s) => s.allItems);
  const weapons = useMemo(() => items.filter((i) => i.itemType === ItemType.Projectile && i.name).map((i) => ({ id: i.id, name: i.name })), [items]);
  const nameOf = (id: number) => weapons.find((w) => w.id === id)?.name ?? `#${id}`;
  const [addSearch, setAddSearch] = useState("");
  const [banSearch, setBanSearch] = useState("");
  const rows = useDummyRows(game);
  const act = (f: (g: GameHandle) => void) => {
    const g = game();
    if (g) f(g);
  };
  return (
    <ToolPanelFrame panelId="dummy" title="Dummy">
      <div className={heading}>Weapon Switch Mode</div>
      {WEAPON_SWITCH_MODES.map(([value, label, hint]) => (
        <label key={value} className="flex items-center gap-1">
          <input type="radio" name="weapon-switch" checked={config.weaponSwitchMode === value} onChange={() => set({ weaponSwitchMode: value })} />
          <span>{label}</span>
          <span className="text-gray-500">{hint}</span>
        </label>
      ))}
      <div className={heading}>Weapon Loadout</div>
      {config.loadout.map((l) => (
        <div key={l.weaponId} data-testid="loadout-entry" className="flex items-center gap-1">
          <span className="flex-1 truncate">{nameOf(l.weaponId)}</span>
          <input className="input-neon w-14" type="number" title="minRange" value={l.minRange} onChange={(e) => set({ loadout: setLoadoutRange(config.loadout, l.weaponId, Number(e.target.value), l.maxRange) })} />
          <input className="input-neon w-14" type="number" title="maxRange" value={l.maxRange} onChange={(e) => set({ loadout: setLoadoutRange(config.loadout, l.weaponId, l.minRange, Number(e.target.value)) })} />
          <button type="button" className={chip} onClick={() => set({ loadout: removeFromLoadout(config.loadout, l.weaponId) })}>×</button>
        </div>
      ))}
      <input className="input-neon w-full" placeholder="+ Search weapon to add..." value={addSearch} onChange={(e) => setAddSearch(e.target.value)} />
      {weaponMatches(weapons, addSearch, config.loadout.map((l) => l.weaponId)).map((w) => (
        <button key={w.id} type="button" className="block w-full text-left hover:bg-gray-800" onClick={() => { set({ loadout: addToLoadout(config.loadout, w.id) }); setAddSearch(""); }}>{w.name}</button>
      ))}
      <div className="flex flex-wrap gap-1">
        {config.bannedWeaponIds.map((id) => (
          <button key={id} type="button" className={chip} onClick={() => set({ bannedWeaponIds: config.bannedWeaponIds.filter((x) => x !== id) })}>× {nameOf(id)}</button>
        ))}
      </div>
      <input className="input-neon w-full" placeholder="+ Search weapon to ban..." value={banSearch} onChange={(e) => setBanSearch(e.target.value)} />
      {weaponMatches(weapons, banSearch, config.bannedWeaponIds).map((w) => (
        <button key={w.id} type="button" className="block w-full text-left hover:bg-gray-800" onClick={() => { set({ bannedWeaponIds: [...config.bannedWeaponIds, w.id] }); setBanSearch(""); }}>{w.name}</button>
      ))}
      <div className={heading}>AI Behaviour</div>
      <select className="input-neon w-full" value={config.aiBehavior} onChange={(e) => set({ aiBehavior: e.target.value })}>
        {AI_BEHAVIOURS.map(([v, label]) => <option key={v} value={v}>{label}</option>)}
      </select>
      <label className="flex items-center gap-2">
        <span className="w-16">Aggro</span>
        <input type="range" min={0} max={100} step={5} value={config.aiAggressiveness} onChange={(e) => set({ aiAggressiveness: Number(e.target.value) })} />
        <span>{config.aiAggressiveness}</span>
      </label>
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={config.aiFireEnabled} onChange={(e) => set({ aiFireEnabled: e.target.checked })} />
        Fire Weapon
      </label>
      <div className="flex gap-1">
        <select className="input-neon flex-1" value={config.aiCombatStyle} onChange={(e) => set({ aiCombatStyle: e.target.value })}>
          {AI_STYLES.map(([v, label]) => <option key={v} value={v}>{label}</option>)}
        </select>
        <select className="input-neon flex-1" value={config.defaultRole} onChange={(e) => set({ defaultRole: e.target.value })}>
          {AI_ROLES.map(([v, label]) => <option key={v} value={v}>{label}</option>)}
        </select>
      </div>
      <div className={heading}>Dummies</div>
      {rows.length === 0 && <div className="text-gray-500">No dummies spawned</div>}
      {rows.map((r) => (
        <div key={r.index} data-testid="dummy-row" className="flex items-center gap-1">
          <span className={`w-20 truncate ${r.team === "enemy" ? "text-red-300" : "text-sky-300"}`}>{r.name}</span>
          <div className="h-2 flex-1 rounded bg-gray-800"><div className="h-2 rounded bg-emerald-400" style={{ width: `${r.health * 100}%` }} /></div>
          <button type="button" className={chip} onClick={() => act((g) => (r.alive ? g.healDummy(r.index, Number.MAX_SAFE_INTEGER) : g.resetDummy(r.index)))}>{r.restore}</button>
          <button type="button" className={chip} onClick={() => act((g) => g.killDummy(r.index))}>Kill</button>
          <button type="button" className={chip} title="Summon to player" onClick={() => act((g) => g.summonDummy(r.index))}>⤓</button>
          <button type="button" className={chip} title="Remove" onClick={() => act((g) => g.removeDummy(r.index))}>✕</button>
        </div>
      ))}
      <div className={heading}>Perf Debug</div>
      {PERF_SWITCHES.map(([key, label]) => (
        <label key={key} className="flex items-center gap-2">
          <input type="checkbox" checked={config[key]} onChange={(e) => set({ [key]: e.target.checked })} />
          {label}
        </label>
      ))}
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={config.showCombatSummary} onChange={(e) => set({ showCombatSummary: e.target.checked })} />
        Combat summary
      </label>
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={config.showDamageLog} onChange={(e) => set({ showDamageLog: e.target.checked })} />
        Damage log
      </label>
      <label className="flex items-center gap-2">
        <span className="w-24">Respawn delay</span>
        <input type="range" min={500} max={10000} step={500} value={config.respawnDelayMs} onChange={(e) => set({ respawnDelayMs: Number(e.target.value) })} />
        <span>{config.respawnDelayMs} ms</span>
      </label>
      <label className="flex items-center gap-2">
        <span className="w-24">Auto-spawn</span>
        <input type="range" min={0} max={20} step={1} value={config.autoSpawnCount} onChange={(e) => set({ autoSpawnCount: Number(e.target.value) })} />
        <span>{config.autoSpawnCount}</span>
      </label>
    </ToolPanelFrame>
  );
}
