// Records the composer view and its worker share.
import type { TileRect } from "./megamapTables";
import type { RegionPx, SpawnRect } from "./lioMerge";

export interface EraserZone extends TileRect {
  /** The ground inside is reset too, not only the objects dropped. */
  blank?: boolean;
}

export interface Piece {
  id: string;
  source: string;
  subMap: string;
  rect: TileRect;
  at: { x: number; y: number };
  exclude?: EraserZone[];
}

export interface MapSummary {
  file: string;
  key: string;
  lio: string | null;
  width: number;
  height: number;
  crop: TileRect;
  w: number;
  h: number;
  insetL: number;
  insetR: number;
  insetT: number;
  insetB: number;
}

export interface LayoutMeasure {
  /** Share of the sheet's inside the crops cover, 0..1. */
  share: number;
  warpFields: number;
}

export interface FullMeasure extends LayoutMeasure {
  floors: number;
  archives: number;
}

export interface Overlap {
  a: string;
  b: string;
  tiles: number;
  rect: TileRect;
}

export interface ManifestRow {
  key: string;
  lvl: string;
  lio: string;
  sheet: string;
  slot: number;
  regionPx: RegionPx;
  tSpawn: SpawnRect | null;
  cSpawn: SpawnRect | null;
  lioKept: number;
  lioDropped: number;
  spawnCheck: string;
}

export interface BuildStats {
  floors: number;
  objects: number;
  entities: number;
  lioKept: number;
  lioDropped: number;
  blobs: number;
}

export interface BuildResult {
  name: string;
  lvl: Uint8Array;
  lioText: string;
  radarRgb: Uint8Array;
  bmp: Uint8Array | null;
  manifest: ManifestRow[];
  stats: BuildStats;
  logs: string[];
}
