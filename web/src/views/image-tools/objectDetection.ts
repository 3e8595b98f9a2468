// Finding the separate objects of a cut image: background detection from the corners, colour
// clustering, morphology, connected components, merging of near components, and each object's
// bounds, colour and contour.

import { imageToLab, labDistance, rgbDistance, sobelMagnitude, type RandomSource, type RgbaImage } from "../../lib/pixels";

export interface DetectionOptions {
  colorClusters: number;
  minObjectSize: number;
  backgroundTolerance: number;
  morphologyRadius: number;
  mergeDistance: number;
}

export const DEFAULT_DETECTION: DetectionOptions = {
  colorClusters: 5,
  minObjectSize: 500,
  backgroundTolerance: 30,
  morphologyRadius: 3,
  mergeDistance: 20,
};

export interface Bounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DetectedObject {
  id: string;
  imageData: RgbaImage;
  bounds: Bounds;
  dominantColor: { r: number; g: number; b: number };
  pixelCount: number;
  contour: Array<{ x: number; y: number }>;
  pixelSet: Set<number>;
}

/** Background: transparent pixels, and what floods from the corners within the tolerance. */
export function detectBackground(image: RgbaImage, tolerance: number): Uint8Array {
  const { width: w, height: h, data: d } = image;
  const total = w * h;
  const background = new Uint8Array(total);
  for (let i = 0; i < total; i++) if (d[i * 4 + 3] < 128) background[i] = 1;
  // A square that the formula makes empty on a small image takes one pixel.
  const side = Math.max(1, Math.floor(Math.min(10, w / 10, h / 10)));
  const seeds: number[] = [];
  let r = 0, g = 0, b = 0;
  for (const [cx, cy] of [[0, 0], [w - side, 0], [0, h - side], [w - side, h - side]]) {
    for (let y = cy; y < cy + side; y++) {
      for (let x = cx; x < cx + side; x++) {
        const i = y * w + x;
        if (d[i * 4 + 3] > 200) {
          seeds.push(i);
          r += d[i * 4];
          g += d[i * 4 + 1];
          b += d[i * 4 + 2];
        }
      }
    }
  }
  if (!seeds.length) return background;
  const corner = [r / seeds.length, g / seeds.length, b / seeds.length];
  const dark = (corner[0] + corner[1] + corner[2]) / 3 < 30;
  const limit = dark ? tolerance * 1.5 : tolerance;
  const gradient = sobelMagnitude(image);
  for (let i = 0; i < total; i++) gradient[i] /= 3;
  const queue = new Int32Array(total);
  const flood = (starts: number[], accept: (i: number) => boolean) => {
    const seen = new Uint8Array(total);
    let tail = 0;
    for (const s of starts) if (!seen[s] && accept(s)) (seen[s] = 1), (background[s] = 1), (queue[tail++] = s);
    for (let head = 0; head < tail; head++) {
      const i = queue[head];
      const x = i % w, y = (i / w) | 0;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const xx = x + dx, yy = y + dy;
          if ((!dx && !dy) || xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          const j = yy * w + xx;
          if (seen[j] || !accept(j)) continue;
          seen[j] = 1;
          background[j] = 1;
          queue[tail++] = j;
        }
      }
    }
  };
  flood(seeds, (i) => rgbDistance(d, i * 4, corner[0], corner[1], corner[2]) <= limit && gradient[i] <= 80);
  if (dark) {
    const border: number[] = [];
    for (let x = 0; x < w; x++) border.push(x, (h - 1) * w + x);
    for (let y = 0; y < h; y++) border.push(y * w, y * w + w - 1);
    flood(border, (i) => (d[i * 4] + d[i * 4 + 1] + d[i * 4 + 2]) / 3 <= 25 && gradient[i] < 80);
  }
  return background;
}

/** k-means++ over L*a*b* colours; returns each pixel's cluster. */
export function kMeansPlusPlus(lab: Float32Array, pixels: number[], k: number, random: RandomSource): Int32Array {
  const n = pixels.length;
  const centres: number[][] = [];
  const first = pixels[Math.min(n - 1, Math.floor(random() * n))];
  centres.push([lab[first * 3], lab[first * 3 + 1], lab[first * 3 + 2]]);
  const nearest = new Float64Array(n).fill(Infinity);
  while (centres.length < k) {
    const c = centres[centres.length - 1];
    let sum = 0;
    for (let p = 0; p < n; p++) {
      const d = labDistance(lab, pixels[p] * 3, c, 0);
      nearest[p] = Math.min(nearest[p], d * d);
      sum += nearest[p];
    }
    let pick = random() * sum;
    let chosen = n - 1;
    for (let p = 0; p < n; p++) {
      pick -= nearest[p];
      if (pick <= 0) {
        chosen = p;
        break;
      }
    }
    const i = pixels[chosen];
    centres.push([lab[i * 3], lab[i * 3 + 1], lab[i * 3 + 2]]);
  }
  const assignment = new Int32Array(n).fill(-1);
  for (let round = 0; round < 20; round++) {
    let changed = false;
    for (let p = 0; p < n; p++) {
      let best = 0, bestD = Infinity;
      for (let c = 0; c < k; c++) {
        const d = labDistance(lab, pixels[p] * 3, centres[c], 0);
        if (d < bestD) (bestD = d), (best = c);
      }
      if (assignment[p] !== best) (assignment[p] = best), (changed = true);
    }
    if (!changed) break;
    const sums = centres.map(() => [0, 0, 0, 0]);
    for (let p = 0; p < n; p++) {
      const s = sums[assignment[p]];
      for (let j = 0; j < 3; j++) s[j] += lab[pixels[p] * 3 + j];
      s[3]++;
    }
    sums.forEach((s, c) => s[3] && (centres[c] = [s[0] / s[3], s[1] / s[3], s[2] / s[3]]));
  }
  return assignment;
}

