// The ammo clip gauge: one cell per round up to 20 rounds (a gap every 5 above 10), else
// ceil(capacity / 10) columns sharing the rounds.

export type ClipMode = "sidebar" | "radar";

export interface ClipLayout {
  kind: "cells" | "columns";
  /** Rounds per cell or column, in order; full columns first. */
  slots: number[];
  /** Rounds each slot holds now. */
  filled: number[];
  /** A gap after every this many cells (0: none). */
  gapEvery: number;
  cellWidth: number;
  cellHeight: number;
}

/** The gauge for a clip; none for capacities of 1 or less (and for spectators, by the caller). */
export function ammoClipLayout(capacity: number, ammo: number, mode: ClipMode = "sidebar", scale = 1): ClipLayout | null {
  if (!(capacity > 1)) return null;
  const k = (mode === "radar" ? 2 : 1) * scale;
  const loaded = Math.max(0, Math.min(capacity, Math.floor(ammo)));
  if (capacity <= 20) {
    const slots = new Array<number>(capacity).fill(1);
    return { kind: "cells", slots, filled: slots.map((_, i) => (i < loaded ? 1 : 0)), gapEvery: capacity > 10 ? 5 : 0, cellWidth: (capacity <= 10 ? 6 : 4) * k, cellHeight: 16 * k };
  }
  const columns = Math.ceil(capacity / 10);
  const per = Math.ceil(capacity / columns);
  const slots = Array.from({ length: columns }, (_, i) => Math.max(0, Math.min(per, capacity - i * per)));
  let left = loaded;
  const filled = slots.map((s) => {
    const take = Math.min(s, left);
    left -= take;
    return take;
  });
  return { kind: "columns", slots, filled, gapEvery: 0, cellWidth: 8 * k, cellHeight: 16 * k };
}
