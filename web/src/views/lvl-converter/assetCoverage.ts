// Which sprites of a level still lack an HD image: the checklist's rows, their mapped or linked
// state, filters, sorts, tiers, preview colours and the AI upscaling estimate. Pure.
import type { LvlLevel } from "../../formats/lvl";
import type { AssetMapping } from "../../stores/assetMappingStore";
import { imageIsUnnumbered, imageServesFrame } from "./lvlConversion";

export type CoverageKind = "floor" | "object";
export type CoverageState = "mapped" | "linked" | "unmapped";

export interface CoverageAsset {
  kind: CoverageKind;
  bloName: string;
  zpkName: string;
  frame: number;
  count: number;
}

export interface CoverageRow extends CoverageAsset {
  state: CoverageState;
  mapping?: AssetMapping;
  /** The source key of a linked mapping. */
  linkSource?: string;
}

export interface PreviewInfo {
  dataUrl: string;
  width: number;
  height: number;
  /** Average colour of the solid pixels: hue in degrees, saturation and lightness 0..1. */
  hue: number;
  saturation: number;
  lightness: number;
}

export type CoverageFilter = "all" | "objects" | "floors";
export type CoverageSort = "usage" | "name" | "archive" | "hue" | "lightness" | "size";

export const coverageKey = (a: Pick<CoverageAsset, "kind" | "bloName" | "zpkName" | "frame">) =>
  `${a.kind}|${a.bloName}|${a.zpkName}|${a.frame}`;

/** Floors used by tiles (frame 0) and objects used by entities (per frame), most used first. */
export function levelAssets(level: LvlLevel): CoverageAsset[] {
  const found = new Map<string, CoverageAsset>();
  const add = (kind: CoverageKind, bloName: string, zpkName: string, frame: number) => {
    const key = coverageKey({ kind, bloName, zpkName, frame });
    const known = found.get(key);
    if (known) known.count++;
    else found.set(key, { kind, bloName, zpkName, frame, count: 1 });
  };
  for (const tile of level.tiles) {
    const index = tile.bitsA & 127;
    const floor = level.floors[index];
    if (index !== 0 && floor?.fileName) add("floor", floor.fileName, floor.id, 0);
  }
  for (const e of level.entities) {
    const ref = level.objects[e.objectId];
    if (ref?.fileName) add("object", ref.fileName, ref.id, e.frameIndex);
  }
  return [...found.values()].sort((a, b) => b.count - a.count);
}

const bare = (name: string, suffix: string) => name.toLowerCase().replace(suffix, "");

function archivesMatch(a: string, b: string): boolean {
  const x = bare(a, ".blo");
  const y = bare(b, ".blo");
  return x === y || x.includes(y) || y.includes(x);
}

export function mappingCovers(m: AssetMapping, asset: Pick<CoverageAsset, "bloName" | "zpkName" | "frame">): boolean {
  if (!archivesMatch(m.zpkRef.bloFileName, asset.bloName)) return false;
  if (bare(m.zpkRef.zpkName, ".zpk") !== bare(asset.zpkName, ".zpk")) return false;
  if (m.zpkRef.frameIndex === asset.frame) return true;
  if (m.zpkRef.frameIndex !== undefined) return false;
  const path = m.upscaledAssetPath;
  return imageServesFrame(path, asset.frame) || (asset.frame === 0 && imageIsUnnumbered(path));
}

export function coverageRows(assets: readonly CoverageAsset[], mappings: readonly AssetMapping[]): CoverageRow[] {
  return assets.map((asset) => {
    const mapping = mappings.find((m) => mappingCovers(m, asset));
    if (!mapping) return { ...asset, state: "unmapped" };
    if (mapping.derivedFrom) {
      const linkSource = mapping.derivedFrom.sourceZpkKey ?? mapping.derivedFrom.sourceMappingId;
      return { ...asset, state: "linked", mapping, linkSource };
    }
    return { ...asset, state: "mapped", mapping };
  });
}

