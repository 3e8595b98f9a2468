// Turns a level into a small colour image: every map tile becomes ppt × ppt pixels coloured by
// the mean of its floor block's pixels, with the level's objects painted over in depth order.
// Pure and DOM-free; the minimap worker runs it off the page's thread.

export const TILE_PX = 16;
const BACKGROUND = [26, 26, 42, 255] as const;
const PALETTE_SIZE = 256;
const SORT_ORDERS = 6;

/** The first frame of a sprite as the minimap needs it. */
export interface MinimapSprite {
  /** 256 colours as 0xRRGGBB numbers. */
  palette: ArrayLike<number>;
  /** Palette indices of the frame, row by row. */
  pixels: ArrayLike<number>;
  width: number;
  height: number;
  shadowCount: number;
  lightCount: number;
  /** The frame's offset (objects only). */
  frameX?: number;
  frameY?: number;
}

export interface MinimapEntity {
  objectId: number;
  frameIndex: number;
  x: number;
  y: number;
  sortOrder: number;
}

export interface MinimapRequest {
  type: "generate";
  /** mapWidth × mapHeight floor numbers, row by row; −1 for no floor. */
  tileFloorIds: ArrayLike<number>;
  mapWidth: number;
  mapHeight: number;
  offsetX: number;
  offsetY: number;
  /** Output pixels per tile. */
  ppt: number;
  floors: { index: number; data: MinimapSprite }[];
  /** One per object frame used: key is the object index, "-" and the frame index. */
  objects: { key: string; objIndex: number; frameIndex: number; data: MinimapSprite }[];
  entities: MinimapEntity[];
  objectCount: number;
}

export interface MinimapImage {
  pixels: Uint8ClampedArray;
  width: number;
  height: number;
}

export const objectFrameKey = (objIndex: number, frameIndex: number) => `${objIndex}-${frameIndex}`;

const mod = (a: number, n: number) => ((a % n) + n) % n;

function countsAsColour(sprite: MinimapSprite, index: number): boolean {
  return index > 0 && index < PALETTE_SIZE - sprite.shadowCount - sprite.lightCount && index < sprite.palette.length && sprite.palette[index] !== undefined;
}

/**
 * The cells of a sprite cut into 16-pixel tiles of ppt × ppt cells each (alpha 0 = no counting
 * pixel), laid out tile by tile. Floors wrap their samples around the frame; objects are clipped.
 */
function cellColours(sprite: MinimapSprite, ppt: number, wrap: boolean) {
  const tilesW = Math.max(1, Math.ceil(sprite.width / TILE_PX));
  const tilesH = Math.max(1, Math.ceil(sprite.height / TILE_PX));
  const side = Math.max(1, Math.floor(TILE_PX / ppt));
  const cells = new Uint8ClampedArray(tilesW * tilesH * ppt * ppt * 4);
  for (let ty = 0; ty < tilesH; ty++)
    for (let tx = 0; tx < tilesW; tx++)
      for (let i = 0; i < ppt; i++)
        for (let j = 0; j < ppt; j++) {
          let r = 0, g = 0, b = 0, n = 0;
          const x0 = tx * TILE_PX + j * side;
          const y0 = ty * TILE_PX + i * side;
          for (let dy = 0; dy < side; dy++)
            for (let dx = 0; dx < side; dx++) {
              let sx = x0 + dx;
              let sy = y0 + dy;
              if (wrap) {
                if (sprite.width <= 0 || sprite.height <= 0) continue;
                sx = mod(sx, sprite.width);
                sy = mod(sy, sprite.height);
              } else if (sx >= sprite.width || sy >= sprite.height) continue;
              const index = sprite.pixels[sy * sprite.width + sx];
              if (index === undefined || !countsAsColour(sprite, index)) continue;
              const rgb = sprite.palette[index];
              r += (rgb >>> 16) & 0xff;
              g += (rgb >>> 8) & 0xff;
              b += rgb & 0xff;
              n++;
            }
          if (n === 0) continue;
          const at = (((ty * tilesW + tx) * ppt + i) * ppt + j) * 4;
          cells[at] = Math.round(r / n);
          cells[at + 1] = Math.round(g / n);
          cells[at + 2] = Math.round(b / n);
          cells[at + 3] = 255;
        }
  return { cells, tilesW, tilesH };
}

