// The weapon test's combat summary (damage per second meter) and damage log, shown as the dummy
// configuration asks.
import { usePlaygroundStore } from "../../stores/useGameStores";
import type { CombatLogEntry } from "../../play/combatLog";
import { DAMAGE_TYPE_STYLE, dominantType, figure, ttkText, typeShares } from "./botPanelRules";

const LOG_ROWS = 12;

export function CombatSummaryPanel() {
  const summary = usePlaygroundStore((s) => s.combatSummary);
  if (!summary.visible) return null;
  const total = summary.totalHpDamage + summary.totalEnergyDamage;
  const dominant = dominantType(summary.perTypeTotals);
  const shares = typeShares(summary.perTypeTotals);
  return (
    <div data-ui-panel data-testid="combat-summary" className="pointer-events-none absolute bottom-16 right-4 z-20 w-56 rounded bg-black/75 p-2 text-[11px] text-gray-100">
      <div className="flex items-baseline gap-2">
        <span className="text-lg font-bold" style={{ color: dominant >= 0 ? DAMAGE_TYPE_STYLE[dominant].colour : undefined }}>{figure(summary.dps)}</span>
        <span className="text-gray-400">DPS</span>
        <span className="flex-1" />
        <span>{figure(total)} dmg</span>
      </div>
      <div className="mt-1 flex h-2 overflow-hidden rounded bg-gray-800">
        {shares.map((s, i) => s > 0 && <div key={i} title={DAMAGE_TYPE_STYLE[i].letter} style={{ width: `${s * 100}%`, background: DAMAGE_TYPE_STYLE[i].colour }} />)}
      </div>
      <div className="mt-1 flex gap-2">
        {summary.perTypeTotals.map((v, i) => v > 0 && <span key={i} style={{ color: DAMAGE_TYPE_STYLE[i].colour }}>{DAMAGE_TYPE_STYLE[i].letter} {figure(v)}</span>)}
      </div>
      <div className="mt-1 grid grid-cols-2 gap-x-2 text-gray-300">
        <span>TTK {summary.shotsToKill ? ttkText(summary.timeToKillMs) : "—"}</span>
        <span>Shots {summary.shotCount}{summary.shotsToKill ? ` (kill ${summary.shotsToKill})` : ""}</span>
        <span>Clip #{summary.clipNumber}</span>
        <span>Clip shots {summary.clipShots}</span>
      </div>
    </div>
  );
}

export function DamageLogPanel() {
  const log = usePlaygroundStore((s) => s.damageLog) as CombatLogEntry[];
  const hits = log.filter((e) => e.kind === "damage").slice(-LOG_ROWS).reverse();
  return (
    <div data-ui-panel data-testid="damage-log" className="absolute bottom-16 right-64 z-20 w-64 rounded bg-black/75 p-2 text-[11px] text-gray-100">
      <div className="flex items-center">
        <span className="font-bold text-cyan-300">Damage Log</span>
        <span className="flex-1" />
        <button type="button" className="text-gray-400 hover:text-white" onClick={() => usePlaygroundStore.getState().clearDamageLog()}>Clear</button>
      </div>
      {hits.length === 0 && <div className="text-gray-500">No hits yet</div>}
      {hits.map((e, i) => e.kind === "damage" && (
        <div key={`${e.atMs}-${i}`} className="flex gap-1">
          <span className="w-16 truncate">{e.source}</span>
          <span className="text-gray-500">→</span>
          <span className="w-16 truncate">{e.target}</span>
          <span className="flex-1 text-right" style={{ color: DAMAGE_TYPE_STYLE[Math.max(0, dominantType(e.perType))].colour }}>{figure(e.hp)}</span>
          {e.energy !== 0 && <span className="text-emerald-300">{figure(e.energy)}e</span>}
        </div>
      ))}
    </div>
  );
}
