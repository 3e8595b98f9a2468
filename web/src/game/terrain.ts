// The level as the simulation sees it: tile planes in typed arrays, per-vehicle collision copies,
// terrain friction, point tests and the tile line of sight. Pure; nothing here allocates per query
// except the helpers that build the planes.
import type { LvlLevel } from "../formats/lvl";
import type { RandomSource } from "./random";

export const TILE_PX = 16;
export const ISCALE = 10000;
export const TILE_UNITS = TILE_PX * ISCALE;
export const VOID_TILE = 31;
export const PHYSICS_VALUES = 32;
export const TERRAINS = 16;

export interface SimLevel {
  width: number;
  height: number;
  /** One physics value per tile (0 open, 1-25 shaped walls, 26-29 one-way, 30+ blocks). */
  physics: Uint8Array;
  physicsLow: Int32Array;
  physicsHigh: Int32Array;
  /** Floor sprite per tile, or null when the level has no floor data. */
  floorIds: Uint8Array | null;
  /** Terrain of each floor (terrain = value mod 16). */
  terrainIds: Int32Array | null;
  /** 1 for floors that are void. */
  voidFloorIds: Uint8Array | null;
  /** Vision type 0-7 per tile. */
  vision: Uint8Array | null;
  /** Per tile: non-zero blocks vehicles as a full block. */
  passability: Uint8Array | null;
  /** Per terrain: 0 makes the terrain impassable to projectiles that check passability. */
  passabilityTable: Int32Array | null;
  gravity: number | null;
  levelCeiling: number | null;
}

/** Per-vehicle view of the level: the collision copy and the vehicle's terrain tables. */
export interface VehicleMap {
  level: SimLevel;
  collision: Uint8Array;
  lowZ: number;
  highZ: number;
  terrainFriction: Int32Array;
  terrainImpassable: Uint8Array;
  radius: number;
  bouncePercent: number;
}

const finiteOr = (v: unknown, d: number) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export function emptyLevel(width: number, height: number): SimLevel {
  const n = width * height;
  const low = new Int32Array(PHYSICS_VALUES);
  const high = new Int32Array(PHYSICS_VALUES).fill(1024);
  return {
    width,
    height,
    physics: new Uint8Array(n),
    physicsLow: low,
    physicsHigh: high,
    floorIds: null,
    terrainIds: null,
    voidFloorIds: null,
    vision: null,
    passability: null,
    passabilityTable: null,
    gravity: null,
    levelCeiling: null,
  };
}

/** The simulation's level from a parsed level file. Non-finite table values take their defaults. */
export function levelFromLvl(lvl: LvlLevel, voidFloors: readonly number[] = []): SimLevel {
  const level = emptyLevel(lvl.width, lvl.height);
  const n = lvl.width * lvl.height;
  level.floorIds = new Uint8Array(n);
  level.vision = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const t = lvl.tiles[i];
    if (!t) continue;
    level.physics[i] = t.bitsC & 31;
    level.vision[i] = (t.bitsC >> 5) & 7;
    level.floorIds[i] = t.bitsA & 127;
  }
  for (let v = 0; v < PHYSICS_VALUES; v++) {
    level.physicsLow[v] = finiteOr(lvl.physicsLow[v], 0);
    level.physicsHigh[v] = finiteOr(lvl.physicsHigh[v], 1024);
  }
  level.terrainIds = Int32Array.from(lvl.terrainIds, (v) => finiteOr(v, 0));
  level.voidFloorIds = new Uint8Array(128);
  for (const f of voidFloors) if (f >= 0 && f < 128) level.voidFloorIds[f] = 1;
  return level;
}

export const inBounds = (level: SimLevel, tx: number, ty: number) => tx >= 0 && ty >= 0 && tx < level.width && ty < level.height;

export function isVoidTile(level: SimLevel, index: number): boolean {
  return level.floorIds !== null && level.voidFloorIds !== null && level.voidFloorIds[level.floorIds[index]] === 1;
}

