// Shapes of placed objects in the world: opaque boxes, collision footprints and polygons, and
// the hit tests that pick an object or a tile under the pointer.
import { FLOOR_TILE_SIZE, sortingLayerInfo, type EditorObject, type OpaqueBounds, type PhysicsShape } from "./model";
import type { Point } from "./placement";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function boxContains(box: Box, x: number, y: number): boolean {
  return x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
}

export function boxesMeet(a: Box, b: Box): boolean {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

/** A box from two corners in any order. */
export function boxFromCorners(a: Point, b: Point): Box {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

/** Opaque box of the pixels whose alpha exceeds 10; null when there is none. */
export function computeOpaqueBounds(data: ArrayLike<number>, width: number, height: number): OpaqueBounds | null {
  let minX = width;
  let minY = height;
  let maxX = -1;
  let maxY = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    for (let x = 0; x < width; x++) {
      if (data[row + x * 4 + 3]! > 10) {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
  }
  if (maxX < 0) return null;
  const w = maxX - minX + 1;
  const h = maxY - minY + 1;
  return { x: minX, y: minY, width: w, height: h, centerOffsetX: minX + w / 2 - width / 2, centerOffsetY: minY + h / 2 - height / 2 };
}

export function wholeImageBounds(width: number, height: number): OpaqueBounds {
  return { x: 0, y: 0, width, height, centerOffsetX: 0, centerOffsetY: 0 };
}

/** Drawn scale of each axis (negative when flipped). */
export function spriteScale(object: EditorObject, assetScale: number): { x: number; y: number } {
  const s = (object.scale ?? 1) * assetScale;
  return { x: s * (object.scaleX ?? 1) * (object.flipX ? -1 : 1), y: s * (object.scaleY ?? 1) * (object.flipY ? -1 : 1) };
}

/**
 * The object's opaque box in the world: the texture's opaque box scaled, its centre offset
 * turned by the rotation; the box itself stays unrotated. Without one, the full rectangle.
 */
export function worldOpaqueBox(object: EditorObject, textureWidth: number, textureHeight: number, opaque: OpaqueBounds | null, assetScale: number): Box {
  const scale = spriteScale(object, assetScale);
  const sx = Math.abs(scale.x);
  const sy = Math.abs(scale.y);
  if (!opaque) return { x: object.x - (textureWidth * sx) / 2, y: object.y - (textureHeight * sy) / 2, width: textureWidth * sx, height: textureHeight * sy };
  const ox = opaque.centerOffsetX * scale.x;
  const oy = opaque.centerOffsetY * scale.y;
  const cos = Math.cos(object.rotation ?? 0);
  const sin = Math.sin(object.rotation ?? 0);
  const cx = object.x + ox * cos - oy * sin;
  const cy = object.y + ox * sin + oy * cos;
  const w = opaque.width * sx;
  const h = opaque.height * sy;
  return { x: cx - w / 2, y: cy - h / 2, width: w, height: h };
}

/** Collision footprint for height fraction f: sits on the opaque box's bottom, centred, moved by the offsets. */
export function footprint(opaque: Box, object: Pick<EditorObject, "physicsScaleX" | "physicsScaleY" | "physicsOffsetX" | "physicsOffsetY">, fraction = 0.5): Box {
  const width = opaque.width * (object.physicsScaleX ?? 1);
  const height = opaque.height * (object.physicsScaleY ?? fraction);
  const x = opaque.x + (opaque.width - width) / 2 + ((object.physicsOffsetX ?? 0) * opaque.width) / 2;
  const y = opaque.y + opaque.height - height + ((object.physicsOffsetY ?? 0) * opaque.height) / 2;
  return { x, y, width, height };
}

export const CORNER_CUT = 0.35;

/**
 * The collision polygon of a footprint with cut corners or a rotation (null otherwise): corners
 * nw, ne, se, sw; a cut corner becomes two points 0.35 x the shorter side from it; then turned
 * about the footprint's centre by `rotationDegrees`.
 */
export function physicsPolygon(box: Box, shape: PhysicsShape | undefined, rotationDegrees = 0): Point[] | null {
  const cut = { nw: !!shape?.nw, ne: !!shape?.ne, se: !!shape?.se, sw: !!shape?.sw };
  if (!cut.nw && !cut.ne && !cut.se && !cut.sw && !rotationDegrees) return null;
  const { x, y, width: w, height: h } = box;
  const c = CORNER_CUT * Math.min(w, h);
  const corners: [keyof typeof cut, Point, Point, Point][] = [
    // corner, the corner itself, the point on the edge arriving at it, the point on the edge leaving it
    ["nw", { x, y }, { x, y: y + c }, { x: x + c, y }],
    ["ne", { x: x + w, y }, { x: x + w - c, y }, { x: x + w, y: y + c }],
    ["se", { x: x + w, y: y + h }, { x: x + w, y: y + h - c }, { x: x + w - c, y: y + h }],
    ["sw", { x, y: y + h }, { x: x + c, y: y + h }, { x, y: y + h - c }],
  ];
  const points: Point[] = [];
  for (const [name, corner, arrive, leave] of corners) {
    if (cut[name]) points.push(arrive, leave);
    else points.push(corner);
  }
  // nw's arriving point closes the polygon
  if (cut.nw) points.push(points.shift()!);
  if (!rotationDegrees) return points;
  const angle = (rotationDegrees * Math.PI) / 180;
  const cx = x + w / 2;
  const cy = y + h / 2;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return points.map((p) => ({ x: cx + (p.x - cx) * cos - (p.y - cy) * sin, y: cy + (p.x - cx) * sin + (p.y - cy) * cos }));
}

export interface DrawnItem {
  id: string;
  depth: number;
  /** Opaque box in the world, else the full rectangle. */
  bounds: Box;
}

/** The renderer's hit test: the item with the highest depth whose box holds the point. */
export function hitTestDrawn(items: readonly DrawnItem[], x: number, y: number): string | null {
  let best: DrawnItem | null = null;
  for (const item of items) if (boxContains(item.bounds, x, y) && (!best || item.depth > best.depth)) best = item;
  return best?.id ?? null;
}

export interface ModelHitAsset {
  width: number;
  height: number;
  /** Pixels held in memory, for the alpha test. */
  pixels?: { data: ArrayLike<number>; width: number; height: number };
}

/**
 * The fallback test over the model: objects whose unrotated scaled rectangle holds the point
 * (and, with pixels in memory, on a pixel of alpha above 10); the topmost by layer, draw order, y.
 */
export function hitTestModel(
  objects: readonly EditorObject[],
  assetOf: (assetId: string) => ModelHitAsset | undefined,
  assetScale: number,
  x: number,
  y: number,
): string | null {
  let best: EditorObject | null = null;
  for (const o of objects) {
    const asset = assetOf(o.assetId);
    if (!asset) continue;
    const scale = spriteScale(o, assetScale);
    const w = asset.width * Math.abs(scale.x);
    const h = asset.height * Math.abs(scale.y);
    if (Math.abs(x - o.x) > w / 2 || Math.abs(y - o.y) > h / 2) continue;
    if (asset.pixels && !opaqueAt(o, asset.pixels, scale, x, y)) continue;
    if (!best || isAbove(o, best)) best = o;
  }
  return best?.id ?? null;
}

function opaqueAt(o: EditorObject, pixels: NonNullable<ModelHitAsset["pixels"]>, scale: { x: number; y: number }, x: number, y: number): boolean {
  const cos = Math.cos(-(o.rotation ?? 0));
  const sin = Math.sin(-(o.rotation ?? 0));
  const dx = x - o.x;
  const dy = y - o.y;
  const lx = (dx * cos - dy * sin) / (scale.x || 1);
  const ly = (dx * sin + dy * cos) / (scale.y || 1);
  const px = Math.floor(lx + pixels.width / 2);
  const py = Math.floor(ly + pixels.height / 2);
  if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) return false;
  return pixels.data[(py * pixels.width + px) * 4 + 3]! > 10;
}

function isAbove(a: EditorObject, b: EditorObject): boolean {
  const la = sortingLayerInfo(a.sortingLayer).baseDepth;
  const lb = sortingLayerInfo(b.sortingLayer).baseDepth;
  if (la !== lb) return la > lb;
  const da = a.drawOrder ?? 0;
  const db = b.drawOrder ?? 0;
  if (da !== db) return da > db;
  return a.y > b.y;
}

/** The first tile (in list order) whose cell holds the point. */
export function hitTestTile<T extends { x: number; y: number }>(tiles: readonly T[], x: number, y: number): T | null {
  const half = FLOOR_TILE_SIZE / 2;
  return tiles.find((t) => Math.abs(x - t.x) <= half && Math.abs(y - t.y) <= half) ?? null;
}
