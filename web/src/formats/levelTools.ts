// Level tools shared by the map viewer, its preview and the megamap composer: padding and
// trimming, reference matching by normalised names, radar colours and the minimap bitmap.
import type { LvlEntity, LvlLevel, LvlTile, SpriteReference } from "./lvl";
import type { ZpkFrame, ZpkSprite } from "./zpk";

export type SpritesById = ReadonlyMap<number, ZpkSprite | null | undefined> | ReadonlyArray<ZpkSprite | null | undefined>;

const spriteAt = (sprites: SpritesById | undefined, id: number): ZpkSprite | null => {
  if (!sprites) return null;
  const s = sprites instanceof Map ? sprites.get(id) : (sprites as ReadonlyArray<ZpkSprite | null | undefined>)[id];
  return s ?? null;
};

const mod = (a: number, n: number) => ((a % n) + n) % n;
const TILE = 16;

// ---- padding and trimming -----------------------------------------------------------------

export function padLevel(level: LvlLevel, width = 2080, height = 2080): LvlLevel {
  if (level.width >= width && level.height >= height) return level;
  const w = Math.max(level.width, width);
  const h = Math.max(level.height, height);
  const tiles: LvlTile[] = new Array(w * h);
  for (let y = 0; y < h; y++) {
    const row = y * w;
    const inside = y < level.height;
    for (let x = 0; x < w; x++) {
      const old = inside && x < level.width ? level.tiles[y * level.width + x] : undefined;
      tiles[row + x] = old ? { bitsA: old.bitsA, bitsB: old.bitsB, bitsC: old.bitsC } : { bitsA: 0, bitsB: 0, bitsC: 0 };
    }
  }
  return { ...level, width: w, height: h, tiles, _contentWidth: level.width, _contentHeight: level.height };
}

export function trimMapToContent(level: LvlLevel, fillFloor = 0): LvlLevel {
  const { width, height, tiles } = level;
  const counts = new Map<number, number>();
  for (const t of tiles) counts.set(t.bitsA & 127, (counts.get(t.bitsA & 127) ?? 0) + 1);
  let topFloor = 0;
  let topCount = -1;
  for (const [floor, n] of counts) if (n > topCount) [topFloor, topCount] = [floor, n];
  const background = new Set([0]);
  if (topFloor > 0 && tiles.length > 0 && topCount / tiles.length > 0.8) {
    background.add(topFloor);
    console.log(
      `[trimMapToContent] Treating floor ${topFloor} as background (${((topCount / tiles.length) * 100).toFixed(1)}% of map)`,
    );
  }
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const include = (x: number, y: number) => {
    minX = Math.min(minX, x);
    minY = Math.min(minY, y);
    maxX = Math.max(maxX, x);
    maxY = Math.max(maxY, y);
  };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const t = tiles[y * width + x];
      if (!background.has(t.bitsA & 127) || (t.bitsC & 0xff) !== 0) include(x, y);
    }
  }
  for (const e of level.entities) {
    const tx = Math.floor(e.x / TILE);
    const ty = Math.floor(e.y / TILE);
    if (tx >= 0 && ty >= 0 && tx < width && ty < height) include(tx, ty);
  }
  if (minX === Infinity) {
    const fill = Array.from({ length: 256 }, () => ({ bitsA: fillFloor & 127, bitsB: 0, bitsC: 0 }));
    return { ...level, width: 16, height: 16, tiles: fill, entities: [] };
  }
  const w = maxX - minX + 1;
  const h = maxY - minY + 1;
  if (w === width && h === height) {
    console.log(`[trimMapToContent] No trimming needed: ${width}x${height}`);
    return level;
  }
  const offsetX = (level.offsetX ?? 0) + minX;
  const offsetY = (level.offsetY ?? 0) + minY;
  console.log(`[trimMapToContent] Trimming from ${width}x${height} to ${w}x${h}, offset: (${offsetX}, ${offsetY})`);
  const cut: LvlTile[] = new Array(w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) cut[y * w + x] = { ...tiles[(y + minY) * width + x + minX] };
  const entities = level.entities.map((e) => ({ ...e, x: e.x - TILE * minX, y: e.y - TILE * minY }));
  return { ...level, width: w, height: h, tiles: cut, offsetX, offsetY, entities };
}

// ---- reference matching -------------------------------------------------------------------

function normalisedKey(fileName: string | null | undefined, entryName: string | null | undefined): string {
  const file = (fileName ?? "").toLowerCase().replace(/\.blo$/, "").replace(/\.lvb$/, "");
  const entry = (entryName ?? "").toLowerCase().replace(/\.zpk$/, "");
  return `${file}:${entry}`;
}

