// The map panel's minimap of a loaded level: the worker request built from the level and its
// sprites, tried with 2 pixels per tile, then 1; when both fail the image is empty.
import type { LvlLevel } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { objectFrameKey, type MinimapImage, type MinimapRequest, type MinimapSprite } from "../workers/minimapCore";

export const MINIMAP_PPT_TRIES = [2, 1] as const;

function frameData(sprite: ZpkSprite, frameIndex: number, withOffset: boolean): MinimapSprite | null {
  const frame = sprite.frames[frameIndex];
  if (!frame || frame.width <= 0 || frame.height <= 0 || frame.pixels.length < frame.width * frame.height) return null;
  const palette = Array.from(sprite.palette, (c) => c & 0xffffff);
  const data: MinimapSprite = { palette, pixels: frame.pixels, width: frame.width, height: frame.height, shadowCount: sprite.header.shadowCount, lightCount: sprite.header.lightCount };
  return withOffset ? { ...data, frameX: frame.x, frameY: frame.y } : data;
}

/** The worker request for a level at `ppt` pixels per tile. */
export function minimapRequestOf(level: LvlLevel, floorSprites: ReadonlyMap<number, ZpkSprite>, objectSprites: ReadonlyMap<number, ZpkSprite>, ppt: number): MinimapRequest {
  const count = level.width * level.height;
  const tileFloorIds = new Int16Array(count);
  for (let i = 0; i < count; i++) {
    const tile = level.tiles[i];
    tileFloorIds[i] = tile ? tile.bitsA & 127 : -1;
  }
  const floors: MinimapRequest["floors"] = [];
  for (const [index, sprite] of floorSprites) {
    const data = frameData(sprite, 0, false);
    if (data) floors.push({ index, data });
  }
  const objectCount = level.objects.length;
  const objects: MinimapRequest["objects"] = [];
  const seen = new Set<string>();
  for (const e of objectCount > 0 ? level.entities : []) {
    const objIndex = ((e.objectId % objectCount) + objectCount) % objectCount;
    const key = objectFrameKey(objIndex, e.frameIndex);
    if (seen.has(key)) continue;
    seen.add(key);
    const sprite = objectSprites.get(objIndex);
    const data = sprite && frameData(sprite, e.frameIndex, true);
    if (data) objects.push({ key, objIndex, frameIndex: e.frameIndex, data });
  }
  return {
    type: "generate",
    tileFloorIds,
    mapWidth: level.width,
    mapHeight: level.height,
    offsetX: level.offsetX,
    offsetY: level.offsetY,
    ppt,
    floors,
    objects,
    entities: level.entities.map((e) => ({ objectId: e.objectId, frameIndex: e.frameIndex, x: e.x, y: e.y, sortOrder: e.sortOrder })),
    objectCount,
  };
}

export interface BuiltMinimap {
  /** None when every try failed: the caller shows an empty width × height canvas. */
  image: MinimapImage | null;
  pixelsPerTile: number;
  width: number;
  height: number;
}

export async function buildPlaygroundMinimap(
  level: LvlLevel,
  floorSprites: ReadonlyMap<number, ZpkSprite>,
  objectSprites: ReadonlyMap<number, ZpkSprite>,
  generate: (request: MinimapRequest) => Promise<MinimapImage>,
  warn: (...args: unknown[]) => void = console.warn,
): Promise<BuiltMinimap> {
  for (const ppt of MINIMAP_PPT_TRIES) {
    try {
      const image = await generate(minimapRequestOf(level, floorSprites, objectSprites, ppt));
      return { image, pixelsPerTile: ppt, width: image.width, height: image.height };
    } catch (err) {
      warn(`[Minimap] Worker failed for ppt=${ppt}, trying lower:`, err);
    }
  }
  return { image: null, pixelsPerTile: 1, width: level.width, height: level.height };
}
