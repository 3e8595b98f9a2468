// "⌖ TRAINING RANGE": the damage meter (rolling and session DPS, totals, per weapon, incoming),
// the target bots with heal, class, behaviour, firing and utilities, and the floor picker.
// The first target bot is spawned when the range is ready.
import { useEffect, useMemo, useRef, useState } from "react";
import { ItemType, type Item } from "../../formats/itm";
import type { Skill } from "../../formats/rpg";
import type { VehicleSummary } from "../../formats/veh";
import { LOCAL_PLAYER } from "../../game/hitDetection";
import {
  createRangeMeter, meterIncoming, meterOutgoing, rollingDps, ROLLING_WINDOW_MS, sessionDps, weaponDps, type RangeMeter,
} from "../../itemStore/rangeMeter";
import { floorChoiceOf, RANGE_SPAWN, type FloorCandidate } from "../../itemStore/trainingRange";
import type { GameHandle } from "../../play/gameHandle";
import type { DamageRecords } from "../../stores/damageRecords";
import { ItemIcon } from "./ItemIcon";
import { indexedFloors, LVB_FLOORS_KEY, readFloorChoice, readLvbFloors, writeFloorChoice } from "./trainingArena";

export const PANEL_KEY = "training-range-panel";
const BEHAVIOURS = ["stationary", "chase", "strafe", "patrol"] as const;
const button = "rounded border border-cyan-500/60 px-1.5 text-cyan-200 hover:bg-cyan-500/20";

interface PanelState {
  x: number;
  y: number;
  collapsed: boolean;
}

function readPanel(): PanelState {
  try {
    const v = JSON.parse(localStorage.getItem(PANEL_KEY) ?? "null") as Partial<PanelState> | null;
    return { x: Number.isFinite(v?.x) ? v!.x! : 12, y: Number.isFinite(v?.y) ? v!.y! : 64, collapsed: v?.collapsed === true };
  } catch {
    return { x: 12, y: 64, collapsed: false };
  }
}

function writePanel(p: PanelState): void {
  try {
    localStorage.setItem(PANEL_KEY, JSON.stringify(p));
  } catch {
    // kept for this session only
  }
}

export interface TrainingRangePanelProps {
  game(): GameHandle | null;
  records: DamageRecords;
  items: readonly Item[];
  skills: readonly Skill[];
  vehicles: readonly VehicleSummary[];
  zoneFolder: string;
  /** Builds the arena again (after a floor change). */
  rebuild(): void;
}

/** The class of the target bot: the first skill with a default vehicle. */
const targetClass = (skills: readonly Skill[]) => skills.find((s) => s.defaultVehicleId > 0);

export function spawnTarget(game: GameHandle, skills: readonly Skill[]): number {
  const i = game.spawnDummy("Target", RANGE_SPAWN.x + 160, RANGE_SPAWN.y, "enemy");
  const cls = targetClass(skills);
  if (i >= 0 && cls) game.setDummyClass(i, cls.skillId);
  game.setDummyAI({ aiBehavior: "stationary" });
  game.setDummyFire(false);
  game.setDummyRespawn(0);
  return i;
}

