// The light lab's four ways of turning a frame with partially transparent light pixels into
// a GPU texture: as it is, with colour baked by alpha, baked into a buffer of at least 32 x 32,
// or as it is with one sprite alpha (the mean partial alpha).

export type LightLabMethod = "raw" | "baked_buffer" | "baked_padded" | "sprite_alpha";

export const LIGHT_LAB_METHODS: readonly [LightLabMethod, string][] = [
  ["raw", "Raw (current)"], ["baked_buffer", "Baked+Buffer"], ["baked_padded", "Baked+Pad32"], ["sprite_alpha", "Sprite Alpha"],
];

export interface LightLabRgba {
  data: Uint8ClampedArray | Uint8Array;
  width: number;
  height: number;
}

export interface LightLabTexture {
  data: Uint8ClampedArray;
  width: number;
  height: number;
  /** The part of the texture drawn: the frame's own size. */
  frameWidth: number;
  frameHeight: number;
  /** The sprite alpha to draw with. */
  alpha: number;
}

const PAD_MIN = 32;

function baked(src: LightLabRgba): Uint8ClampedArray {
  const out = new Uint8ClampedArray(src.data);
  for (let i = 0; i < out.length; i += 4) {
    const a = out[i + 3];
    if (a < 1 || a > 254) continue;
    for (let c = 0; c < 3; c++) out[i + c] = Math.floor((out[i + c] * a + 127) / 255);
    out[i + 3] = 255;
  }
  return out;
}

function meanPartialAlpha(src: LightLabRgba): number {
  let sum = 0, n = 0;
  for (let i = 3; i < src.data.length; i += 4) {
    const a = src.data[i];
    if (a >= 1 && a <= 254) {
      sum += a;
      n++;
    }
  }
  return n === 0 ? 1 : sum / n / 255;
}

export function lightLabTexture(method: LightLabMethod, rgba: LightLabRgba): LightLabTexture {
  const { width, height } = rgba;
  const frame = { frameWidth: width, frameHeight: height };
  switch (method) {
    case "baked_buffer":
      return { data: baked(rgba), width, height, ...frame, alpha: 1 };
    case "baked_padded": {
      const w = Math.max(PAD_MIN, width), h = Math.max(PAD_MIN, height);
      const src = baked(rgba);
      const data = new Uint8ClampedArray(w * h * 4);
      for (let y = 0; y < height; y++) data.set(src.subarray(y * width * 4, (y + 1) * width * 4), y * w * 4);
      return { data, width: w, height: h, ...frame, alpha: 1 };
    }
    case "sprite_alpha":
      return { data: new Uint8ClampedArray(rgba.data), width, height, ...frame, alpha: meanPartialAlpha(rgba) };
    default:
      return { data: new Uint8ClampedArray(rgba.data), width, height, ...frame, alpha: 1 };
  }
}
