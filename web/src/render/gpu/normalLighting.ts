// Normal-mapped lighting of HD sprites: ambient, a sun with specular highlight and up to six point
// lights, per fragment. This is the formula the normal-lit programs run.
import type { Fragment } from "./paletteTexture";

export const MAX_MESH_LIGHTS = 6;

export type Vec3 = readonly [number, number, number];

export interface MeshLight {
  /** Position relative to the mesh origin, world pixels. */
  x: number;
  y: number;
  heightPx: number;
  radiusPx: number;
  colour: Vec3;
  intensity: number;
}

export interface NormalLighting {
  sunDir: Vec3;
  sunColor: Vec3;
  ambient: Vec3;
  normalStrength: number;
  specStrength: number;
  specPower: number;
  flipG: boolean;
  sunEnable: boolean;
  alpha: number;
  /** Darkens the colour only. */
  fade: number;
  lights: readonly MeshLight[];
}

export const DEFAULT_NORMAL_LIGHTING: NormalLighting = {
  sunDir: [0.4, -0.5, 0.75], sunColor: [1, 0.96, 0.88], ambient: [0.45, 0.45, 0.5], normalStrength: 1, specStrength: 0.3, specPower: 24,
  flipG: false, sunEnable: true, alpha: 1, fade: 1, lights: [],
};

const dot = (a: Vec3, b: Vec3) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
export function normalise(v: Vec3): [number, number, number] {
  const n = Math.hypot(v[0], v[1], v[2]);
  return n > 0 ? [v[0] / n, v[1] / n, v[2] / n] : [0, 0, 0];
}

/**
 * One fragment: `diffuse` as sampled (premultiplied, 0..1), `normal` the normal-map texel or null
 * without a map, `px` the fragment's position in the mesh (0..1 of the sprite size, `size`).
 */
export function normalLitFragment(diffuse: readonly number[], normal: readonly number[] | null, px: readonly [number, number], size: readonly [number, number], o: NormalLighting = DEFAULT_NORMAL_LIGHTING): Fragment {
  const a = diffuse[3];
  if (a < 0.01) return null;
  if (!normal || normal[3] < 0.5) {
    return [diffuse[0] * o.fade * o.alpha, diffuse[1] * o.fade * o.alpha, diffuse[2] * o.fade * o.alpha, a * o.alpha];
  }
  let nx = normal[0] * 2 - 1, ny = normal[1] * 2 - 1;
  const nz = normal[2] * 2 - 1;
  if (o.flipG) ny = -ny;
  nx *= o.normalStrength;
  ny *= o.normalStrength;
  const n = normalise([nx, ny, nz]);
  const view: Vec3 = [0, 0, 1];
  const lit = [0, 1, 2].map((c) => diffuse[c] * o.ambient[c]);
  if (o.sunEnable) {
    const l = normalise(o.sunDir);
    const h = normalise([l[0] + view[0], l[1] + view[1], l[2] + view[2]]);
    const nl = Math.max(dot(n, l), 0);
    const spec = Math.max(dot(n, h), 0) ** o.specPower * o.specStrength;
    for (let c = 0; c < 3; c++) lit[c] += diffuse[c] * o.sunColor[c] * nl + o.sunColor[c] * spec;
  }
  const fx = px[0] * size[0], fy = px[1] * size[1];
  for (const light of o.lights.slice(0, MAX_MESH_LIGHTS)) {
    const toLight: Vec3 = [light.x - fx, light.y - fy, light.heightPx];
    const d = Math.hypot(...toLight) / Math.max(light.radiusPx, 1);
    const att = light.intensity / (1 + 2 * d + 4 * d * d);
    const l = normalise(toLight);
    const h = normalise([l[0] + view[0], l[1] + view[1], l[2] + view[2]]);
    const nl = Math.max(dot(n, l), 0);
    const spec = Math.max(dot(n, h), 0) ** o.specPower * o.specStrength;
    for (let c = 0; c < 3; c++) lit[c] += diffuse[c] * light.colour[c] * nl * att + light.colour[c] * spec * 0.6 * att;
  }
  return [
    Math.min(lit[0], 1.6) * o.fade * o.alpha, Math.min(lit[1], 1.6) * o.fade * o.alpha, Math.min(lit[2], 1.6) * o.fade * o.alpha, a * o.alpha,
  ];
}
