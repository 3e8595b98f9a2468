// Drawing rules of the level canvas, free of the renderer: zoom steps, entity depth, alpha and
// blend, overlay sampling, the floors table, hide scatter, door orientation, object boxes and
// link state. The canvas component applies them.
import { mulberry32 } from "../game/random";
import { LioType, type LioEntry } from "../formats/lio";
import { DEFAULT_FLOOR, ExtraDataMeaning, type LvlEntity, type LvlLevel, type LvlTile, type SpriteReference } from "../formats/lvl";

export const TILE = 16;
export const CHUNK_TILES = 32;
export const CHUNK_PX = TILE * CHUNK_TILES;
export const MAX_FLOOR_CHUNKS = 150;
export const ENTITY_GRID = 512;
export const VIEW_MARGIN = 300;
export const MAX_FLOORS = 128;
export const ZOOM_FADE = 0.15;
export const ZOOM_STEPS = [0.02, 0.03, 0.04, 0.05, 0.0625, 0.08, 0.1, 0.125, 0.15, 0.1875, 0.25, 0.375, 0.5, 0.75, 1, 1.5, 2, 3, 4, 5, 6, 7, 8];
export const LAYER_NAMES = ["StaticFirst", "StaticSorted", "StaticLast", "DynamicFirst", "DynamicSorted", "DynamicLast"];

export const floorOf = (t: LvlTile) => t.bitsA & 127;
export const physicsOf = (t: LvlTile) => t.bitsC & 31;
export const visionOf = (t: LvlTile) => (t.bitsC >> 5) & 7;

// ---- camera -------------------------------------------------------------------------

export function snapZoom(zoom: number): number {
  let best = ZOOM_STEPS[0];
  for (const step of ZOOM_STEPS) if (Math.abs(step - zoom) < Math.abs(best - zoom)) best = step;
  return best;
}

/** The wheel's next zoom: × 1.3 up or × 0.77 down, snapped to a step (always moving at least one step). */
export function wheelZoom(zoom: number, up: boolean): number {
  const next = snapZoom(zoom * (up ? 1.3 : 0.77));
  if (next !== zoom) return next;
  const i = ZOOM_STEPS.indexOf(zoom);
  return ZOOM_STEPS[Math.max(0, Math.min(ZOOM_STEPS.length - 1, i + (up ? 1 : -1)))] ?? next;
}

/** The camera (world top-left) that keeps the world point under the screen point fixed across a zoom change. */
export function zoomAround(camera: { x: number; y: number }, screen: { x: number; y: number }, from: number, to: number) {
  const wx = camera.x + screen.x / from;
  const wy = camera.y + screen.y / from;
  return { x: wx - screen.x / to, y: wy - screen.y / to };
}

export const easeOutCubic = (t: number) => 1 - Math.pow(1 - Math.min(1, Math.max(0, t)), 3);

// ---- entities -----------------------------------------------------------------------

export const layerOf = (e: Pick<LvlEntity, "sortOrder">) => (e.sortOrder >= 0 && e.sortOrder <= 5 ? e.sortOrder : 0);
const sortedLayer = (layer: number) => layer === 1 || layer === 4;
export const zHeightOf = (e: LvlEntity) => (e.extraDataMeaning === ExtraDataMeaning.ZHeightAdjust ? e.extraData : 0);

export interface EntityLook {
  frameHeight: number;
  ySortAdjust: number;
}

/** Sorted layers sort by the frame's middle, the others by its top. */
export function entityDepth(e: LvlEntity, look: EntityLook): number {
  const z = zHeightOf(e);
  const base = sortedLayer(layerOf(e)) ? e.y + look.frameHeight / 2 : e.y;
  return base + look.ySortAdjust + z + e.x * 0.0001;
}

/** Entity indices in draw order: by layer; by depth inside sorted layers, else by y then x. */
export function drawOrder(entities: readonly LvlEntity[], lookOf: (e: LvlEntity) => EntityLook): number[] {
  const keyed = entities.map((e, i) => ({ i, layer: layerOf(e), depth: entityDepth(e, lookOf(e)), e }));
  keyed.sort((a, b) => {
    if (a.layer !== b.layer) return a.layer - b.layer;
    if (sortedLayer(a.layer)) return a.depth - b.depth;
    return a.e.y - b.e.y || a.e.x - b.e.x;
  });
  return keyed.map((k) => k.i);
}

export const entityZIndex = (counter: number, layer: number, depth: number) => 100 + counter + layer * 100_000_000 + Math.floor(depth * 1000);

const TRANSLUCENCY = [1, 0.5, 0.33, 0.25];
const BLIT = [1, 0.25, 0.33, 0.5, 0.66, 0.75];

export function entityAlpha(transluency: number, blitMode: number, zoom: number): number {
  let alpha = TRANSLUCENCY[transluency] ?? 1;
  if (blitMode >= 1 && blitMode <= 5) alpha = Math.min(alpha, BLIT[blitMode]);
  if (zoom < ZOOM_FADE) alpha *= Math.max(0.3, zoom / ZOOM_FADE);
  return alpha;
}

