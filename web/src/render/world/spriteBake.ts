// Baking sprite frames (palette indices) into RGBA with the shadow and light bands, HSV shifts,
// light permutations and the depth bands of the sorted layers.
import { MAX_FRAME_SIDE, ZpkFlags, type ZpkFrame, type ZpkHeader } from "../../formats/zpk";

export const Z_BANDS = { floor: 100_000_000, low1: 120_000_000, low2: 140_000_000, low3: 150_000_000, sorted: 200_000_000, overlay: 400_000_000 } as const;

/** Depth of a y-sorted sprite: later (larger) sort y draws on top; x breaks ties. */
export const ySortZ = (sortY: number, x: number) => Z_BANDS.sorted + Math.floor((sortY + x / 10000) * 1000);

/** Sort y of an object by its sort mode (3 and 4 add the tile offsets; 5 scales by a percentage). */
export function sortY(mode: number, top: number, height: number, adjust: number, tileOffset = 0, percent = 100): number {
  switch (mode) {
    case 1: return top + height / 2 + adjust;
    case 2: return top + height + adjust;
    case 3: case 4: return top + height + tileOffset + adjust;
    case 5: return top + (height * percent) / 100 + adjust;
    default: return top + adjust;
  }
}

const LIGHT_COLOURS: readonly [number, number, number][] = [[255, 255, 255], [255, 0, 0], [0, 255, 0], [0, 64, 255]];

/** Colour and brightness of a light permutation 0..95; anything else is white at full brightness. */
export function lightPermutation(p: number): { r: number; g: number; b: number; brightness: number } {
  if (!Number.isInteger(p) || p < 0 || p > 95) return { r: 255, g: 255, b: 255, brightness: 1 };
  const [r, g, b] = LIGHT_COLOURS[Math.floor(p / 24)];
  return { r, g, b, brightness: 1 - ((p % 24) / 23) * 0.95 };
}

/** Biggest side of a texture made from a sprite or level; larger ones are skipped. */
export const MAX_TEXTURE_SIDE = MAX_FRAME_SIDE;
export const plausibleSize = (w: number, h: number) =>
  Number.isInteger(w) && Number.isInteger(h) && w > 0 && h > 0 && w <= MAX_TEXTURE_SIDE && h <= MAX_TEXTURE_SIDE;

/**
 * Alpha of a shadow index. The ramp value g = (index - first + 1) / count is read on the 0..255 scale:
 * indices whose g × 255 is 96 or less stay transparent, the others draw black at the ramp's top alpha 70 × s.
 */
export function shadowAlpha(index: number, shadowCount: number, s = 1): number {
  if (shadowCount <= 0) return 0;
  const first = 256 - shadowCount;
  if (index < first || index > 255) return 0;
  const g = (index - first + 1) / shadowCount;
  if (g * 255 <= 96) return 0;
  return Math.min(255, Math.round(70 * s));
}

export interface BakeOptions {
  lightPermutation?: number;
  /** The light brightness setting (values above 1 count as 1). */
  lightBrightness?: number;
  /** Replacement colours for palette indices (team colours), 0xRRGGBB. */
  paletteOverride?: ReadonlyMap<number, number>;
  hsv?: { h: number; s: number; v: number };
}

