// What a zone offers its defenders: rooms grown from the open floor away from walls, scored by how
// closed they are, how big and how far from the spawn area, and the best of them per flag; plus
// the clusters of hides. Worked out once per zone and worker and kept under the zone's fingerprint.
import { NAV_TILE_PX, isWalkableValue } from "../../game/gridPath";

export const ZONE_ANALYSIS_VERSION = 4;
export const ZONE_CACHE_FOLDER = ".zonecache";

const MIN_ROOM_TILES = 30;
const MAX_ROOM_TILES = 9000;
const MIN_ENCLOSURE = 0.6;
const FLAG_CLEARANCE_PX = 220;
const ROOMS_PER_FLAG = 8;
const ROOMS_WITHOUT_FLAGS = 16;
const SPAWN_RING_MAX = 39;
const HIDE_LINK_PX = 1400;

export interface ZoneInput {
  width: number;
  height: number;
  /** One physics byte per tile, row by row. */
  physics: Uint8Array;
  /** Tiles covered by doors, taken as walkable whatever their state. */
  doorTiles: readonly number[];
  flags: readonly { x: number; y: number }[];
  hides: readonly { x: number; y: number }[];
}

export interface DefensibleRoom {
  centre: { x: number; y: number };
  /** Pixel box: left, top, right, bottom. */
  box: { x0: number; y0: number; x1: number; y1: number };
  tiles: number;
  enclosure: number;
  spawnDistance: number;
  score: number;
  /** The flag the room guards; null on a zone without flags. */
  flag: { x: number; y: number } | null;
}

export interface ResourceField {
  x: number;
  y: number;
  count: number;
}

export interface ZoneAnalysis {
  version: number;
  fingerprint: string;
  rooms: DefensibleRoom[];
  resourceFields: ResourceField[];
}

/** FNV-1a (32-bit) over bytes. */
export function fnv1a32(bytes: Uint8Array): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619);
  return h >>> 0;
}

export const zoneFingerprint = (width: number, height: number, physics: Uint8Array) =>
  `${width}x${height}-${fnv1a32(physics).toString(16).padStart(8, "0")}`;

export const zoneCacheFile = (fingerprint: string) => `${ZONE_CACHE_FOLDER}/zone-${fingerprint}.json`;

const NEIGHBOURS = [
  [1, 0],
  [-1, 0],
  [0, 1],
  [0, -1],
] as const;

/** Breadth-first distances (in tiles, 4 neighbours) over `passable` from the sources; -1 unreached. */
function bfs(width: number, height: number, sources: readonly number[], passable: (i: number) => boolean): Int32Array {
  const dist = new Int32Array(width * height).fill(-1);
  const queue = new Int32Array(width * height);
  let head = 0;
  let tail = 0;
  for (const s of sources) {
    if (dist[s] !== -1) continue;
    dist[s] = 0;
    queue[tail++] = s;
  }
  while (head < tail) {
    const i = queue[head++];
    const x = i % width;
    const y = (i - x) / width;
    for (const [dx, dy] of NEIGHBOURS) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      const n = ny * width + nx;
      if (dist[n] !== -1 || !passable(n)) continue;
      dist[n] = dist[i] + 1;
      queue[tail++] = n;
    }
  }
  return dist;
}

function spawnSources(input: ZoneInput, walkable: Uint8Array): number[] {
  const { width, height, flags } = input;
  const centre =
    flags.length > 0
      ? { x: flags.reduce((s, f) => s + f.x, 0) / flags.length, y: flags.reduce((s, f) => s + f.y, 0) / flags.length }
      : { x: (width * NAV_TILE_PX) / 2, y: (height * NAV_TILE_PX) / 2 };
  const cx = Math.floor(centre.x / NAV_TILE_PX);
  const cy = Math.floor(centre.y / NAV_TILE_PX);
  for (let r = 1; r <= SPAWN_RING_MAX; r += 2) {
    const found: number[] = [];
    for (let y = Math.max(0, cy - r); y <= Math.min(height - 1, cy + r); y++) {
      for (let x = Math.max(0, cx - r); x <= Math.min(width - 1, cx + r); x++) if (walkable[y * width + x]) found.push(y * width + x);
    }
    if (found.length > 0) return found;
  }
  return [];
}

interface RoomTally {
  tiles: number;
  sumX: number;
  sumY: number;
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
  wallContacts: number;
  roomContacts: number;
  minSpawn: number;
}