/** Terrain number (0-15) of a tile, or -1 without floor data. */
export function terrainAt(level: SimLevel, index: number): number {
  if (level.floorIds === null || level.terrainIds === null) return -1;
  const t = level.terrainIds[level.floorIds[index]];
  return t === undefined ? -1 : ((t % TERRAINS) + TERRAINS) % TERRAINS;
}

/** Physics value of a tile; outside the level counts as void. */
export function physicsAt(level: SimLevel, tx: number, ty: number): number {
  return inBounds(level, tx, ty) ? level.physics[ty * level.width + tx] : VOID_TILE;
}

/** Per-vehicle collision copy: walls out of the vehicle's height range open, void floors closed. */
export function buildVehicleCollision(level: SimLevel, lowZ: number, highZ: number, out?: Uint8Array): Uint8Array {
  const n = level.width * level.height;
  const copy = out && out.length === n ? out : new Uint8Array(n);
  if (lowZ === -1 && highZ === -1) {
    copy.fill(0);
    return copy;
  }
  for (let i = 0; i < n; i++) {
    let v = level.physics[i];
    if (v !== 0 && (highZ < level.physicsLow[v] || lowZ > level.physicsHigh[v])) v = 0;
    if (isVoidTile(level, i)) v = VOID_TILE;
    copy[i] = v;
  }
  return copy;
}

export interface VehicleTerrainFields {
  lowZ?: unknown;
  highZ?: unknown;
  radius?: unknown;
  bouncePercent?: unknown;
  terrainFriction?: ArrayLike<unknown>;
  terrainImpassable?: ArrayLike<unknown>;
}

export function vehicleMap(level: SimLevel, fields: VehicleTerrainFields): VehicleMap {
  const lowZ = finiteOr(fields.lowZ, 0);
  const highZ = finiteOr(fields.highZ, 0);
  const friction = new Int32Array(TERRAINS);
  const impassable = new Uint8Array(TERRAINS);
  for (let t = 0; t < TERRAINS; t++) {
    friction[t] = finiteOr(fields.terrainFriction?.[t], 0);
    impassable[t] = fields.terrainImpassable?.[t] ? 1 : 0;
  }
  return {
    level,
    collision: buildVehicleCollision(level, lowZ, highZ),
    lowZ,
    highZ,
    terrainFriction: friction,
    terrainImpassable: impassable,
    radius: finiteOr(fields.radius, 8),
    bouncePercent: finiteOr(fields.bouncePercent, 0),
  };
}

/** Terrain friction at a pixel point, falling back to the vehicle's own friction. */
export function terrainFrictionAt(map: VehicleMap | null, x: number, y: number, rollFriction: number): number {
  if (map === null) return rollFriction;
  const level = map.level;
  const tx = Math.floor(x / TILE_PX);
  const ty = Math.floor(y / TILE_PX);
  if (!inBounds(level, tx, ty)) return rollFriction;
  const terrain = terrainAt(level, ty * level.width + tx);
  if (terrain < 0) return rollFriction;
  const f = map.terrainFriction[terrain];
  return f > 0 ? f : rollFriction;
}

// ---- shapes ------------------------------------------------------------------------------

/** Triangle shape of a wall value: 0 block, 1-4 triangles (see `triangleContains`); -1 not shaped. */
export function wallShape(value: number): number {
  return value >= 1 && value <= 25 ? (value - 1) % 5 : -1;
}

/** Whether tile-local (lx, ly) in 0..size lies inside triangle `shape`. */
export function triangleContains(shape: number, lx: number, ly: number, size: number): boolean {
  switch (shape) {
    case 1:
      return lx + ly <= size;
    case 2:
      return ly <= lx;
    case 3:
      return ly >= lx;
    case 4:
      return lx + ly >= size;
    default:
      return true;
  }
}

