// The zone as regions a bot can walk within, joined by portals and door switches, and the plans
// of portal and switch actions that lead from one point to another.
import { NAV_TILE_PX, isWalkableValue, type NavGrid } from "../../game/gridPath";

export interface Point {
  x: number;
  y: number;
}

export interface PortalInput {
  id: number;
  x: number;
  y: number;
  /** Half-size of the portal's box in pixels. */
  halfWidth: number;
  halfHeight: number;
  destinations: Point[];
}

export interface DoorSwitchInput {
  /** The switch's own id, for the action. */
  switchId: number;
  x: number;
  y: number;
  /** Tile box of the door it opens. */
  door: { tileX: number; tileY: number; tileWidth: number; tileHeight: number };
}

export interface WarpAction {
  id: string;
  kind: "portal" | "switch";
  objectId: number;
  fromRegion: number;
  toRegion: number;
  /** Where the bot stands to act. */
  at: Point;
  /** Where the action leaves it. */
  to: Point;
}

export interface WarpGraph {
  width: number;
  height: number;
  /** Region per tile; -1 where not walkable. */
  regions: Int32Array;
  regionCount: number;
  actions: WarpAction[];
}

const REGION_RINGS = 5;
const SWITCH_REACH_TILES = 8;
const NEAR_WALK_PX = 3000;

const tileCentre = (tx: number, ty: number): Point => ({ x: tx * NAV_TILE_PX + NAV_TILE_PX / 2, y: ty * NAV_TILE_PX + NAV_TILE_PX / 2 });
const tileOfPx = (v: number) => Math.floor(v / NAV_TILE_PX);

/** 8-connected components of walkable tiles; a diagonal link needs both orthogonal neighbours walkable. */
export function labelRegions(grid: NavGrid): { regions: Int32Array; count: number } {
  const { width, height, tiles } = grid;
  const regions = new Int32Array(width * height).fill(-1);
  const walk = (x: number, y: number) => x >= 0 && y >= 0 && x < width && y < height && isWalkableValue(tiles[y * width + x]);
  let count = 0;
  const stack: number[] = [];
  for (let start = 0; start < regions.length; start++) {
    if (regions[start] !== -1 || !isWalkableValue(tiles[start])) continue;
    regions[start] = count;
    stack.push(start);
    while (stack.length > 0) {
      const i = stack.pop()!;
      const x = i % width;
      const y = (i - x) / width;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          if ((dx === 0 && dy === 0) || !walk(x + dx, y + dy)) continue;
          if (dx !== 0 && dy !== 0 && !(walk(x + dx, y) && walk(x, y + dy))) continue;
          const n = (y + dy) * width + x + dx;
          if (regions[n] !== -1) continue;
          regions[n] = count;
          stack.push(n);
        }
      }
    }
    count++;
  }
  return { regions, count };
}

function regionAtTile(g: Pick<WarpGraph, "width" | "height" | "regions">, tx: number, ty: number): number {
  if (tx < 0 || ty < 0 || tx >= g.width || ty >= g.height) return -1;
  return g.regions[ty * g.width + tx];
}

/** The region of a point: its tile's, else the nearest region tile's within 5 rings, else null. */
export function regionOf(g: Pick<WarpGraph, "width" | "height" | "regions">, p: Point): number | null {
  const tx = tileOfPx(p.x);
  const ty = tileOfPx(p.y);
  const own = regionAtTile(g, tx, ty);
  if (own >= 0) return own;
  for (let r = 1; r <= REGION_RINGS; r++) {
    let best = -1;
    let bestD = Infinity;
    for (let y = ty - r; y <= ty + r; y++) {
      for (let x = tx - r; x <= tx + r; x++) {
        if (Math.max(Math.abs(x - tx), Math.abs(y - ty)) !== r) continue;
        const region = regionAtTile(g, x, y);
        const d = (x - tx) ** 2 + (y - ty) ** 2;
        if (region >= 0 && d < bestD) {
          best = region;
          bestD = d;
        }
      }
    }
    if (best >= 0) return best;
  }
  return null;
}

