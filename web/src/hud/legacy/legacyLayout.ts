// The classic game screen's layout: radar in the bottom-right corner, gauges above it, the
// message area along the bottom and the notepad down the right side; plus the stored sizes.

/** The radar's side for a screen width: 160 below 800 px, 260 below 1024, 300 below 1280, 320 below 1600, else 340. */
export function legacyRadarSide(width: number): number {
  if (width < 800) return 160;
  if (width < 1024) return 260;
  if (width < 1280) return 300;
  if (width < 1600) return 320;
  return 340;
}

/** The message area's height: max(32, min(2/3 of the height, the stored height, height − 120)). */
export const legacyMessageHeight = (height: number, msgH: number) => Math.max(32, Math.min((2 / 3) * height, msgH, height - 120));

/**
 * The gauge strip's frame for a fill fraction: ceil(fraction × frames) − 1, or null for no
 * fill at all (the formula's −1 at fraction 0 is "none", never a frame index).
 */
export function legacyGaugeFrame(fraction: number, frames: number): number | null {
  if (!(frames > 0) || !(fraction > 0)) return null;
  return Math.min(frames - 1, Math.ceil(Math.min(1, fraction) * frames) - 1);
}

export const FONT_SIZES = ["Tiny", "Small", "Medium", "Large", "Huge"] as const;
export type SkinSource = "cfg" | "uiart" | "uimode";
export type HdVariant = "off" | "hd" | "hd2";

export interface LegacySizes {
  radar: number | null;
  msgH: number;
  notepadW: number;
  skin: SkinSource;
  hd: HdVariant;
  chatOpaque: boolean;
  panelOpaque: boolean;
  sortByName: boolean;
  gaugeDx: number;
  gaugeDy: number;
  radarAlpha: number;
  seamOverlap: number;
  listSplit: number;
  listFont: number;
  invFont: number;
}

export const LEGACY_SIZES_KEY = "legacyUi.sizes";

const clamp = (v: unknown, lo: number, hi: number, fallback: number) =>
  typeof v === "number" && Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : fallback;
const oneOf = <T extends string>(v: unknown, options: readonly T[], fallback: T): T => (options.includes(v as T) ? (v as T) : fallback);
const flag = (v: unknown, fallback: boolean) => (typeof v === "boolean" ? v : fallback);

/** The stored layout settings, clamped; "uiart" is the skin when nothing is stored at all. */
export function readLegacySizes(stored: unknown): LegacySizes {
  const s = typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : null;
  const v = s ?? {};
  return {
    radar: v.radar === null || v.radar === undefined ? null : clamp(v.radar, 120, 500, 0) || null,
    msgH: clamp(v.msgH, 48, Infinity, 120),
    notepadW: clamp(v.notepadW, 80, 160, 160),
    skin: oneOf(v.skin, ["cfg", "uiart", "uimode"] as const, s ? "cfg" : "uiart"),
    hd: oneOf(v.hd, ["off", "hd", "hd2"] as const, "off"),
    chatOpaque: flag(v.chatOpaque, true),
    panelOpaque: flag(v.panelOpaque, true),
    sortByName: flag(v.sortByName, true),
    gaugeDx: clamp(v.gaugeDx, -64, 64, 10),
    gaugeDy: clamp(v.gaugeDy, -64, 64, -10),
    radarAlpha: clamp(v.radarAlpha, 0, 1, 1),
    seamOverlap: clamp(v.seamOverlap, -4, 8, 2),
    listSplit: clamp(v.listSplit, 0, 1, 0.5),
    listFont: Math.round(clamp(v.listFont, 0, 4, 2)),
    invFont: Math.round(clamp(v.invFont, 0, 4, 2)),
  };
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface LegacyScreen {
  radar: Rect;
  gauges: Rect;
  message: Rect;
  notepad: Rect;
  game: Rect;
}

/** The screen's parts for a window of W × H with the gauges' art height. */
export function legacyScreen(W: number, H: number, sizes: LegacySizes, gaugeArtHeight: number): LegacyScreen {
  const R = sizes.radar ?? legacyRadarSide(W);
  const msg = legacyMessageHeight(H, sizes.msgH);
  const radar = { x: W - R, y: H - R, w: R, h: R };
  const gauges = { x: W - R, y: H - R - gaugeArtHeight, w: R, h: gaugeArtHeight };
  const notepadW = Math.min(sizes.notepadW, 160);
  return {
    radar,
    gauges,
    message: { x: 0, y: H - msg, w: W - R, h: msg },
    notepad: { x: W - notepadW, y: 0, w: notepadW, h: Math.max(0, gauges.y) },
    game: { x: 0, y: 0, w: W - notepadW, h: H - msg },
  };
}

/** The radar's corner text: the grid letter and number, then the position. */
export function radarGridText(x: number, y: number): string {
  const letter = String.fromCharCode(65 + Math.min(25, Math.max(0, Math.floor(x / 1280))));
  return `${letter}${Math.floor(y / 1280) + 1} ${Math.round(x)},${Math.round(y)}`;
}

/** The player's cross blinks: on 450 ms, off 450 ms. */
export const radarCrossOn = (nowMs: number) => nowMs % 900 < 450;

export const legacyKillLine = (victim: string, killer: string) => `${victim} killed by ${killer}`;

/** The message frame's clock: 12-hour, hours without padding. */
export function legacyClock(date: Date): string {
  const h = date.getHours() % 12;
  return `${h === 0 ? 12 : h}:${String(date.getMinutes()).padStart(2, "0")}`;
}
