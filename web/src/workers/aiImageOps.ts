// Pixel work of the AI generator on RGBA images: preparing an image for an edit request,
// nearest-neighbour scaling, the wrap blend that repairs tiling seams, and the software
// background removal.

import type { RgbaImage } from "../lib/pixels";

export type Rgba = RgbaImage;

const BACKDROP = [0x0a, 0x0a, 0x0f, 255];

/** The whole factor that brings the longer side to at least 1024 (1 when it already is). */
export function editScaleFactor(width: number, height: number): number {
  const longer = Math.max(width, height);
  return longer > 0 && longer < 1024 ? Math.ceil(1024 / longer) : 1;
}

export function scaleNearest(image: Rgba, factor: number): Rgba {
  if (factor === 1) return { data: new Uint8ClampedArray(image.data), width: image.width, height: image.height };
  const width = image.width * factor;
  const height = image.height * factor;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    const sy = Math.floor(y / factor);
    for (let x = 0; x < width; x++) {
      const s = (sy * image.width + Math.floor(x / factor)) * 4;
      data.set(image.data.subarray(s, s + 4), (y * width + x) * 4);
    }
  }
  return { data, width, height };
}

/** The target of an edit: scaled by the whole factor and centred on a #0a0a0f square. */
export function prepareEditImage(image: Rgba): Rgba & { factor: number } {
  const factor = editScaleFactor(image.width, image.height);
  const scaled = scaleNearest(image, factor);
  const side = Math.max(image.width, image.height) * factor;
  const data = new Uint8ClampedArray(side * side * 4);
  for (let i = 0; i < side * side; i++) data.set(BACKDROP, i * 4);
  const left = Math.floor((side - scaled.width) / 2);
  const top = Math.floor((side - scaled.height) / 2);
  for (let y = 0; y < scaled.height; y++) {
    const row = scaled.data.subarray(y * scaled.width * 4, (y + 1) * scaled.width * 4);
    data.set(row, ((top + y) * side + left) * 4);
  }
  return { data, width: side, height: side, factor };
}

/** References and context sheets: the same factor, without squaring. */
export function prepareReferenceImage(image: Rgba): Rgba {
  return scaleNearest(image, editScaleFactor(image.width, image.height));
}

const smoothstep = (edge: number, v: number) => {
  const x = Math.min(1, Math.max(0, v / edge));
  return 3 * x * x - 2 * x * x * x;
};

/**
 * Blends the borders so the image tiles: the pixel at v and its wrap neighbour at side - 1 - v
 * each move toward the other by (1 - t) x strength / 2, so at the seam they meet. Horizontal
 * first, then vertical on the result; the blend width is at most half the side.
 */
export function wrapBlend(image: Rgba, blendWidth: number, strength: number): Rgba {
  const { width, height } = image;
  const pass = (src: Uint8ClampedArray | Uint8Array, horizontal: boolean) => {
    const out = new Uint8ClampedArray(src);
    const side = horizontal ? width : height;
    const lines = horizontal ? height : width;
    const w = Math.min(Math.floor(blendWidth), Math.floor(side / 2));
    const at = (line: number, pos: number) => (horizontal ? (line * width + pos) * 4 : (pos * width + line) * 4);
    for (let line = 0; line < lines; line++) {
      for (let v = 0; v < w; v++) {
        const move = (1 - smoothstep(w, v)) * strength * 0.5;
        const a = at(line, v);
        const b = at(line, side - 1 - v);
        for (let c = 0; c < 3; c++) {
          const va = src[a + c];
          const vb = src[b + c];
          out[a + c] = Math.round(va + (vb - va) * move);
          out[b + c] = Math.round(vb + (va - vb) * move);
        }
      }
    }
    return out;
  };
  return { data: pass(pass(image.data, true), false), width, height };
}

/** Blend width of "Auto-fix seams": max(8, floor(min side x 0.08)). */
export const seamBlendWidth = (width: number, height: number) => Math.max(8, Math.floor(Math.min(width, height) * 0.08));

export interface SoftwareRemovalOptions {
  method?: "corner-flood" | "color-similarity";
  tolerance?: number;
  feather?: boolean;
  featherRadius?: number;
}

function mean(colours: number[][]): number[] {
  const out = [0, 0, 0];
  for (const c of colours) for (let i = 0; i < 3; i++) out[i] += c[i] / colours.length;
  return out;
}

function within(d: ArrayLike<number>, p: number, colour: number[], tolerance: number): boolean {
  const dr = d[p] - colour[0], dg = d[p + 1] - colour[1], db = d[p + 2] - colour[2];
  return Math.sqrt(dr * dr + dg * dg + db * db) <= tolerance;
}