interface TileBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** Per region in the box: its tile count and its tile nearest `near`. */
function regionsInBox(g: Pick<WarpGraph, "width" | "height" | "regions">, box: TileBox, near: Point): Map<number, { tiles: number; nearest: Point; d: number }> {
  const found = new Map<number, { tiles: number; nearest: Point; d: number }>();
  for (let y = box.y0; y <= box.y1; y++) {
    for (let x = box.x0; x <= box.x1; x++) {
      const region = regionAtTile(g, x, y);
      if (region < 0) continue;
      const c = tileCentre(x, y);
      const d = Math.hypot(c.x - near.x, c.y - near.y);
      const entry = found.get(region);
      if (!entry) found.set(region, { tiles: 1, nearest: c, d });
      else {
        entry.tiles++;
        if (d < entry.d) Object.assign(entry, { nearest: c, d });
      }
    }
  }
  return found;
}

function portalActions(g: WarpGraph, portal: PortalInput): WarpAction[] {
  const tx = tileOfPx(portal.x);
  const ty = tileOfPx(portal.y);
  const hx = Math.ceil(portal.halfWidth / NAV_TILE_PX);
  const hy = Math.ceil(portal.halfHeight / NAV_TILE_PX);
  const touching = regionsInBox(g, { x0: tx - hx, y0: ty - hy, x1: tx + hx, y1: ty + hy }, portal);
  const actions: WarpAction[] = [];
  for (const [fromRegion, { nearest }] of touching) {
    const seen = new Set<number>();
    for (const destination of portal.destinations) {
      const toRegion = regionOf(g, destination);
      if (toRegion === null || toRegion === fromRegion || seen.has(toRegion)) continue;
      seen.add(toRegion);
      actions.push({ id: `portal:${portal.id}:${fromRegion}>${toRegion}`, kind: "portal", objectId: portal.id, fromRegion, toRegion, at: nearest, to: { ...destination } });
    }
  }
  return actions;
}

function switchActions(g: WarpGraph, s: DoorSwitchInput): WarpAction[] {
  const { door } = s;
  const doorCentre = { x: (door.tileX + door.tileWidth / 2) * NAV_TILE_PX, y: (door.tileY + door.tileHeight / 2) * NAV_TILE_PX };
  const around = regionsInBox(g, { x0: door.tileX - 1, y0: door.tileY - 1, x1: door.tileX + door.tileWidth, y1: door.tileY + door.tileHeight }, doorCentre);
  const sides = [...around.entries()].sort((a, b) => b[1].tiles - a[1].tiles || a[0] - b[0]).slice(0, 2);
  if (sides.length < 2) return [];
  const sx = tileOfPx(s.x);
  const sy = tileOfPx(s.y);
  const nearSwitch = regionsInBox(g, { x0: sx - SWITCH_REACH_TILES, y0: sy - SWITCH_REACH_TILES, x1: sx + SWITCH_REACH_TILES, y1: sy + SWITCH_REACH_TILES }, s);
  const actions: WarpAction[] = [];
  for (const [from, to] of [
    [sides[0], sides[1]],
    [sides[1], sides[0]],
  ]) {
    const stand = nearSwitch.get(from[0]);
    if (!stand) continue;
    actions.push({ id: `switch:${s.switchId}:${from[0]}>${to[0]}`, kind: "switch", objectId: s.switchId, fromRegion: from[0], toRegion: to[0], at: stand.nearest, to: to[1].nearest });
  }
  return actions;
}

export function buildWarpGraph(grid: NavGrid, portals: readonly PortalInput[], switches: readonly DoorSwitchInput[]): WarpGraph {
  const { regions, count } = labelRegions(grid);
  const g: WarpGraph = { width: grid.width, height: grid.height, regions, regionCount: count, actions: [] };
  for (const portal of portals) if (portal.destinations.length > 0) g.actions.push(...portalActions(g, portal));
  for (const s of switches) g.actions.push(...switchActions(g, s));
  return g;
}

/** Walking cost between two points of one region: long walks cost four times over 3000 px. */
export const walkCost = (d: number) => (d <= NEAR_WALK_PX ? d : NEAR_WALK_PX + 4 * (d - NEAR_WALK_PX));

export interface WarpPlan {
  actions: WarpAction[];
  cost: number;
}

/**
 * The cheapest order of actions from one point to another (Dijkstra over the points where actions
 * start and end). The same region within 3000 px is an empty plan; no way at all is null.
 */
