// The chips that choose which child projectiles of a multi-use item an edit goes to.
import { useEffect, useState } from "react";
import { keptEditSet, toggleChip, type ItemRecord, type UpdateItem } from "./weaponTestRules";

export interface WeaponPanelProps {
  item: ItemRecord;
  items: readonly ItemRecord[];
  names: ReadonlyMap<number, string>;
  children: readonly ItemRecord[];
  /** Immediate update of any item. */
  update: UpdateItem;
  /** Update of any item, coalesced to one per frame. */
  updateSoon: UpdateItem;
}

export function useEditSet(children: readonly ItemRecord[]) {
  const [set, setSet] = useState<number[]>(() => keptEditSet([], children));
  const ids = children.map((c) => c.id).join(",");
  useEffect(() => setSet((prev) => keptEditSet(prev, children)), [ids]); // eslint-disable-line react-hooks/exhaustive-deps
  return [set, setSet] as const;
}

export function EditSetChips({ children, set, onSet, accent }: {
  children: readonly ItemRecord[]; set: readonly number[]; onSet(next: number[]): void; accent: string;
}) {
  if (children.length <= 1) return null;
  const all = set.length === children.length;
  const single = set.length === 1 ? children.find((c) => c.id === set[0]) : undefined;
  return (
    <div className="mb-1">
      <div className="flex flex-wrap items-center gap-1">
        {children.map((c, i) => (
          <button
            key={c.id}
            type="button"
            data-testid="edit-chip"
            title={c.name ? String(c.name) : `#${c.id}`}
            className="rounded border px-1.5"
            style={set.includes(c.id) ? { borderColor: accent, color: accent } : { borderColor: "#374151", color: "#6b7280" }}
            onClick={() => onSet(toggleChip(set, c.id, children))}
          >
            {i}
          </button>
        ))}
        <button type="button" className="ml-auto rounded border border-gray-700 px-1" onClick={() => onSet(all ? [children[0].id] : children.map((c) => c.id))}>
          {all ? "Select One" : "Select All"}
        </button>
      </div>
      {single && <div className="mt-0.5 truncate text-gray-300">{single.name || `#${single.id}`}</div>}
    </div>
  );
}
