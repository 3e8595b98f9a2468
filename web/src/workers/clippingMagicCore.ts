// The background-removal worker's work, as pure functions over RGBA buffers and one-byte masks:
// matting from keep/remove strokes, growing strokes along similar colours, and separating
// objects from a plain background. No state is kept between calls.

import { imageToLab, labDistance, rgbToLab, sobelMagnitude, type RgbaImage } from "../lib/pixels";

export type Mask = Uint8Array;

export interface RemoveBackgroundOptions {
  featherRadius?: number;
  edgeRefine?: boolean;
  colorWeight?: number;
  hardEdges?: boolean;
  fillHoles?: boolean;
  fillThreshold?: number;
}

export interface RefineHintsPayload {
  imageData: RgbaImage;
  foregroundMask: Mask;
  backgroundMask: Mask;
  keepHints: Mask;
  removeHints: Mask;
  colorThreshold?: number;
  maxDistance?: number;
  edgeThreshold?: number;
}

export interface SeparateObjectsOptions {
  colorClusters?: number;
  minObjectSize?: number;
}

export type Logger = (line: string) => void;

const colorSimilarity = (deltaE: number) => Math.max(0, 1 - deltaE / 150);

/** Two-pass chamfer distance of every pixel to the nearest marked pixel. */
export function chamferDistance(mask: Mask, width: number, height: number): Float32Array {
  const far = width + height;
  const dist = new Float32Array(width * height);
  for (let i = 0; i < dist.length; i++) dist[i] = mask[i] ? 0 : far;
  const D = 1.414;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = y * width + x;
      let d = dist[i];
      if (y > 0) {
        if (x > 0) d = Math.min(d, dist[i - width - 1] + D);
        d = Math.min(d, dist[i - width] + 1);
        if (x < width - 1) d = Math.min(d, dist[i - width + 1] + D);
      }
      if (x > 0) d = Math.min(d, dist[i - 1] + 1);
      dist[i] = d;
    }
  }
  for (let y = height - 1; y >= 0; y--) {
    for (let x = width - 1; x >= 0; x--) {
      const i = y * width + x;
      let d = dist[i];
      if (y < height - 1) {
        if (x < width - 1) d = Math.min(d, dist[i + width + 1] + D);
        d = Math.min(d, dist[i + width] + 1);
        if (x > 0) d = Math.min(d, dist[i + width - 1] + D);
      }
      if (x < width - 1) d = Math.min(d, dist[i + 1] + 1);
      dist[i] = d;
    }
  }
  return dist;
}

interface StrokeColours {
  palette: Float64Array; // three values per colour
  mean: Float64Array | null;
}

function strokeColours(image: RgbaImage, mask: Mask): StrokeColours {
  const d = image.data;
  const count = mask.reduce((n, v) => (v ? n + 1 : n), 0);
  if (count === 0) return { palette: new Float64Array(0), mean: null };
  const step = Math.max(1, Math.floor(count / 5000));
  const samples: number[] = [];
  let seen = 0;
  let r = 0, g = 0, b = 0;
  for (let i = 0; i < mask.length; i++) {
    if (!mask[i]) continue;
    r += d[i * 4];
    g += d[i * 4 + 1];
    b += d[i * 4 + 2];
    if (seen % step === 0) samples.push(i);
    seen++;
  }
  const mean = new Float64Array(3);
  rgbToLab(Math.round(r / count), Math.round(g / count), Math.round(b / count), mean, 0);
  const sampleLab = new Float64Array(samples.length * 3);
  samples.forEach((p, s) => rgbToLab(d[p * 4], d[p * 4 + 1], d[p * 4 + 2], sampleLab, s * 3));
  if (samples.length <= 8) return { palette: sampleLab, mean };
  return { palette: kMeansLab(sampleLab, 8, 5), mean };
}