/** Direction a one-way wall lets through: 26 (1,0), 27 (-1,0), 28 (0,1), 29 (0,-1). */
export function oneWayPasses(value: number, vx: number, vy: number): boolean {
  switch (value) {
    case 26:
      return vx > 0;
    case 27:
      return vx < 0;
    case 28:
      return vy > 0;
    case 29:
      return vy < 0;
    default:
      return false;
  }
}

// ---- point tests -------------------------------------------------------------------------

/** Whether a pixel point is inside a wall; with `z` the wall must cover that height. */
export function pointInWall(level: SimLevel, x: number, y: number, z?: number, vx = 0, vy = 0): boolean {
  const tx = Math.floor(x / TILE_PX);
  const ty = Math.floor(y / TILE_PX);
  const v = physicsAt(level, tx, ty);
  if (v === 0) return false;
  if (z !== undefined && Number.isFinite(z) && (z >= level.physicsHigh[v] || z < level.physicsLow[v])) return false;
  if (v >= 26 && v <= 29) return !oneWayPasses(v, vx, vy);
  const shape = wallShape(v);
  if (shape <= 0) return true;
  return triangleContains(shape, x - tx * TILE_PX, y - ty * TILE_PX, TILE_PX);
}

/** Height of the wall at a point: 0 open, -1 blocks everything, else the value's top. */
export function wallHeightAt(level: SimLevel, x: number, y: number): number {
  const tx = Math.floor(x / TILE_PX);
  const ty = Math.floor(y / TILE_PX);
  if (!inBounds(level, tx, ty)) return 0;
  const v = level.physics[ty * level.width + tx];
  if (v === 0) return 0;
  if (v <= 5 || v >= 26) return -1;
  return level.physicsLow[v] <= 0 ? level.physicsHigh[v] : 0;
}

export function isWalkable(level: SimLevel, tx: number, ty: number): boolean {
  if (!inBounds(level, tx, ty)) return false;
  const i = ty * level.width + tx;
  const v = level.physics[i];
  return (v === 0 || (v >= 26 && v <= 29)) && !isVoidTile(level, i);
}

export interface Point {
  x: number;
  y: number;
}

/** The point itself when walkable, else the centre of the nearest walkable tile on growing rings. */
export function nearestWalkable(level: SimLevel, x: number, y: number, searchTiles = 16): Point | null {
  const cx = Math.floor(x / TILE_PX);
  const cy = Math.floor(y / TILE_PX);
  if (isWalkable(level, cx, cy)) return { x, y };
  for (let d = 1; d <= searchTiles; d++) {
    for (let ty = cy - d; ty <= cy + d; ty++) {
      for (let tx = cx - d; tx <= cx + d; tx++) {
        if (Math.abs(tx - cx) !== d && Math.abs(ty - cy) !== d) continue;
        if (isWalkable(level, tx, ty)) return { x: tx * TILE_PX + TILE_PX / 2, y: ty * TILE_PX + TILE_PX / 2 };
      }
    }
  }
  return null;
}

export function randomPointInArea(cx: number, cy: number, halfW: number, halfH: number, level: SimLevel, random: RandomSource): Point {
  for (let i = 0; i < 24; i++) {
    const x = cx + (random() * 2 - 1) * halfW * 0.8;
    const y = cy + (random() * 2 - 1) * halfH * 0.8;
    if (isWalkable(level, Math.floor(x / TILE_PX), Math.floor(y / TILE_PX))) return { x, y };
  }
  return nearestWalkable(level, cx, cy) ?? { x: cx, y: cy };
}

// ---- line of sight -----------------------------------------------------------------------

export interface VisionType {
  solid: boolean;
  visibleDistance: number;
  seeType: readonly number[];
}

