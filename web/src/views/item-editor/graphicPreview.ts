// How the item editor previews a graphic: colour shifts in HSV, the light permutation's glow,
// the frame interval and the zoom that fits the preview box.
export interface GraphicTint {
  hue: number;
  saturation: number;
  value: number;
  lightPermutation: number;
}

/** Glow colours of the light permutation's four bands of 24: white, red, green, blue. */
const LIGHT_COLOURS: readonly (readonly [number, number, number])[] = [
  [1, 1, 1],
  [1, 0, 0],
  [0, 1, 0],
  [0, 0.25, 1],
];

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

function shiftHsv(r: number, g: number, b: number, dh: number, ds: number, dv: number): [number, number, number] {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  let h = 0;
  if (d > 0) h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h = (((h * 60 + dh) % 360) + 360) % 360;
  const s = clamp01((max === 0 ? 0 : d / max) + ds);
  const v = clamp01(max / 255 + dv);
  const c = v * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = v - c;
  const [r1, g1, b1] = h < 60 ? [c, x, 0] : h < 120 ? [x, c, 0] : h < 180 ? [0, c, x] : h < 240 ? [0, x, c] : h < 300 ? [x, 0, c] : [c, 0, x];
  return [(r1 + m) * 255, (g1 + m) * 255, (b1 + m) * 255];
}

/**
 * Adjusts an RGBA frame in place: visible pixels move in HSV (hue by hue × 2.83 degrees,
 * saturation and value by a hundredth per step), then a light permutation 0..95 adds its glow,
 * 180 × (1 − (p mod 24) / 23) × max(0.3, the pixel's mean brightness) of its band's colour.
 */
export function tintPreviewPixels(data: Uint8ClampedArray, tint: GraphicTint): void {
  const shift = tint.hue !== 0 || tint.saturation !== 0 || tint.value !== 0;
  const p = tint.lightPermutation;
  const light = Number.isInteger(p) && p >= 0 && p <= 95 ? LIGHT_COLOURS[Math.floor(p / 24)] : null;
  if (!shift && !light) return;
  const strength = 180 * (1 - (p % 24) / 23);
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) continue;
    let r = data[i];
    let g = data[i + 1];
    let b = data[i + 2];
    if (shift) [r, g, b] = shiftHsv(r, g, b, tint.hue * 2.83, tint.saturation / 100, tint.value / 100);
    if (light) {
      const glow = strength * Math.max(0.3, (r + g + b) / 3 / 255);
      r += glow * light[0];
      g += glow * light[1];
      b += glow * light[2];
    }
    data[i] = Math.min(255, r);
    data[i + 1] = Math.min(255, g);
    data[i + 2] = Math.min(255, b);
  }
}

/** Milliseconds per preview frame: the item's animation time, else the sprite's, else 10; × 10, at least 30. */
export function previewFrameInterval(itemAnimationTime: number, spriteAnimationTime: number): number {
  const time = itemAnimationTime || spriteAnimationTime || 10;
  return Math.max(time * 10, 30);
}

export const PREVIEW_BOX_DEFAULT = 180;
export const PREVIEW_BOX_MIN = 80;
export const PREVIEW_BOX_MAX = 600;
export const GRAPHIC_LABEL_MIN = 40;
export const GRAPHIC_LABEL_MAX = 200;
export const GRAPHIC_ZOOMS = [8, 6, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.35, 0.25] as const;

/** The largest zoom step at which a frame fits the box (the smallest step when none does). */
export function fittingZoom(frame: { width: number; height: number }, box: { width: number; height: number }): number {
  return GRAPHIC_ZOOMS.find((z) => frame.width * z <= box.width && frame.height * z <= box.height) ?? GRAPHIC_ZOOMS[GRAPHIC_ZOOMS.length - 1];
}

/** The next zoom step in or out from the current zoom. */
export function steppedZoom(zoom: number, zoomIn: boolean): number {
  const at = GRAPHIC_ZOOMS.findIndex((z) => z <= zoom);
  const i = at < 0 ? GRAPHIC_ZOOMS.length - 1 : at;
  return GRAPHIC_ZOOMS[Math.min(GRAPHIC_ZOOMS.length - 1, Math.max(0, zoomIn ? i - 1 : i + 1))];
}