/** k-means over L*a*b* triples with centres seeded at evenly spaced samples. */
function kMeansLab(points: Float64Array, k: number, iterations: number): Float64Array {
  const n = points.length / 3;
  const centres = new Float64Array(k * 3);
  for (let t = 0; t < k; t++) centres.set(points.subarray(Math.floor((t * n) / k) * 3, Math.floor((t * n) / k) * 3 + 3), t * 3);
  const assignment = new Int32Array(n);
  for (let it = 0; it < iterations; it++) {
    for (let p = 0; p < n; p++) {
      let best = 0;
      let bestD = Infinity;
      for (let c = 0; c < k; c++) {
        const dist = labDistance(points, p * 3, centres, c * 3);
        if (dist < bestD) {
          bestD = dist;
          best = c;
        }
      }
      assignment[p] = best;
    }
    const sums = new Float64Array(k * 3);
    const counts = new Int32Array(k);
    for (let p = 0; p < n; p++) {
      const c = assignment[p];
      counts[c]++;
      for (let j = 0; j < 3; j++) sums[c * 3 + j] += points[p * 3 + j];
    }
    for (let c = 0; c < k; c++) if (counts[c]) for (let j = 0; j < 3; j++) centres[c * 3 + j] = sums[c * 3 + j] / counts[c];
  }
  return centres;
}

function similarityTo(colours: StrokeColours, lab: ArrayLike<number>, at: number): number {
  if (colours.palette.length) {
    let best = 0;
    for (let c = 0; c < colours.palette.length; c += 3) best = Math.max(best, colorSimilarity(labDistance(lab, at, colours.palette, c)));
    return best;
  }
  if (colours.mean) return colorSimilarity(labDistance(lab, at, colours.mean, 0));
  return 0.5;
}

/** Background regions (alpha < 0.5) not connected to the border and small enough become foreground. */
function fillHoles(alpha: Float32Array, width: number, height: number, fillThreshold: number): void {
  const total = width * height;
  const limit = Math.max(0, Math.floor(total * (0.01 + fillThreshold * 0.0014)));
  const region = new Int32Array(total).fill(-1); // -1 unvisited, -2 border-connected, else visited
  const queue = new Int32Array(total);
  const flood = (start: number, label: number): number => {
    let head = 0, tail = 0;
    queue[tail++] = start;
    region[start] = label;
    while (head < tail) {
      const i = queue[head++];
      const x = i % width;
      const visit = (j: number) => {
        if (region[j] === -1 && alpha[j] < 0.5) {
          region[j] = label;
          queue[tail++] = j;
        }
      };
      if (x > 0) visit(i - 1);
      if (x < width - 1) visit(i + 1);
      if (i >= width) visit(i - width);
      if (i < total - width) visit(i + width);
    }
    return tail;
  };
  for (let x = 0; x < width; x++) {
    for (const i of [x, (height - 1) * width + x]) if (region[i] === -1 && alpha[i] < 0.5) flood(i, -2);
  }
  for (let y = 0; y < height; y++) {
    for (const i of [y * width, y * width + width - 1]) if (region[i] === -1 && alpha[i] < 0.5) flood(i, -2);
  }
  for (let i = 0; i < total; i++) {
    if (region[i] !== -1 || alpha[i] >= 0.5) continue;
    const size = flood(i, 0);
    if (size <= limit) for (let q = 0; q < size; q++) alpha[queue[q]] = 1;
  }
}

function refineEdges(alpha: Float32Array, image: RgbaImage, lab: Float32Array): void {
  const { width: w, height: h } = image;
  const source = alpha.slice();
  const mean = new Float64Array(3);
  const meanLab = (hiSide: boolean, x: number, y: number): Float64Array | null => {
    let r = 0, g = 0, b = 0, n = 0;
    for (let yy = Math.max(0, y - 3); yy <= Math.min(h - 1, y + 3); yy++) {
      for (let xx = Math.max(0, x - 3); xx <= Math.min(w - 1, x + 3); xx++) {
        const a = source[yy * w + xx];
        if (hiSide ? a > 0.9 : a < 0.1) {
          const p = (yy * w + xx) * 4;
          r += image.data[p];
          g += image.data[p + 1];
          b += image.data[p + 2];
          n++;
        }
      }
    }
    if (!n) return null;
    rgbToLab(Math.round(r / n), Math.round(g / n), Math.round(b / n), mean, 0);
    return mean;
  };
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      let high = false, low = false;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          if (!dx && !dy) continue;
          const a = source[(y + dy) * w + x + dx];
          if (a > 0.8) high = true;
          if (a < 0.2) low = true;
        }
      }
      if (!high || !low) continue;
      const fg = meanLab(true, x, y);
      if (!fg) continue;
      const s = colorSimilarity(labDistance(lab, (y * w + x) * 3, fg, 0));
      const bg = meanLab(false, x, y);
      if (!bg) continue;
      const t = colorSimilarity(labDistance(lab, (y * w + x) * 3, bg, 0));
      if (s + t > 0) alpha[y * w + x] = s / (s + t);
    }
  }
}

