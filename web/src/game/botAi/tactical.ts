// Tactical mode: the combat style a bot takes from its situation (outnumbered or hurt it holds
// angles, clearly ahead it pushes), and the cover tiles near it, best first.
import { NAV_TILE_PX, walkableAt, type NavGrid } from "../gridPath";
import { tileLineClear } from "./steering";

export type CombatStyle = "aggressive" | "holdAngles" | "push";

export interface TacticalSituation {
  alliesWithin200: number;
  enemiesWithin500: number;
  /** Hit point fraction. */
  hp: number;
  damagedWithin2000: boolean;
  nearCover: boolean;
  /** The aggressiveness setting, 0..100: above 80 the bot keeps its configured style. */
  aggressiveness: number;
}

/** The style the situation asks for; null leaves the configured one. */
export function tacticalStyle(s: TacticalSituation): CombatStyle | null {
  if (s.aggressiveness > 80) return null;
  const advantage = s.enemiesWithin500 > 0 ? (s.alliesWithin200 + 1) / s.enemiesWithin500 : Infinity;
  if (advantage < 1.2 || s.hp < 0.5 || s.damagedWithin2000) return "holdAngles";
  if (advantage > 2 && s.hp > 0.7) return "push";
  if (s.nearCover) return "holdAngles";
  return "aggressive";
}

export interface CoverTile {
  x: number;
  y: number;
  score: number;
}

const COVER_REACH = 3;
const COVER_COUNT = 3;
const SIDES = [
  [1, 0],
  [-1, 0],
  [0, 1],
  [0, -1],
] as const;

/**
 * The 3 best free tiles within ±3 tiles that touch a wall: 10 − the Manhattan distance in tiles,
 * +5 when the threat cannot see the tile, +3 when a touching wall lies on the threat's side.
 */
export function coverTiles(grid: NavGrid | null, x: number, y: number, threat: { x: number; y: number } | null): CoverTile[] {
  if (!grid) return [];
  const tx = Math.floor(x / NAV_TILE_PX);
  const ty = Math.floor(y / NAV_TILE_PX);
  const found: CoverTile[] = [];
  for (let cy = ty - COVER_REACH; cy <= ty + COVER_REACH; cy++) {
    for (let cx = tx - COVER_REACH; cx <= tx + COVER_REACH; cx++) {
      if (!walkableAt(grid, cx, cy)) continue;
      const walls = SIDES.filter(([dx, dy]) => !walkableAt(grid, cx + dx, cy + dy));
      if (walls.length === 0) continue;
      const px = cx * NAV_TILE_PX + NAV_TILE_PX / 2;
      const py = cy * NAV_TILE_PX + NAV_TILE_PX / 2;
      let score = 10 - (Math.abs(cx - tx) + Math.abs(cy - ty));
      if (threat) {
        if (!tileLineClear(grid, px, py, threat.x, threat.y)) score += 5;
        const toward = [Math.sign(threat.x - px), Math.sign(threat.y - py)];
        if (walls.some(([dx, dy]) => (dx !== 0 && dx === toward[0]) || (dy !== 0 && dy === toward[1]))) score += 3;
      }
      found.push({ x: px, y: py, score });
    }
  }
  return found.sort((a, b) => b.score - a.score).slice(0, COVER_COUNT);
}
