// A legacy level turned into compiled-map records: floors and objects replaced by the HD images
// mapped to their sprites, positions scaled from legacy pixels to compiled units. Pure; the view
// reads the level and the mappings and hands the result to "compile_map".
import type { LvlEntity, LvlLevel } from "../../formats/lvl";
import type { CompileMapInput } from "../../mapEditor/compiledRecords";
import type { AssetMapping } from "../../stores/assetMappingStore";

export const LEGACY_TILE = 16;
export const IMAP_FLOOR_TILE = 256;
export const SUB_TILES = 4;
export const LEGACY_TILE_SPAN = IMAP_FLOOR_TILE * SUB_TILES;
export const COORDINATE_SCALE = LEGACY_TILE_SPAN / LEGACY_TILE;
export const ASSET_SCALE = 4;
const UNKNOWN_ARCHIVE = "unknown.blo";

export interface ConversionSettings {
  positionScale: number;
  objectScale: number;
  objectOffsetX: number;
  objectOffsetY: number;
}

export interface ConvertedFloorTile {
  id: string;
  textureId: string;
  texturePath: string;
  x: number;
  y: number;
  originalX: number;
  originalY: number;
  scaleFactor: number;
}

export interface ConvertedObject {
  id: string;
  assetId: string;
  assetPath: string;
  x: number;
  y: number;
  originalX: number;
  originalY: number;
  scaleFactor: number;
  frameIndex: number;
  sortingLayer: string;
  targetScale?: number;
  /** Degrees. */
  hue: number;
  saturation: number;
  value: number;
  opacity: number;
  transluency: number;
  smartTransluency: boolean;
  lightColor: number;
  lightIntensity: number;
  detailLevel: number;
}

export interface UnmappedAsset {
  bloName: string;
  zpkName: string;
  count: number;
}

export interface ConversionResult {
  floorTiles: ConvertedFloorTile[];
  objects: ConvertedObject[];
  unmappedFloors: UnmappedAsset[];
  unmappedObjects: UnmappedAsset[];
  scaleFactor: number;
  originalWidth: number;
  originalHeight: number;
}

export type Warn = (text: string) => void;

const SORTING_LAYERS = ["static-first", "static-sorted", "static-last", "dynamic-first", "dynamic-sorted", "dynamic-last"];

export const twoDigits = (n: number) => String(n).padStart(2, "0");
const entryKey = (name: string) => name.toLowerCase().replace(".zpk", "");
const fileNameOf = (path: string) => path.split(/[\\/]/).pop() ?? path;
const FRAME_SUFFIX = /_\d+\.png$/i;

/** Whether an image path names frame `frame` ("_01.png" is frame 0). */
export const imageServesFrame = (path: string, frame: number) => path.toLowerCase().endsWith(`_${twoDigits(frame + 1)}.png`);

/** An image path that names no frame at all. */
export const imageIsUnnumbered = (path: string) => !FRAME_SUFFIX.test(fileNameOf(path));

/**
 * The mapping that serves (archive, entry, frame): a frame-numbered image first; for frame 0
 * an un-numbered image; else the first mapping of the sprite, with a warning.
 */
export function findConversionMapping(
  mappings: readonly AssetMapping[],
  archive: string,
  entry: string,
  frame: number,
  warn: Warn = () => {},
): AssetMapping | undefined {
  const wantedArchive = archive.toLowerCase();
  const wantedEntry = entryKey(entry);
  const candidates = mappings.filter(
    (m) => m.zpkRef.bloFileName.toLowerCase() === wantedArchive && entryKey(m.zpkRef.zpkName) === wantedEntry,
  );
  if (candidates.length === 0) return undefined;
  const numbered = candidates.find((m) => imageServesFrame(m.upscaledAssetPath, frame));
  if (numbered) return numbered;
  if (frame === 0) {
    const plain = candidates.find((m) => imageIsUnnumbered(m.upscaledAssetPath));
    if (plain) return plain;
  }
  warn(`[LvlConverter] No frame-specific mapping for ${archive}:${entry} frame ${frame}, using first available`);
  return candidates[0];
}

export function sortingLayerOf(sortOrder: number): string {
  return SORTING_LAYERS[sortOrder] ?? "static-sorted";
}

const OPACITY_BY_TRANSLUENCY = [1, 0.5, 0.33, 0.25];

/** The legacy colour values as the compiled map shows them. */
export function displayColour(e: Pick<LvlEntity, "hue" | "saturation" | "value" | "transluency">) {
  return {
    hue: (e.hue / 127) * 360,
    saturation: (e.saturation + 128) / 128,
    value: (e.value + 128) / 128,
    opacity: OPACITY_BY_TRANSLUENCY[e.transluency] ?? 1,
  };
}