/** Separable Gaussian blur (kernel 2r + 1, sigma r, edges clamped). */
export function featherAlpha(alpha: Float32Array, width: number, height: number, radius: number): Float32Array {
  const kernel = new Float64Array(2 * radius + 1);
  let sum = 0;
  for (let k = -radius; k <= radius; k++) sum += kernel[k + radius] = Math.exp(-(k * k) / (2 * radius * radius));
  for (let k = 0; k < kernel.length; k++) kernel[k] /= sum;
  const pass = (src: Float32Array, horizontal: boolean) => {
    const out = new Float32Array(src.length);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        let v = 0;
        for (let k = -radius; k <= radius; k++) {
          const xx = horizontal ? Math.min(width - 1, Math.max(0, x + k)) : x;
          const yy = horizontal ? y : Math.min(height - 1, Math.max(0, y + k));
          v += src[yy * width + xx] * kernel[k + radius];
        }
        out[y * width + x] = v;
      }
    }
    return out;
  };
  return pass(pass(alpha, true), false);
}

export function removeBackground(
  image: RgbaImage,
  foregroundMask: Mask,
  backgroundMask: Mask,
  options: RemoveBackgroundOptions = {},
  log: Logger = () => {},
): RgbaImage {
  const featherRadius = options.featherRadius ?? 0;
  const colorWeight = options.colorWeight ?? 0.5;
  const hardEdges = options.hardEdges ?? true;
  const { width: w, height: h } = image;
  const phases: string[] = [];
  let mark = performance.now();
  const phase = (name: string) => {
    const now = performance.now();
    phases.push(`${name}=${(now - mark).toFixed(1)}`);
    mark = now;
  };

  const distF = chamferDistance(foregroundMask, w, h);
  const distB = chamferDistance(backgroundMask, w, h);
  phase("distance");
  const coloursF = strokeColours(image, foregroundMask);
  const coloursB = strokeColours(image, backgroundMask);
  phase("palette");
  const edge = sobelMagnitude(image);
  for (let i = 0; i < edge.length; i++) edge[i] /= 1530;
  const lab = imageToLab(image);
  phase("edges");

  const alpha = new Float32Array(w * h);
  for (let i = 0; i < alpha.length; i++) {
    if (foregroundMask[i]) alpha[i] = 1;
    else if (backgroundMask[i]) alpha[i] = 0;
    else {
      const simF = similarityTo(coloursF, lab, i * 3);
      const simB = similarityTo(coloursB, lab, i * 3);
      const dF = distF[i] * (1 - colorWeight * simF);
      const dB = distB[i] * (1 - colorWeight * simB);
      if (hardEdges) {
        if (edge[i] > 0.15) alpha[i] = simF > simB ? 1 : 0;
        else alpha[i] = dF <= dB ? 1 : 0;
      } else {
        alpha[i] = 1 / (1 + Math.exp((-5 * (dB - dF)) / Math.max(distF[i], distB[i], 1)));
      }
    }
  }
  phase("classify");
  if (options.fillHoles ?? true) fillHoles(alpha, w, h, options.fillThreshold ?? 50);
  phase("fill");
  if (options.edgeRefine) refineEdges(alpha, image, lab);
  phase("refine");
  const finalAlpha = featherRadius > 0 ? featherAlpha(alpha, w, h, featherRadius) : alpha;
  phase("feather");

  const out = new Uint8ClampedArray(image.data);
  for (let i = 0; i < finalAlpha.length; i++) out[i * 4 + 3] = Math.round(finalAlpha[i] * 255);
  log(`[Worker] removeBackground phases (${w}x${h}): ${phases.join(" ")}`);
  return { data: out, width: w, height: h };
}

