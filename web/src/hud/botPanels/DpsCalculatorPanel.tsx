// The "DPS Calculator" tool panel: one row per vehicle of the zone for the chosen weapon.
import { useMemo, useState } from "react";
import { ItemType, type Item } from "../../formats/itm";
import { DAMAGE_TYPE_COLUMNS, dpsRows } from "../../game/botAi/dpsCalculator";
import { useInventoryStore } from "../../stores/useGameStores";
import { ToolPanelFrame } from "../ToolPanelFrame";
import { DAMAGE_TYPE_STYLE, figure, ttkText } from "./botPanelRules";

export function DpsCalculatorPanel({ vehicles }: { vehicles: () => readonly Record<string, unknown>[] }) {
  const items = useInventoryStore((s) => s.allItems);
  const weapons = useMemo(() => items.filter((i) => i.itemType === ItemType.Projectile && i.name), [items]);
  const byId = useMemo(() => new Map(items.map((i) => [i.id, i as Item])), [items]);
  const [weaponId, setWeaponId] = useState<number | null>(null);
  const [dedup, setDedup] = useState(true);
  const [infiniteAmmo, setInfiniteAmmo] = useState(false);
  const list = vehicles();
  const weapon = byId.get(weaponId ?? weapons[0]?.id ?? -1);
  const rows = weapon && list.length ? dpsRows(weapon, byId, list, { dedup, infiniteAmmo }) : [];
  return (
    <ToolPanelFrame panelId="dps-calc" title="DPS Calculator" width={560}>
      {list.length === 0 ? (
        <div className="text-gray-400">No vehicles loaded. Open a zone first.</div>
      ) : (
        <>
          <div className="flex items-center gap-2">
            <select className="input-neon flex-1" value={weapon?.id ?? ""} onChange={(e) => setWeaponId(Number(e.target.value))}>
              {weapons.map((w) => <option key={w.id} value={w.id}>{w.name}</option>)}
            </select>
            <label className="flex items-center gap-1"><input type="checkbox" checked={dedup} onChange={(e) => setDedup(e.target.checked)} />Dedup</label>
            <label className="flex items-center gap-1"><input type="checkbox" checked={infiniteAmmo} onChange={(e) => setInfiniteAmmo(e.target.checked)} />∞ ammo</label>
          </div>
          <table data-testid="dps-table" className="mt-1 w-full text-right">
            <thead>
              <tr className="text-gray-400">
                <th className="text-left">Vehicle</th><th>Dmg</th><th>STK</th><th>TTK</th><th>DPS</th>
                {DAMAGE_TYPE_COLUMNS.map((c, i) => <th key={c} style={{ color: DAMAGE_TYPE_STYLE[i].colour }}>{c}</th>)}
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.vehicleId}>
                  <td className="max-w-[8rem] truncate text-left">{r.name}</td>
                  <td>{figure(r.damagePerShot)}</td>
                  <td>{Number.isFinite(r.shotsToKill) ? r.shotsToKill : "—"}</td>
                  <td>{ttkText(r.timeToKillMs)}</td>
                  <td>{figure(r.dps)}</td>
                  {r.perType.map((v, i) => <td key={i} className={v ? "" : "text-gray-600"}>{figure(v)}</td>)}
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </ToolPanelFrame>
  );
}
