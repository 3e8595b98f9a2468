// Straight lines over the tile grids in 8 px steps: whether a shot passes, and whether a vehicle
// of a given radius can drive straight along a line.
import { NAV_TILE_PX, isWalkableValue, type NavGrid } from "../../game/gridPath";

const STEP_PX = 8;

/** Shots pass open and one-way tiles, and walls other than the first of each group of five below 30. */
export const shotPasses = (value: number) => value < 30 && value % 5 !== 1;

function tileAt(grid: NavGrid, x: number, y: number): number | null {
  const tx = Math.floor(x / NAV_TILE_PX);
  const ty = Math.floor(y / NAV_TILE_PX);
  if (tx < 0 || ty < 0 || tx >= grid.width || ty >= grid.height) return null;
  return grid.tiles[ty * grid.width + tx];
}

function alongLine(ax: number, ay: number, bx: number, by: number, test: (x: number, y: number) => boolean): boolean {
  const d = Math.hypot(bx - ax, by - ay);
  const steps = Math.max(1, Math.ceil(d / STEP_PX));
  for (let i = 0; i <= steps; i++) {
    const t = i / steps;
    if (!test(ax + (bx - ax) * t, ay + (by - ay) * t)) return false;
  }
  return true;
}

export function clearShot(shotGrid: NavGrid, ax: number, ay: number, bx: number, by: number): boolean {
  return alongLine(ax, ay, bx, by, (x, y) => {
    const v = tileAt(shotGrid, x, y);
    return v !== null && shotPasses(v);
  });
}

/** The line and the two lines `clearance` px to its sides cross only walkable tiles. */
export function clearWalk(grid: NavGrid, ax: number, ay: number, bx: number, by: number, clearance: number): boolean {
  const d = Math.hypot(bx - ax, by - ay) || 1;
  const px = (-(by - ay) / d) * clearance;
  const py = ((bx - ax) / d) * clearance;
  const open = (x: number, y: number) => {
    const v = tileAt(grid, x, y);
    return v !== null && isWalkableValue(v);
  };
  return [0, 1, -1].every((k) => alongLine(ax + px * k, ay + py * k, bx + px * k, by + py * k, open));
}