export function findReferenceIndex(refs: readonly SpriteReference[], fileName: string | null, entryName: string): number {
  const key = normalisedKey(fileName, entryName);
  return refs.findIndex((r) => normalisedKey(r.fileName, r.id) === key);
}

export function buildReferenceIndex(refs: readonly SpriteReference[]): Map<string, number> {
  const index = new Map<string, number>();
  refs.forEach((r, i) => index.set(normalisedKey(r.fileName, r.id), i));
  return index;
}

export function lookupReferenceIndex(index: ReadonlyMap<string, number>, fileName: string | null, entryName: string): number {
  return index.get(normalisedKey(fileName, entryName)) ?? -1;
}

// ---- colour helpers -----------------------------------------------------------------------

export function rgbToHsv(r: number, g: number, b: number): { h: number; s: number; v: number } {
  const rn = r / 255;
  const gn = g / 255;
  const bn = b / 255;
  const max = Math.max(rn, gn, bn);
  const min = Math.min(rn, gn, bn);
  const d = max - min;
  let h = 0;
  if (d !== 0) {
    if (max === rn) h = 60 * mod((gn - bn) / d, 6);
    else if (max === gn) h = 60 * ((bn - rn) / d + 2);
    else h = 60 * ((rn - gn) / d + 4);
  }
  return { h, s: max === 0 ? 0 : d / max, v: max };
}

export function hsvToRgb(h: number, s: number, v: number): { r: number; g: number; b: number } {
  const c = v * s;
  const hp = mod(h, 360) / 60;
  const x = c * (1 - Math.abs((hp % 2) - 1));
  const [r1, g1, b1] =
    hp < 1 ? [c, x, 0] : hp < 2 ? [x, c, 0] : hp < 3 ? [0, c, x] : hp < 4 ? [0, x, c] : hp < 5 ? [x, 0, c] : [c, 0, x];
  const m = v - c;
  return { r: Math.round((r1 + m) * 255), g: Math.round((g1 + m) * 255), b: Math.round((b1 + m) * 255) };
}

const quantise565 = (r: number, g: number, b: number): [number, number, number] => [r & 0xf8, g & 0xfc, b & 0xf8];
const lightIndexOf = (s: ZpkSprite) => 256 - s.header.shadowCount - s.header.lightCount;
const paletteRgb = (s: ZpkSprite, i: number): [number, number, number] => {
  const v = s.palette[i] ?? 0;
  return [(v >>> 16) & 255, (v >>> 8) & 255, v & 255];
};
const transluencyAlpha = (t: number) => (t === 1 ? 0.5 : t === 2 ? 0.33 : t === 3 ? 0.25 : 1);
const sortKey = (order: number) => (order >= 0 && order <= 5 ? order : 0);

/** Entities in drawing order: by sort order; sorted orders by y + x / 2, the others by y then x. */
export function sortEntitiesForDrawing(entities: readonly LvlEntity[]): LvlEntity[] {
  return [...entities].sort((a, b) => {
    const oa = sortKey(a.sortOrder);
    const ob = sortKey(b.sortOrder);
    if (oa !== ob) return oa - ob;
    if (oa === 1 || oa === 4) return a.y + 0.5 * a.x - (b.y + 0.5 * b.x);
    return a.y - b.y || a.x - b.x;
  });
}

// ---- radar colours ------------------------------------------------------------------------

interface Placed {
  entity: LvlEntity;
  sprite: ZpkSprite;
  frame: ZpkFrame;
  drawX: number;
  drawY: number;
  alpha: number;
}