function countUnmapped(counts: Map<string, UnmappedAsset>, bloName: string, zpkName: string): void {
  const key = `${bloName}:${zpkName}`;
  const known = counts.get(key);
  if (known) known.count++;
  else counts.set(key, { bloName, zpkName, count: 1 });
}

/** The scale an object is drawn at, from the mapping's sizes; undefined when they are not both known. */
export function objectTargetScale(mapping: AssetMapping, objectScale: number, warn: Warn): number | undefined {
  const { targetWidth, naturalWidth } = mapping;
  const known = (v: number | undefined) => typeof v === "number" && v > 0;
  if (known(targetWidth) && known(naturalWidth)) return (objectScale * targetWidth!) / naturalWidth!;
  if (known(targetWidth) || known(naturalWidth)) {
    warn(
      `[LvlConverter] Mapping ${mapping.zpkRef.bloFileName}:${mapping.zpkRef.zpkName} has incomplete dimensions (Re-save mapping in Asset Mapping editor to fix)`,
    );
  }
  return undefined;
}

export function convertLevel(
  level: LvlLevel,
  mappings: readonly AssetMapping[],
  settings: ConversionSettings,
  warn: Warn = () => {},
): ConversionResult {
  const floorTiles: ConvertedFloorTile[] = [];
  const unmappedFloors = new Map<string, UnmappedAsset>();
  const floorMappings = new Map<number, AssetMapping | null>();
  level.tiles.forEach((tile, index) => {
    const floorIndex = tile.bitsA & 127;
    const floor = level.floors[floorIndex];
    if (floorIndex === 0 || !floor) return;
    const archive = floor.fileName ?? UNKNOWN_ARCHIVE;
    if (!floorMappings.has(floorIndex)) floorMappings.set(floorIndex, findConversionMapping(mappings, archive, floor.id, 0, warn) ?? null);
    const mapping = floorMappings.get(floorIndex);
    if (!mapping) {
      countUnmapped(unmappedFloors, archive, floor.id);
      return;
    }
    const tx = index % level.width;
    const ty = Math.floor(index / level.width);
    for (let row = 0; row < SUB_TILES; row++) {
      for (let column = 0; column < SUB_TILES; column++) {
        floorTiles.push({
          id: `floor_${index}_${column}_${row}`,
          textureId: `${archive}:${floor.id}`,
          texturePath: mapping.upscaledAssetPath,
          x: tx * LEGACY_TILE_SPAN + column * IMAP_FLOOR_TILE + IMAP_FLOOR_TILE / 2,
          y: ty * LEGACY_TILE_SPAN + row * IMAP_FLOOR_TILE + IMAP_FLOOR_TILE / 2,
          originalX: tx * LEGACY_TILE,
          originalY: ty * LEGACY_TILE,
          scaleFactor: mapping.scaleFactor || ASSET_SCALE,
        });
      }
    }
  });

  const objects: ConvertedObject[] = [];
  const unmappedObjects = new Map<string, UnmappedAsset>();
  level.entities.forEach((e, index) => {
    const ref = level.objects[e.objectId];
    if (!ref) return;
    const archive = ref.fileName ?? UNKNOWN_ARCHIVE;
    const mapping = findConversionMapping(mappings, archive, ref.id, e.frameIndex, warn);
    if (!mapping) {
      countUnmapped(unmappedObjects, archive, ref.id);
      return;
    }
    objects.push({
      id: `obj_${index}`,
      assetId: `${archive}:${ref.id}:frame_${twoDigits(e.frameIndex + 1)}`,
      assetPath: mapping.upscaledAssetPath,
      x: e.x * settings.positionScale + settings.objectOffsetX,
      y: e.y * settings.positionScale + settings.objectOffsetY,
      originalX: e.x,
      originalY: e.y,
      scaleFactor: mapping.scaleFactor,
      frameIndex: e.frameIndex,
      sortingLayer: sortingLayerOf(e.sortOrder),
      targetScale: objectTargetScale(mapping, settings.objectScale, warn),
      ...displayColour(e),
      transluency: e.transluency,
      smartTransluency: e.smartTransluency,
      lightColor: e.lightColor,
      lightIntensity: e.lightIntensity,
      detailLevel: e.detailLevel,
    });
  });

  return {
    floorTiles,
    objects,
    unmappedFloors: [...unmappedFloors.values()],
    unmappedObjects: [...unmappedObjects.values()],
    scaleFactor: settings.positionScale,
    originalWidth: level.width * LEGACY_TILE,
    originalHeight: level.height * LEGACY_TILE,
  };
}

