// True-colour recolouring of HD character art (the paletted mesh's mode 2): team colours replace the
// hue of the banded areas, the class plates take the vehicle's class hue, and shadow-only texels
// draw the cast shadow. This is the formula the programs run, texel by texel.
import type { Fragment } from "./paletteTexture";

export type Rgb = readonly [number, number, number];

export interface RecolourParams {
  /** Team colours, 0..1 per channel. */
  teamPrimary: Rgb;
  teamSecondary: Rgb;
  teamTertiary: Rgb;
  /** Degrees: the vehicle's hue / 100 × 360. */
  classHue: number;
  /** Degrees of the authored class plates. */
  classPlateHue: number;
  /** Authored plate saturation. */
  classBaseS: number;
  /** Added saturation and value (the vehicle's S and V / 100). */
  satVal: readonly [number, number];
  /** Luma range low..high (0-255) of the class plates. */
  rangeC: readonly [number, number];
  /** No team is known: the art is drawn as authored. */
  noTeam: boolean;
  tint: Rgb;
  alpha: number;
}

export const DEFAULT_RECOLOUR: RecolourParams = {
  teamPrimary: [1, 1, 1], teamSecondary: [1, 1, 1], teamTertiary: [1, 1, 1], classHue: 0, classPlateHue: 0, classBaseS: 0.5,
  satVal: [0, 0], rangeC: [0, 255], noTeam: false, tint: [1, 1, 1], alpha: 1,
};

/** Alphas (of 255) of the cast-shadow levels 1 to 4 and above. */
export const CAST_SHADOW_ALPHAS = [26, 33, 39, 45] as const;

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
const mix = (a: number, b: number, t: number) => a + (b - a) * t;
const fract = (v: number) => v - Math.floor(v);
export const smoothstep = (e0: number, e1: number, x: number) => {
  const t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
};

/** RGB (0..1) to hue (0..1), saturation and value. */
export function rgbToHsv([r, g, b]: Rgb): [number, number, number] {
  const max = Math.max(r, g, b), min = Math.min(r, g, b), d = max - min;
  let h = 0;
  if (d > 1e-10) h = max === r ? (g - b) / d + (g < b ? 6 : 0) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return [h / 6, max > 1e-10 ? d / max : 0, max];
}

/** Hue (0..1, wrapping), saturation and value to RGB. */
export function hsvToRgb(h: number, s: number, v: number): [number, number, number] {
  const k = (n: number) => (n + fract(h) * 6) % 6;
  const f = (n: number) => v - v * s * Math.max(0, Math.min(k(n), 4 - k(n), 1));
  return [f(5), f(3), f(1)];
}

/**
 * One fragment of mode 2. `colour` is the colour texel as sampled (premultiplied, 0..1), `band` the
 * band texel (0..1: red = band code × 50, green = cast-shadow level × 50, blue = soft class weight).
 */
export function recolourFragment(colour: readonly number[], band: readonly number[], p: RecolourParams = DEFAULT_RECOLOUR): Fragment {
  const code = Math.round((band[0] * 255) / 50);
  const a = colour[3];
  if (a < 0.02) {
    const level = Math.round((band[1] * 255) / 50);
    if (level <= 0) return null;
    const sa = (CAST_SHADOW_ALPHAS[Math.min(level, 4) - 1] / 255) * p.alpha;
    return [0, 0, 0, sa];
  }
  const authored: Rgb = [colour[0] / a, colour[1] / a, colour[2] / a].map(clamp01) as unknown as Rgb;
  let rgb: [number, number, number] = [authored[0], authored[1], authored[2]];
  if (!p.noTeam) {
    const luma = (0.299 * authored[0] + 0.587 * authored[1] + 0.114 * authored[2]) * 255;
    const [ah, as, av] = rgbToHsv(authored);
    const [satAdd, valAdd] = p.satVal;
    if (code === 0) {
      if (satAdd !== 0 || valAdd !== 0) rgb = hsvToRgb(ah, clamp01(as + satAdd), clamp01(av + valAdd));
    } else {
      const team = code <= 2 ? p.teamSecondary : p.teamTertiary;
      const [th, ts, tv] = rgbToHsv(team);
      const value = av ** 1.1 * mix(1, Math.max(tv, 0.25), 0.5);
      rgb = hsvToRgb(th, mix(as, ts, 0.55), value);
      const sparkle = smoothstep(0.78, 0.95, av) * 0.35;
      rgb = [mix(rgb[0], 1, sparkle), mix(rgb[1], 1, sparkle), mix(rgb[2], 1, sparkle)];
    }
    const weight = band[2];
    if (weight > 0.004) {
      const [lo, hi] = p.rangeC;
      const t = clamp01((luma - lo) / Math.max(hi - lo, 1));
      const plate = hsvToRgb(fract((p.classPlateHue + p.classHue) / 360), clamp01(p.classBaseS + satAdd), clamp01(mix(0.13, 0.75, t) + valAdd));
      rgb = [mix(rgb[0], plate[0], weight), mix(rgb[1], plate[1], weight), mix(rgb[2], plate[2], weight)];
    }
  }
  const out = a * p.alpha;
  return [rgb[0] * p.tint[0] * out, rgb[1] * p.tint[1] * out, rgb[2] * p.tint[2] * out, out];
}