export function TrainingRangePanel(p: TrainingRangePanelProps) {
  const [panel, setPanel] = useState(readPanel);
  const meter = useRef<RangeMeter>(createRangeMeter());
  const [, setTick] = useState(0);
  const [behaviour, setBehaviour] = useState<string>("stationary");
  const [firing, setFiring] = useState(false);
  const [filter, setFilter] = useState("");
  const [lvb, setLvb] = useState(readLvbFloors);
  const [floors, setFloors] = useState<FloorCandidate[]>([]);
  const chosen = readFloorChoice() ?? "";

  useEffect(() => {
    // After the view has applied its own bot settings.
    const timer = setTimeout(() => {
      const game = p.game();
      if (!game) return;
      game.setCameraPosition(RANGE_SPAWN.x, RANGE_SPAWN.y);
      if (game.getDummyCount() === 0) spawnTarget(game, p.skills);
    }, 0);
    return () => clearTimeout(timer);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(
    () =>
      p.records.subscribe((r) => {
        if (r.amount <= 0) return;
        const hit = { at: r.timestamp, weapon: r.weaponName || null, hp: r.isEnergy ? 0 : r.amount, energy: r.isEnergy ? r.amount : 0, perType: [0, 0, 0, 0, 0, 0].map((_, i) => (i === r.damageType ? r.amount : 0)) };
        if (r.sourceIdx === LOCAL_PLAYER && r.targetIdx !== LOCAL_PLAYER) meterOutgoing(meter.current, hit);
        else if (r.targetIdx === LOCAL_PLAYER && r.sourceIdx !== LOCAL_PLAYER) meterIncoming(meter.current, hit);
      }),
    [p.records],
  );
  useEffect(() => {
    const timer = setInterval(() => setTick((t) => t + 1), 250);
    return () => clearInterval(timer);
  }, []);
  useEffect(() => {
    void indexedFloors(p.zoneFolder, lvb).then(setFloors);
  }, [p.zoneFolder, lvb]);

  const game = p.game();
  const now = performance.now();
  const m = meter.current;
  const bots = game ? Array.from({ length: game.getDummyCount() }, (_, i) => ({ i, d: game.getDummyFullState(i) })) : [];
  const utilities = useMemo(() => p.items.filter((i) => i.itemType === ItemType.Utility), [p.items]);
  const shownFloors = floors.filter((f) => `${f.archive} ${f.entry}`.toLowerCase().includes(filter.trim().toLowerCase()));
  const fmt = (v: number | null) => (v === null ? "—" : v.toFixed(1));
  const save = (next: PanelState) => {
    setPanel(next);
    writePanel(next);
  };
  const drag = (e: React.PointerEvent) => {
    const start = { x: e.clientX - panel.x, y: e.clientY - panel.y };
    const move = (ev: PointerEvent) => setPanel((s) => ({ ...s, x: ev.clientX - start.x, y: ev.clientY - start.y }));
    const up = (ev: PointerEvent) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      save({ ...panel, x: ev.clientX - start.x, y: ev.clientY - start.y });
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const chooseFloor = (choice: string) => {
    writeFloorChoice(choice);
    p.rebuild();
  };

  return (
    <div data-testid="training-range-panel" data-ui-panel className="absolute z-20 w-80 rounded border border-fuchsia-500/60 bg-gray-950/90 p-2 text-xs text-gray-100" style={{ left: panel.x, top: panel.y }}>
      <div className="flex cursor-move items-center gap-2" onPointerDown={drag}>
        <span className="font-bold text-fuchsia-300">⌖ TRAINING RANGE</span>
        <span className="flex-1" />
        <button type="button" className={button} onPointerDown={(e) => e.stopPropagation()} onClick={() => save({ ...panel, collapsed: !panel.collapsed })}>{panel.collapsed ? "▸" : "▾"}</button>
      </div>
      {!panel.collapsed && (
        <div className="mt-1 flex flex-col gap-1">
          <div className="flex items-center gap-2">
            <span data-testid="range-dps" className="text-lg text-yellow-300">{fmt(rollingDps(m.outgoing, now))}</span>
            <span>dps ({ROLLING_WINDOW_MS / 1000}s)</span>
            <span className="text-gray-400">session {fmt(sessionDps(m.outgoing))}</span>
            <span className="flex-1" />
            <button type="button" className={button} onClick={() => (meter.current = createRangeMeter())}>Reset</button>
          </div>
          <div>total damage <span data-testid="range-total">{Math.round(m.outgoing.hp)} hp · {Math.round(m.outgoing.energy)} en</span></div>
          <div>shots fired {m.shots}</div>
          <table className="w-full">
            <thead><tr className="text-gray-400"><th className="text-left">weapon</th><th>hits</th><th>dmg</th><th>d/hit</th><th>dps</th></tr></thead>
            <tbody>
              {[...m.weapons.values()].map((w) => (
                <tr key={w.weapon}><td>{w.weapon}</td><td>{w.hits}</td><td>{Math.round(w.damage)}</td><td>{w.hits ? (w.damage / w.hits).toFixed(1) : "—"}</td><td>{fmt(weaponDps(w))}</td></tr>
              ))}
            </tbody>
          </table>
          <div>incoming {fmt(rollingDps(m.incoming, now))} dps · {Math.round(m.incoming.hp)} hp · {Math.round(m.incoming.energy)} en</div>
          {bots.length === 0 && (
            <div className="flex items-center gap-2">
              <span>no target dummy</span>
              <button type="button" className={button} onClick={() => game && spawnTarget(game, p.skills)}>Spawn dummy</button>
            </div>
          )}
          {bots.map(({ i, d }) => d && (
            <div key={i} className="border-t border-gray-700 pt-1">
              <div className="flex items-center gap-2">
                <span className="flex-1">{d.name} {Math.round(d.hp)}/{Math.round(d.maxHp)}</span>
                <button type="button" className={button} onClick={() => game?.healDummy(i, d.maxHp)}>Heal</button>
              </div>
              <div className="text-gray-400">{p.vehicles.find((v) => v.id === d.vehicleId)?.name ?? d.skillName ?? ""}</div>
            </div>
          ))}
          <div className="flex items-center gap-2">
            <select className="input-neon bg-gray-900" value={behaviour} onChange={(e) => { setBehaviour(e.target.value); game?.setDummyAI({ aiBehavior: e.target.value }); }}>
              {BEHAVIOURS.map((b) => <option key={b} value={b}>{b}</option>)}
            </select>
            <button type="button" className={button} onClick={() => { game?.setDummyFire(!firing); setFiring(!firing); }}>{firing ? "firing" : "passive"}</button>
          </div>
          <div className="text-gray-400">dummy armor / utilities</div>
          {utilities.length === 0 && <div>no utility items in this zone</div>}
          {utilities.map((u) => {
            const on = bots.some(({ d }) => (d?.utilities as { id?: number }[] | undefined)?.some((x) => x.id === u.id));
            return (
              <label key={u.id} className="flex items-center gap-1">
                <input type="checkbox" checked={on} onChange={() => bots.forEach(({ i, d }) => game?.setDummyUtilities(i, on ? ((d?.utilities as Record<string, unknown>[]) ?? []).filter((x) => x.id !== u.id) : [...((d?.utilities as Record<string, unknown>[]) ?? []), u]))} />
                {u.name}
              </label>
            );
          })}
          <div className="border-t border-gray-700 pt-1 text-gray-400">floor</div>
          <input className="input-neon bg-gray-900" placeholder="filter" value={filter} onChange={(e) => setFilter(e.target.value)} />
          <label className="flex items-center gap-1">
            <input type="checkbox" checked={lvb} onChange={() => { localStorage.setItem(LVB_FLOORS_KEY, String(!lvb)); setLvb(!lvb); }} />
            Include map-baked floor sets (*.lvb) — noisy, hidden by default
          </label>
          <button type="button" className={`${button} text-left ${chosen === "" ? "bg-fuchsia-700/40" : ""}`} onClick={() => chooseFloor("")}>auto (blacktop preferred)</button>
          <div className="flex max-h-40 flex-wrap gap-1 overflow-auto">
            {shownFloors.length === 0 && <span>no floors match the filter</span>}
            {shownFloors.map((f) => (
              <button key={floorChoiceOf(f)} type="button" title={`${f.archive} ${f.entry}`} className={floorChoiceOf(f) === chosen ? "outline outline-2 outline-fuchsia-400" : ""} onClick={() => chooseFloor(floorChoiceOf(f))}>
                <ItemIcon size={44} graphic={{ blobName: f.archive, blobId: f.entry }} />
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
