// The map image of the game canvas: the level's floor chunks with their map entities, baked on the CPU
// band by band and scaled into one JPEG. A thumbnail-only export stores the image in the thumbnail cache
// under "minimap-lvl::<level file>" (once per level); a full export downloads "<level>-render.jpg".
import { bakeChunk, CHUNK_PX, CHUNK_TEX, TILE, type ChunkEntity, type ChunkLevel, type Rgba } from "../render/world/floorChunks";
import { getThumbnail, putThumbnail } from "../services/thumbnailCache";
import { physicsOverlayColour, starJitter } from "../render/world/hudRules";
import type { GameWorld } from "./gameWorld";

export const THUMBNAIL_SIDE = 1536;
export const EXPORT_SIDE = 4096;
export const THUMBNAIL_QUALITY = 0.92;
export const EXPORT_QUALITY = 0.9;
/** Chunk rows rendered per band. */
export const BAND_ROWS = 4;
export const MINIMAP_KEY_PREFIX = "minimap-lvl::";

export interface MapImageRequest {
  minTileX?: number;
  minTileY?: number;
  maxTileX?: number;
  maxTileY?: number;
}

export interface MapImageOptions {
  includePhysics?: boolean;
  includeShadowLight?: boolean;
  _thumbnailOnly?: boolean;
}

export type MapImageProgress = (message: string, fraction: number) => void;

/** What the world's zone scene offers for a map image. */
export interface MapImageSource {
  /** Size in tiles. */
  width: number;
  height: number;
  levelFile: string;
  /** The parts a floor chunk is baked from; null until the floors are loaded. */
  chunkParts(col: number, row: number): { level: ChunkLevel; floors: ReadonlyMap<number, Rgba>; entities: ChunkEntity[] } | null;
  /** The physics value of a tile, for the physics layer; none leaves the layer out. */
  physicsAt?(tx: number, ty: number): number;
  /** The zone's starfield (star gaps in px and its terrains' tiles); none draws no stars. */
  starfield?: ExportStarfield;
}

export interface ExportStarfield {
  near: number;
  far: number;
  isStarTile(tx: number, ty: number): boolean;
}

const STAR_LAYERS = [["far", 0x6b6b6b, false], ["near", 0x8c8c8c, true]] as const;

/**
 * The stars over starfield tiles in a world-pixel rectangle [x0, x1) × [y0, y1): the game's two
 * star layers as seen with the camera at the origin (no parallax), far layer first.
 */
export function exportStars(field: ExportStarfield, x0: number, y0: number, x1: number, y1: number): { x: number; y: number; colour: number }[] {
  const out: { x: number; y: number; colour: number }[] = [];
  for (const [layer, colour, near] of STAR_LAYERS) {
    const gap = field[layer];
    if (!(gap >= 8)) continue;
    for (let j = Math.floor(y0 / gap) - 2; j <= Math.floor(y1 / gap); j++)
      for (let i = Math.floor(x0 / gap) - 2; i <= Math.floor(x1 / gap); i++) {
        const { dx, dy } = starJitter(i, j, gap, near);
        const x = i * gap + dx, y = j * gap + dy;
        if (x < x0 || y < y0 || x >= x1 || y >= y1) continue;
        if (field.isStarTile(Math.floor(x / TILE), Math.floor(y / TILE))) out.push({ x, y, colour });
      }
  }
  return out;
}

export const PHYSICS_LAYER_ALPHA = 0.45;
const STRIP_PROGRESS_EVERY = 50;

const sources = new WeakMap<GameWorld, MapImageSource>();
/** The zone scene tells which source the world's map image comes from (null when it goes). */
export function setMapImageSource(w: GameWorld, source: MapImageSource | null): void {
  if (source) sources.set(w, source);
  else sources.delete(w);
}

export interface ExportPlan {
  minTileX: number;
  minTileY: number;
  maxTileX: number;
  maxTileY: number;
  /** Output size in pixels and the scale from world pixels. */
  width: number;
  height: number;
  scale: number;
}

const int = (v: number | undefined, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? Math.floor(v) : fallback);

/** The tile region (clamped to the level) and the image size; null for an empty region. */
export function exportPlan(widthTiles: number, heightTiles: number, req: MapImageRequest, thumbnail: boolean): ExportPlan | null {
  const minTileX = Math.max(0, int(req.minTileX, 0));
  const minTileY = Math.max(0, int(req.minTileY, 0));
  const maxTileX = Math.min(widthTiles - 1, int(req.maxTileX, widthTiles - 1));
  const maxTileY = Math.min(heightTiles - 1, int(req.maxTileY, heightTiles - 1));
  if (maxTileX < minTileX || maxTileY < minTileY) return null;
  const pxW = (maxTileX - minTileX + 1) * TILE;
  const pxH = (maxTileY - minTileY + 1) * TILE;
  const scale = Math.min(1, (thumbnail ? THUMBNAIL_SIDE : EXPORT_SIDE) / Math.max(pxW, pxH));
  return { minTileX, minTileY, maxTileX, maxTileY, width: Math.floor(pxW * scale), height: Math.floor(pxH * scale), scale };
}

