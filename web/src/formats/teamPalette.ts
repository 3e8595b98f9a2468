// Team recolouring of a sprite palette (256 entries of 0xAARRGGBB): the three colour ramps a team's
// uniform takes, a hue turn of the accent entries and a saturation/value shift of the rest.
import type { TeamColor, TeamColors } from "./zoneCfg";

const RAMP_LENGTH = 16;
const RAMP_STARTS = [1, 17, 33] as const;
const ACCENT_FIRST = 49;
const ACCENT_LAST = 64;
const RAMPS_LAST = 48;

const argb = (a: number, r: number, g: number, b: number) => ((a << 24) | (r << 16) | (g << 8) | b) >>> 0;

/** Primary ramp at 1..16, secondary at 17..32, tertiary at 33..48; entry a is the colour × a / 15. */
export function teamPaletteRamp(palette: Uint32Array, colors: TeamColors): Uint32Array {
  const out = new Uint32Array(palette);
  colors.forEach((c: TeamColor, ramp) => {
    for (let a = 0; a < RAMP_LENGTH; a++) {
      const f = a / (RAMP_LENGTH - 1);
      out[RAMP_STARTS[ramp] + a] = argb(255, Math.round(c.r * f), Math.round(c.g * f), Math.round(c.b * f));
    }
  });
  return out;
}

type Hsv = [number, number, number];

export function rgbToHsv(r: number, g: number, b: number): Hsv {
  const rn = r / 255, gn = g / 255, bn = b / 255;
  const max = Math.max(rn, gn, bn);
  const d = max - Math.min(rn, gn, bn);
  let h = 0;
  if (d > 0) {
    if (max === rn) h = ((gn - bn) / d) % 6;
    else if (max === gn) h = (bn - rn) / d + 2;
    else h = (rn - gn) / d + 4;
    h /= 6;
    if (h < 0) h += 1;
  }
  return [h, max === 0 ? 0 : d / max, max];
}

export function hsvToRgb(h: number, s: number, v: number): [number, number, number] {
  const hh = (((h % 1) + 1) % 1) * 6;
  const i = Math.floor(hh);
  const f = hh - i;
  const p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  const [r, g, b] = [[v, t, p], [q, v, p], [p, v, t], [p, q, v], [t, p, v], [v, p, q]][i % 6];
  return [Math.round(r * 255), Math.round(g * 255), Math.round(b * 255)];
}

function mapEntry(c: number, fn: (hsv: Hsv) => Hsv): number {
  const [h, s, v] = fn(rgbToHsv((c >>> 16) & 0xff, (c >>> 8) & 0xff, c & 0xff));
  const [r, g, b] = hsvToRgb(h, s, v);
  return argb(c >>> 24, r, g, b);
}

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

/** Turns the hue of the non-zero entries 49..64 by hAdjust / 100 of a full turn; 0 changes nothing. */
export function teamHueShift(palette: Uint32Array, hAdjust: number): Uint32Array {
  if (hAdjust === 0) return palette;
  const out = new Uint32Array(palette);
  for (let i = ACCENT_FIRST; i <= ACCENT_LAST; i++) {
    if (out[i] !== 0) out[i] = mapEntry(out[i], ([h, s, v]) => [h + hAdjust / 100, s, v]);
  }
  return out;
}

/** Saturation + sAdjust / 100 and value + vAdjust / 100 on every non-zero entry outside 1..48. */
export function teamSatValAdjust(palette: Uint32Array, sAdjust: number, vAdjust: number): Uint32Array {
  if (sAdjust === 0 && vAdjust === 0) return palette;
  const out = new Uint32Array(palette);
  for (let i = 0; i < out.length; i++) {
    if ((i >= RAMP_STARTS[0] && i <= RAMPS_LAST) || out[i] === 0) continue;
    out[i] = mapEntry(out[i], ([h, s, v]) => [h, clamp01(s + sAdjust / 100), clamp01(v + vAdjust / 100)]);
  }
  return out;
}

/** The cache key of a recoloured palette, e.g. "255,0,0|0,255,0|0,0,255|h0|s0v0". */
export function teamPaletteKey(colors: TeamColors, h = 0, s = 0, v = 0): string {
  return [...colors.map((c) => `${c.r},${c.g},${c.b}`), `h${h}`, `s${s}v${v}`].join("|");
}
