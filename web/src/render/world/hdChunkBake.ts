// A floor chunk with HD floor art, baked on a 2D canvas at twice the size: the legacy chunk (floors
// only) scaled up, the HD image over every tile whose floor has one (smoothly scaled, repeating over
// its logical size across the world), then the chunk's objects at twice their size.
import { hdTilePieces, type HdFloorArt } from "../hd/hdMapArt";
import { bakeChunk, CHUNK_PX, CHUNK_TEX, CHUNK_TILES, TILE, type ChunkEntity, type ChunkLevel, type Rgba } from "./floorChunks";

export const HD_CHUNK_SCALE = 2;

/** Whether a tile of the chunk (with its 1-tile border) has a floor with HD art. */
export function chunkHasHdFloor(level: ChunkLevel, col: number, row: number, hdFloors: ReadonlyMap<number, unknown>): boolean {
  if (!hdFloors.size) return false;
  for (let ly = -1; ly <= CHUNK_TILES; ly++)
    for (let lx = -1; lx <= CHUNK_TILES; lx++) {
      const id = level.floorAt(col * CHUNK_TILES + lx, row * CHUNK_TILES + ly);
      if (id && hdFloors.has(id) && !level.overrideFloors?.has(id)) return true;
    }
  return false;
}

function canvasOf(img: Rgba): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = img.width;
  c.height = img.height;
  c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
  return c;
}

/** The chunk as a canvas of 1028 x 1028 (514 x 2); null where the page has no 2D canvas. */
export function bakeHdChunk(
  level: ChunkLevel, col: number, row: number, floors: ReadonlyMap<number, Rgba>, hdFloors: ReadonlyMap<number, HdFloorArt<CanvasImageSource>>,
  entities: readonly ChunkEntity[],
): HTMLCanvasElement | null {
  const k = HD_CHUNK_SCALE;
  const out = document.createElement("canvas");
  out.width = out.height = CHUNK_TEX * k;
  const ctx = out.getContext("2d");
  if (!ctx) return null;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(canvasOf(bakeChunk(level, col, row, floors)), 0, 0, out.width, out.height);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  const originX = col * CHUNK_PX - 1, originY = row * CHUNK_PX - 1;
  for (let ly = -1; ly <= CHUNK_TILES; ly++)
    for (let lx = -1; lx <= CHUNK_TILES; lx++) {
      const tx = col * CHUNK_TILES + lx, ty = row * CHUNK_TILES + ly;
      const id = level.floorAt(tx, ty);
      const art = id ? hdFloors.get(id) : undefined;
      if (!art || level.overrideFloors?.has(id)) continue;
      if (level.terrainAt(tx, ty) === 0 && (tx >= level.contentWidth || ty >= level.contentHeight)) continue;
      const wx = tx * TILE, wy = ty * TILE;
      for (const p of hdTilePieces(art, wx + level.offsetX * TILE, wy + level.offsetY * TILE, TILE, TILE))
        ctx.drawImage(art.image, p.sx, p.sy, p.sw, p.sh, (wx - originX + p.dx) * k, (wy - originY + p.dy) * k, p.dw * k, p.dh * k);
    }
  for (const e of entities) {
    ctx.globalAlpha = Math.min(1, Math.max(0, e.alpha));
    ctx.globalCompositeOperation = e.lightBlend ? "screen" : "source-over";
    ctx.drawImage(canvasOf(e.entry), (e.x - originX) * k, (e.y - originY) * k, e.entry.width * k, e.entry.height * k);
  }
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = "source-over";
  return out;
}
