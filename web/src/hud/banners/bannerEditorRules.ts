// The banner editor's picture rules: the grid and its size, painting, the cell size that fits the
// panel, the unsaved mark, the PNG export's pixels and name, and the send's checks.
import { BANNER_HEIGHT, BANNER_WIDTH, type BannerRow } from "./bannerCodec";

export const MAX_BANNER_SIDE = 128;
export const MIN_CELL_PX = 2;
/** Grid lines are drawn from this cell size up. */
export const GRID_LINE_MIN_CELL = 4;

export const emptyPicture = (width = BANNER_WIDTH, height = BANNER_HEIGHT): BannerRow[] =>
  Array.from({ length: height }, () => new Array<string | null>(width).fill(null));

/** The picture at a new size (1..128 each way): kept cells stay, new ones are transparent. */
export function resizePicture(rows: readonly BannerRow[], width: number, height: number): BannerRow[] {
  const w = clampSide(width);
  const h = clampSide(height);
  return Array.from({ length: h }, (_, y) => Array.from({ length: w }, (_, x) => rows[y]?.[x] ?? null));
}

export const clampSide = (n: number) => (Number.isFinite(n) ? Math.max(1, Math.min(MAX_BANNER_SIDE, Math.floor(n))) : 1);

/** One cell painted (a colour) or erased (null); the same picture when nothing changes. */
export function paintCell(rows: BannerRow[], x: number, y: number, colour: string | null): BannerRow[] {
  if (y < 0 || y >= rows.length || x < 0 || x >= (rows[y]?.length ?? 0) || rows[y][x] === colour) return rows;
  return rows.map((row, ry) => (ry === y ? row.map((c, rx) => (rx === x ? colour : c)) : row));
}

/** The largest whole cell size that fits the panel, at least 2 pixels. */
export const cellSizeFor = (panel: { width: number; height: number }, width: number, height: number) =>
  Math.max(MIN_CELL_PX, Math.floor(Math.min(panel.width / Math.max(1, width), panel.height / Math.max(1, height))));

/** Whether the picture differs from the last loaded or saved one. */
export function pictureChanged(a: readonly BannerRow[], b: readonly BannerRow[]): boolean {
  if (a.length !== b.length) return true;
  return a.some((row, y) => row.length !== b[y].length || row.some((c, x) => (c ?? null) !== (b[y][x] ?? null)));
}

/** RGBA bytes of the picture, one pixel per cell (transparent cells clear). */
export function pictureRgba(rows: readonly BannerRow[]): { width: number; height: number; data: Uint8ClampedArray } {
  const height = rows.length;
  const width = rows.reduce((w, r) => Math.max(w, r.length), 0);
  const data = new Uint8ClampedArray(width * height * 4);
  rows.forEach((row, y) =>
    row.forEach((c, x) => {
      if (!c || !/^#[0-9a-fA-F]{6}$/.test(c)) return;
      const v = parseInt(c.slice(1), 16);
      data.set([(v >> 16) & 255, (v >> 8) & 255, v & 255, 255], (y * width + x) * 4);
    }),
  );
  return { width, height, data };
}

export const bannerExportName = (width: number, height: number) => `banner_${width}x${height}.png`;

/** A banner's name from an imported file's name: without folders and extension. */
export const bannerNameOfFile = (fileName: string) => fileName.replace(/^.*[\\/]/, "").replace(/\.[^.]*$/, "") || "banner";

export const IMPORT_EXTENSIONS = /\.(bmp|png|jpe?g)$/i;

/** The send button's outcome when pressed: what to ask, or why not. */
export function sendCheck(selected: { id: number; alias: string } | null): { confirm: string } | { error: string } {
  if (!selected) return { error: "No player ticked" };
  return { confirm: `Send this banner to ${selected.alias}?` };
}
