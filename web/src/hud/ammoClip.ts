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

export const RELOAD_FLASH_MS = 400;

export interface ClipCellLook {
  colour: string;
  alpha: number;
  /** Share of the cell or column filled (1 for a cell). */
  fill: number;
}

const LOADED = { colour: "#ccaa44", alpha: 0.85 };
const EMPTY = { colour: "#331111", alpha: 0.5 };
const RELOADED = { colour: "#667788", alpha: 0.7 };
const LOADING = { colour: "#889aaa", alpha: 0.5 };
const WAITING = { colour: "#331111", alpha: 0.35 };
const FLASH = [0xff, 0xee, 0x99];

/** The loaded colour moved back from a bright flash over 400 ms after a reload ends. */
function flashColour(ageMs: number): string {
  const k = Math.max(0, Math.min(1, ageMs / RELOAD_FLASH_MS));
  const base = [0xcc, 0xaa, 0x44];
  return `#${base.map((b, i) => Math.round(FLASH[i] + (b - FLASH[i]) * k).toString(16).padStart(2, "0")).join("")}`;
}

/**
 * Each cell's (or column's) look: loaded and empty rounds; while reloading the rounds back in
 * the clip, the one being loaded and the rest; within 400 ms after a reload the loaded ones flash.
 */
export function clipCellLooks(layout: ClipLayout, reloading: boolean, reloadProgress: number, sinceReloadMs: number | null): ClipCellLook[] {
  const capacity = layout.slots.reduce((a, b) => a + b, 0);
  const back = reloading ? Math.max(0, Math.min(1, reloadProgress)) * capacity : 0;
  let before = 0;
  return layout.slots.map((size, i) => {
    const start = before;
    before += size;
    if (reloading) {
      const inCell = Math.max(0, Math.min(size, back - start));
      if (inCell >= size) return { ...RELOADED, fill: 1 };
      if (inCell > 0 || (back >= start && back < start + size)) return { ...LOADING, fill: layout.kind === "columns" ? inCell / size : 1 };
      return { ...WAITING, fill: 1 };
    }
    const filled = layout.filled[i];
    if (filled <= 0) return { ...EMPTY, fill: 1 };
    const look = sinceReloadMs !== null && sinceReloadMs < RELOAD_FLASH_MS ? { colour: flashColour(sinceReloadMs), alpha: LOADED.alpha } : LOADED;
    return { ...look, fill: layout.kind === "columns" ? filled / size : 1 };
  });
}
