// The 256 × 1 palette texture of a paletted sprite: the palette's colours with the sprite's shadow
// band (translucent black) and light band (translucent white) written over the top indices, and
// the lookup that colours an index texel through it (the formula the paletted programs run).

export const LIGHT_BAND_GAMMA = 1.8;
export const LIGHT_BAND_BAKE = 0.7;

export interface LightBandShape {
  /** Exponent of the light band's alpha ramp (`lpGamma`). */
  lpGamma: number;
  /** Share of the ramp's top alpha of 96 (`lpBake`). */
  lpBake: number;
}

export const LIGHT_BAND_DEFAULTS: LightBandShape = { lpGamma: LIGHT_BAND_GAMMA, lpBake: LIGHT_BAND_BAKE };

/** Alpha of shadow-band index `i` (the band starts at 256 − shadowCount). */
export const shadowBandAlpha = (i: number, shadowCount: number) => Math.min(255, 32 + (i - (256 - shadowCount) + 1) * 8);

/** Alpha of light-band index `i` (the band is the lightCount indices below the shadow band). */
export function lightBandAlpha(i: number, shadowCount: number, lightCount: number, shape: LightBandShape = LIGHT_BAND_DEFAULTS): number {
  const v = (64 + (i - (256 - shadowCount - lightCount) + 1) * 4 - 68) / 124;
  return Math.min(255, Math.round(Math.max(0, v) ** shape.lpGamma * 96 * shape.lpBake));
}

/**
 * RGBA bytes (1024) of a sprite's palette texture. Palette entries are 0xAARRGGBB where an alpha of
 * 0 means opaque; band indices at or below `maxSolidIndex` keep their palette colour.
 */
export function paletteTextureBytes(
  palette: ArrayLike<number>, shadowCount: number, lightCount: number, maxSolidIndex = 255, shape: LightBandShape = LIGHT_BAND_DEFAULTS,
): Uint8Array {
  const s = Math.min(256, Math.max(0, Math.trunc(shadowCount) || 0));
  const l = Math.min(256 - s, Math.max(0, Math.trunc(lightCount) || 0));
  const solid = Number.isFinite(maxSolidIndex) ? maxSolidIndex : 255;
  const firstShadow = 256 - s, firstLight = firstShadow - l;
  const out = new Uint8Array(1024);
  for (let i = 1; i < 256; i++) {
    const at = i * 4;
    if (i > solid && i >= firstShadow) {
      out[at + 3] = shadowBandAlpha(i, s);
    } else if (i > solid && i >= firstLight) {
      out[at] = out[at + 1] = out[at + 2] = 255;
      out[at + 3] = lightBandAlpha(i, s, l, shape);
    } else {
      const v = (palette[i] ?? 0) >>> 0;
      out[at] = (v >>> 16) & 255;
      out[at + 1] = (v >>> 8) & 255;
      out[at + 2] = v & 255;
      const a = v >>> 24;
      out[at + 3] = a === 0 ? 255 : a;
    }
  }
  return out;
}

/** A fragment's colour as the programs write it: premultiplied RGBA in 0..1, or null when discarded. */
export type Fragment = [number, number, number, number] | null;

export interface PalettedLook {
  /** RGB multiplier (`uTint`), 0..1 each. */
  tint?: readonly [number, number, number];
  /** `uAlpha`. */
  alpha?: number;
}

/**
 * Mode 0: an index texel (RGBA bytes) coloured through the palette texture. The palette texel's
 * alpha below 0.004 discards, as do a texel alpha below 0.5 and index 0.
 */
export function palettedFragment(texel: ArrayLike<number>, palette: Uint8Array, look: PalettedLook = {}): Fragment {
  if (texel[3] / 255 < 0.5) return null;
  const index = texel[0];
  if (index === 0) return null;
  return rgbaFragment([palette[index * 4], palette[index * 4 + 1], palette[index * 4 + 2], palette[index * 4 + 3]], look);
}

/** Mode 1: a plain RGBA texel (straight alpha bytes); alpha below 0.004 discards. */
export function rgbaFragment(texel: ArrayLike<number>, look: PalettedLook = {}): Fragment {
  const a = texel[3] / 255;
  if (a < 0.004) return null;
  const [tr, tg, tb] = look.tint ?? [1, 1, 1];
  const out = a * (look.alpha ?? 1);
  return [(texel[0] / 255) * tr * out, (texel[1] / 255) * tg * out, (texel[2] / 255) * tb * out, out];
}

const byte = (v: number) => Math.min(255, Math.max(0, Math.round(v * 255)));
/** A fragment drawn over opaque black, as 8-bit RGB (the frame buffer clamps). */
export const overBlack = (f: Fragment): [number, number, number] => (f ? [byte(f[0]), byte(f[1]), byte(f[2])] : [0, 0, 0]);
