// The brush kernels of the texture blending tools, on RGBA buffers edited in place. A kernel
// visits the pixels within the radius of the brush centre that lie inside the image; unless a
// kernel says otherwise the weight falls off linearly, (1 - distance / r) x strength, and only the
// colour channels change.
import { hsvToRgb, rgbToHsv } from "../formats/teamPalette";

export interface Rgba {
  data: Uint8ClampedArray | Uint8Array;
  width: number;
  height: number;
}

export type BlendMode = "normal" | "multiply" | "overlay" | "screen" | "add";
export const BLEND_MODES: readonly BlendMode[] = ["normal", "multiply", "overlay", "screen", "add"];

export type BlendTechnique =
  | "seamless-edge" | "normal-blend" | "hsv-match" | "luminance-match" | "color-transfer" | "soft-light" | "hard-light"
  | "color-dodge" | "color-burn" | "hue-preserve" | "saturation-match" | "value-match" | "edge-aware" | "spray-paint"
  | "frequency-separate";

export const BLEND_TECHNIQUES: readonly [BlendTechnique, string][] = [
  ["seamless-edge", "Seamless"], ["normal-blend", "Normal"], ["hsv-match", "HSV"], ["luminance-match", "Lum"],
  ["color-transfer", "Transfer"], ["soft-light", "Soft"], ["hard-light", "Hard"], ["color-dodge", "Dodge"],
  ["color-burn", "Burn"], ["hue-preserve", "Hue"], ["saturation-match", "Sat"], ["value-match", "Value"],
  ["edge-aware", "Edge"], ["spray-paint", "Spray"], ["frequency-separate", "Freq"],
];

export interface TechniqueParams {
  strength: number;
  hsvWeight: number;
  edgeThreshold: number;
  frequencyCutoff: number;
}

export interface EdgeSet {
  left: boolean;
  right: boolean;
  top: boolean;
  bottom: boolean;
}

const clampByte = (v: number) => (v < 0 ? 0 : v > 255 ? 255 : v);
const lerp = (a: number, b: number, t: number) => a + (b - a) * t;
const smoothstep = (e0: number, e1: number, x: number) => {
  const t = Math.min(1, Math.max(0, (x - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
};

/** One colour channel of the blend brush: the mode's target, reached by `weight`, rounded. */
export function blendChannel(mode: BlendMode, base: number, blend: number, weight: number): number {
  const b = base, s = blend;
  let target: number;
  switch (mode) {
    case "multiply": target = (b * s) / 255; break;
    case "overlay": target = b < 128 ? (2 * b * s) / 255 : 255 - (2 * (255 - b) * (255 - s)) / 255; break;
    case "screen": target = 255 - ((255 - b) * (255 - s)) / 255; break;
    case "add": target = Math.min(b + s, 255); break;
    default: target = s;
  }
  return Math.round(clampByte(lerp(b, target, weight)));
}

/** Calls `visit(x, y, distance)` for every pixel of the image within `radius` of (cx, cy). */
export function forEachInBrush(img: Rgba, cx: number, cy: number, radius: number, visit: (x: number, y: number, d: number) => void): void {
  if (!(radius > 0)) return;
  const x0 = Math.max(0, Math.floor(cx - radius)), x1 = Math.min(img.width - 1, Math.ceil(cx + radius));
  const y0 = Math.max(0, Math.floor(cy - radius)), y1 = Math.min(img.height - 1, Math.ceil(cy + radius));
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      const d = Math.hypot(x - cx, y - cy);
      if (d <= radius) visit(x, y, d);
    }
  }
}

const linearWeight = (d: number, r: number, strength: number) => (1 - d / r) * strength;

/** Blend brush: each pixel moves toward the blend texture's pixel (wrapped around its size). */
export function blendBrushDab(base: Rgba, blend: Rgba, cx: number, cy: number, radius: number, strength: number, mode: BlendMode): void {
  if (blend.width <= 0 || blend.height <= 0) return;
  forEachInBrush(base, cx, cy, radius, (x, y, d) => {
    const w = linearWeight(d, radius, strength);
    const o = (y * base.width + x) * 4;
    const p = ((y % blend.height) * blend.width + (x % blend.width)) * 4;
    for (let c = 0; c < 3; c++) base.data[o + c] = blendChannel(mode, base.data[o + c], blend.data[p + c], w);
  });
}

/**
 * Seamless-edge brush: near an enabled edge (the brush centre within 2r of it) each pixel of an
 * edge band moves toward its wrap-around partner on the far side; away from every edge the area
 * is smoothed toward each pixel's four-neighbour mean at 0.3 x strength instead.
 */
export function seamlessEdgeDab(
  img: Rgba, cx: number, cy: number,
  o: { radius: number; strength: number } & EdgeSet,
): void {
  const { width, height } = img;
  const r = o.radius;
  const e = 2 * r;
  const nearX = (o.left && cx < e) || (o.right && cx >= width - e);
  const nearY = (o.top && cy < e) || (o.bottom && cy >= height - e);
  const src = img.data.slice();
  if (!nearX && !nearY) {
    const strength = 0.3 * o.strength;
    forEachInBrush(img, cx, cy, r, (x, y, d) => {
      const w = linearWeight(d, r, strength);
      const at = (y * width + x) * 4;
      const xs = [Math.max(0, x - 1), Math.min(width - 1, x + 1), x, x];
      const ys = [y, y, Math.max(0, y - 1), Math.min(height - 1, y + 1)];
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        for (let k = 0; k < 4; k++) sum += src[(ys[k] * width + xs[k]) * 4 + c];
        img.data[at + c] = Math.round(clampByte(lerp(src[at + c], sum / 4, w)));
      }
    });
    return;
  }
  const partner = (p: number, size: number) => (p < e ? size - e + p : p >= size - e ? p - (size - e) : p);
  const clampTo = (p: number, size: number) => Math.min(size - 1, Math.max(0, p));
  forEachInBrush(img, cx, cy, r, (x, y, d) => {
    const px = nearX ? clampTo(partner(x, width), width) : x;
    const py = nearY ? clampTo(partner(y, height), height) : y;
    if (px === x && py === y) return;
    const w = linearWeight(d, r, o.strength);
    const at = (y * width + x) * 4;
    const from = (py * width + px) * 4;
    for (let c = 0; c < 3; c++) img.data[at + c] = Math.round(clampByte(lerp(src[at + c], src[from + c], w)));
  });
}

