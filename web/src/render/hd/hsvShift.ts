// The legacy game's additive HSV shift of a sprite's solid pixels, as plain numbers: the reference
// that the GPU filter's programs follow step for step (same conversion, same 1e-10 guards).

/** Pixels less opaque than this (transparent, light and shadow pixels) keep their colour. */
export const SOLID_ALPHA = 0.99;

export interface HsvShift {
  /** Hue shift in degrees. */
  hueDeg: number;
  /** Added to the saturation (0..1 scale). */
  satAdd: number;
  /** Added to the value (0..1 scale). */
  valAdd: number;
}

/** Filter settings in hundredths (hue 100 = a full turn, saturation and value 100 = +1.0) as the shift they apply. */
export function hsvShiftOf(hue: number, saturation: number, value: number): HsvShift {
  return { hueDeg: (hue / 100) * 360, satAdd: saturation / 100, valAdd: value / 100 };
}

const fract = (x: number) => x - Math.floor(x);
const clamp01 = (x: number) => Math.min(1, Math.max(0, x));
const step = (edge: number, x: number) => (x < edge ? 0 : 1);
const mix = (a: number, b: number, t: number) => a * (1 - t) + b * t;

/** Branch-free RGB → HSV, each channel 0..1. */
export function rgbToHsv(r: number, g: number, b: number): [number, number, number] {
  const s1 = step(b, g);
  const p = [mix(b, g, s1), mix(g, b, s1), mix(-1, 0, s1), mix(2 / 3, -1 / 3, s1)];
  const s2 = step(p[0], r);
  const q = [mix(p[0], r, s2), mix(p[1], p[1], s2), mix(p[3], p[2], s2), mix(r, p[0], s2)];
  const d = q[0] - Math.min(q[3], q[1]);
  const e = 1e-10;
  return [Math.abs(q[2] + (q[3] - q[1]) / (6 * d + e)), d / (q[0] + e), q[0]];
}

/** HSV → RGB, each channel 0..1. */
export function hsvToRgb(h: number, s: number, v: number): [number, number, number] {
  const k = [1, 2 / 3, 1 / 3];
  return k.map((kk) => v * mix(1, clamp01(Math.abs(fract(h + kk) * 6 - 3) - 1), s)) as [number, number, number];
}

/** One straight-alpha RGBA pixel (0..1 channels) through the shift. */
export function shiftPixel(rgba: readonly [number, number, number, number], shift: HsvShift): [number, number, number, number] {
  const [r, g, b, a] = rgba;
  if (a < SOLID_ALPHA) return [r, g, b, a];
  const [h, s, v] = rgbToHsv(r, g, b);
  const out = hsvToRgb(fract(h + shift.hueDeg / 360), clamp01(s + shift.satAdd), clamp01(v + shift.valAdd));
  return [out[0], out[1], out[2], a];
}

/** RGBA bytes (straight alpha) through the shift, rounded back to bytes. */
export function shiftRgbaBytes(data: Uint8Array | Uint8ClampedArray, shift: HsvShift): Uint8ClampedArray {
  const out = new Uint8ClampedArray(data.length);
  for (let i = 0; i + 3 < data.length; i += 4) {
    const px = shiftPixel([data[i] / 255, data[i + 1] / 255, data[i + 2] / 255, data[i + 3] / 255], shift);
    for (let c = 0; c < 4; c++) out[i + c] = Math.round(px[c] * 255);
  }
  return out;
}
