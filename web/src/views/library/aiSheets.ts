// Layout rules of the AI reference sheets and the upscaled sprite-sheet grid.

export const SHEET_BACKGROUND = "#0a0a0f";

const ASPECTS: Array<{ ratio: number; width: number; height: number }> = [
  { ratio: 9 / 16, width: 1024, height: Math.round((1024 * 16) / 9) },
  { ratio: 2 / 3, width: 1024, height: 1536 },
  { ratio: 1, width: 1024, height: 1024 },
  { ratio: 3 / 2, width: 1536, height: 1024 },
  { ratio: 16 / 9, width: Math.round((1024 * 16) / 9), height: 1024 },
];

/** The canvas for a grid of c x r: the listed ratio nearest to c / r (first wins on a tie). */
export function sheetAspect(columns: number, rows: number): { width: number; height: number } {
  const target = columns / Math.max(1, rows);
  let best = ASPECTS[0];
  for (const a of ASPECTS) if (Math.abs(a.ratio - target) < Math.abs(best.ratio - target)) best = a;
  return { width: best.width, height: best.height };
}

/** The rows of a vehicle sheet: all when sampling asks for as many or more, else evenly spaced. */
export function vehicleSheetRows(totalRows: number, sampleRows: number): number[] {
  if (sampleRows >= totalRows) return Array.from({ length: totalRows }, (_, i) => i);
  return Array.from({ length: sampleRows }, (_, i) => Math.floor((i * totalRows) / sampleRows));
}

export function vehicleSheetPrompt(columns: number, sampleRows: number): string {
  const angleStep = 360 / sampleRows;
  return `Upscale this ${columns}×${sampleRows} sprite sheet. Each column is an animation frame, each row is a facing direction (${sampleRows} angles, ${angleStep}° apart). Maintain exact grid alignment and preserve all animation frames and angles.`;
}

/** Initial vehicle-sheet inputs for a sprite of the given columns and rows. */
export function vehicleSheetDefaults(columns: number, rows: number): { columns: number; totalRows: number; sampleRows: number } {
  return {
    columns: columns > 1 ? columns : 12,
    totalRows: rows > 1 ? rows : 64,
    sampleRows: rows > 1 ? Math.max(4, Math.min(16, Math.ceil(rows / 8))) : 8,
  };
}

export interface SheetGrid {
  columns: number;
  rows: number;
  spacing: number;
  gridStartX: number;
  gridStartY: number;
  scaledSpriteWidth?: number | null;
  scaledSpriteHeight?: number | null;
}

/** Cell size of an upscaled sheet: from the aspect canvas when the image matches it, else from the image. */
export function sheetCellSize(imageWidth: number, imageHeight: number, grid: SheetGrid): { width: number; height: number } {
  if (grid.scaledSpriteWidth && grid.scaledSpriteHeight) return { width: grid.scaledSpriteWidth, height: grid.scaledSpriteHeight };
  const cell = (side: number, count: number) => (side - grid.spacing - count * grid.spacing) / count;
  const fromImage = { width: cell(imageWidth, grid.columns), height: cell(imageHeight, grid.rows) };
  const canvas = sheetAspect(grid.columns, grid.rows);
  if (Math.abs(canvas.width - imageWidth) > 10 || Math.abs(canvas.height - imageHeight) > 10) return fromImage;
  const fromCanvas = { width: cell(canvas.width, grid.columns), height: cell(canvas.height, grid.rows) };
  const fits =
    grid.gridStartX + grid.columns * (fromCanvas.width + grid.spacing) - grid.spacing <= imageWidth &&
    grid.gridStartY + grid.rows * (fromCanvas.height + grid.spacing) - grid.spacing <= imageHeight;
  return fits ? fromCanvas : fromImage;
}

export function sheetCellOrigin(index: number, grid: SheetGrid, cell: { width: number; height: number }): { x: number; y: number } {
  const row = Math.floor(index / grid.columns);
  const column = index % grid.columns;
  return { x: grid.gridStartX + column * (cell.width + grid.spacing), y: grid.gridStartY + row * (cell.height + grid.spacing) };
}

/** "upscaled folder / category / archive / sprite_nn.png" for a frame cut from a sheet at `relativePath`. */
export function sheetFrameSavePath(folder: string, category: string, relativePath: string, index: number): string | null {
  const parts = relativePath.split(/[\\/]/).filter(Boolean);
  const file = parts[parts.length - 1] ?? "";
  const sprite = file.replace(/\.[^.]*$/, "");
  const archive = parts.length > 1 ? parts[0] : null;
  const bad = (s: string) => !s || s === "." || s.includes("..") || s.includes("\0");
  if (bad(sprite) || (archive !== null && bad(archive)) || bad(category)) return null;
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  const segments = [folder.replace(/[\\/]+$/, ""), category, ...(archive ? [archive] : []), `${sprite}_${String(index + 1).padStart(2, "0")}.png`];
  return segments.join(sep);
}

/** The other sprites of an archive that a sibling sheet shows beside the current one: at most 19. */
export function siblingEntries(entries: string[], current: string, max = 19): string[] {
  return entries.filter((name) => /\.zpk$/i.test(name) && name !== current).slice(0, max);
}