const MAX_GROW_QUEUE = 100_000;

export function refineHints(payload: RefineHintsPayload): { foregroundMask: Mask; backgroundMask: Mask } {
  const { imageData: image, keepHints, removeHints } = payload;
  const colorThreshold = payload.colorThreshold ?? 28;
  const maxDistance = payload.maxDistance ?? 12;
  const edgeThreshold = payload.edgeThreshold ?? 40;
  const { width: w, height: h, data: d } = image;
  const total = w * h;
  const fg = new Uint8Array(payload.foregroundMask);
  const bg = new Uint8Array(payload.backgroundMask);
  for (let i = 0; i < total; i++) {
    if (keepHints[i]) {
      fg[i] = 1;
      bg[i] = 0;
    }
    if (removeHints[i]) {
      bg[i] = 1;
      fg[i] = 0;
    }
  }
  const sobel = sobelMagnitude(image, Infinity);
  const edge = new Float32Array(total);
  const scale = 255 / (1530 * Math.SQRT2);
  for (let i = 0; i < total; i++) edge[i] = Math.min(255, sobel[i] * scale);

  const limit = colorThreshold * colorThreshold;
  const grow = (seeds: Mask, blockers: Mask, target: Mask, other: Mask) => {
    const reached = new Uint8Array(total);
    const queue = new Int32Array(Math.min(MAX_GROW_QUEUE, total));
    const steps = new Int32Array(queue.length);
    let tail = 0;
    for (let i = 0; i < total && tail < queue.length; i++) {
      if (!seeds[i]) continue;
      reached[i] = 1;
      queue[tail++] = i;
    }
    for (let i = 0; i < total; i++) if (seeds[i]) reached[i] = 1;
    for (let head = 0; head < tail; head++) {
      const i = queue[head];
      const step = steps[head];
      if (step >= maxDistance) continue;
      const x = i % w;
      const neighbours = [x > 0 ? i - 1 : -1, x < w - 1 ? i + 1 : -1, i >= w ? i - w : -1, i < total - w ? i + w : -1];
      for (const j of neighbours) {
        if (j < 0 || reached[j] || blockers[j] || edge[j] >= edgeThreshold) continue;
        const dr = d[i * 4] - d[j * 4];
        const dg = d[i * 4 + 1] - d[j * 4 + 1];
        const db = d[i * 4 + 2] - d[j * 4 + 2];
        if (dr * dr + dg * dg + db * db >= limit) continue;
        reached[j] = 1;
        target[j] = 1;
        other[j] = 0;
        if (tail < queue.length) {
          queue[tail] = j;
          steps[tail++] = step + 1;
        }
      }
    }
  };
  grow(keepHints, removeHints, fg, bg);
  grow(removeHints, keepHints, bg, fg);
  return { foregroundMask: fg, backgroundMask: bg };
}

/** Opening with the four-neighbour cross; border pixels end unset. */
function openMask(mask: Mask, w: number, h: number): Mask {
  const eroded = new Uint8Array(mask.length);
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      const i = y * w + x;
      eroded[i] = mask[i] && mask[i - 1] && mask[i + 1] && mask[i - w] && mask[i + w] ? 1 : 0;
    }
  }
  const opened = new Uint8Array(mask.length);
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      const i = y * w + x;
      opened[i] = eroded[i] || eroded[i - 1] || eroded[i + 1] || eroded[i - w] || eroded[i + w] ? 1 : 0;
    }
  }
  return opened;
}

