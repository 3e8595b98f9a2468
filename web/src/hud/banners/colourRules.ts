// Colour arithmetic shared by the banner and uniform editors: HSV pickers, hex texts and the
// uniform's shade ramp.

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** Hue 0..360, saturation and value 0..1 to whole 0..255 channels. */
export function hsvToRgb(h: number, s: number, v: number): Rgb {
  const hue = (((h % 360) + 360) % 360) / 60;
  const c = v * s;
  const x = c * (1 - Math.abs((hue % 2) - 1));
  const m = v - c;
  const [r, g, b] = hue < 1 ? [c, x, 0] : hue < 2 ? [x, c, 0] : hue < 3 ? [0, c, x] : hue < 4 ? [0, x, c] : hue < 5 ? [x, 0, c] : [c, 0, x];
  const to = (k: number) => Math.round((k + m) * 255);
  return { r: to(r), g: to(g), b: to(b) };
}

export function rgbToHsv({ r, g, b }: Rgb): { h: number; s: number; v: number } {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const d = max - Math.min(R, G, B);
  let h = 0;
  if (d > 0) {
    if (max === R) h = 60 * (((G - B) / d) % 6);
    else if (max === G) h = 60 * ((B - R) / d + 2);
    else h = 60 * ((R - G) / d + 4);
  }
  return { h: (h + 360) % 360, s: max === 0 ? 0 : d / max, v: max };
}

const hex2 = (n: number) => Math.max(0, Math.min(255, Math.round(n))).toString(16).toUpperCase().padStart(2, "0");

/** "#RRGGBB" in upper case. */
export const rgbHex = ({ r, g, b }: Rgb) => `#${hex2(r)}${hex2(g)}${hex2(b)}`;

/** The colour of a "#" plus six hex digits text; null for anything else. */
export function parseHex(text: string): Rgb | null {
  const m = /^#([0-9a-fA-F]{6})$/.exec(text.trim());
  if (!m) return null;
  const v = parseInt(m[1], 16);
  return { r: (v >> 16) & 255, g: (v >> 8) & 255, b: v & 255 };
}

export const RECENT_COLOURS_MAX = 32;

/** The recent colours with one added at the end (an existing equal entry moves there; the oldest go past 32). */
export function addRecentColour(recent: readonly string[], colour: string): string[] {
  const next = [...recent.filter((c) => c !== colour), colour];
  return next.slice(Math.max(0, next.length - RECENT_COLOURS_MAX));
}

export const SHADE_STEPS = 16;

/** The 16 shades a uniform channel is drawn in, darkest first: the colour scaled from 1/16 up to itself. */
export function shadeRamp(c: Rgb): Rgb[] {
  return Array.from({ length: SHADE_STEPS }, (_, i) => {
    const f = (i + 1) / SHADE_STEPS;
    return { r: Math.round(c.r * f), g: Math.round(c.g * f), b: Math.round(c.b * f) };
  });
}