/** Layout of a frame reference sheet of c x r frames whose largest frame is maxW x maxH. */
export function frameSheetLayout(columns: number, rows: number, maxW: number, maxH: number) {
  const canvas = sheetAspect(columns, rows);
  let scale = Math.min((canvas.width - (columns + 1) * 4) / (columns * maxW), (canvas.height - (rows + 1) * 4) / (rows * maxH));
  if (scale >= 1) scale = Math.floor(scale);
  return { ...canvas, scale, cellWidth: Math.floor(maxW * scale), cellHeight: Math.floor(maxH * scale) };
}

export function defaultFrameGrid(frames: number): { columns: number; rows: number } {
  const columns = Math.max(1, Math.ceil(Math.sqrt(frames)));
  return { columns, rows: Math.max(1, Math.ceil(frames / columns)) };
}

export interface Size {
  width: number;
  height: number;
}

export interface Placement {
  index: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

const packedSize = (s: Size, scale: number) => ({ width: Math.max(1, Math.floor(s.width * scale)), height: Math.max(1, Math.floor(s.height * scale)) });

/** Shelf placement at one scale, tallest first; null when the shelves run past the bottom. */
function shelves(sizes: Size[], order: number[], scale: number, side: number, spacing: number, bottom = side): Placement[] | null {
  const placed: Placement[] = [];
  let x = spacing, y = spacing, shelf = 0;
  for (const index of order) {
    const { width, height } = packedSize(sizes[index], scale);
    if (x > spacing && x + width > side - spacing) {
      y += shelf + spacing;
      x = spacing;
      shelf = 0;
    }
    if (x + width > side - spacing || y + height > bottom - spacing) return null;
    placed.push({ index, x, y, width, height });
    x += width + spacing;
    shelf = Math.max(shelf, height);
  }
  return placed;
}

/**
 * The "Pack (max res)" layout of a custom sheet: frames on shelves of a square canvas, at the
 * largest scale between 0.1 and 20 that fits (bisection, at most 28 steps, to within 0.01).
 */
export function packLayout(sizes: Size[], side = 1024, spacing = 4): { scale: number; placements: Placement[] } {
  const order = sizes.map((_, i) => i).sort((a, b) => sizes[b].height - sizes[a].height);
  let lo = 0.1, hi = 20;
  for (let step = 0; step < 28 && hi - lo >= 0.01; step++) {
    const mid = (lo + hi) / 2;
    if (shelves(sizes, order, mid, side, spacing)) lo = mid;
    else hi = mid;
  }
  if (shelves(sizes, order, hi, side, spacing)) lo = hi;
  // Too many frames to fit even at the smallest scale: they are drawn there anyway.
  const placements = shelves(sizes, order, lo, side, spacing) ?? shelves(sizes, order, lo, side, spacing, Infinity) ?? [];
  return { scale: lo, placements };
}

/** Grid of a custom sheet: the automatic grid, or the columns and rows given. */
export function customGrid(count: number, auto: boolean, columns: number, rows: number): { columns: number; rows: number } {
  if (auto) return defaultFrameGrid(count);
  return { columns: Math.max(1, Math.floor(columns) || 1), rows: Math.max(1, Math.floor(rows) || 1) };
}

export interface PickedFrame {
  bloPath: string;
  zpkName: string;
  frameIndex: number;
}

const samePick = (a: PickedFrame, b: PickedFrame) => a.bloPath === b.bloPath && a.zpkName === b.zpkName && a.frameIndex === b.frameIndex;
const sameSprite = (a: PickedFrame, b: PickedFrame) => a.bloPath === b.bloPath && a.zpkName === b.zpkName;

/**
 * A click on a frame thumbnail: toggles the frame; with Shift after a click on the same sprite,
 * adds every frame between the two (inclusive) that is not picked yet.
 */
export function pickClick(picks: PickedFrame[], frame: PickedFrame, anchor: PickedFrame | null, shift: boolean): PickedFrame[] {
  if (shift && anchor && sameSprite(anchor, frame)) {
    const from = Math.min(anchor.frameIndex, frame.frameIndex), to = Math.max(anchor.frameIndex, frame.frameIndex);
    const range = Array.from({ length: to - from + 1 }, (_, i) => ({ ...frame, frameIndex: from + i }));
    return [...picks, ...range.filter((r) => !picks.some((p) => samePick(p, r)))];
  }
  return picks.some((p) => samePick(p, frame)) ? picks.filter((p) => !samePick(p, frame)) : [...picks, frame];
}

/** "Select all": every frame of one sprite, after the picks already made. */
export function pickAllFrames(picks: PickedFrame[], bloPath: string, zpkName: string, frameCount: number): PickedFrame[] {
  const all = Array.from({ length: frameCount }, (_, frameIndex) => ({ bloPath, zpkName, frameIndex }));
  return [...picks, ...all.filter((r) => !picks.some((p) => samePick(p, r)))];
}

/** "Deselect": drops the picks of one sprite. */
export function dropSpritePicks(picks: PickedFrame[], bloPath: string, zpkName: string): PickedFrame[] {
  return picks.filter((p) => !(p.bloPath === bloPath && p.zpkName === zpkName));
}