/** An entity image without its shadow and light: semi-transparent pure black and pure white pixels become clear. */
export function stripShadowLight(img: Rgba): Rgba {
  const data = new Uint8ClampedArray(img.data);
  for (let i = 0; i < data.length; i += 4) {
    const a = data[i + 3];
    if (a === 0 || a === 255) continue;
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if ((r === 0 && g === 0 && b === 0) || (r === 255 && g === 255 && b === 255)) data[i + 3] = 0;
  }
  return { width: img.width, height: img.height, data };
}

export interface Surface {
  /** Draws a baked chunk (514 px with its 1 px border) with its top-left world pixel at (x, y), scaled. */
  drawChunk(chunk: Rgba, x: number, y: number, scale: number): void;
  /** Fills a rectangle with a 0xRRGGBB colour at the given opacity (the physics layer). */
  fillRect?(x: number, y: number, w: number, h: number, colour: number, alpha: number): void;
  toJpeg(quality: number): string;
}

export interface ExportDeps {
  surface(width: number, height: number): Surface;
  cached(key: string): Promise<boolean>;
  store(key: string, dataUrl: string, width: number, height: number): Promise<void>;
  download(name: string, dataUrl: string): void;
  /** Lets the page draw between bands. */
  yieldToPage(): Promise<void>;
}

/** The downloaded file's name: the level file without ".lvl" / ".map" ("map" when unknown), then "-render.jpg". */
export const renderFileName = (levelFile: string) => `${levelFile.replace(/\.(lvl|map)$/i, "") || "map"}-render.jpg`;

export async function exportMapImageFrom(
  src: MapImageSource | null,
  request: MapImageRequest = {},
  progress: MapImageProgress = () => {},
  options: MapImageOptions = {},
  deps: ExportDeps,
): Promise<void> {
  if (!src || src.width <= 0 || src.height <= 0) return progress("Map not loaded", 1);
  const thumbnail = options._thumbnailOnly === true;
  const key = MINIMAP_KEY_PREFIX + src.levelFile.toLowerCase();
  if (thumbnail && (!src.levelFile || (await deps.cached(key)))) return;
  const plan = exportPlan(src.width, src.height, request, thumbnail);
  if (!plan) return progress("Invalid region", 1);
  progress("Preparing", 0);
  progress(`${plan.width} × ${plan.height}`, 0);
  const surface = deps.surface(plan.width, plan.height);
  const stripped = new Map<Rgba, Rgba>();
  const strip = (e: ChunkEntity): ChunkEntity => {
    let entry = stripped.get(e.entry);
    if (!entry) {
      stripped.set(e.entry, (entry = stripShadowLight(e.entry)));
      if (stripped.size % STRIP_PROGRESS_EVERY === 0) progress(`Stripping shadows ${stripped.size}`, 0);
    }
    return { ...e, entry };
  };
  const physicsAt = options.includePhysics !== false ? src.physicsAt : undefined;
  /** The physics layer over the tile rows of one band, each non-zero tile in its colour. */
  const drawPhysics = (ty0: number, ty1: number) => {
    if (!physicsAt || !surface.fillRect) return;
    const side = TILE * plan.scale;
    for (let ty = Math.max(plan.minTileY, ty0); ty <= Math.min(plan.maxTileY, ty1); ty++)
      for (let tx = plan.minTileX; tx <= plan.maxTileX; tx++) {
        const colour = physicsOverlayColour(physicsAt(tx, ty));
        if (colour) surface.fillRect((tx * TILE - originX) * plan.scale, (ty * TILE - originY) * plan.scale, side, side, colour, PHYSICS_LAYER_ALPHA);
      }
  };
  const originX = plan.minTileX * TILE, originY = plan.minTileY * TILE;
  /** The starfield under one band's floors (its own floors are left out of the chunks). */
  const drawStars = (py0: number, py1: number) => {
    if (!src.starfield || !surface.fillRect) return;
    const dot = Math.max(1, plan.scale);
    for (const star of exportStars(src.starfield, originX, Math.max(originY, py0), (plan.maxTileX + 1) * TILE, py1))
      surface.fillRect((star.x - originX) * plan.scale, (star.y - originY) * plan.scale, dot, dot, star.colour, 1);
  };
  const chunkTiles = CHUNK_PX / TILE;
  const col0 = Math.floor(originX / CHUNK_PX), col1 = Math.floor(((plan.maxTileX + 1) * TILE - 1) / CHUNK_PX);
  const row0 = Math.floor(originY / CHUNK_PX), row1 = Math.floor(((plan.maxTileY + 1) * TILE - 1) / CHUNK_PX);
  const bands = Math.ceil((row1 - row0 + 1) / BAND_ROWS);
  for (let band = 0; band < bands; band++) {
    const bandFirst = row0 + band * BAND_ROWS;
    const bandLast = Math.min(row1, bandFirst + BAND_ROWS - 1);
    progress(`Floor chunks ${band + 1}/${bands}`, band / bands);
    drawStars(bandFirst * CHUNK_PX, Math.min((bandLast + 1) * CHUNK_PX, (plan.maxTileY + 1) * TILE));
    for (let row = bandFirst; row <= bandLast; row++) {
      for (let col = col0; col <= col1; col++) {
        const parts = src.chunkParts(col, row);
        if (!parts) continue;
        const entities = options.includeShadowLight ? parts.entities : parts.entities.map(strip);
        const chunk = bakeChunk(parts.level, col, row, parts.floors, entities);
        surface.drawChunk(chunk, (col * CHUNK_PX - 1 - originX) * plan.scale, (row * CHUNK_PX - 1 - originY) * plan.scale, plan.scale);
        // a chunk takes a few milliseconds: the game keeps its frames while a large map renders
        await deps.yieldToPage();
      }
    }
    drawPhysics(bandFirst * chunkTiles, (bandLast + 1) * chunkTiles - 1);
    progress(`Rendered band ${band + 1}/${bands}`, (band + 1) / bands);
  }
  if (thumbnail) return deps.store(key, surface.toJpeg(THUMBNAIL_QUALITY), plan.width, plan.height);
  progress("Encoding JPEG...", 1);
  let url: string;
  try {
    url = surface.toJpeg(EXPORT_QUALITY);
  } catch {
    return progress("Encode failed (image too large)", 1);
  }
  const name = renderFileName(src.levelFile);
  deps.download(name, url);
  progress(`Saved ${name}`, 1);
}