/** Light sprites (a light band and nothing solid above index 1) are drawn with "screen". */
export const blendOf = (header: { lightCount: number; maxSolidIndex: number }) =>
  header.lightCount > 0 && header.maxSolidIndex <= 1 ? "screen" : "normal";

export function lightPermutationColour(p: number): number {
  if (p >= 24 && p <= 47) return 0xff0000;
  if (p >= 48 && p <= 71) return 0x00ff00;
  if (p >= 72 && p <= 95) return 0x0040ff;
  return 0xffffff;
}

/** The spatial-grid cells a rectangle touches. */
export function gridCells(x0: number, y0: number, x1: number, y1: number, cell = ENTITY_GRID): [number, number][] {
  const out: [number, number][] = [];
  for (let cy = Math.floor(y0 / cell); cy <= Math.floor(y1 / cell); cy++)
    for (let cx = Math.floor(x0 / cell); cx <= Math.floor(x1 / cell); cx++) out.push([cx, cy]);
  return out;
}

// ---- overlays -----------------------------------------------------------------------

const PHYSICS_GROUP_COLOURS: [number, number, string][] = [
  [1, 5, "#FF0000"], [6, 10, "#00FF00"], [11, 15, "#FFFF00"], [16, 20, "#FFA500"], [21, 25, "#800080"], [26, 30, "#FF4444"], [31, 31, "#008080"],
];
export const physicsColour = (v: number) => PHYSICS_GROUP_COLOURS.find(([a, b]) => v >= a && v <= b)?.[2] ?? "#808080";

/**
 * Which tiles get a physics or vision mark: every `step`-th in each direction, or none (0).
 * The zoom step 0.05 itself samples every 8th tile; nothing is drawn once the sampled marks
 * would sit closer than one screen pixel apart.
 */
export function overlayStep(zoom: number): number {
  const step = zoom <= 0.05 ? 8 : zoom < 0.1 ? 4 : zoom < 0.3 ? 2 : 1;
  return step * TILE * zoom < 1 ? 0 : step;
}

/** Marks grow so that a tile stays at least 4 screen pixels. */
export const overlayMarkScale = (zoom: number) => Math.max(1, 4 / (TILE * zoom));

export function visibleTiles(camera: { x: number; y: number }, view: { width: number; height: number }, zoom: number, level: Pick<LvlLevel, "width" | "height">, margin = 1) {
  return {
    x0: Math.max(0, Math.floor(camera.x / TILE) - margin),
    y0: Math.max(0, Math.floor(camera.y / TILE) - margin),
    x1: Math.min(level.width - 1, Math.ceil((camera.x + view.width / zoom) / TILE) + margin),
    y1: Math.min(level.height - 1, Math.ceil((camera.y + view.height / zoom) / TILE) + margin),
  };
}

// ---- floors table -------------------------------------------------------------------

export type FloorAdd = { floors: SpriteReference[]; index: number } | { error: string };

/**
 * Adds a floor reference: an empty table first gets the default floor at 0; up to 128 entries
 * it is appended; a full table reuses the first index no tile refers to.
 */
export function addFloorReference(floors: readonly SpriteReference[], tiles: readonly LvlTile[], ref: SpriteReference): FloorAdd {
  const table = floors.length === 0 ? [{ ...DEFAULT_FLOOR }] : [...floors];
  if (table.length < MAX_FLOORS) {
    table.push(ref);
    return { floors: table, index: table.length - 1 };
  }
  const used = new Uint8Array(MAX_FLOORS);
  for (const t of tiles) used[floorOf(t)] = 1;
  const free = used.findIndex((u, i) => i < table.length && u === 0);
  if (free < 0) return { error: `[LvlPreviewCanvas] All 128 floor indices are in use. Cannot add floor ${ref.fileName}:${ref.id}.` };
  table[free] = ref;
  return { floors: table, index: free };
}

// ---- level objects ------------------------------------------------------------------

export interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** An object's box: its offset ± its width and height (half sizes; 8 when 0). */
export function lioBox(e: LioEntry): Box {
  const hw = e.general.width || 8;
  const hh = e.general.height || 8;
  return { x0: e.general.offsetX - hw, y0: e.general.offsetY - hh, x1: e.general.offsetX + hw, y1: e.general.offsetY + hh };
}

export const MAX_HIDE_COPIES = 50;

/** Where a hide's item copies are drawn: min(quantity, 50) points in its box, off physics tiles when possible. */
export function hideScatter(e: LioEntry, physicsAt: (tx: number, ty: number) => number): { x: number; y: number }[] {
  const count = Math.min(Math.max(0, Number(e.typeData.hideQuantity) || 0), MAX_HIDE_COPIES);
  const box = lioBox(e);
  const random = mulberry32(e.general.id);
  const points: { x: number; y: number }[] = [];
  for (let i = 0; i < count; i++) {
    let p = { x: 0, y: 0 };
    for (let attempt = 0; attempt <= 5; attempt++) {
      p = { x: box.x0 + random() * (box.x1 - box.x0), y: box.y0 + random() * (box.y1 - box.y0) };
      if (physicsAt(Math.floor(p.x / TILE), Math.floor(p.y / TILE)) === 0) break;
    }
    points.push(p);
  }
  return points;
}