/** Per-index RGBA table (one uint32 per index, bytes r, g, b, a in memory order). */
export function bakeColourTable(header: Pick<ZpkHeader, "shadowCount" | "lightCount" | "compressionFlags">, palette: Uint32Array, o: BakeOptions = {}): Uint8ClampedArray {
  const out = new Uint8ClampedArray(256 * 4);
  const shadowCount = Math.min(256, Math.max(0, header.shadowCount | 0));
  const lightCount = Math.min(256 - shadowCount, Math.max(0, header.lightCount | 0));
  const firstShadow = 256 - shadowCount;
  const firstLight = firstShadow - lightCount;
  const light = lightPermutation(o.lightPermutation ?? -1);
  const lb = Math.min(1, Math.max(0, o.lightBrightness ?? 1));
  for (let i = 0; i < 256; i++) {
    const at = i * 4;
    if (i === 0 && !(header.compressionFlags & ZpkFlags.NoCompression)) continue;
    if (shadowCount > 0 && i >= firstShadow) {
      out[at + 3] = shadowAlpha(i, shadowCount);
      continue;
    }
    if (lightCount > 0 && i >= firstLight) {
      const n = lightCount === 1 ? 1 : (i - firstLight) / (lightCount - 1);
      out[at] = Math.round(light.r * light.brightness);
      out[at + 1] = Math.round(light.g * light.brightness);
      out[at + 2] = Math.round(light.b * light.brightness);
      out[at + 3] = Math.round(n * 0.85 * lb * 255);
      continue;
    }
    const v = o.paletteOverride?.get(i) ?? palette[i] ?? 0;
    let r = (v >>> 16) & 255, g = (v >>> 8) & 255, b = v & 255;
    if (o.hsv && (o.hsv.h || o.hsv.s || o.hsv.v)) [r, g, b] = shiftHsv(r, g, b, o.hsv.h, o.hsv.s, o.hsv.v);
    out[at] = r; out[at + 1] = g; out[at + 2] = b; out[at + 3] = 255;
  }
  return out;
}

/**
 * Writes a frame's indices through a colour table into the logical-size image whose top-left
 * pixel sits at (left, top) of `data`, an RGBA image `stride` pixels wide. Pixels outside the
 * logical size are dropped; transparent indices are skipped unless the sprite is uncompressed.
 */
export function blitFrame(
  frame: ZpkFrame, width: number, height: number, table: Uint8ClampedArray, noCompression: boolean,
  data: Uint8ClampedArray, stride: number, left = 0, top = 0,
): void {
  for (let fy = 0; fy < frame.height; fy++) {
    const ty = frame.y + fy;
    if (ty < 0 || ty >= height) continue;
    for (let fx = 0; fx < frame.width; fx++) {
      const tx = frame.x + fx;
      if (tx < 0 || tx >= width) continue;
      const t = (frame.pixels[fy * frame.width + fx] ?? 0) * 4;
      if (table[t + 3] === 0 && !noCompression) continue;
      const o = ((ty + top) * stride + tx + left) * 4;
      data[o] = table[t]; data[o + 1] = table[t + 1]; data[o + 2] = table[t + 2]; data[o + 3] = table[t + 3];
    }
  }
}

/** Hue turns by h/100 of a circle; saturation and value add s/100 and v/100, clamped to 0..1. */
export function shiftHsv(r: number, g: number, b: number, h: number, s: number, v: number): [number, number, number] {
  const R = r / 255, G = g / 255, B = b / 255;
  const max = Math.max(R, G, B), min = Math.min(R, G, B), d = max - min;
  let hue = 0;
  if (d > 0) hue = max === R ? ((G - B) / d) % 6 : max === G ? (B - R) / d + 2 : (R - G) / d + 4;
  hue = (((hue / 6 + h / 100) % 1) + 1) % 1;
  const sat = Math.min(1, Math.max(0, (max === 0 ? 0 : d / max) + s / 100));
  const val = Math.min(1, Math.max(0, max + v / 100));
  const c = val * sat, x = c * (1 - Math.abs(((hue * 6) % 2) - 1)), m = val - c;
  const k = Math.floor(hue * 6) % 6;
  const [a, bb, cc] = [[c, x, 0], [x, c, 0], [0, c, x], [0, x, c], [x, 0, c], [c, 0, x]][k];
  return [Math.round((a + m) * 255), Math.round((bb + m) * 255), Math.round((cc + m) * 255)];
}

/** Bakes one frame of indices into RGBA through a colour table. */
export function bakeIndices(pixels: Uint8Array, width: number, height: number, table: Uint8ClampedArray): Uint8ClampedArray {
  if (!plausibleSize(width, height)) throw new Error(`implausible sprite size ${width} x ${height}`);
  const out = new Uint8ClampedArray(width * height * 4);
  const n = Math.min(pixels.length, width * height);
  for (let p = 0; p < n; p++) {
    const t = pixels[p] * 4, o = p * 4;
    out[o] = table[t]; out[o + 1] = table[t + 1]; out[o + 2] = table[t + 2]; out[o + 3] = table[t + 3];
  }
  return out;
}