/** Worker spray: each pixel is taken with probability `strength` and moves 0.5..1 of the way to the source. */
export function sprayDab(img: Rgba, source: Rgba, cx: number, cy: number, radius: number, strength: number, random: () => number): void {
  if (source.width <= 0 || source.height <= 0) return;
  forEachInBrush(img, cx, cy, radius, (x, y) => {
    if (random() >= strength) return;
    const amount = 0.5 + random() * 0.5;
    const at = (y * img.width + x) * 4;
    const from = ((y % source.height) * source.width + (x % source.width)) * 4;
    for (let c = 0; c < 3; c++) img.data[at + c] = Math.round(lerp(img.data[at + c], source.data[from + c], amount));
  });
}

/** CPU spray: copies the source (all four channels), full inside 90 % of the radius, smooth to the rim. */
export function cpuSprayDab(img: Rgba, source: Rgba, cx: number, cy: number, radius: number, strength: number): void {
  if (source.width <= 0 || source.height <= 0) return;
  forEachInBrush(img, cx, cy, radius, (x, y, d) => {
    const w = (d <= 0.9 * radius ? 1 : 1 - smoothstep(0.9 * radius, radius, d)) * strength;
    if (w <= 0.01) return;
    const at = (y * img.width + x) * 4;
    const from = ((y % source.height) * source.width + (x % source.width)) * 4;
    for (let c = 0; c < 4; c++) {
      img.data[at + c] = w >= 0.99 ? source.data[from + c] : Math.round(lerp(img.data[at + c], source.data[from + c], w));
    }
  });
}

/** Mirror seam blend: pixels move toward their mirror across the image for the enabled directions. */
export function mirrorSeamDab(img: Rgba, cx: number, cy: number, radius: number, strength: number, horizontal: boolean, vertical: boolean): void {
  if (!horizontal && !vertical) return;
  const src = img.data.slice();
  forEachInBrush(img, cx, cy, radius, (x, y, d) => {
    const w = (1 - smoothstep(0, radius, d)) * strength;
    const mx = horizontal ? img.width - 1 - x : x;
    const my = vertical ? img.height - 1 - y : y;
    const at = (y * img.width + x) * 4;
    const from = (my * img.width + mx) * 4;
    for (let c = 0; c < 3; c++) img.data[at + c] = Math.round(lerp(src[at + c], src[from + c], w));
  });
}

/** The image moved by half its width and height with wrap-around; `back` undoes it. */
export function shiftHalf(img: Rgba, back = false): Rgba {
  const { width, height } = img;
  const dx = back ? width - Math.floor(width / 2) : Math.floor(width / 2);
  const dy = back ? height - Math.floor(height / 2) : Math.floor(height / 2);
  const out = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    const ty = (y + dy) % height;
    for (let x = 0; x < width; x++) {
      const from = (y * width + x) * 4;
      const to = (ty * width + ((x + dx) % width)) * 4;
      out[to] = img.data[from]; out[to + 1] = img.data[from + 1]; out[to + 2] = img.data[from + 2]; out[to + 3] = img.data[from + 3];
    }
  }
  return { data: out, width, height };
}