/** Clears the background of a render; a pure function of the image and options. */
export function removeBackgroundSoftware(image: Rgba, options: SoftwareRemovalOptions = {}): Rgba {
  const { width, height } = image;
  const tolerance = options.tolerance ?? 30;
  const data = new Uint8ClampedArray(image.data);
  const pixel = (x: number, y: number) => [data[(y * width + x) * 4], data[(y * width + x) * 4 + 1], data[(y * width + x) * 4 + 2]];
  if ((options.method ?? "corner-flood") === "corner-flood") {
    // A square that the formula makes empty on a small image takes one pixel.
    const side = Math.max(1, Math.min(10, Math.floor(width / 10), Math.floor(height / 10)));
    const corners = [[0, 0], [width - side, 0], [0, height - side], [width - side, height - side]];
    const cornerMeans = corners.map(([cx, cy]) => {
      const colours: number[][] = [];
      for (let y = cy; y < cy + side; y++) for (let x = cx; x < cx + side; x++) colours.push(pixel(x, y));
      return mean(colours);
    });
    const background = mean(cornerMeans);
    const cleared = new Uint8Array(width * height);
    const queue = new Int32Array(width * height);
    let tail = 0;
    for (const [cx, cy] of corners) {
      for (let y = cy; y < cy + side; y++) {
        for (let x = cx; x < cx + side; x++) {
          const i = y * width + x;
          if (!cleared[i] && within(data, i * 4, background, tolerance)) (cleared[i] = 1), (queue[tail++] = i);
        }
      }
    }
    for (let head = 0; head < tail; head++) {
      const i = queue[head];
      const x = i % width;
      for (const j of [x > 0 ? i - 1 : -1, x < width - 1 ? i + 1 : -1, i - width, i + width]) {
        if (j < 0 || j >= width * height || cleared[j] || !within(data, j * 4, background, tolerance)) continue;
        cleared[j] = 1;
        queue[tail++] = j;
      }
    }
    for (let i = 0; i < width * height; i++) if (cleared[i]) data[i * 4 + 3] = 0;
  } else {
    const n = Math.max(1, Math.min(50, Math.floor(width / 4), Math.floor(height / 4)));
    const samples: number[][] = [];
    for (let i = 0; i < n; i++) {
      const x = Math.floor((i / n) * width);
      const y = Math.floor((i / n) * height);
      samples.push(pixel(x, 0), pixel(x, height - 1), pixel(0, y), pixel(width - 1, y));
    }
    const background = mean(samples);
    for (let i = 0; i < width * height; i++) if (within(data, i * 4, background, tolerance)) data[i * 4 + 3] = 0;
  }
  if (options.feather ?? true) featherEdges(data, width, height, options.featherRadius ?? 2);
  return { data, width, height };
}

/** Each opaque pixel takes the minimum of floor(alpha x distance / radius) over nearby holes and the outside. */
function featherEdges(data: Uint8ClampedArray, width: number, height: number, radius: number): void {
  if (radius <= 0) return;
  const alpha = new Uint8ClampedArray(width * height);
  for (let i = 0; i < alpha.length; i++) alpha[i] = data[i * 4 + 3];
  const r = Math.ceil(radius);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const a = alpha[y * width + x];
      if (a === 0) continue;
      let best = a;
      for (let dy = -r; dy <= r; dy++) {
        for (let dx = -r; dx <= r; dx++) {
          const distance = Math.sqrt(dx * dx + dy * dy);
          if (distance > radius || distance === 0) continue;
          const xx = x + dx, yy = y + dy;
          const transparent = xx < 0 || yy < 0 || xx >= width || yy >= height || alpha[yy * width + xx] === 0;
          if (transparent) best = Math.min(best, Math.floor((a * distance) / radius));
        }
      }
      data[(y * width + x) * 4 + 3] = best;
    }
  }
}

/** The pixel steps of a generation, run wherever the caller chooses (the page uses a worker). */
export interface AiPixelOps {
  prepareEdit(image: Rgba): Promise<Rgba & { factor: number }>;
  prepareReference(image: Rgba): Promise<Rgba>;
  removeBackground(image: Rgba, options: SoftwareRemovalOptions): Promise<Rgba>;
  wrapBlend(image: Rgba, blendWidth: number, strength: number): Promise<Rgba>;
}

export const inlinePixelOps: AiPixelOps = {
  prepareEdit: async (image) => prepareEditImage(image),
  prepareReference: async (image) => prepareReferenceImage(image),
  removeBackground: async (image, options) => removeBackgroundSoftware(image, options),
  wrapBlend: async (image, blendWidth, strength) => wrapBlend(image, blendWidth, strength),
};