export function computeRadarIndices(
  level: LvlLevel,
  floorSprites: SpritesById,
  originX = 0,
  originY = 0,
  objectSprites?: SpritesById,
): { entityTileMap: Map<number, number>; tileColors: Uint32Array } {
  const { width, height, tiles } = level;
  const tileColors = new Uint32Array(width * height);
  const entityTileMap = new Map<number, number>();
  const covering = new Map<number, Placed[]>();

  for (const entity of sortEntitiesForDrawing(level.entities)) {
    const sprite = spriteAt(objectSprites, entity.objectId);
    if (!sprite) continue;
    const frame = sprite.frames[entity.frameIndex] ?? sprite.frames[0];
    if (!frame) continue;
    const drawX = entity.x + frame.x;
    const drawY = entity.y + frame.y;
    const alpha = transluencyAlpha(entity.transluency);
    const tx0 = Math.floor(drawX / TILE);
    const ty0 = Math.floor(drawY / TILE);
    const spanX = Math.ceil((frame.width + mod(drawX, TILE)) / TILE);
    const spanY = Math.ceil((frame.height + mod(drawY, TILE)) / TILE);
    const placed: Placed = { entity, sprite, frame, drawX, drawY, alpha };
    for (let ty = Math.max(0, ty0); ty < Math.min(height, ty0 + spanY); ty++) {
      for (let tx = Math.max(0, tx0); tx < Math.min(width, tx0 + spanX); tx++) {
        const index = ty * width + tx;
        let list = covering.get(index);
        if (!list) covering.set(index, (list = []));
        list.push(placed);
        if (!entityTileMap.has(index)) entityTileMap.set(index, entity.objectId);
      }
    }
  }

  let floorTiles = 0;
  const floorColours = new Map<number, number>();
  for (let ty = 0; ty < height; ty++) {
    for (let tx = 0; tx < width; tx++) {
      const index = ty * width + tx;
      const tile = tiles[index];
      const cover = covering.get(index);
      tile.bitsA = cover ? tile.bitsA | 0x80 : tile.bitsA & 0x7f;
      const floorSprite = spriteAt(floorSprites, tile.bitsA & 127);
      const floorFrame = floorSprite?.frames[0];
      if (!floorFrame && !cover) {
        tile.bitsB = 0;
        tileColors[index] = 0;
        continue;
      }
      if (!cover && (tile.bitsA & 127) > 0) floorTiles++;
      // A tile with floor alone takes the colour of the floor's art at its phase; levels repeat
      // a few floors over millions of tiles, so each phase is averaged once.
      let floorKey = -1;
      if (!cover && floorFrame && floorFrame.width > 0 && floorFrame.height > 0) {
        floorKey = ((tile.bitsA & 127) * 4096 + mod((ty + originY) * TILE, floorFrame.height)) * 4096 + mod((tx + originX) * TILE, floorFrame.width);
        const known = floorColours.get(floorKey);
        if (known !== undefined) {
          tileColors[index] = known;
          continue;
        }
      }
      let sumR = 0;
      let sumG = 0;
      let sumB = 0;
      let lit = 0;
      for (let py = 0; py < TILE; py++) {
        for (let px = 0; px < TILE; px++) {
          let r = 0;
          let g = 0;
          let b = 0;
          if (floorSprite && floorFrame && floorFrame.width > 0 && floorFrame.height > 0) {
            const fx = mod((tx + originX) * TILE + px, floorFrame.width);
            const fy = mod((ty + originY) * TILE + py, floorFrame.height);
            const idx = floorFrame.pixels[fy * floorFrame.width + fx];
            if (idx > 0 && idx < lightIndexOf(floorSprite)) [r, g, b] = paletteRgb(floorSprite, idx);
          }
          if (cover) {
            const wx = tx * TILE + px;
            const wy = ty * TILE + py;
            for (const p of cover) {
              const sx = wx - p.drawX;
              const sy = wy - p.drawY;
              if (sx < 0 || sy < 0 || sx >= p.frame.width || sy >= p.frame.height) continue;
              let idx = p.frame.pixels[sy * p.frame.width + sx];
              const light = lightIndexOf(p.sprite);
              if (!(idx > 0 && idx < light)) continue;
              const shift = p.entity.paletteShift ?? 0;
              const z = light - 1;
              if (shift > 0 && z > 0) idx = 1 + ((idx - 1 + shift) % z);
              let [nr, ng, nb] = paletteRgb(p.sprite, idx);
              const { hue, saturation, value } = p.entity;
              if (hue || saturation || value) {
                const hsv = rgbToHsv(nr, ng, nb);
                const h = mod(hsv.h + (hue / 100) * 360, 360);
                const s = Math.min(1, Math.max(0, hsv.s + saturation / 100));
                const v = Math.min(1, Math.max(0, hsv.v + value / 100));
                ({ r: nr, g: ng, b: nb } = hsvToRgb(h, s, v));
              }
              if (p.alpha === 1) [r, g, b] = [nr, ng, nb];
              else {
                r = Math.round(r * (1 - p.alpha) + nr * p.alpha);
                g = Math.round(g * (1 - p.alpha) + ng * p.alpha);
                b = Math.round(b * (1 - p.alpha) + nb * p.alpha);
              }
            }
          }
          [r, g, b] = quantise565(r, g, b);
          if (r || g || b) {
            sumR += r;
            sumG += g;
            sumB += b;
            lit++;
          }
        }
      }
      const n = lit || 1;
      const [qr, qg, qb] = quantise565(Math.round(sumR / n), Math.round(sumG / n), Math.round(sumB / n));
      tileColors[index] = (qr << 16) | (qg << 8) | qb;
      if (floorKey >= 0) floorColours.set(floorKey, tileColors[index]);
    }
  }
  console.log(
    `[computeRadarIndices] 16x16 averaged ${floorTiles} floor tiles, ${covering.size} entity tiles (RGB565 quantized)`,
  );
  return { entityTileMap, tileColors };
}

// ---- minimap bitmap -----------------------------------------------------------------------

