// Recolouring of an object's texture for per-edge tints, on the CPU: the object's own hue,
// saturation and value, plus each enabled edge's tint fading in from that edge. The bake runs
// in slices between frames (bakeEdgeTintAsync) so a large texture never stalls the canvas.
import type { EdgeName, EdgeTints } from "./model";

export interface EdgeBakeParams {
  hue: number;
  saturation: number;
  value: number;
  rotation: number;
  flipX: boolean;
  flipY: boolean;
  edges: EdgeTints;
}

export function rgbToHsv(r: number, g: number, b: number): [number, number, number] {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  let h = 0;
  if (d > 0) {
    if (max === r) h = ((g - b) / d) % 6;
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
    if (h < 0) h += 1;
  }
  return [h, max === 0 ? 0 : d / max, max];
}

export function hsvToRgb(h: number, s: number, v: number): [number, number, number] {
  const i = Math.floor(h * 6);
  const f = h * 6 - i;
  const p = v * (1 - s);
  const q = v * (1 - f * s);
  const t = v * (1 - (1 - f) * s);
  switch (((i % 6) + 6) % 6) {
    case 0:
      return [v, t, p];
    case 1:
      return [q, v, p];
    case 2:
      return [p, v, t];
    case 3:
      return [p, q, v];
    case 4:
      return [t, p, v];
    default:
      return [v, p, q];
  }
}

const wrap01 = (x: number) => x - Math.floor(x);
const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

export function smoothstep(a: number, b: number, t: number): number {
  const s = clamp01((t - a) / (b - a + 0.0001));
  return s * s * (3 - 2 * s);
}

const EDGE_NAMES: readonly EdgeName[] = ["north", "south", "east", "west"];

function edgeDistance(edge: EdgeName, u: number, v: number): number {
  switch (edge) {
    case "north":
      return v;
    case "south":
      return 1 - v;
    case "east":
      return 1 - u;
    case "west":
      return u;
  }
}

/** Whether any edge tint is switched on. */
export function hasEnabledEdge(edges: EdgeTints | undefined): boolean {
  return !!edges && EDGE_NAMES.some((e) => edges[e]?.enabled);
}

/** Bakes rows [rowStart, rowEnd) of `source` into `target` (both RGBA, width x height). */
export function bakeEdgeTintRows(source: ArrayLike<number>, target: Uint8ClampedArray, width: number, height: number, p: EdgeBakeParams, rowStart: number, rowEnd: number): void {
  const active = EDGE_NAMES.map((e) => [e, p.edges[e]] as const).filter(([, t]) => t?.enabled && (t.percentage ?? 25) > 0.1);
  const cos = Math.cos(-p.rotation);
  const sin = Math.sin(-p.rotation);
  for (let y = rowStart; y < rowEnd; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const a = source[i + 3]!;
      if (a < 3) {
        target[i] = source[i]!;
        target[i + 1] = source[i + 1]!;
        target[i + 2] = source[i + 2]!;
        target[i + 3] = a;
        continue;
      }
      let [h, s, v] = rgbToHsv(source[i]! / 255, source[i + 1]! / 255, source[i + 2]! / 255);
      h = wrap01(h + p.hue / 360);
      s = clamp01(s * p.saturation);
      v = clamp01(v * p.value);
      const du = (x + 0.5) / width - 0.5;
      const dv = (y + 0.5) / height - 0.5;
      let u = du * cos - dv * sin;
      let w = du * sin + dv * cos;
      if (p.flipX) u = -u;
      if (p.flipY) w = -w;
      u += 0.5;
      w += 0.5;
      let dh = 0;
      let ds = 0;
      let dval = 0;
      for (const [edge, tint] of active) {
        const weight = 1 - smoothstep(0, (tint!.percentage ?? 25) / 100, edgeDistance(edge, u, w));
        dh += weight * tint!.hue;
        ds += weight * tint!.saturation;
        dval += weight * tint!.value;
      }
      h = wrap01(h + dh / 360);
      s = clamp01(s + ds);
      v = clamp01(v + dval);
      const [r, g, b] = hsvToRgb(h, s, v);
      target[i] = Math.round(r * 255);
      target[i + 1] = Math.round(g * 255);
      target[i + 2] = Math.round(b * 255);
      target[i + 3] = a;
    }
  }
}

export function bakeEdgeTint(source: ArrayLike<number>, width: number, height: number, params: EdgeBakeParams): Uint8ClampedArray {
  const target = new Uint8ClampedArray(width * height * 4);
  bakeEdgeTintRows(source, target, width, height, params, 0, height);
  return target;
}

/** The cache key of a bake: asset id and its parameters. */
export function bakeKey(assetId: string, params: EdgeBakeParams): string {
  return `${assetId}|${JSON.stringify(params)}`;
}

const ROWS_PER_SLICE = 64;

/** Bakes in slices of rows, giving the page a turn between slices through `yieldTurn`. */
export async function bakeEdgeTintAsync(
  source: ArrayLike<number>,
  width: number,
  height: number,
  params: EdgeBakeParams,
  yieldTurn: () => Promise<void> = () => new Promise((resolve) => setTimeout(resolve, 0)),
): Promise<Uint8ClampedArray> {
  const target = new Uint8ClampedArray(width * height * 4);
  for (let row = 0; row < height; row += ROWS_PER_SLICE) {
    await yieldTurn();
    bakeEdgeTintRows(source, target, width, height, params, row, Math.min(height, row + ROWS_PER_SLICE));
  }
  return target;
}