/** Labels every walkable tile reached from a seed group with that group's room number (-1 elsewhere). */
function growRooms(width: number, height: number, walkable: Uint8Array, wallDist: Int32Array): Int32Array {
  const size = width * height;
  const label = new Int32Array(size).fill(-1);
  const isSeed = (i: number) => walkable[i] === 1 && wallDist[i] >= 2;
  let rooms = 0;
  const seeds: number[] = [];
  for (let i = 0; i < size; i++) {
    if (!isSeed(i) || label[i] !== -1) continue;
    const stack = [i];
    label[i] = rooms;
    while (stack.length > 0) {
      const t = stack.pop()!;
      seeds.push(t);
      const x = t % width;
      const y = (t - x) / width;
      for (const [dx, dy] of NEIGHBOURS) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const n = ny * width + nx;
        if (label[n] === -1 && isSeed(n)) {
          label[n] = rooms;
          stack.push(n);
        }
      }
    }
    rooms++;
  }
  // Every seed group grows at the same pace over the rest of the open floor.
  const queue = Int32Array.from(seeds);
  const grown = new Int32Array(size);
  grown.set(queue);
  let head = 0;
  let tail = queue.length;
  while (head < tail) {
    const t = grown[head++];
    const x = t % width;
    const y = (t - x) / width;
    for (const [dx, dy] of NEIGHBOURS) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      const n = ny * width + nx;
      if (label[n] !== -1 || walkable[n] !== 1) continue;
      label[n] = label[t];
      grown[tail++] = n;
    }
  }
  return label;
}

function tallyRooms(width: number, height: number, walkable: Uint8Array, label: Int32Array, spawnDist: Int32Array): Map<number, RoomTally> {
  const tallies = new Map<number, RoomTally>();
  for (let i = 0; i < label.length; i++) {
    const room = label[i];
    if (room < 0) continue;
    const x = i % width;
    const y = (i - x) / width;
    let t = tallies.get(room);
    if (!t) {
      t = { tiles: 0, sumX: 0, sumY: 0, minX: x, minY: y, maxX: x, maxY: y, wallContacts: 0, roomContacts: 0, minSpawn: Infinity };
      tallies.set(room, t);
    }
    t.tiles++;
    t.sumX += x;
    t.sumY += y;
    t.minX = Math.min(t.minX, x);
    t.minY = Math.min(t.minY, y);
    t.maxX = Math.max(t.maxX, x);
    t.maxY = Math.max(t.maxY, y);
    if (spawnDist[i] >= 0) t.minSpawn = Math.min(t.minSpawn, spawnDist[i]);
    for (const [dx, dy] of NEIGHBOURS) {
      const nx = x + dx;
      const ny = y + dy;
      const inside = nx >= 0 && ny >= 0 && nx < width && ny < height;
      const n = ny * width + nx;
      if (!inside || walkable[n] !== 1) t.wallContacts++;
      else if (label[n] >= 0 && label[n] !== room) t.roomContacts++;
    }
  }
  return tallies;
}

const centreOf = (t: RoomTally) => ({ x: (t.sumX / t.tiles) * NAV_TILE_PX + NAV_TILE_PX / 2, y: (t.sumY / t.tiles) * NAV_TILE_PX + NAV_TILE_PX / 2 });

function nearestFlag(p: { x: number; y: number }, flags: ZoneInput["flags"]): { flag: { x: number; y: number }; d: number } | null {
  let best: { flag: { x: number; y: number }; d: number } | null = null;
  for (const f of flags) {
    const d = Math.hypot(f.x - p.x, f.y - p.y);
    if (!best || d < best.d) best = { flag: { x: f.x, y: f.y }, d };
  }
  return best;
}

function scoredRooms(input: ZoneInput, tallies: Map<number, RoomTally>): DefensibleRoom[] {
  const rooms: DefensibleRoom[] = [];
  for (const t of tallies.values()) {
    if (t.tiles < MIN_ROOM_TILES || t.tiles > MAX_ROOM_TILES) continue;
    const contacts = t.wallContacts + t.roomContacts;
    const enclosure = contacts > 0 ? t.wallContacts / contacts : 0;
    const centre = centreOf(t);
    const near = nearestFlag(centre, input.flags);
    if (enclosure < MIN_ENCLOSURE || (near && near.d < FLAG_CLEARANCE_PX)) continue;
    const spawnDistance = Number.isFinite(t.minSpawn) ? t.minSpawn * NAV_TILE_PX : (near?.d ?? 0);
    rooms.push({
      centre,
      box: { x0: t.minX * NAV_TILE_PX, y0: t.minY * NAV_TILE_PX, x1: (t.maxX + 1) * NAV_TILE_PX, y1: (t.maxY + 1) * NAV_TILE_PX },
      tiles: t.tiles,
      enclosure,
      spawnDistance,
      score: enclosure * Math.log(t.tiles) * (1 + spawnDistance / 1000),
      flag: near?.flag ?? null,
    });
  }
  return rooms;
}

function bestDistinct(rooms: readonly DefensibleRoom[], count: number): DefensibleRoom[] {
  const picked: DefensibleRoom[] = [];
  for (const room of [...rooms].sort((a, b) => b.score - a.score)) {
    if (picked.some((p) => p.centre.x === room.centre.x && p.centre.y === room.centre.y)) continue;
    picked.push(room);
    if (picked.length === count) break;
  }
  return picked;
}