/** Painting order: by sort order (0..5, anything else 0); orders 1 and 4 by y + x / 2, the rest by y then x. */
export function entityPaintOrder<E extends MinimapEntity>(entities: readonly E[]): E[] {
  const order = (e: MinimapEntity) => (Number.isInteger(e.sortOrder) && e.sortOrder >= 0 && e.sortOrder < SORT_ORDERS ? e.sortOrder : 0);
  return [...entities].sort((a, b) => {
    const oa = order(a);
    const ob = order(b);
    if (oa !== ob) return oa - ob;
    if (oa === 1 || oa === 4) return a.y + a.x / 2 - (b.y + b.x / 2);
    return a.y - b.y || a.x - b.x;
  });
}

export function generateMinimap(request: MinimapRequest): MinimapImage {
  const { mapWidth, mapHeight, offsetX, offsetY, ppt } = request;
  if (!Number.isInteger(mapWidth) || !Number.isInteger(mapHeight) || mapWidth < 0 || mapHeight < 0) throw new RangeError(`bad level size ${mapWidth} × ${mapHeight}`);
  if (!Number.isInteger(ppt) || ppt < 1) throw new RangeError(`bad pixels per tile ${ppt}`);
  if (request.tileFloorIds.length < mapWidth * mapHeight)
    throw new RangeError(`${request.tileFloorIds.length} floor ids for a ${mapWidth} × ${mapHeight} level`);
  const width = mapWidth * ppt;
  const height = mapHeight * ppt;
  const out = new Uint8ClampedArray(width * height * 4);
  const put = (px: number, py: number, src: Uint8ClampedArray | readonly number[], at: number) => {
    const o = (py * width + px) * 4;
    out[o] = src[at];
    out[o + 1] = src[at + 1];
    out[o + 2] = src[at + 2];
    out[o + 3] = 255;
  };

  const floors = new Map(request.floors.map((f) => [f.index, cellColours(f.data, ppt, true)]));
  for (let y = 0; y < mapHeight; y++)
    for (let x = 0; x < mapWidth; x++) {
      const floor = floors.get(request.tileFloorIds[y * mapWidth + x]);
      const bx = floor ? mod(x + offsetX, floor.tilesW) : 0;
      const by = floor ? mod(y + offsetY, floor.tilesH) : 0;
      for (let i = 0; i < ppt; i++)
        for (let j = 0; j < ppt; j++) {
          const at = floor ? (((by * floor.tilesW + bx) * ppt + i) * ppt + j) * 4 : -1;
          if (floor && floor.cells[at + 3] !== 0) put(x * ppt + j, y * ppt + i, floor.cells, at);
          else put(x * ppt + j, y * ppt + i, BACKGROUND, 0);
        }
    }

  if (request.objectCount <= 0) return { pixels: out, width, height };
  const frames = new Map(request.objects.map((o) => [o.key, { sprite: o.data, ...cellColours(o.data, ppt, false) }]));
  for (const entity of entityPaintOrder(request.entities)) {
    const frame = frames.get(objectFrameKey(mod(entity.objectId, request.objectCount), entity.frameIndex));
    if (!frame) continue;
    const left = Math.floor((entity.x + (frame.sprite.frameX ?? 0)) / TILE_PX);
    const top = Math.floor((entity.y + (frame.sprite.frameY ?? 0)) / TILE_PX);
    for (let ty = 0; ty < frame.tilesH; ty++)
      for (let tx = 0; tx < frame.tilesW; tx++) {
        const mx = left + tx;
        const my = top + ty;
        if (mx < 0 || my < 0 || mx >= mapWidth || my >= mapHeight) continue;
        for (let i = 0; i < ppt; i++)
          for (let j = 0; j < ppt; j++) {
            const at = (((ty * frame.tilesW + tx) * ppt + i) * ppt + j) * 4;
            if (frame.cells[at + 3] !== 0) put(mx * ppt + j, my * ppt + i, frame.cells, at);
          }
      }
  }
  return { pixels: out, width, height };
}