/** A page canvas as the drawing surface. */
function canvasSurface(width: number, height: number): Surface {
  const out = document.createElement("canvas");
  out.width = Math.max(1, width);
  out.height = Math.max(1, height);
  const ctx = out.getContext("2d");
  const scratch = document.createElement("canvas");
  scratch.width = scratch.height = CHUNK_TEX;
  const sctx = scratch.getContext("2d");
  if (!ctx || !sctx) throw new Error("2D canvas unavailable");
  ctx.fillStyle = "#000";
  ctx.fillRect(0, 0, out.width, out.height);
  ctx.imageSmoothingQuality = "high";
  return {
    drawChunk(chunk, x, y, scale) {
      sctx.putImageData(new ImageData(new Uint8ClampedArray(chunk.data), chunk.width, chunk.height), 0, 0);
      ctx.drawImage(scratch, x, y, chunk.width * scale, chunk.height * scale);
    },
    fillRect(x, y, w, h, colour, alpha) {
      ctx.globalAlpha = alpha;
      ctx.fillStyle = `#${colour.toString(16).padStart(6, "0")}`;
      ctx.fillRect(x, y, w, h);
      ctx.globalAlpha = 1;
    },
    toJpeg: (quality) => out.toDataURL("image/jpeg", quality),
  };
}

const pageDeps: ExportDeps = {
  surface: canvasSurface,
  cached: async (key) => (await getThumbnail(key)) !== null,
  store: putThumbnail,
  download(name, url) {
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.click();
  },
  yieldToPage: () => new Promise((resolve) => setTimeout(resolve, 0)),
};

/** The source with the world's physics tiles, when the world has a level of the source's size. */
function withPhysics(src: MapImageSource | null, w: GameWorld): MapImageSource | null {
  const level = w.level;
  if (!src || src.physicsAt || !level || level.width !== src.width || level.height !== src.height) return src;
  return { ...src, physicsAt: (tx, ty) => level.physics[ty * level.width + tx] ?? 0 };
}

/** The handle's `exportMapImage` (request, progress, options). */
export function mapImageOperation(w: GameWorld) {
  return (request?: MapImageRequest, progress?: MapImageProgress, options?: MapImageOptions) =>
    exportMapImageFrom(withPhysics(sources.get(w) ?? null, w), request, progress, options, pageDeps).catch((err) =>
      progress?.(`Export failed: ${err instanceof Error ? err.message : String(err)}`, 1),
    );
}
