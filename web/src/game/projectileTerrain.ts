// One tick of a projectile against the level's tile shapes, in integer units (160000 per tile).
// The answer goes to the module's result record so that the step allocates nothing.
import { TILE_UNITS, inBounds, terrainAt, triangleContains, wallShape, type SimLevel } from "./terrain";

export const TERRAIN_MOVE = 0;
export const TERRAIN_WALL = 1;
export const TERRAIN_BLOCKED = 2;

export const terrainResult = { x: 0, y: 0, vx: 0, vy: 0 };

function valueAt(level: SimLevel, tx: number, ty: number): number {
  return inBounds(level, tx, ty) ? level.physics[ty * level.width + tx] : 31;
}

const counts = (level: SimLevel, v: number, height: number) => v !== 0 && height < level.physicsHigh[v] && height >= level.physicsLow[v];

function diagonal(shape: number, vx: number, vy: number): void {
  if (shape === 2 || shape === 3) {
    terrainResult.vx = Math.trunc(-0.3331 * vx + 0.9429 * vy);
    terrainResult.vy = Math.trunc(0.9429 * vx + 0.3331 * vy);
  } else {
    terrainResult.vx = Math.trunc(-0.3331 * vx - 0.9429 * vy);
    terrainResult.vy = Math.trunc(-0.9429 * vx + 0.3331 * vy);
  }
}

function passBlocked(level: SimLevel, tx: number, ty: number): boolean {
  if (level.passabilityTable === null || !inBounds(level, tx, ty)) return false;
  const t = terrainAt(level, ty * level.width + tx);
  return t >= 0 && level.passabilityTable[t] === 0;
}

// The sign test of a triangle entered from inside its own tile.
function entersTriangle(shape: number, vx: number, h: number): boolean {
  switch (shape) {
    case 1:
      return vx < -h;
    case 2:
      return vx > h;
    case 3:
      return vx < h;
    case 4:
      return vx > -h;
    default:
      return false;
  }
}

/**
 * Moves (x, y) by (vx, squashed vy) unless a wall is in the way. Returns TERRAIN_MOVE with the
 * new position, TERRAIN_WALL with the reflected velocity (position kept), or TERRAIN_BLOCKED.
 */
export function projectileTerrainStep(level: SimLevel, x: number, y: number, vx: number, vy: number, height: number, checkPassability: boolean): number {
  const h = Math.trunc((vy * 7) / 10);
  const nx = x + vx;
  const ny = y + h;
  const ctx = Math.floor(x / TILE_UNITS);
  const cty = Math.floor(y / TILE_UNITS);
  const ntx = Math.floor(nx / TILE_UNITS);
  const nty = Math.floor(ny / TILE_UNITS);
  terrainResult.x = x;
  terrainResult.y = y;
  terrainResult.vx = vx;
  terrainResult.vy = vy;

  if (!inBounds(level, ctx, cty) || !inBounds(level, ntx, nty)) return TERRAIN_WALL;

  // Current tile.
  const cur = valueAt(level, ctx, cty);
  const curCounts = counts(level, cur, height);
  if (curCounts) {
    if ((cur === 26 && vx < 0) || (cur === 27 && vx > 0)) {
      terrainResult.vx = -vx;
      return TERRAIN_WALL;
    }
    const shape = wallShape(cur);
    if (shape >= 1) {
      const towards = shape === 1 || shape === 3 ? ntx < ctx : ntx > ctx;
      if (towards && entersTriangle(shape, vx, h)) {
        diagonal(shape, vx, vy);
        return TERRAIN_WALL;
      }
    }
  }

  // Next tile along x, same row.
  const xv = valueAt(level, ntx, cty);
  if (counts(level, xv, height)) {
    const shape = wallShape(xv);
    if (xv >= 30 || shape === 0) {
      terrainResult.vx = -vx;
      return TERRAIN_WALL;
    }
    if ((xv === 26 && vx < 0) || (xv === 27 && vx > 0)) {
      terrainResult.vx = -vx;
      return TERRAIN_WALL;
    }
    if (shape >= 1) {
      const solidFacing = ntx !== ctx && ((shape === 1 || shape === 3) ? ntx > ctx : ntx < ctx);
      if (solidFacing) {
      terrainResult.vx = -vx;
      return TERRAIN_WALL;
    }
      if (triangleContains(shape, nx - ntx * TILE_UNITS, ny - cty * TILE_UNITS, TILE_UNITS)) {
        diagonal(shape, vx, vy);
        return TERRAIN_WALL;
      }
    }
  }
  if (checkPassability && passBlocked(level, ntx, cty)) {
    terrainResult.vx = -vx;
    return TERRAIN_BLOCKED;
  }

  // Current tile again, across rows.
  if (curCounts) {
    if ((cur === 28 && vy < 0) || (cur === 29 && vy > 0)) {
      terrainResult.vy = -vy;
      return TERRAIN_WALL;
    }
    const shape = wallShape(cur);
    if (shape >= 1) {
      const towards = shape <= 2 ? nty < cty : nty > cty;
      if (towards && entersTriangle(shape, vx, h)) {
        diagonal(shape, vx, vy);
        return TERRAIN_WALL;
      }
    }
  }

  // The diagonal next tile.
  const dv = valueAt(level, ntx, nty);
  if (counts(level, dv, height)) {
    const shape = wallShape(dv);
    if (dv >= 30 || shape === 0) {
      terrainResult.vy = -vy;
      return TERRAIN_WALL;
    }
    if ((dv === 28 && vy < 0) || (dv === 29 && vy > 0)) {
      terrainResult.vy = -vy;
      return TERRAIN_WALL;
    }
    if (shape >= 1) {
      const solidFacing = nty !== cty && (shape <= 2 ? nty > cty : nty < cty);
      if (solidFacing) {
      terrainResult.vy = -vy;
      return TERRAIN_WALL;
    }
      if (triangleContains(shape, nx - ntx * TILE_UNITS, ny - nty * TILE_UNITS, TILE_UNITS)) {
        diagonal(shape, vx, vy);
        return TERRAIN_WALL;
      }
    }
  }
  if (checkPassability && passBlocked(level, ntx, nty)) {
    terrainResult.vy = -vy;
    return TERRAIN_BLOCKED;
  }
  terrainResult.x = nx;
  terrainResult.y = ny;
  return TERRAIN_MOVE;
}
