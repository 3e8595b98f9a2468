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

export interface PickupMenuState { rows: PickupRow[]; row: number; column: string }

export type PickupMenuResult = { take: { itemId: number; amount: number; row: number } } | { close: true } | { handled: boolean };

const COLUMN_OF_KEY: Record<string, string> = { O: "1", T: "10", F: "50", H: "½", A: "All" };
const NUMPAD = /^Numpad([0-9])$/;

/** The key's name for the menu: "1".."0", letters upper-case, number pad digits as digits. */
function keyName(code: string, key: string): string {
  const pad = NUMPAD.exec(code);
  if (pad) return pad[1];
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  return key;
}

/**
 * A key while the pick-up menu is open (every key it knows stays out of the game). Column keys O, T, F, H
 * and A choose the amount (T is the "10" column; the 15th row is reached with the arrows); a row key
 * takes that row at the chosen amount; arrows move, Enter / Space take the selected row, Escape closes.
 */
export function pickupMenuKey(s: PickupMenuState, code: string, key: string): PickupMenuResult {
  if (!s.rows.length) return { close: true };
  const name = keyName(code, key);
  const offered = () => pickupColumns(s.rows[s.row].quantity);
  const fix = () => { s.column = nearestColumn(s.column, offered()) ?? s.column; };
  const take = (row: number) => {
    s.row = row;
    fix();
    const col = offered().find((c) => c.label === s.column);
    return col ? { take: { itemId: s.rows[row].itemId, amount: col.amount, row } } : { handled: true };
  };
  if (name === "Escape") return { close: true };
  if (name === "Enter" || name === "NumpadEnter" || code === "Space" || code === "NumpadEnter") return take(s.row);
  if (name === "ArrowUp" || name === "ArrowDown") {
    s.row = (s.row + (name === "ArrowUp" ? -1 : 1) + s.rows.length) % s.rows.length;
    fix();
    return { handled: true };
  }
  if (name === "ArrowLeft" || name === "ArrowRight") {
    const cols = offered();
    const at = Math.max(0, cols.findIndex((c) => c.label === s.column));
    s.column = cols[Math.min(cols.length - 1, Math.max(0, at + (name === "ArrowLeft" ? -1 : 1)))].label;
    return { handled: true };
  }
  if (COLUMN_OF_KEY[name]) {
    s.column = COLUMN_OF_KEY[name];
    fix();
    return { handled: true };
  }
  const row = s.rows.findIndex((r) => r.key === name);
  if (row >= 0) return take(row);
  return { handled: false };
}
