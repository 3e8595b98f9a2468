// The clipping tool's pure operations: edge offset, presets, export names and manifest, and
// the backup names of Apply Result.

import type { RgbaImage } from "../../lib/pixels";
import type { DetectedObject } from "./objectDetection";

/** Grows (n > 0) or shrinks (n < 0) the cut: |n| passes of a 3 x 3 max or min of alpha. */
export function edgeOffset(image: RgbaImage, n: number): RgbaImage {
  const passes = Math.round(n);
  const { width: w, height: h } = image;
  const data = new Uint8ClampedArray(image.data);
  let alpha = new Uint8ClampedArray(w * h);
  for (let i = 0; i < w * h; i++) alpha[i] = data[i * 4 + 3];
  for (let p = 0; p < Math.abs(passes); p++) {
    const next = new Uint8ClampedArray(alpha.length);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        let v = passes > 0 ? 0 : 255;
        for (let dy = -1; dy <= 1; dy++) {
          const yy = Math.min(h - 1, Math.max(0, y + dy));
          for (let dx = -1; dx <= 1; dx++) {
            const a = alpha[yy * w + Math.min(w - 1, Math.max(0, x + dx))];
            v = passes > 0 ? Math.max(v, a) : Math.min(v, a);
          }
        }
        next[y * w + x] = v;
      }
    }
    alpha = next;
  }
  for (let i = 0; i < w * h; i++) data[i * 4 + 3] = alpha[i];
  return { data, width: w, height: h };
}

export interface ClipPreset {
  name: string;
  tooltip: string;
  sensitivity: number;
  fillThreshold: number;
  edgeSmoothing: number;
  edgeOffset: number;
}

export const CLIP_PRESETS: ClipPreset[] = [
  { name: "Default", tooltip: "Balanced settings", sensitivity: 30, fillThreshold: 50, edgeSmoothing: 2, edgeOffset: 0 },
  { name: "AI Dark BG", tooltip: "AI renders with dark/black backgrounds", sensitivity: 45, fillThreshold: 65, edgeSmoothing: 3, edgeOffset: -1 },
  { name: "AI Light BG", tooltip: "AI renders with white/light backgrounds", sensitivity: 40, fillThreshold: 60, edgeSmoothing: 3, edgeOffset: -1 },
  { name: "Clean BG", tooltip: "Already-clean solid backgrounds", sensitivity: 20, fillThreshold: 40, edgeSmoothing: 1, edgeOffset: 0 },
  { name: "Conservative", tooltip: "Keep more pixels — fewer false removals", sensitivity: 20, fillThreshold: 70, edgeSmoothing: 2, edgeOffset: 1 },
  { name: "Aggressive", tooltip: "Cut harder — more background removed", sensitivity: 60, fillThreshold: 35, edgeSmoothing: 4, edgeOffset: -2 },
];

export interface PathParts {
  folder: string;
  base: string;
  extension: string;
  separator: string;
}

export function pathParts(path: string): PathParts {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const separator = cut >= 0 ? path[cut] : "/";
  const folder = cut >= 0 ? path.slice(0, cut) : "";
  const name = path.slice(cut + 1);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? { folder, base: name.slice(0, dot), extension: name.slice(dot), separator } : { folder, base: name, extension: "", separator };
}

const inFolder = (p: PathParts, name: string) => (p.folder ? `${p.folder}${p.separator}${name}` : name);

export interface ExportPlan {
  folder: string;
  files: Array<{ path: string; object: DetectedObject; fileName: string }>;
  manifestPath: string;
  manifest: string;
  doneText: string;
}

export function exportPlan(sourcePath: string, objects: DetectedObject[], exportedAt: string): ExportPlan {
  const p = pathParts(sourcePath);
  const folder = inFolder(p, `${p.base}_objects`);
  const files = objects.map((object, i) => {
    const fileName = `${p.base}_obj${i + 1}.png`;
    return { path: `${folder}${p.separator}${fileName}`, object, fileName };
  });
  const manifest = {
    version: 1,
    sourceFile: sourcePath,
    baseName: p.base,
    exportedAt,
    objectCount: objects.length,
    objects: files.map(({ object, fileName }, i) => ({
      index: i + 1,
      fileName,
      width: object.bounds.width,
      height: object.bounds.height,
      bounds: object.bounds,
      dominantColor: object.dominantColor,
      pixelCount: object.pixelCount,
    })),
  };
  return {
    folder,
    files,
    manifestPath: `${folder}${p.separator}${p.base}_manifest.json`,
    manifest: JSON.stringify(manifest, null, 2),
    doneText: `Done! Exported ${objects.length} objects to ${p.base}_objects/`,
  };
}

export interface ApplyFs {
  exists(path: string): Promise<boolean>;
  copy(from: string, to: string): Promise<void>;
  write(path: string, bytes: Uint8Array): Promise<void>;
}

/**
 * Writes the result as base + ".png", first backing up the source as base + "_orig" + its
 * extension unless that backup exists. A non-PNG source would leave an existing base + ".png"
 * to be overwritten, so that file is backed up the same way first.
 */
export async function applyResult(sourcePath: string, png: Uint8Array, fs: ApplyFs): Promise<{ path: string; backups: string[] }> {
  const p = pathParts(sourcePath);
  const target = inFolder(p, `${p.base}.png`);
  const backups: string[] = [];
  const backUp = async (from: string, extension: string) => {
    const backup = inFolder(p, `${p.base}_orig${extension}`);
    if (!(await fs.exists(backup))) await fs.copy(from, backup);
    backups.push(backup);
  };
  await backUp(sourcePath, p.extension);
  if (target !== sourcePath && (await fs.exists(target))) await backUp(target, ".png");
  await fs.write(target, png);
  return { path: target, backups };
}

export interface ClipView {
  zoom: number;
  pan: { x: number; y: number };
}

export const ZOOM_LIMITS = { min: 0.25, max: 16 };

/** Zooms by `factor` about a point of the viewport, keeping the image point under it in place. */
export function zoomAbout(view: ClipView, factor: number, point: { x: number; y: number }): ClipView {
  const zoom = Math.min(ZOOM_LIMITS.max, Math.max(ZOOM_LIMITS.min, view.zoom * factor));
  const k = zoom / view.zoom;
  return { zoom, pan: { x: point.x - (point.x - view.pan.x) * k, y: point.y - (point.y - view.pan.y) * k } };
}