export function separateObjects(
  image: RgbaImage,
  options: SeparateObjectsOptions = {},
): { foregroundMask: Mask; backgroundMask: Mask; objectCount: number } {
  const colorClusters = options.colorClusters ?? 5;
  const minObjectSize = options.minObjectSize ?? 500;
  const { width: w, height: h, data: d } = image;
  const total = w * h;
  // A patch that the formula makes empty on a small image takes the corner pixel.
  const r = Math.max(1, Math.min(20, Math.floor(w / 20), Math.floor(h / 20)));
  let sr = 0, sg = 0, sb = 0;
  for (let y = 0; y < Math.min(r, h); y++) {
    for (let x = 0; x < Math.min(r, w); x++) {
      const p = (y * w + x) * 4;
      sr += d[p];
      sg += d[p + 1];
      sb += d[p + 2];
    }
  }
  const n = Math.min(r, h) * Math.min(r, w) || 1;
  const [br, bgc, bb] = [sr / n, sg / n, sb / n];
  const threshold = 30 + (100 - colorClusters * 10);
  const limit = threshold * threshold;
  const mask = new Uint8Array(total);
  for (let i = 0; i < total; i++) {
    const dr = d[i * 4] - br, dg = d[i * 4 + 1] - bgc, db = d[i * 4 + 2] - bb;
    mask[i] = dr * dr + dg * dg + db * db < limit ? 0 : 1;
  }
  const opened = openMask(mask, w, h);

  const foregroundMask = new Uint8Array(total);
  const labels = new Uint8Array(total);
  const queue = new Int32Array(total);
  let objectCount = 0;
  for (let start = 0; start < total; start++) {
    if (!opened[start] || labels[start]) continue;
    let head = 0, tail = 0;
    queue[tail++] = start;
    labels[start] = 1;
    while (head < tail) {
      const i = queue[head++];
      const x = i % w;
      if (x > 0 && opened[i - 1] && !labels[i - 1]) (labels[i - 1] = 1), (queue[tail++] = i - 1);
      if (x < w - 1 && opened[i + 1] && !labels[i + 1]) (labels[i + 1] = 1), (queue[tail++] = i + 1);
      if (i >= w && opened[i - w] && !labels[i - w]) (labels[i - w] = 1), (queue[tail++] = i - w);
      if (i < total - w && opened[i + w] && !labels[i + w]) (labels[i + w] = 1), (queue[tail++] = i + w);
    }
    if (tail >= minObjectSize) {
      objectCount++;
      for (let q = 0; q < tail; q++) foregroundMask[queue[q]] = 255;
    }
  }
  const backgroundMask = new Uint8Array(total);
  for (let i = 0; i < total; i++) backgroundMask[i] = foregroundMask[i] ? 0 : 255;
  return { foregroundMask, backgroundMask, objectCount };
}

export interface WorkerRequest {
  type: string;
  id: number | string;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- each type has its own payload record
  payload: any;
}

export type WorkerAnswer =
  | { type: "result"; id: WorkerRequest["id"]; payload: unknown }
  | { type: "error"; id: WorkerRequest["id"]; error: string };

/** One message in, one answer out, with the buffers the answer may transfer. */
export function handleClippingMagic(message: WorkerRequest, log: Logger = () => {}): { answer: WorkerAnswer; transfer: ArrayBuffer[] } {
  const started = performance.now();
  const { type, id, payload } = message;
  try {
    let result: unknown;
    let transfer: ArrayBuffer[] = [];
    if (type === "removeBackground") {
      const image = removeBackground(payload.imageData, payload.foregroundMask, payload.backgroundMask, payload.options ?? {}, log);
      result = image;
      transfer = [image.data.buffer as ArrayBuffer];
    } else if (type === "refineHints") {
      const masks = refineHints(payload);
      result = masks;
      transfer = [masks.foregroundMask.buffer as ArrayBuffer, masks.backgroundMask.buffer as ArrayBuffer];
    } else if (type === "separateObjects") {
      const separated = separateObjects(payload.imageData, payload.options ?? {});
      result = separated;
      transfer = [separated.foregroundMask.buffer as ArrayBuffer, separated.backgroundMask.buffer as ArrayBuffer];
    } else {
      return { answer: { type: "error", id, error: `Unknown message type: ${type}` }, transfer: [] };
    }
    log(`[Worker] ${type}: ${(performance.now() - started).toFixed(1)}ms`);
    return { answer: { type: "result", id, payload: result }, transfer };
  } catch (error) {
    return { answer: { type: "error", id, error: error instanceof Error ? error.message : String(error) }, transfer: [] };
  }
}
