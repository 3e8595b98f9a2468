// How the vehicle editor's inputs read and show their fields.

/** The integer typed, or undefined when the text does not read as one (the field stays). */
export function parseWholeNumber(text: string): number | undefined {
  const t = text.trim();
  return /^[-+]?\d+$/.test(t) ? Number(t) : undefined;
}

/** Weights are stored in thousandths: 2 typed stores 2000. */
export const weightShown = (stored: number) => stored / 1000;
export const weightStored = (typed: number) => typed * 1000;

/** 1000 means 100%; unfocused the field reads "48%" for 475. */
export const percentShown = (stored: number) => `${(stored / 10).toFixed(0)}%`;

/** The swatch colour of a colour field, or null for a negative value (the configuration's default). */
export function radarSwatch(value: number): string | null {
  if (value < 0) return null;
  return `#${(value & 0xffffff).toString(16).padStart(6, "0")}`;
}

export const colourFromPicker = (hex: string) => parseInt(hex.replace(/^#/, ""), 16);

/** Roll Allowed cycles 0 → 1 → −1 → 0. */
export function nextRollAllowed(value: number): number {
  if (value === 0) return 1;
  if (value === 1) return -1;
  return 0;
}

export interface TerrainSort {
  column: string;
  descending: boolean;
}

/** A click on a head: a new column sorts ascending, the same column again flips the order. */
export function nextTerrainSort(current: TerrainSort | null, column: string): TerrainSort {
  return current?.column === column ? { column, descending: !current.descending } : { column, descending: false };
}

/** The terrain rows' indices in the sorted order (stable for equal values). */
export function sortedTerrainRows(rows: readonly Record<string, unknown>[], sort: TerrainSort | null): number[] {
  const order = rows.map((_, i) => i);
  if (!sort) return order;
  const value = (i: number) => Number(rows[i][sort.column]) || 0;
  return order.sort((a, b) => (sort.descending ? value(b) - value(a) : value(a) - value(b)) || a - b);
}

export interface HeldSummary {
  /** Every "Lim" equal and every "Ext" equal: one pair sets all. */
  uniform: boolean;
  commonLimit: number | null;
  commonExtended: number | null;
  /** Categories whose pair differs from category 0's. */
  differing: number;
}

export function heldSummary(limits: readonly number[], extended: readonly number[]): HeldSummary {
  const same = (list: readonly number[]) => list.every((v) => v === list[0]);
  const differing = limits.filter((l, i) => l !== limits[0] || extended[i] !== extended[0]).length;
  return {
    uniform: same(limits) && same(extended),
    commonLimit: same(limits) ? (limits[0] ?? 0) : null,
    commonExtended: same(extended) ? (extended[0] ?? 0) : null,
    differing,
  };
}