interface SpriteColour {
  image: { width: number; height: number; rgb: Uint8Array } | null;
  average: [number, number, number];
}

function spriteColour(sprite: ZpkSprite): SpriteColour {
  const frame = sprite.frames[0];
  let image: SpriteColour["image"] = null;
  let sr = 0;
  let sg = 0;
  let sb = 0;
  let n = 0;
  if (frame && frame.width > 0 && frame.height > 0) {
    const rgb = new Uint8Array(frame.width * frame.height * 3);
    const light = lightIndexOf(sprite);
    for (let i = 0; i < frame.pixels.length; i++) {
      const idx = frame.pixels[i];
      if (!(idx > 0 && idx < light)) continue;
      const [r, g, b] = paletteRgb(sprite, idx);
      rgb[i * 3] = r;
      rgb[i * 3 + 1] = g;
      rgb[i * 3 + 2] = b;
      if (r || g || b) {
        sr += r;
        sg += g;
        sb += b;
        n++;
      }
    }
    image = { width: frame.width, height: frame.height, rgb };
  }
  const average: [number, number, number] = n
    ? [Math.round(sr / n), Math.round(sg / n), Math.round(sb / n)]
    : [51, 51, 68];
  return { image, average };
}

export function renderMinimapBmp(
  level: LvlLevel,
  floorSprites: SpritesById,
  objectSprites?: SpritesById,
  tileColors?: Uint32Array | readonly number[] | null,
  gamma = 0.75,
): Uint8Array {
  const { width, height, tiles } = level;
  const table = Array.from({ length: 256 }, (_, i) => Math.round(255 * Math.pow(i / 255, gamma)));
  const floorCache = new Map<number, SpriteColour | null>();
  const floorColour = (i: number) => {
    if (!floorCache.has(i)) {
      const s = spriteAt(floorSprites, i);
      floorCache.set(i, s ? spriteColour(s) : null);
    }
    return floorCache.get(i)!;
  };
  const rowSize = Math.ceil((width * 3) / 4) * 4;
  const imageSize = rowSize * height;
  const out = new Uint8Array(54 + imageSize);
  const v = new DataView(out.buffer);
  out[0] = 0x42;
  out[1] = 0x4d;
  v.setUint32(2, out.length, true);
  v.setUint32(10, 54, true);
  v.setUint32(14, 40, true);
  v.setInt32(18, width, true);
  v.setInt32(22, height, true);
  v.setUint16(26, 1, true);
  v.setUint16(28, 24, true);
  v.setUint32(30, 0, true);
  v.setUint32(34, imageSize, true);
  v.setInt32(38, 2835, true);
  v.setInt32(42, 2835, true);
  const put = (tx: number, ty: number, [r, g, b]: [number, number, number]) => {
    const at = 54 + (height - 1 - ty) * rowSize + tx * 3;
    out[at] = b;
    out[at + 1] = g;
    out[at + 2] = r;
  };
  const ox = level.offsetX ?? 0;
  const oy = level.offsetY ?? 0;
  for (let ty = 0; ty < height; ty++) {
    for (let tx = 0; tx < width; tx++) {
      const index = ty * width + tx;
      if (tileColors) {
        const c = tileColors[index] ?? 0;
        put(tx, ty, [table[(c >>> 16) & 255], table[(c >>> 8) & 255], table[c & 255]]);
        continue;
      }
      const fc = floorColour(tiles[index].bitsA & 127);
      let colour: [number, number, number] = [0, 0, 0];
      if (fc?.image) {
        const { image } = fc;
        let sr = 0;
        let sg = 0;
        let sb = 0;
        for (let py = 0; py < TILE; py++) {
          const y = mod((ty + oy) * TILE + py, image.height);
          for (let px = 0; px < TILE; px++) {
            const x = mod((tx + ox) * TILE + px, image.width);
            const at = (y * image.width + x) * 3;
            sr += image.rgb[at];
            sg += image.rgb[at + 1];
            sb += image.rgb[at + 2];
          }
        }
        colour = [Math.round(sr / 256), Math.round(sg / 256), Math.round(sb / 256)];
      } else if (fc) {
        colour = fc.average;
      }
      put(tx, ty, quantise565(...colour));
    }
  }
  if (!tileColors) {
    const objectCache = new Map<number, [number, number, number]>();
    for (const e of level.entities) {
      const tx = Math.floor(e.x / TILE);
      const ty = Math.floor(e.y / TILE);
      if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
      if (!objectCache.has(e.objectId)) {
        const s = spriteAt(objectSprites, e.objectId);
        objectCache.set(e.objectId, s ? spriteColour(s).average : [96, 96, 96]);
      }
      put(tx, ty, objectCache.get(e.objectId)!);
    }
  }
  return out;
}