function defensibleRooms(input: ZoneInput, rooms: DefensibleRoom[]): DefensibleRoom[] {
  if (input.flags.length === 0) return bestDistinct(rooms, ROOMS_WITHOUT_FLAGS);
  const result: DefensibleRoom[] = [];
  for (const flag of input.flags) {
    const own = rooms.filter((r) => r.flag && r.flag.x === flag.x && r.flag.y === flag.y);
    for (const room of bestDistinct(own, ROOMS_PER_FLAG)) if (!result.includes(room)) result.push(room);
  }
  return result;
}

/** Hides chained into clusters: a hide joins a cluster when within 1400 px of any member. */
export function resourceFields(hides: readonly { x: number; y: number }[]): ResourceField[] {
  const cluster = new Array<number>(hides.length).fill(-1);
  let count = 0;
  for (let i = 0; i < hides.length; i++) {
    if (cluster[i] !== -1) continue;
    cluster[i] = count;
    const stack = [i];
    while (stack.length > 0) {
      const a = stack.pop()!;
      for (let j = 0; j < hides.length; j++) {
        if (cluster[j] !== -1 || Math.hypot(hides[j].x - hides[a].x, hides[j].y - hides[a].y) > HIDE_LINK_PX) continue;
        cluster[j] = count;
        stack.push(j);
      }
    }
    count++;
  }
  const fields: ResourceField[] = [];
  for (let c = 0; c < count; c++) {
    const members = hides.filter((_, i) => cluster[i] === c);
    fields.push({ x: members.reduce((s, h) => s + h.x, 0) / members.length, y: members.reduce((s, h) => s + h.y, 0) / members.length, count: members.length });
  }
  return fields;
}

export function analyseZone(input: ZoneInput): ZoneAnalysis {
  const { width, height, physics } = input;
  const size = width * height;
  const walkable = new Uint8Array(size);
  for (let i = 0; i < size; i++) walkable[i] = isWalkableValue(physics[i] ?? 255) ? 1 : 0;
  for (const t of input.doorTiles) if (t >= 0 && t < size) walkable[t] = 1;
  const blocked: number[] = [];
  for (let i = 0; i < size; i++) if (!walkable[i]) blocked.push(i);
  // The map's edge counts as wall: tiles on it are one step from a wall even without wall tiles.
  const wallDist = bfs(width, height, blocked, (i) => walkable[i] === 1);
  for (let i = 0; i < size; i++) {
    const x = i % width;
    const y = (i - x) / width;
    const edge = Math.min(x, y, width - 1 - x, height - 1 - y) + 1;
    if (walkable[i] && (wallDist[i] < 0 || wallDist[i] > edge)) wallDist[i] = edge;
  }
  const spawnDist = bfs(width, height, spawnSources(input, walkable), (i) => walkable[i] === 1);
  const label = growRooms(width, height, walkable, wallDist);
  const rooms = scoredRooms(input, tallyRooms(width, height, walkable, label, spawnDist));
  return {
    version: ZONE_ANALYSIS_VERSION,
    fingerprint: zoneFingerprint(width, height, physics),
    rooms: defensibleRooms(input, rooms),
    resourceFields: resourceFields(input.hides),
  };
}

/** Where analyses are kept between bots of a worker (its in-memory files). */
export interface ZoneCacheStore {
  read(path: string): string | null;
  write(path: string, text: string): void;
}

const workerAnalyses = new Map<string, ZoneAnalysis>();

function readCached(store: ZoneCacheStore, fingerprint: string): ZoneAnalysis | null {
  const text = store.read(zoneCacheFile(fingerprint));
  if (text === null) return null;
  try {
    const parsed = JSON.parse(text) as ZoneAnalysis;
    return parsed.version === ZONE_ANALYSIS_VERSION && parsed.fingerprint === fingerprint && Array.isArray(parsed.rooms) ? parsed : null;
  } catch {
    return null;
  }
}

/** The zone's analysis: this worker's copy, else the cache file, else worked out (and kept in both). */
export function zoneAnalysisFor(input: ZoneInput, store: ZoneCacheStore | null): ZoneAnalysis {
  const fingerprint = zoneFingerprint(input.width, input.height, input.physics);
  const known = workerAnalyses.get(fingerprint) ?? (store && readCached(store, fingerprint));
  if (known) {
    workerAnalyses.set(fingerprint, known);
    return known;
  }
  const analysis = analyseZone(input);
  workerAnalyses.set(fingerprint, analysis);
  store?.write(zoneCacheFile(fingerprint), JSON.stringify(analysis));
  return analysis;
}

/** Forgets this worker's analyses (a new zone set, or tests). */
export const forgetZoneAnalyses = () => workerAnalyses.clear();
