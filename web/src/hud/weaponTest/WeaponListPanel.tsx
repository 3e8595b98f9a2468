// Picks the weapon to fire and edit: projectiles and multi-use items, searchable by name or id.
import { useState } from "react";
import { filledSlotCount, weaponGroups, type ItemRecord } from "./weaponTestRules";

export function WeaponListPanel({ items, current, onSelect }: { items: readonly ItemRecord[]; current: number; onSelect(id: number): void }) {
  const [search, setSearch] = useState("");
  const { projectiles, multiUse } = weaponGroups(items, search);
  const row = (i: ItemRecord, detail: string) => (
    <button
      key={i.id}
      type="button"
      data-testid="weapon-row"
      className={`flex w-full gap-2 rounded px-1 text-left hover:bg-gray-800 ${i.id === current ? "bg-cyan-900/60 text-cyan-200" : ""}`}
      onClick={() => onSelect(i.id)}
    >
      <span className="w-8 text-gray-500">{i.id}</span>
      <span className="flex-1 truncate">{String(i.name ?? "")}</span>
      <span className="text-gray-500">{detail}</span>
    </button>
  );
  return (
    <div data-testid="weapon-list">
      <input autoFocus placeholder="Search weapons..." className="mb-1 w-full rounded border border-gray-700 bg-gray-900 px-1" value={search} onChange={(e) => setSearch(e.target.value)} />
      {projectiles.length > 0 && <div className="mt-1 font-bold text-cyan-300">Projectile ({projectiles.length})</div>}
      {projectiles.map((i) => row(i, `vel:${String(i.muzzleVelocity ?? 0)} grav:${String(i.gravityAcceleration ?? 0)}`))}
      {multiUse.length > 0 && <div className="mt-1 font-bold text-cyan-300">Multi-Use ({multiUse.length})</div>}
      {multiUse.map((i) => row(i, `children:${filledSlotCount(i)}`))}
      {projectiles.length + multiUse.length === 0 && <div className="text-gray-500">No matching weapons</div>}
    </div>
  );
}