export function planWarps(g: WarpGraph, from: Point, to: Point, avoid: ReadonlySet<string> = new Set()): WarpPlan | null {
  const startRegion = regionOf(g, from);
  const goalRegion = regionOf(g, to);
  if (startRegion === null || goalRegion === null) return null;
  const direct = Math.hypot(to.x - from.x, to.y - from.y);
  if (startRegion === goalRegion && direct <= NEAR_WALK_PX) return { actions: [], cost: direct };
  const actions = g.actions.filter((a) => !avoid.has(a.id));
  // Nodes: 0 start, 1 goal, then each action's stand point and landing point.
  const points: Point[] = [from, to];
  const regionOfNode: number[] = [startRegion, goalRegion];
  for (const a of actions) {
    points.push(a.at, a.to);
    regionOfNode.push(a.fromRegion, a.toRegion);
  }
  const n = points.length;
  const cost = new Array<number>(n).fill(Infinity);
  const via = new Array<number>(n).fill(-1);
  const done = new Array<boolean>(n).fill(false);
  cost[0] = 0;
  for (;;) {
    let u = -1;
    for (let i = 0; i < n; i++) if (!done[i] && cost[i] < Infinity && (u < 0 || cost[i] < cost[u])) u = i;
    if (u < 0 || u === 1) break;
    done[u] = true;
    const relax = (v: number, c: number) => {
      if (!done[v] && c < cost[v]) {
        cost[v] = c;
        via[v] = u;
      }
    };
    for (let v = 0; v < n; v++) {
      if (v === u || regionOfNode[v] !== regionOfNode[u] || v % 2 === 1 && v >= 2) continue;
      relax(v, cost[u] + walkCost(Math.hypot(points[v].x - points[u].x, points[v].y - points[u].y)));
    }
    // Walking may end at the goal or at an action's stand point; acting jumps to its landing point.
    if (u >= 2 && u % 2 === 0) relax(u + 1, cost[u]);
  }
  if (cost[1] === Infinity) return null;
  const taken: WarpAction[] = [];
  for (let v = 1; v > 0; v = via[v]) {
    const u = via[v];
    if (v >= 2 && v % 2 === 1 && u === v - 1) taken.push(actions[(v - 3) / 2]);
  }
  return { actions: taken.reverse(), cost: cost[1] };
}

/** Portal and switch hops from every region to the flag's region (Infinity where none lead). */
export function hopsToRegion(g: WarpGraph, target: number): number[] {
  const hops = new Array<number>(g.regionCount).fill(Infinity);
  if (target < 0 || target >= g.regionCount) return hops;
  hops[target] = 0;
  const queue = [target];
  while (queue.length > 0) {
    const r = queue.shift()!;
    for (const a of g.actions) {
      if (a.toRegion === r && hops[a.fromRegion] === Infinity) {
        hops[a.fromRegion] = hops[r] + 1;
        queue.push(a.fromRegion);
      }
    }
  }
  return hops;
}

/** How far a flag lies from anywhere: portal hops per region, and a walking distance from any point. */
export interface FlagDepth {
  hops: number[];
  /** Straight distance to a waypoint of the point's region plus that waypoint's distance to the flag. */
  walkDistance(p: Point): number;
}

/**
 * Walks back from the flag over reversed actions: each action's stand point is a waypoint whose
 * distance is the straight walk from its landing point to the nearest waypoint of the landing region.
 */
export function flagDepth(g: WarpGraph, flag: Point): FlagDepth {
  const flagRegion = regionOf(g, flag);
  const hops = flagRegion === null ? new Array<number>(g.regionCount).fill(Infinity) : hopsToRegion(g, flagRegion);
  const waypoints: { region: number; p: Point; d: number }[] = flagRegion === null ? [] : [{ region: flagRegion, p: flag, d: 0 }];
  const pending = g.actions.map((a) => ({ a, d: Infinity, done: false }));
  for (;;) {
    for (const entry of pending) {
      if (entry.done) continue;
      for (const w of waypoints) {
        if (w.region !== entry.a.toRegion) continue;
        entry.d = Math.min(entry.d, Math.hypot(entry.a.to.x - w.p.x, entry.a.to.y - w.p.y) + w.d);
      }
    }
    let next: (typeof pending)[number] | null = null;
    for (const entry of pending) if (!entry.done && entry.d < Infinity && (!next || entry.d < next.d)) next = entry;
    if (!next) break;
    next.done = true;
    waypoints.push({ region: next.a.fromRegion, p: next.a.at, d: next.d });
  }
  return {
    hops,
    walkDistance(p: Point): number {
      const region = regionOf(g, p);
      if (region === null) return Infinity;
      let best = Infinity;
      for (const w of waypoints) if (w.region === region) best = Math.min(best, Math.hypot(p.x - w.p.x, p.y - w.p.y) + w.d);
      return best;
    },
  };
}
