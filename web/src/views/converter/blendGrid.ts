// Where the cells of the blend grid lie on the "Texture Blend" canvas, and which cell a point hits.
import type { GridCell } from "../../stores/blendStore";

export interface CellBox { x: number; y: number; w: number; h: number }

/** Where cell `i` lies on the canvas: its grid square of `unit` px, moved by its drag offset and scaled. */
export function cellBox(i: number, cols: number, unit: number, cell: GridCell | null): CellBox {
  const col = i % cols, row = Math.floor(i / cols);
  const off = cell?.dragOffset ?? { x: 0, y: 0 };
  const sc = cell?.scale ?? { x: 1, y: 1 };
  return { x: col * unit + off.x, y: row * unit + off.y, w: unit * sc.x, h: unit * sc.y };
}

/** The cell under a canvas point (a later cell is drawn over an earlier one), or -1. */
export function gridCellAt(x: number, y: number, cells: readonly (GridCell | null)[], cols: number, unit: number): number {
  for (let i = cells.length - 1; i >= 0; i--) {
    const box = cellBox(i, cols, unit, cells[i]);
    if (x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h) return i;
  }
  return -1;
}