export const DOOR_ORIENTATIONS: [label: string, arrow: string, entry: string][] = [
  ["South", "↓", "DoorLckA"], ["Southwest", "↙", "DoorLckB"], ["West", "←", "DoorLckC"], ["Northwest", "↖", "DoorLckD"],
  ["North", "↑", "DoorLckE"], ["Northeast", "↗", "DoorLckF"], ["East", "→", "DoorLckG"], ["Southeast", "↘", "DoorLckH"],
];
const EIGHTH_TO_ORIENTATION = [6, 7, 0, 1, 2, 3, 4, 5];

/** The door orientation of a drag (0 = east in eighths of a turn, clockwise on screen). */
export function dragOrientation(dx: number, dy: number): number {
  const eighth = ((Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) % 8) + 8) % 8;
  return EIGHTH_TO_ORIENTATION[eighth];
}

const warpGroupOf = (e: LioEntry) => Number(e.typeData.warpGroup) || 0;
const destOf = (e: LioEntry) => Number(e.typeData.destinationWarpGroup) || 0;
const doorIdsOf = (e: LioEntry) => (Array.isArray(e.typeData.doorIds) ? (e.typeData.doorIds as number[]).filter((id) => id !== 0) : []);

/** Whether an object's link dot shows linked: portals and warp fields by group, doors and switches by listing. */
export function isLinked(e: LioEntry, all: readonly LioEntry[]): boolean {
  switch (e.general.type) {
    case LioType.Portal:
      return destOf(e) !== 0 && all.some((w) => w.general.type === LioType.WarpField && warpGroupOf(w) === destOf(e));
    case LioType.WarpField:
      return warpGroupOf(e) !== 0 && all.some((p) => p.general.type === LioType.Portal && destOf(p) === warpGroupOf(e));
    case LioType.Door:
      return all.some((s) => s.general.type === LioType.Switch && doorIdsOf(s).includes(e.general.id));
    case LioType.Switch:
      return doorIdsOf(e).some((id) => all.some((d) => d.general.type === LioType.Door && d.general.id === id));
    default:
      return false;
  }
}

export const hasLinkDot = (e: LioEntry) =>
  e.general.type === LioType.Portal || e.general.type === LioType.WarpField || e.general.type === LioType.Door || e.general.type === LioType.Switch;

/** The link lines of the selected objects, each pair once (ids, smaller first). */
export function linkPairs(all: readonly LioEntry[], selectedIds: readonly number[]): [number, number][] {
  const pairs = new Map<string, [number, number]>();
  const add = (a: number, b: number) => {
    if (a === b) return;
    const p: [number, number] = a < b ? [a, b] : [b, a];
    pairs.set(p.join(":"), p);
  };
  const groupOf = (e: LioEntry) => (e.general.type === LioType.Portal ? destOf(e) : e.general.type === LioType.WarpField ? warpGroupOf(e) : 0);
  for (const id of selectedIds) {
    const e = all.find((x) => x.general.id === id);
    if (!e) continue;
    const g = groupOf(e);
    if (g !== 0) for (const o of all) if (groupOf(o) === g && (o.general.type === LioType.Portal || o.general.type === LioType.WarpField)) add(e.general.id, o.general.id);
    if (e.general.type === LioType.Switch) for (const d of doorIdsOf(e)) if (all.some((x) => x.general.id === d && x.general.type === LioType.Door)) add(e.general.id, d);
    if (e.general.type === LioType.Door) for (const s of all) if (s.general.type === LioType.Switch && doorIdsOf(s).includes(e.general.id)) add(e.general.id, s.general.id);
  }
  return [...pairs.values()];
}

/** Graphic look-up key: lower-case archive "::" entry, with "::lp<n>" for a light permutation. */
export const graphicKey = (blobName: string, blobId: string, lightPermutation = 0) =>
  `${blobName.toLowerCase()}::${blobId.toLowerCase()}${lightPermutation ? `::lp${lightPermutation}` : ""}`;

export const graphicZIndex = (x: number, y: number, ySortAdjust: number) => 400_000_000 + Math.floor((y + ySortAdjust + x * 0.5) * 1000);

// ---- floor chunk cache --------------------------------------------------------------

/** Which hidden chunks to destroy so that at most `cap` remain, the least recently seen first. */
export function chunksToEvict(chunks: ReadonlyMap<string, { lastSeen: number; visible: boolean }>, cap = MAX_FLOOR_CHUNKS): string[] {
  const excess = chunks.size - cap;
  if (excess <= 0) return [];
  return [...chunks]
    .filter(([, c]) => !c.visible)
    .sort(([, a], [, b]) => a.lastSeen - b.lastSeen)
    .slice(0, excess)
    .map(([key]) => key);
}