function squareFilter(mask: Uint8Array, w: number, h: number, r: number, dilate: boolean): Uint8Array {
  // Separable square neighbourhood; for erosion, pixels beyond the border count as empty.
  const pass = (src: Uint8Array, horizontal: boolean) => {
    const out = new Uint8Array(src.length);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        let v = dilate ? 0 : 1;
        for (let k = -r; k <= r; k++) {
          const xx = horizontal ? x + k : x, yy = horizontal ? y : y + k;
          const inside = xx >= 0 && yy >= 0 && xx < w && yy < h;
          const s = inside ? src[yy * w + xx] : 0;
          if (dilate && s) { v = 1; break; }
          if (!dilate && !s) { v = 0; break; }
        }
        out[y * w + x] = v;
      }
    }
    return out;
  };
  return pass(pass(mask, true), false);
}

interface Component {
  pixels: number[];
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

function components(mask: Uint8Array, w: number, h: number): Component[] {
  const seen = new Uint8Array(mask.length);
  const out: Component[] = [];
  const queue = new Int32Array(mask.length);
  for (let s = 0; s < mask.length; s++) {
    if (!mask[s] || seen[s]) continue;
    let tail = 0;
    queue[tail++] = s;
    seen[s] = 1;
    const c: Component = { pixels: [], minX: w, minY: h, maxX: -1, maxY: -1 };
    for (let head = 0; head < tail; head++) {
      const i = queue[head];
      const x = i % w, y = (i / w) | 0;
      c.pixels.push(i);
      c.minX = Math.min(c.minX, x); c.maxX = Math.max(c.maxX, x);
      c.minY = Math.min(c.minY, y); c.maxY = Math.max(c.maxY, y);
      for (const j of [x > 0 ? i - 1 : -1, x < w - 1 ? i + 1 : -1, y > 0 ? i - w : -1, y < h - 1 ? i + w : -1]) {
        if (j >= 0 && mask[j] && !seen[j]) (seen[j] = 1), (queue[tail++] = j);
      }
    }
    out.push(c);
  }
  return out;
}

const grownOverlap = (a: Component, b: Component, d: number) =>
  a.minX - d <= b.maxX && a.maxX + d >= b.minX && a.minY - d <= b.maxY && a.maxY + d >= b.minY;

export function mergeComponents(list: Component[], distance: number): Component[] {
  const out = [...list];
  for (let merged = true; merged; ) {
    merged = false;
    outer: for (let i = 0; i < out.length; i++) {
      for (let j = i + 1; j < out.length; j++) {
        if (!grownOverlap(out[i], out[j], distance)) continue;
        const a = out[i], b = out[j];
        out[i] = {
          pixels: a.pixels.concat(b.pixels),
          minX: Math.min(a.minX, b.minX), minY: Math.min(a.minY, b.minY),
          maxX: Math.max(a.maxX, b.maxX), maxY: Math.max(a.maxY, b.maxY),
        };
        out.splice(j, 1);
        merged = true;
        break outer;
      }
    }
  }
  return out;
}

/** Ramer-Douglas-Peucker simplification. */
export function simplify(points: Array<{ x: number; y: number }>, tolerance: number): Array<{ x: number; y: number }> {
  if (points.length < 3) return points;
  const [a, b] = [points[0], points[points.length - 1]];
  let worst = 0, at = 0;
  const len = Math.hypot(b.x - a.x, b.y - a.y);
  for (let i = 1; i < points.length - 1; i++) {
    const p = points[i];
    const d = len === 0 ? Math.hypot(p.x - a.x, p.y - a.y) : Math.abs((b.y - a.y) * p.x - (b.x - a.x) * p.y + b.x * a.y - b.y * a.x) / len;
    if (d > worst) (worst = d), (at = i);
  }
  if (worst <= tolerance) return [a, b];
  return [...simplify(points.slice(0, at + 1), tolerance).slice(0, -1), ...simplify(points.slice(at), tolerance)];
}

function traceContour(set: Set<number>, w: number, h: number, start: number): Array<{ x: number; y: number }> {
  const dirs = [[1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0], [-1, -1], [0, -1], [1, -1]];
  const points: Array<{ x: number; y: number }> = [];
  let x = start % w, y = (start / w) | 0, dir = 7;
  const limit = 2 * w * h;
  for (let step = 0; step < limit; step++) {
    points.push({ x, y });
    let moved = false;
    for (let k = 0; k < 8; k++) {
      const d = (dir + 6 + k) % 8;
      const nx = x + dirs[d][0], ny = y + dirs[d][1];
      if (nx >= 0 && ny >= 0 && nx < w && ny < h && set.has(ny * w + nx)) {
        x = nx; y = ny; dir = d; moved = true;
        break;
      }
    }
    if (!moved || (y * w + x === start && step > 0)) break;
  }
  return points;
}

export interface DetectionDeps {
  random: RandomSource;
  progress?: (text: string) => void;
  /** Pixels to clear from the foreground after the morphology (the automatic separation's background). */
  separationMask?: Uint8Array | null;
}

/**
 * The detection as a sequence of steps: each yield is the progress text of the step about to
 * run, so a caller can let the page breathe between steps; the return value is the objects.
 */
export function* detectionSteps(image: RgbaImage, options: DetectionOptions, deps: Omit<DetectionDeps, "progress">): Generator<string, DetectedObject[]> {
  const { width: w, height: h, data: d } = image;
  yield "Converting color space...";
  const lab = imageToLab(image);
  yield "Detecting background...";
  const background = detectBackground(image, options.backgroundTolerance);
  const foreground: number[] = [];
  for (let i = 0; i < w * h; i++) if (!background[i] && d[i * 4 + 3] > 128) foreground.push(i);
  if (!foreground.length) {
    yield "No foreground found";
    return [];
  }
  yield "Clustering colors...";
  const k = Math.min(options.colorClusters, foreground.length);
  const clusters = kMeansPlusPlus(lab, foreground, k, deps.random);
  yield "Building foreground mask...";
  let mask: Uint8Array = new Uint8Array(w * h);
  foreground.forEach((p, idx) => clusters[idx] >= 0 && (mask[p] = 1));
  const r = options.morphologyRadius;
  yield `Applying morphology (radius ${r})...`;
  const passes = [true, false, false, true];
  for (let n = 0; n < passes.length; n++) {
    mask = squareFilter(mask, w, h, r, passes[n]);
    yield `Morphology ${Math.round(((n + 1) * 100) / passes.length)}%...`;
  }
  if (deps.separationMask) for (let i = 0; i < mask.length; i++) if (deps.separationMask[i]) mask[i] = 0;
  yield "Finding connected components...";
  const minComponent = Math.max(50, options.minObjectSize / 10);
  const found = components(mask, w, h).filter((c) => c.pixels.length >= minComponent);
  yield "Merging nearby components...";
  const merged = mergeComponents(found, options.mergeDistance);
  yield "Extracting objects...";
  const objects = merged
    .filter((c) => c.pixels.length >= options.minObjectSize)
    .sort((a, b) => b.pixels.length - a.pixels.length)
    .map((c, n) => toObject(image, c, n + 1));
  yield `Found ${objects.length} objects`;
  return objects;
}

export function detectObjects(image: RgbaImage, options: DetectionOptions, deps: DetectionDeps): DetectedObject[] {
  const steps = detectionSteps(image, options, deps);
  for (let step = steps.next(); ; step = steps.next()) {
    if (step.done) return step.value;
    deps.progress?.(step.value);
  }
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The same detection, giving the event loop a turn after every progress text so it shows. */
export async function detectObjectsSliced(
  image: RgbaImage,
  options: DetectionOptions,
  deps: DetectionDeps & { yieldToPage?: () => Promise<void> },
): Promise<DetectedObject[]> {
  const steps = detectionSteps(image, options, deps);
  for (let step = steps.next(); ; step = steps.next()) {
    if (step.done) return step.value;
    deps.progress?.(step.value);
    await (deps.yieldToPage ?? nextTask)();
  }
}

function toObject(image: RgbaImage, c: Component, n: number): DetectedObject {
  const { width: w, data: d } = image;
  const bounds = { x: c.minX, y: c.minY, width: c.maxX - c.minX + 1, height: c.maxY - c.minY + 1 };
  const out = new Uint8ClampedArray(bounds.width * bounds.height * 4);
  let r = 0, g = 0, b = 0;
  const pixelSet = new Set(c.pixels);
  for (const i of c.pixels) {
    const x = i % w, y = (i / w) | 0;
    const o = ((y - c.minY) * bounds.width + (x - c.minX)) * 4;
    out.set(d.subarray(i * 4, i * 4 + 4), o);
    r += d[i * 4]; g += d[i * 4 + 1]; b += d[i * 4 + 2];
  }
  const start = c.pixels.reduce((m, v) => Math.min(m, v), Infinity);
  return {
    id: `obj_${n}`,
    imageData: { data: out, width: bounds.width, height: bounds.height },
    bounds,
    dominantColor: { r: Math.round(r / c.pixels.length), g: Math.round(g / c.pixels.length), b: Math.round(b / c.pixels.length) },
    pixelCount: c.pixels.length,
    contour: simplify(traceContour(pixelSet, w, image.height, start), 1.5),
    pixelSet,
  };
}
