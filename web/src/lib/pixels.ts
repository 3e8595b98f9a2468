// Pixel helpers shared by the background-removal worker and the clipping tool: RGBA images,
// CIE L*a*b* colours (sRGB, D65 white) and the Sobel gradient.

export interface RgbaImage {
  data: Uint8ClampedArray | Uint8Array;
  width: number;
  height: number;
}

/** The 256 linearised sRGB channel values. */
export const SRGB_TO_LINEAR: Float64Array = (() => {
  const table = new Float64Array(256);
  for (let v = 0; v < 256; v++) {
    const c = v / 255;
    table[v] = c > 0.04045 ? ((c + 0.055) / 1.055) ** 2.4 : c / 12.92;
  }
  return table;
})();

const labF = (t: number) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);

/** L*a*b* of one sRGB colour, written to `out` at `at`. */
export function rgbToLab(r: number, g: number, b: number, out: Float32Array | Float64Array, at: number): void {
  const lr = SRGB_TO_LINEAR[r];
  const lg = SRGB_TO_LINEAR[g];
  const lb = SRGB_TO_LINEAR[b];
  const x = (0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047;
  const y = 0.2126729 * lr + 0.7151522 * lg + 0.072175 * lb;
  const z = (0.0193339 * lr + 0.119192 * lg + 0.9503041 * lb) / 1.08883;
  const fx = labF(x);
  const fy = labF(y);
  const fz = labF(z);
  out[at] = 116 * fy - 16;
  out[at + 1] = 500 * (fx - fy);
  out[at + 2] = 200 * (fy - fz);
}

/** L*a*b* of every pixel, three values per pixel. */
export function imageToLab(image: RgbaImage): Float32Array {
  const count = image.width * image.height;
  const lab = new Float32Array(count * 3);
  const d = image.data;
  for (let i = 0; i < count; i++) rgbToLab(d[i * 4], d[i * 4 + 1], d[i * 4 + 2], lab, i * 3);
  return lab;
}

export function labDistance(a: ArrayLike<number>, ai: number, b: ArrayLike<number>, bi: number): number {
  const dl = a[ai] - b[bi];
  const da = a[ai + 1] - b[bi + 1];
  const db = a[ai + 2] - b[bi + 2];
  return Math.sqrt(dl * dl + da * da + db * db);
}

/**
 * Sobel magnitude over the three colour channels, sqrt(sum of gx² + gy²), for interior pixels;
 * border pixels are `border`.
 */
export function sobelMagnitude(image: RgbaImage, border = 0): Float32Array {
  const { width: w, height: h, data: d } = image;
  const out = new Float32Array(w * h).fill(border);
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      let sum = 0;
      const up = ((y - 1) * w + x) * 4;
      const mid = (y * w + x) * 4;
      const down = ((y + 1) * w + x) * 4;
      for (let c = 0; c < 3; c++) {
        const a = d[up - 4 + c], b = d[up + c], e = d[up + 4 + c];
        const l = d[mid - 4 + c], r = d[mid + 4 + c];
        const f = d[down - 4 + c], g = d[down + c], k = d[down + 4 + c];
        const gx = e + 2 * r + k - a - 2 * l - f;
        const gy = f + 2 * g + k - a - 2 * b - e;
        sum += gx * gx + gy * gy;
      }
      out[y * w + x] = Math.sqrt(sum);
    }
  }
  return out;
}

export function rgbDistance(d: ArrayLike<number>, i: number, r: number, g: number, b: number): number {
  const dr = d[i] - r;
  const dg = d[i + 1] - g;
  const db = d[i + 2] - b;
  return Math.sqrt(dr * dr + dg * dg + db * db);
}

/** A random source in [0, 1); tests pass a seeded one. */
export type RandomSource = () => number;
