// The pick-up menu for several items lying together: row keys, quantity columns and the selection.

export const ROW_KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Q", "W", "E", "R", "T", "Y"] as const;

export interface PickupColumn { label: string; key: string; amount: number }

/** Quantity columns offered for a stack: a column needs the stack to hold at least its amount. */
export function pickupColumns(stack: number): PickupColumn[] {
  const cols: PickupColumn[] = [];
  const q = Math.max(0, Math.floor(stack));
  if (q >= 1) cols.push({ label: "1", key: "O", amount: 1 });
  if (q >= 10) cols.push({ label: "10", key: "T", amount: 10 });
  if (q >= 50) cols.push({ label: "50", key: "F", amount: 50 });
  if (q >= 3) cols.push({ label: "½", key: "H", amount: Math.ceil(q / 2) });
  if (q >= 1) cols.push({ label: "All", key: "A", amount: q });
  return cols;
}

const ORDER = ["1", "10", "50", "½", "All"];

/** The selected column moved to the nearest offered one (by the fixed column order). */
export function nearestColumn(selected: string, offered: readonly PickupColumn[]): string | null {
  if (!offered.length) return null;
  if (offered.some((c) => c.label === selected)) return selected;
  const at = ORDER.indexOf(selected);
  let best = offered[0].label, bestD = Infinity;
  for (const c of offered) {
    const d = Math.abs(ORDER.indexOf(c.label) - at);
    if (d < bestD) { best = c.label; bestD = d; }
  }
  return best;
}

export interface PickupRow { key: string; itemId: number; name: string; quantity: number; unqualified: boolean }

export function pickupRows(items: readonly { itemId: number; name: string; quantity: number; usable: boolean }[]): PickupRow[] {
  return items.slice(0, ROW_KEYS.length).map((it, i) => ({
    key: ROW_KEYS[i], itemId: it.itemId, name: it.usable ? it.name : `${it.name} (unqual)`, quantity: it.quantity, unqualified: !it.usable,
  }));
}
