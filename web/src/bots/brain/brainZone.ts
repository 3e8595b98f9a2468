// A brain's view of the zone beyond the tiles: its warp graph (portals and door switches), the
// zone's analysis of defensible rooms, and where the bot last spawned. Rebuilt when the grid changes.
import type { Observation } from "../brainSeam";
import type { NavGrid } from "../../game/gridPath";
import { buildWarpGraph, type DoorSwitchInput, type Point, type WarpGraph } from "./warpGraph";
import { zoneAnalysisFor, type ZoneAnalysis, type ZoneCacheStore } from "./zoneAnalysis";
import type { ZoneContext } from "./zoneTargets";

export interface BrainZone {
  grid: Uint8Array | null;
  graph: WarpGraph | null;
  analysis: ZoneAnalysis | null;
  spawnPoint: Point | null;
  wasAlive: boolean;
}

export const freshBrainZone = (): BrainZone => ({ grid: null, graph: null, analysis: null, spawnPoint: null, wasAlive: false });

export const navGridOf = (nav: NonNullable<Observation["nav"]>): NavGrid => ({ width: nav.width, height: nav.height, tiles: nav.grid });

/** Each operable switch paired with each of its doors' tile boxes. */
export function doorSwitchesOf(o: Observation): DoorSwitchInput[] {
  const inputs: DoorSwitchInput[] = [];
  for (const s of o.switches) {
    for (const id of s.doorIds) {
      const door = o.doors.find((d) => d.id === id);
      if (door) inputs.push({ switchId: s.id, x: s.x, y: s.y, door: { tileX: door.tileX, tileY: door.tileY, tileWidth: door.tileWidth, tileHeight: door.tileHeight } });
    }
  }
  return inputs;
}

function doorTilesOf(o: Observation): number[] {
  const width = o.nav!.width;
  const tiles: number[] = [];
  for (const d of o.doors) {
    for (let y = d.tileY; y < d.tileY + d.tileHeight; y++) for (let x = d.tileX; x < d.tileX + d.tileWidth; x++) tiles.push(y * width + x);
  }
  return tiles;
}

export interface BrainZoneOptions {
  useWarps: boolean;
  mirror: boolean;
  /** Door switches join regions unless the zone's doors are ignored. */
  openNavigation?: boolean;
  store?: ZoneCacheStore | null;
}

/** Refreshes the zone view for this decision and answers the targets' context. */
export function updateBrainZone(z: BrainZone, o: Observation, options: BrainZoneOptions): ZoneContext {
  if (o.self.alive && !z.wasAlive) z.spawnPoint = { x: o.self.x, y: o.self.y };
  z.wasAlive = o.self.alive;
  if (o.nav && z.grid !== o.nav.grid) {
    z.grid = o.nav.grid;
    const grid = navGridOf(o.nav);
    z.graph = options.useWarps ? buildWarpGraph(grid, o.portals, options.openNavigation ? [] : doorSwitchesOf(o)) : null;
    const flags = o.lioFlags.length > 0 ? o.lioFlags : o.flags;
    z.analysis = zoneAnalysisFor({ width: o.nav.width, height: o.nav.height, physics: o.nav.grid, doorTiles: doorTilesOf(o), flags, hides: o.hides ?? [] }, options.store ?? null);
  }
  return { analysis: z.analysis, graph: z.graph, spawnPoint: z.spawnPoint, mirror: options.mirror };
}