export function filterRows(rows: readonly CoverageRow[], filter: CoverageFilter): CoverageRow[] {
  if (filter === "objects") return rows.filter((r) => r.kind === "object");
  if (filter === "floors") return rows.filter((r) => r.kind === "floor");
  return [...rows];
}

/** Rows in the chosen order; rows without a preview sort after those with one for colour and size. */
export function sortRows(rows: readonly CoverageRow[], sort: CoverageSort, previews: ReadonlyMap<string, PreviewInfo>): CoverageRow[] {
  const byName = (a: CoverageRow, b: CoverageRow) => a.zpkName.localeCompare(b.zpkName) || a.frame - b.frame;
  const preview = (r: CoverageRow) => previews.get(coverageKey(r));
  const byPreview = (value: (p: PreviewInfo) => number) => (a: CoverageRow, b: CoverageRow) => {
    const pa = preview(a);
    const pb = preview(b);
    if (!pa || !pb) return (pa ? 0 : 1) - (pb ? 0 : 1);
    return value(pa) - value(pb);
  };
  const compare: Record<CoverageSort, (a: CoverageRow, b: CoverageRow) => number> = {
    usage: (a, b) => b.count - a.count,
    name: byName,
    archive: (a, b) => a.bloName.localeCompare(b.bloName) || byName(a, b),
    hue: byPreview((p) => p.hue),
    lightness: byPreview((p) => p.lightness),
    size: byPreview((p) => -(p.width * p.height)),
  };
  return [...rows].sort(compare[sort]);
}

/** The sorted list cut into three tiers of equal thirds (the first tiers take any remainder). */
export function splitTiers<T>(rows: readonly T[]): [T[], T[], T[]] {
  const size = Math.ceil(rows.length / 3);
  return [rows.slice(0, size), rows.slice(size, 2 * size), rows.slice(2 * size)];
}

/** Average colour of the pixels with alpha above 128, as hue, saturation and lightness. */
export function averageColour(rgba: ArrayLike<number>): { hue: number; saturation: number; lightness: number } {
  let r = 0;
  let g = 0;
  let b = 0;
  let n = 0;
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    if (rgba[i + 3] <= 128) continue;
    r += rgba[i];
    g += rgba[i + 1];
    b += rgba[i + 2];
    n++;
  }
  if (n === 0) return { hue: 0, saturation: 0, lightness: 0 };
  return rgbToHsl(r / n / 255, g / n / 255, b / n / 255);
}

export function rgbToHsl(r: number, g: number, b: number): { hue: number; saturation: number; lightness: number } {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const lightness = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { hue: 0, saturation: 0, lightness };
  const saturation = lightness > 0.5 ? d / (2 - max - min) : d / (max + min);
  let hue: number;
  if (max === r) hue = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) hue = (b - r) / d + 2;
  else hue = (r - g) / d + 4;
  return { hue: hue * 60, saturation, lightness };
}

/** The archive paths tried for a level's archive, in order. */
export const archiveCandidates = (installFolder: string, archive: string) => {
  const root = installFolder.replace(/[\\/]+$/, "");
  return [`${root}/${archive}`, `${root}/artwork/${archive}`, `${root}/zones/${archive}`];
};

// ---- AI upscaling estimate -----------------------------------------------------------------

export type UpscaleResolution = "1K" | "2K" | "4K";
export const DEFAULT_REFERENCES = 2;

export function upscaleCostPerAsset(references: number, resolution: UpscaleResolution): number {
  return references * 0.0011 + (resolution === "4K" ? 0.24 : 0.134);
}

export function upscaleCost(assetCount: number, references: number, resolution: UpscaleResolution): number {
  return assetCount * upscaleCostPerAsset(references, resolution);
}

export const aiInputName = (bloName: string, zpkName: string, frame: number) => `${bloName}:${zpkName} [frame ${frame}]`;
