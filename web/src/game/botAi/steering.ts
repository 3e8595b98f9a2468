// Steering toward a goal over the navigation grid: a cached path re-searched when the goal moves or its
// time comes, waypoints passed and skipped ahead along clear lines, a thrust direction that bends
// away from walls ahead, and the repulsion of wall tiles close by.
import { datan2, dcos, dsin } from "../detTrig";
import type { RandomSource } from "../random";
import { findGridPath, isWalkableValue, NAV_TILE_PX as TILE, walkableAt as walkableTile, type NavGrid } from "../gridPath";
import type { PathCache } from "./botTypes";

/** Path search budgets (expanded tiles): default, steering, patrol routes. */
export const DEFAULT_BUDGET = 8000;
export const STEERING_BUDGET = 3000;
export const PATROL_BUDGET = 16000;

type PathPoint = { x: number; y: number };
const tileOf = (px: number) => Math.floor(px / TILE);

/** A path of tile centres, or null when the goal is not reached within the budget (the bot then steers straight). */
export function findPath(g: NavGrid, fromX: number, fromY: number, toX: number, toY: number, budget = DEFAULT_BUDGET): PathPoint[] | null {
  const r = findGridPath(g, { tx: tileOf(fromX), ty: tileOf(fromY) }, { tx: tileOf(toX), ty: tileOf(toY) }, budget);
  return r && r.reached ? r.points : null;
}

/** Whether a straight line between two pixel points crosses only walkable tiles (Bresenham over tiles). */
export function tileLineClear(g: NavGrid, x0: number, y0: number, x1: number, y1: number): boolean {
  let x = tileOf(x0), y = tileOf(y0);
  const tx = tileOf(x1), ty = tileOf(y1);
  const dx = Math.abs(tx - x), dy = Math.abs(ty - y);
  const sx = x < tx ? 1 : -1, sy = y < ty ? 1 : -1;
  let err = dx - dy;
  for (let i = 0; i <= dx + dy; i++) {
    if (!walkableTile(g, x, y)) return false;
    if (x === tx && y === ty) return true;
    const e2 = 2 * err;
    if (e2 > -dy) { err -= dy; x += sx; }
    if (e2 < dx) { err += dx; y += sy; }
  }
  return true;
}

const GOAL_MOVED_PX = 48;
const WAYPOINT_PX = 24;
const LOOK_AHEAD = 4;
const WALL_NEAR_TILES = 2;
const REPULSE_PX = 32;

export interface SteerContext {
  grid: NavGrid | null;
  now: number;
  random: RandomSource;
  /** Takes one of the frame's path searches; false when none is left. */
  takeSearch: () => boolean;
  pathfinding: boolean;
}

/** Whether any blocked tile lies within ±2 tiles of a point. */
export function wallNear(g: NavGrid | null, x: number, y: number): boolean {
  if (!g) return false;
  const tx = Math.floor(x / TILE), ty = Math.floor(y / TILE);
  for (let dy = -WALL_NEAR_TILES; dy <= WALL_NEAR_TILES; dy++)
    for (let dx = -WALL_NEAR_TILES; dx <= WALL_NEAR_TILES; dx++) if (!walkableTile(g, tx + dx, ty + dy)) return true;
  return false;
}

/**
 * Of 16 directions, the one with the highest cos(direction - desired) - 2 × penalty, the penalty being
 * the largest (4 - k)/3 for a wall k = 1..3 tiles ahead. Returns the desired angle when no wall is near.
 */
export function avoidWalls(g: NavGrid | null, x: number, y: number, desired: number): number {
  if (!g || !wallNear(g, x, y)) return desired;
  let best = desired, bestScore = -Infinity;
  for (let i = 0; i < 16; i++) {
    const a = (i / 16) * 2 * Math.PI;
    let penalty = 0;
    for (let k = 1; k <= 3; k++) {
      const px = x + dcos(a) * k * TILE, py = y + dsin(a) * k * TILE;
      if (!walkableTile(g, Math.floor(px / TILE), Math.floor(py / TILE))) penalty = Math.max(penalty, (4 - k) / 3);
    }
    const score = dcos(a - desired) - 2 * penalty;
    if (score > bestScore) { bestScore = score; best = a; }
  }
  return best;
}

/** The sum of pushes ((32 - d)/32)² away from every wall tile centre within 32 px (unscaled). */
export function wallRepulsion(g: NavGrid | null, x: number, y: number): { x: number; y: number } {
  const out = { x: 0, y: 0 };
  if (!g) return out;
  const tx = Math.floor(x / TILE), ty = Math.floor(y / TILE);
  for (let dy = -2; dy <= 2; dy++)
    for (let dx = -2; dx <= 2; dx++) {
      const cx = tx + dx, cy = ty + dy;
      const inside = cx >= 0 && cy >= 0 && cx < g.width && cy < g.height;
      if (inside && isWalkableValue(g.tiles[cy * g.width + cx])) continue;
      const wx = cx * TILE + TILE / 2, wy = cy * TILE + TILE / 2;
      const d = Math.hypot(x - wx, y - wy);
      if (d >= REPULSE_PX || d === 0) continue;
      const w = ((REPULSE_PX - d) / REPULSE_PX) ** 2;
      out.x += ((x - wx) / d) * w;
      out.y += ((y - wy) / d) * w;
    }
  return out;
}

function needsSearch(c: PathCache | null, gx: number, gy: number, now: number): boolean {
  return !c || Math.abs(c.goalX - gx) + Math.abs(c.goalY - gy) > GOAL_MOVED_PX || now >= c.recomputeAt;
}

/** Moves on past reached waypoints, then to the farthest of the next 4 in a clear line. */
function advance(g: NavGrid, c: PathCache, x: number, y: number): PathPoint | null {
  while (c.idx < c.path.length && Math.hypot(c.path[c.idx].x - x, c.path[c.idx].y - y) <= WAYPOINT_PX) c.idx++;
  if (c.idx >= c.path.length) return null;
  for (let k = Math.min(c.path.length - 1, c.idx + LOOK_AHEAD - 1); k > c.idx; k--) {
    if (tileLineClear(g, x, y, c.path[k].x, c.path[k].y)) {
      c.idx = k;
      break;
    }
  }
  return c.path[c.idx];
}

/**
 * The angle to thrust along toward a goal, following the bot's cached path where there is one and
 * steering straight (with wall avoidance) otherwise. Updates the cache.
 */
export function steerAngle(cache: { pathCache: PathCache | null }, x: number, y: number, gx: number, gy: number, ctx: SteerContext): number {
  const g = ctx.grid;
  let aimX = gx, aimY = gy;
  if (g && ctx.pathfinding) {
    if (needsSearch(cache.pathCache, gx, gy, ctx.now) && ctx.takeSearch()) {
      const path = findPath(g, x, y, gx, gy, STEERING_BUDGET);
      const wait = path ? 1200 + ctx.random() * 600 : 300 + ctx.random() * 200;
      cache.pathCache = { path: path ?? [], idx: 0, recomputeAt: ctx.now + wait, goalX: gx, goalY: gy };
    }
    const c = cache.pathCache;
    const next = c && c.path.length ? advance(g, c, x, y) : null;
    if (next) {
      aimX = next.x;
      aimY = next.y;
    }
  }
  return avoidWalls(g, x, y, datan2(aimY - y, aimX - x));
}