/**
 * Painting on the shifted view: pixels within 2r of the centre lines mix with the mean of
 * themselves and their mirror across the line.
 */
export function offsetSeamDab(img: Rgba, cx: number, cy: number, radius: number, strength: number): void {
  const src = img.data.slice();
  const midX = img.width / 2, midY = img.height / 2;
  const band = 2 * radius;
  forEachInBrush(img, cx, cy, radius, (x, y, d) => {
    const fall = 1 - smoothstep(0, radius, d);
    const at = (y * img.width + x) * 4;
    const lines: [number, number][] = [];
    const toX = Math.abs(x + 0.5 - midX);
    if (toX < band) lines.push([(Math.round(2 * midX - 1 - x) + img.width) % img.width + y * img.width, toX]);
    const toY = Math.abs(y + 0.5 - midY);
    if (toY < band) lines.push([((Math.round(2 * midY - 1 - y) + img.height) % img.height) * img.width + x, toY]);
    for (const [mirror, dist] of lines) {
      const w = fall * (1 - dist / band) * strength;
      const from = mirror * 4;
      for (let c = 0; c < 3; c++) img.data[at + c] = Math.round(lerp(img.data[at + c], (src[at + c] + src[from + c]) / 2, w));
    }
  });
}

const luminance = (r: number, g: number, b: number) => 0.299 * r + 0.587 * g + 0.114 * b;

function hsvMove(b: number[], s: number[], wh: number, ws: number, wv: number): number[] {
  const [bh, bs, bv] = rgbToHsv(b[0], b[1], b[2]);
  const [sh, ss, sv] = rgbToHsv(s[0], s[1], s[2]);
  let dh = sh - bh;
  if (dh > 0.5) dh -= 1;
  if (dh < -0.5) dh += 1;
  // Hue travels in whole degrees, as the tools show it.
  const hue = Math.round((bh + dh * wh) * 360) / 360;
  return hsvToRgb(hue, lerp(bs, ss, ws), lerp(bv, sv, wv));
}

function softLight(b: number, s: number): number {
  return s < 128 ? (2 * b * s) / 255 + (b * b * (255 - 2 * s)) / 65025 : Math.sqrt(b / 255) * (2 * s - 255) + (2 * b * (255 - s)) / 255;
}

/** One pixel of a technique: the base colour after painting the source at weight `w`. */
export function techniquePixel(technique: BlendTechnique, b: number[], s: number[], w: number, params: TechniqueParams): number[] {
  const each = (f: (bc: number, sc: number) => number) => b.map((bc, i) => lerp(bc, f(bc, s[i]), w));
  switch (technique) {
    case "seamless-edge":
    case "normal-blend":
    case "edge-aware":
      return each((_bc, sc) => sc);
    case "hsv-match": {
      const k = params.hsvWeight * w;
      return hsvMove(b, s, k, k, k);
    }
    case "luminance-match": {
      const lb = luminance(b[0], b[1], b[2]);
      const ls = luminance(s[0], s[1], s[2]);
      if (lb === 0) return each((_bc, sc) => sc);
      const scale = lerp(lb, ls, w) / lb;
      return b.map((bc) => bc * scale);
    }
    case "color-transfer":
      return hsvMove(b, s, 0.7 * w, 0.7 * w, 0);
    case "soft-light":
      return each(softLight);
    case "hard-light":
      return each((bc, sc) => (sc < 128 ? (2 * bc * sc) / 255 : 255 - (2 * (255 - bc) * (255 - sc)) / 255));
    case "color-dodge":
      return each((bc, sc) => (sc === 255 ? 255 : Math.min(255, (255 * bc) / (255 - sc))));
    case "color-burn":
      return each((bc, sc) => (sc === 0 ? 0 : Math.max(0, 255 - (255 * (255 - bc)) / sc)));
    case "hue-preserve":
      return hsvMove(b, s, 0, w, w);
    case "saturation-match":
      return hsvMove(b, s, 0, w, 0);
    case "value-match":
      return hsvMove(b, s, 0, 0, w);
    default:
      return b;
  }
}

/** The luminance gradient used by "edge-aware": 0 on the border, capped at 1. */
export function luminanceGradient(img: Rgba, x: number, y: number): number {
  if (x <= 0 || y <= 0 || x >= img.width - 1 || y >= img.height - 1) return 0;
  const lum = (px: number, py: number) => {
    const o = (py * img.width + px) * 4;
    return luminance(img.data[o], img.data[o + 1], img.data[o + 2]);
  };
  const gx = (lum(x + 1, y) - lum(x - 1, y)) / 255;
  const gy = (lum(x, y + 1) - lum(x, y - 1)) / 255;
  return Math.min(1, Math.hypot(gx, gy));
}