// ---- compiling ----------------------------------------------------------------------------

const isAbsolutePath = (p: string) => /^[A-Za-z]:/.test(p) || p.startsWith("/") || p.startsWith("\\");
const CATEGORY_FOLDERS = ["map objects", "map textures"];

/** A mapping's image path as a full path with forward slashes, relative ones under the upscaled assets folder. */
export function resolveTexturePath(imagePath: string, upscaledFolder: string): string {
  const path = imagePath.replace(/\\/g, "/");
  if (isAbsolutePath(imagePath)) return path;
  let folder = upscaledFolder.replace(/\\/g, "/").replace(/\/+$/, "");
  const parts = path.split("/").filter((p) => p !== "");
  const folderParts = folder.split("/");
  const folderLast = (folderParts[folderParts.length - 1] ?? "").toLowerCase();
  const first = (parts[0] ?? "").toLowerCase();
  if (CATEGORY_FOLDERS.includes(folderLast) && CATEGORY_FOLDERS.includes(first)) {
    folder = folderParts.slice(0, -1).join("/");
  } else if (folderLast !== "" && folderLast === first) {
    parts.shift();
  }
  return folder === "" ? parts.join("/") : `${folder}/${parts.join("/")}`;
}

/** Every texture id and asset id of the result with its full image path. */
export function texturePathsOf(result: ConversionResult, upscaledFolder: string): Record<string, string> {
  const paths: Record<string, string> = {};
  for (const t of result.floorTiles) paths[t.textureId] ??= resolveTexturePath(t.texturePath, upscaledFolder);
  for (const o of result.objects) paths[o.assetId] ??= resolveTexturePath(o.assetPath, upscaledFolder);
  return paths;
}

export const imapPathOf = (lvlPath: string) => lvlPath.replace(/\.lvl$/i, ".imap");

export function mapNameOf(lvlPath: string): string {
  const name = fileNameOf(lvlPath).replace(/\.lvl$/i, "");
  return name === "" ? "converted" : name;
}

export interface CompileSettings {
  objectScale: number;
  exportZoom: number;
}

export function compileInputOf(lvlPath: string, result: ConversionResult, settings: CompileSettings, upscaledFolder: string): CompileMapInput {
  return {
    output_path: imapPathOf(lvlPath),
    map_name: mapNameOf(lvlPath),
    objects: result.objects.map((o) => ({
      id: o.id,
      asset_id: o.assetId,
      x: o.x,
      y: o.y,
      rotation: 0,
      scale: o.targetScale ?? settings.objectScale,
      sorting_layer: o.sortingLayer,
      physics_enabled: true,
    })),
    floor_tiles: result.floorTiles.map((t) => ({ id: t.id, texture_id: t.textureId, x: t.x, y: t.y })),
    turrets: [],
    camera_x: (result.originalWidth * COORDINATE_SCALE) / 2,
    camera_y: (result.originalHeight * COORDINATE_SCALE) / 2,
    zoom: settings.exportZoom,
    grid_size: IMAP_FLOOR_TILE,
    asset_scale: ASSET_SCALE,
    texture_paths: texturePathsOf(result, upscaledFolder),
    embedded_textures: {},
  };
}

// ---- JSON export --------------------------------------------------------------------------

export function exportFileNameOf(lvlPath: string | null): string {
  return lvlPath ? lvlPath.replace(/\.lvl$/i, "") + "_converted.json" : "converted_map.json";
}

export function conversionJson(lvlPath: string | null, result: ConversionResult): string {
  return JSON.stringify(
    {
      name: lvlPath ? mapNameOf(lvlPath) : "converted",
      version: 1,
      scaleFactor: result.scaleFactor,
      originalDimensions: { width: result.originalWidth, height: result.originalHeight },
      floorTiles: result.floorTiles.map((t) => ({ id: t.id, textureId: t.textureId, path: t.texturePath, x: t.x, y: t.y })),
      objects: result.objects.map((o) => ({
        id: o.id,
        assetId: o.assetId,
        path: o.assetPath,
        x: o.x,
        y: o.y,
        frame: o.frameIndex,
        sortingLayer: o.sortingLayer,
        rotation: 0,
        scale: 1,
      })),
      unmapped: { floors: result.unmappedFloors, objects: result.unmappedObjects },
    },
    null,
    2,
  );
}
