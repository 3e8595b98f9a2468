// Team colours and a colour shift on a sprite's 256-entry RGBA palette (1024 bytes): the three
// team ranges become ramps from black to their colour, then the hue range turns and the entries
// outside the team ranges shift in saturation and value.
import { shiftHsv } from "./world/spriteBake";

export interface PaletteRange {
  start: number;
  count: number;
}

export interface PaletteRanges {
  primary: PaletteRange;
  secondary: PaletteRange;
  tertiary: PaletteRange;
  hue: PaletteRange;
}

export const DEFAULT_PALETTE_RANGES: PaletteRanges = {
  primary: { start: 1, count: 16 },
  secondary: { start: 17, count: 16 },
  tertiary: { start: 33, count: 16 },
  hue: { start: 49, count: 16 },
};

/** Entries 1 to 48 hold the team colours; saturation and value shifts leave them alone. */
const TEAM_ENTRIES_END = 48;

export interface HsvPercent {
  hue: number;
  saturation: number;
  value: number;
}

export interface RecolorOptions {
  colors: readonly (number | null)[];
  hsv: HsvPercent;
  ranges?: PaletteRanges;
}

const inRange = (i: number, r: PaletteRange) => i >= r.start && i < r.start + r.count;

export function recolorPalette(palette: Uint8Array, options: RecolorOptions): Uint8Array {
  const out = palette.slice(0, 1024);
  const ranges = options.ranges ?? DEFAULT_PALETTE_RANGES;
  [ranges.primary, ranges.secondary, ranges.tertiary].forEach((range, k) => {
    const colour = options.colors[k];
    if (colour === null || colour === undefined) return;
    const rgb = [(colour >> 16) & 255, (colour >> 8) & 255, colour & 255];
    for (let i = 0; i < range.count; i++) {
      const at = range.start + i;
      if (at < 0 || at > 255) continue;
      const f = range.count > 1 ? i / (range.count - 1) : 1;
      out.set([Math.round(rgb[0] * f), Math.round(rgb[1] * f), Math.round(rgb[2] * f), 255], at * 4);
    }
  });
  const { hue, saturation, value } = options.hsv;
  if (hue === 0 && saturation === 0 && value === 0) return out;
  for (let i = 1; i < 256; i++) {
    const h = hue !== 0 && inRange(i, ranges.hue) ? hue : 0;
    const outsideTeams = i > TEAM_ENTRIES_END;
    const s = outsideTeams ? saturation : 0;
    const v = outsideTeams ? value : 0;
    if (h === 0 && s === 0 && v === 0) continue;
    const [r, g, b] = shiftHsv(out[i * 4], out[i * 4 + 1], out[i * 4 + 2], h, s, v);
    out[i * 4] = r;
    out[i * 4 + 1] = g;
    out[i * 4 + 2] = b;
  }
  return out;
}

/** The sprite palette (0xRRGGBB words) as 1024 RGBA bytes, every entry opaque. */
export function paletteBytes(words: ArrayLike<number>): Uint8Array {
  const out = new Uint8Array(1024);
  for (let i = 0; i < 256; i++) {
    const w = words[i] ?? 0;
    out.set([(w >>> 16) & 255, (w >>> 8) & 255, w & 255, 255], i * 4);
  }
  return out;
}