/** Paints `source` into `base` with a technique (the spray technique is the CPU spray brush). */
export function techniqueDab(
  base: Rgba, source: Rgba, cx: number, cy: number, radius: number, strength: number,
  technique: BlendTechnique, params: TechniqueParams,
): void {
  if (technique === "spray-paint") return cpuSprayDab(base, source, cx, cy, radius, strength);
  if (technique === "frequency-separate" || source.width <= 0 || source.height <= 0) return;
  const src = technique === "edge-aware" ? { ...base, data: base.data.slice() } : base;
  forEachInBrush(base, cx, cy, radius, (x, y, d) => {
    let w = linearWeight(d, radius, strength);
    if (technique === "edge-aware") {
      const g = luminanceGradient(src, x, y);
      if (g > params.edgeThreshold) w *= 1 - g;
    }
    const at = (y * base.width + x) * 4;
    const from = ((y % source.height) * source.width + (x % source.width)) * 4;
    const b = [base.data[at], base.data[at + 1], base.data[at + 2]];
    const s = [source.data[from], source.data[from + 1], source.data[from + 2]];
    const out = techniquePixel(technique, b, s, w, params);
    for (let c = 0; c < 3; c++) base.data[at + c] = Math.round(clampByte(out[c]));
  });
}

/** The largest texture the offset seamless view takes (pixels). */
export const MAX_OFFSET_PIXELS = 16_777_216;

/** The warning that refuses a texture for the offset seamless view, or null when it fits. */
export function offsetModeProblem(width: number, height: number): string | null {
  return width * height > MAX_OFFSET_PIXELS
    ? `Texture too large for offset mode (${width}x${height} = ${width * height} pixels, limit ${MAX_OFFSET_PIXELS})`
    : null;
}

/**
 * Blends the seam between two neighbouring textures (`first` left of or above `second`): the
 * bands of `width` pixels on each side of the seam move toward the mean across it, fully at
 * the seam and fading to nothing at the band's inner end.
 */
export function blendNeighbourSeam(first: Rgba, second: Rgba, width: number, direction: "horizontal" | "vertical"): void {
  const horizontal = direction === "horizontal";
  const along = horizontal ? Math.min(first.height, second.height) : Math.min(first.width, second.width);
  const band = Math.max(1, Math.min(width, horizontal ? Math.min(first.width, second.width) : Math.min(first.height, second.height)));
  const a = first.data.slice(), b = second.data.slice();
  for (let t = 0; t < along; t++) {
    for (let i = 0; i < band; i++) {
      const w = 0.5 * (1 - i / band);
      const fa = horizontal ? (t * first.width + first.width - 1 - i) * 4 : ((first.height - 1 - i) * first.width + t) * 4;
      const sb = horizontal ? (t * second.width + i) * 4 : (i * second.width + t) * 4;
      const fMirror = horizontal ? (t * second.width + i) * 4 : (i * second.width + t) * 4;
      const sMirror = horizontal ? (t * first.width + first.width - 1 - i) * 4 : ((first.height - 1 - i) * first.width + t) * 4;
      for (let c = 0; c < 3; c++) {
        first.data[fa + c] = Math.round(lerp(a[fa + c], b[fMirror + c], w));
        second.data[sb + c] = Math.round(lerp(b[sb + c], a[sMirror + c], w));
      }
    }
  }
}

/** A copy with a cell's colour change (hue in degrees, saturation and value as factors). */
export function withHsv(img: Rgba, hsv: { hue: number; sat: number; val: number }): Rgba {
  const data = new Uint8ClampedArray(img.data);
  if (hsv.hue === 0 && hsv.sat === 1 && hsv.val === 1) return { data, width: img.width, height: img.height };
  for (let i = 0; i < data.length; i += 4) {
    const [h, s, v] = rgbToHsv(data[i], data[i + 1], data[i + 2]);
    const [r, g, b] = hsvToRgb(h + hsv.hue / 360, Math.min(1, Math.max(0, s * hsv.sat)), Math.min(1, Math.max(0, v * hsv.val)));
    data[i] = r; data[i + 1] = g; data[i + 2] = b;
  }
  return { data, width: img.width, height: img.height };
}

/** A copy turned clockwise about its centre by a multiple of 90 degrees (others round to one). */
export function rotated(img: Rgba, degrees: number): Rgba {
  const turns = ((Math.round(degrees / 90) % 4) + 4) % 4;
  if (turns === 0) return { data: new Uint8ClampedArray(img.data), width: img.width, height: img.height };
  const swap = turns % 2 === 1;
  const w = swap ? img.height : img.width, h = swap ? img.width : img.height;
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const [nx, ny] = turns === 1 ? [img.height - 1 - y, x] : turns === 2 ? [img.width - 1 - x, img.height - 1 - y] : [y, img.width - 1 - x];
      data.set(img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4), (ny * w + nx) * 4);
    }
  }
  return { data, width: w, height: h };
}