export function defaultVisionTable(): VisionType[] {
  return Array.from({ length: 8 }, (_, t) => ({
    solid: t === 1 || t === 2,
    visibleDistance: t <= 2 ? -1 : 4 * t - 12,
    seeType: [1, 1, 1, 1, 1, 1, 1, 1],
  }));
}

/** A zone's table replaces the default only with exactly 8 entries. */
export function visionTableFrom(entries: readonly VisionType[] | null | undefined): VisionType[] {
  return entries && entries.length === 8 ? entries.map((e) => ({ ...e, seeType: [...e.seeType] })) : defaultVisionTable();
}

function tileBlocks(table: readonly VisionType[], t: number, tx: number, ty: number, ox: number, oy: number): boolean {
  if (t === 0) return false;
  const entry = table[t];
  if (entry.solid) return true;
  return entry.visibleDistance >= 0 && (Math.abs(tx - ox) > entry.visibleDistance || Math.abs(ty - oy) > entry.visibleDistance);
}

/** Tile line of sight from (ox, oy) to (tx, ty) over the vision grid. */
export function hasLineOfSight(level: SimLevel, table: readonly VisionType[], ox: number, oy: number, tx: number, ty: number): boolean {
  if (ox === tx && oy === ty) return true;
  const vision = level.vision;
  if (vision === null) return true;
  if (inBounds(level, ox, oy) && inBounds(level, tx, ty)) {
    const seen = table[vision[oy * level.width + ox]].seeType[vision[ty * level.width + tx]];
    if (seen === 0) return false;
  }
  const dx = Math.abs(tx - ox);
  const dy = Math.abs(ty - oy);
  const sx = ox < tx ? 1 : -1;
  const sy = oy < ty ? 1 : -1;
  let err = dx - dy;
  let x = ox;
  let y = oy;
  const maxSteps = dx + dy + 2;
  for (let step = 0; step < maxSteps; step++) {
    const e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
    if (x === tx && y === ty) return true;
    if (!inBounds(level, x, y)) return true;
    if (tileBlocks(table, vision[y * level.width + x], x, y, ox, oy)) return false;
  }
  return true;
}

export interface TileRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/**
 * Marks visible tiles of `rect` (x1, y1 exclusive) in a row-major mask. A cone restricts only
 * when 0 < coneDeg < 180 and is measured to each side of `facing` (radians).
 */
export function visibilityMask(
  level: SimLevel,
  table: readonly VisionType[],
  observerX: number,
  observerY: number,
  radiusTiles: number,
  rect: TileRect,
  facing: number | null,
  coneDeg: number,
  skipRay: boolean,
  buffer?: Uint8Array,
): Uint8Array {
  const w = Math.max(0, rect.x1 - rect.x0);
  const h = Math.max(0, rect.y1 - rect.y0);
  const mask = buffer && buffer.length >= w * h ? buffer : new Uint8Array(w * h);
  mask.fill(0, 0, w * h);
  const ox = Math.floor(observerX / TILE_PX);
  const oy = Math.floor(observerY / TILE_PX);
  const r2 = radiusTiles * radiusTiles;
  const cone = facing !== null && Number.isFinite(facing) && coneDeg > 0 && coneDeg < 180 ? (coneDeg * Math.PI) / 180 : -1;
  for (let ty = rect.y0; ty < rect.y1; ty++) {
    for (let tx = rect.x0; tx < rect.x1; tx++) {
      const ddx = tx - ox;
      const ddy = ty - oy;
      const d2 = ddx * ddx + ddy * ddy;
      if (d2 > r2) continue;
      if (cone >= 0 && d2 > 32) {
        let diff = Math.atan2(ddy, ddx) - (facing as number);
        diff = Math.atan2(Math.sin(diff), Math.cos(diff));
        if (Math.abs(diff) > cone) continue;
      }
      if (skipRay || hasLineOfSight(level, table, ox, oy, tx, ty)) mask[(ty - rect.y0) * w + (tx - rect.x0)] = 1;
    }
  }
  return mask;
}
