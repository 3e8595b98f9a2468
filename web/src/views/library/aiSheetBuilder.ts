// Building the AI reference sheets on a canvas in the page and handing them to the Sprite
// Upscaler: the combined context sheet, the frame reference sheet, the custom sheet of picked
// frames and the vehicle sheet.

import { ZPKParser, type ZpkSprite } from "../../formats/zpk";
import { desktopBackend } from "../../ipc/desktopBackend";
import { extractBloEntryChecked } from "../../services/fileAccess";
import { appStore } from "../../stores/appStore";
import { aiGeneratorStore, type VehicleSheetConfig } from "../ai-generator/aiGeneratorStore";
import {
  customGrid,
  frameSheetLayout,
  packLayout,
  SHEET_BACKGROUND,
  sheetAspect,
  siblingEntries,
  vehicleSheetPrompt,
  vehicleSheetRows,
  type PickedFrame,
} from "./aiSheets";

export interface SheetResult {
  dataUrl: string;
  width: number;
  height: number;
  spriteCount: number;
  sourceMode: "frames" | "siblings" | "custom-frames" | "vehicle-sprite-sheet";
}

function frameCanvas(sprite: ZpkSprite, index: number): HTMLCanvasElement | null {
  try {
    const img = ZPKParser.renderFrameToImageData(sprite, index);
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    c.getContext("2d")!.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
    return c;
  } catch (err) {
    console.warn("[AISheets] frame skipped:", index, err);
    return null;
  }
}

function sheetCanvas(width: number, height: number) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  ctx.imageSmoothingEnabled = false;
  ctx.fillStyle = SHEET_BACKGROUND;
  ctx.fillRect(0, 0, width, height);
  return { canvas, ctx };
}

/** Shows a step's text; a returned promise settles once the page has had a turn to show it. */
export type SheetProgress = (text: string) => void | Promise<void>;

/** A progress line that lets the page show each text before the next synchronous drawing step. */
export const visibleProgress =
  (show: (text: string) => void): SheetProgress =>
  (text) => {
    show(text);
    // About one display frame, so the text is committed and painted before the page blocks again.
    return new Promise((resolve) => setTimeout(resolve, 16));
  };

const drawable = (frames: Array<HTMLCanvasElement | null>) => frames.filter((f): f is HTMLCanvasElement => !!f);

/** The target frame on the left, the first 25 frames in a grid on the right, the target framed in red. */
export function combinedContextSheet(sprite: ZpkSprite, target: number): SheetResult | null {
  const frames = Array.from({ length: Math.min(25, sprite.frames.length) }, (_, i) => frameCanvas(sprite, i));
  return combinedSheetOf(frames, frameCanvas(sprite, target), target, "frames");
}

function combinedSheetOf(
  frames: Array<HTMLCanvasElement | null>,
  targetCanvas: HTMLCanvasElement | null,
  target: number,
  sourceMode: SheetResult["sourceMode"],
): SheetResult | null {
  const drawn = drawable(frames);
  if (drawn.length < 2) return null;
  const { canvas, ctx } = sheetCanvas(1024, 1024);
  const left = 409, gap = 61, margin = 20;
  targetCanvas ??= drawn[0];
  const ts = Math.max(1, 0.9 * Math.min((left - 40) / targetCanvas.width, (1024 - 40) / targetCanvas.height));
  const tw = targetCanvas.width * ts, th = targetCanvas.height * ts;
  const tx = margin + (left - 2 * margin - tw) / 2, ty = margin + (1024 - 2 * margin - th) / 2;
  ctx.drawImage(targetCanvas, tx, ty, tw, th);
  const areaX = left + gap, areaW = 1024 - left - gap - margin, areaH = 1024 - 40;
  const n = frames.length;
  const cols = Math.ceil(Math.sqrt(n)), rows = Math.ceil(n / cols);
  const maxW = Math.max(...drawn.map((f) => f.width)), maxH = Math.max(...drawn.map((f) => f.height));
  const fitting = Math.min((areaW - (cols - 1) * 6) / cols / maxW, (areaH - (rows - 1) * 6) / rows / maxH);
  let scale = Math.max(1, Math.floor(0.85 * fitting));
  const fits = (s: number) => cols * maxW * s + (cols - 1) * 6 <= areaW && rows * maxH * s + (rows - 1) * 6 <= areaH;
  while (scale > 1 && !fits(scale)) scale--;
  if (!fits(scale)) console.warn("[AISheets] grid does not fit at scale 1");
  const cellW = maxW * scale, cellH = maxH * scale;
  frames.forEach((f, i) => {
    if (!f) return;
    const cx = areaX + (i % cols) * (cellW + 6), cy = margin + Math.floor(i / cols) * (cellH + 6);
    const x = cx + (cellW - f.width * scale) / 2, y = cy + (cellH - f.height * scale) / 2;
    ctx.drawImage(f, x, y, f.width * scale, f.height * scale);
    if (i !== target) return;
    ctx.strokeStyle = "#ff0000";
    ctx.lineWidth = 4;
    ctx.strokeRect(x - 5, y - 5, f.width * scale + 10, f.height * scale + 10);
    ctx.strokeStyle = "#ff3333";
    ctx.lineWidth = 2;
    const sx = x - 8, sy = y + (f.height * scale) / 2, ex = tx + tw + 15, ey = ty + th / 2;
    ctx.beginPath();
    ctx.moveTo(sx, sy);
    ctx.quadraticCurveTo((sx + ex) / 2, Math.min(sy, ey) - 60, ex, ey);
    ctx.stroke();
    ctx.fillStyle = "#ff3333";
    ctx.beginPath();
    ctx.moveTo(ex, ey);
    ctx.lineTo(ex + 10, ey - 6);
    ctx.lineTo(ex + 10, ey + 6);
    ctx.fill();
  });
  return { dataUrl: canvas.toDataURL("image/png"), width: 1024, height: 1024, spriteCount: n, sourceMode };
}

/** The current frame first, then the first frames of up to 19 other sprites of the archive. */
export async function siblingContextSheet(
  bloPath: string,
  entryName: string,
  sprite: ZpkSprite,
  frameIndex: number,
  progress: SheetProgress = () => {},
): Promise<SheetResult | null> {
  await progress("Loading sibling sprites...");
  const [listing] = await desktopBackend.readAllBloContents([bloPath]);
  const siblings = siblingEntries((listing?.entries ?? []).map((e) => e.name), entryName);
  await progress(`Loading ${siblings.length + 1} sprites in parallel...`);
  const loaded = await Promise.all(
    siblings.map(async (name) => {
      try {
        return frameCanvas(ZPKParser.parse(await extractBloEntryChecked(bloPath, name)), 0);
      } catch (err) {
        console.warn("[AISheets] sibling skipped:", name, err);
        return null;
      }
    }),
  );
  await progress("Creating combined context image...");
  const current = frameCanvas(sprite, frameIndex);
  return combinedSheetOf([current, ...loaded], current, 0, "siblings");
}

/** The combined context sheet the preferred context mode asks for: the sprite's own frames, or its siblings. */
export async function buildCombinedSheet(
  bloPath: string,
  entryName: string,
  sprite: ZpkSprite,
  frameIndex: number,
  progress: SheetProgress = () => {},
): Promise<SheetResult | null> {
  await progress("Creating combined context sheet...");
  const mode = aiGeneratorStore.getState().preferredContextMode;
  if (sprite.frames.length > 1 && mode !== "siblings") return combinedContextSheet(sprite, frameIndex);
  return siblingContextSheet(bloPath, entryName, sprite, frameIndex, progress);
}



/** The vehicle sheet: the chosen rows of a sprite laid out as columns x sampled rows. */
export function vehicleSheet(sprite: ZpkSprite, columns: number, totalRows: number, sampleRows: number): { sheet: SheetResult; config: VehicleSheetConfig } {
  const rows = vehicleSheetRows(totalRows, sampleRows);
  const cells: Array<HTMLCanvasElement | null> = [];
  for (const row of rows) for (let c = 0; c < columns; c++) cells.push(row * columns + c < sprite.frames.length ? frameCanvas(sprite, row * columns + c) : null);
  const present = cells.filter((f): f is HTMLCanvasElement => !!f);
  const maxW = Math.max(1, ...present.map((f) => f.width)), maxH = Math.max(1, ...present.map((f) => f.height));
  const { canvas, ctx } = sheetCanvas(1024, 1024);
  const usableW = 1024 - 2 * (columns + 1), usableH = 1024 - 2 * (rows.length + 1);
  const scale = Math.max(1, Math.floor(Math.min(usableW / columns / maxW, usableH / rows.length / maxH)));
  const cellW = maxW * scale, cellH = maxH * scale;
  const gridW = columns * cellW + (columns - 1) * 2, gridH = rows.length * cellH + (rows.length - 1) * 2;
  const ox = Math.max(2, (1024 - gridW) / 2), oy = Math.max(2, (1024 - gridH) / 2);
  cells.forEach((f, i) => {
    const cx = ox + (i % columns) * (cellW + 2), cy = oy + Math.floor(i / columns) * (cellH + 2);
    if (f) ctx.drawImage(f, cx + (cellW - f.width * scale) / 2, cy + (cellH - f.height * scale) / 2, f.width * scale, f.height * scale);
  });
  ctx.strokeStyle = "rgba(0, 255, 255, 0.15)";
  ctx.lineWidth = 1;
  for (let c = 1; c < columns; c++) ctx.strokeRect(ox + c * (cellW + 2) - 1, oy, 0, gridH);
  for (let r = 1; r < rows.length; r++) ctx.strokeRect(ox, oy + r * (cellH + 2) - 1, gridW, 0);
  return {
    sheet: { dataUrl: canvas.toDataURL("image/png"), width: 1024, height: 1024, spriteCount: present.length, sourceMode: "vehicle-sprite-sheet" },
    config: { originalColumns: columns, originalRows: totalRows, sampledColumns: columns, sampledRows: rows.length, sampledRowIndices: rows, angleStep: 360 / sampleRows },
  };
}

const upscalePrompt = (entry: string) =>
  `Preserve exact same aspect ratio, perspective, etc. of the orthographic top down ${entry.replace(/\.zpk$/i, "") || "sprite"}`;

const frameImage = (bloPath: string, entryName: string, sprite: ZpkSprite, frameIndex: number, frame: HTMLCanvasElement) => ({
  url: frame.toDataURL("image/png"), name: entryName || "ZPK Sprite", width: frame.width, height: frame.height,
  sourceBloPath: bloPath, sourceZpkName: entryName.replace(/\.zpk$/i, ""), sourceFrameIndex: frameIndex, sourceTotalFrames: sprite.frames.length,
});

/** "🤖 Send to AI Upscaler": the shown frame as the main image and the context sheet beside it. */
export async function sendToUpscaler(
  bloPath: string,
  entryName: string,
  sprite: ZpkSprite,
  frameIndex: number,
  progress: SheetProgress = () => {},
): Promise<void> {
  try {
    await progress("Preparing...");
    const frame = frameCanvas(sprite, frameIndex);
    if (!frame) throw new Error(`Frame ${frameIndex} cannot be drawn`);
    const sheet = await buildCombinedSheet(bloPath, entryName, sprite, frameIndex, progress);
    const ai = aiGeneratorStore.getState();
    ai.setContextSheet(
      sheet && {
        url: sheet.dataUrl, sourceBloPaths: bloPath, spriteCount: sheet.spriteCount, width: sheet.width, height: sheet.height,
        sourceMode: sheet.sourceMode, sourceZpkName: entryName, sourceFrameIndex: frameIndex,
      },
    );
    ai.setInputImage(frameImage(bloPath, entryName, sprite, frameIndex, frame));
    ai.setPrompt(upscalePrompt(entryName));
    ai.setSelectedStyle("upscale-raytraced");
    appStore.getState().setActiveView("ai-generator");
  } catch (err) {
    console.error("Failed to send to AI Generator:", err);
  } finally {
    void progress("");
  }
}

/** "🚗 Vehicle Sheet". */
export function sendVehicleSheet(bloPath: string, entryName: string, sprite: ZpkSprite, columns: number, totalRows: number, sampleRows: number): void {
  try {
    const { sheet, config } = vehicleSheet(sprite, columns, totalRows, sampleRows);
    const ai = aiGeneratorStore.getState();
    ai.setContextSheet({
      url: sheet.dataUrl, sourceBloPaths: bloPath, spriteCount: sheet.spriteCount, width: sheet.width, height: sheet.height,
      sourceMode: sheet.sourceMode, sourceZpkName: entryName, sourceFrameIndex: 0, vehicleSheetConfig: config,
    });
    ai.setInputImage(null);
    ai.setPrompt(vehicleSheetPrompt(columns, sampleRows));
    ai.setSelectedStyle("upscale-raytraced");
    appStore.getState().setActiveView("ai-generator");
  } catch (err) {
    console.error("Failed to create vehicle sprite sheet:", err);
  }
}

export { sheetAspect };

/** Frames in a grid of c x r on the aspect canvas, row by row. */
function gridSheetOf(frames: Array<HTMLCanvasElement | null>, columns: number, rows: number, sourceMode: SheetResult["sourceMode"]): SheetResult | null {
  const drawn = drawable(frames);
  if (!drawn.length) return null;
  const layout = frameSheetLayout(columns, rows, Math.max(...drawn.map((f) => f.width)), Math.max(...drawn.map((f) => f.height)));
  const { canvas, ctx } = sheetCanvas(layout.width, layout.height);
  drawn.slice(0, columns * rows).forEach((f, i) => {
    const cx = 4 + (i % columns) * (layout.cellWidth + 4), cy = 4 + Math.floor(i / columns) * (layout.cellHeight + 4);
    const w = f.width * layout.scale, h = f.height * layout.scale;
    ctx.drawImage(f, cx + (layout.cellWidth - w) / 2, cy + (layout.cellHeight - h) / 2, w, h);
  });
  return { dataUrl: canvas.toDataURL("image/png"), width: layout.width, height: layout.height, spriteCount: Math.min(drawn.length, columns * rows), sourceMode };
}

/** The first c x r frames in a grid on the aspect canvas. */
export function frameReferenceSheet(sprite: ZpkSprite, columns: number, rows: number): SheetResult | null {
  const frames = Array.from({ length: Math.min(sprite.frames.length, columns * rows) }, (_, i) => frameCanvas(sprite, i));
  return gridSheetOf(frames, columns, rows, "frames");
}

/** Picked frames shelved on a 1024 square at the largest scale that fits. */
function packSheetOf(frames: HTMLCanvasElement[]): SheetResult | null {
  if (!frames.length) return null;
  const { placements } = packLayout(frames);
  const { canvas, ctx } = sheetCanvas(1024, 1024);
  for (const p of placements) ctx.drawImage(frames[p.index], p.x, p.y, p.width, p.height);
  return { dataUrl: canvas.toDataURL("image/png"), width: 1024, height: 1024, spriteCount: frames.length, sourceMode: "custom-frames" };
}

export type SpriteLoader = (bloPath: string, zpkName: string) => Promise<ZpkSprite>;

export const loadArchiveSprite: SpriteLoader = async (bloPath, zpkName) => ZPKParser.parse(await extractBloEntryChecked(bloPath, zpkName));

export interface CustomSheetLayout {
  layout: "pack" | "grid";
  autoGrid: boolean;
  columns: number;
  rows: number;
}

/** The custom picker's sheet: the picked frames, loaded in parallel (failures left out), packed or in a grid. */
export async function customFrameSheet(
  picks: PickedFrame[],
  options: CustomSheetLayout,
  load: SpriteLoader = loadArchiveSprite,
  progress: SheetProgress = () => {},
): Promise<SheetResult | null> {
  if (!picks.length) return null;
  await progress(`Loading ${picks.length} frames in parallel...`);
  const sprites = new Map<string, Promise<ZpkSprite | null>>();
  const spriteOf = (p: PickedFrame) => {
    const key = `${p.bloPath}\u0000${p.zpkName}`;
    if (!sprites.has(key))
      sprites.set(key, load(p.bloPath, p.zpkName).catch((err) => (console.warn("[AISheets] sprite skipped:", p.zpkName, err), null)));
    return sprites.get(key)!;
  };
  const frames = await Promise.all(
    picks.map(async (p) => {
      const sprite = await spriteOf(p);
      return sprite && p.frameIndex < sprite.frames.length ? frameCanvas(sprite, p.frameIndex) : null;
    }),
  );
  await progress("Creating custom frame reference sheet...");
  const drawn = drawable(frames);
  if (options.layout === "pack") return packSheetOf(drawn);
  const grid = customGrid(drawn.length, options.autoGrid, options.columns, options.rows);
  return gridSheetOf(drawn, grid.columns, grid.rows, "custom-frames");
}

/** The sheet dialog's "Send to AI Upscaler": the sheet as context beside the shown frame, or as the main image. */
export function sendSheet(bloPath: string, entryName: string, sprite: ZpkSprite, frameIndex: number, sheet: SheetResult, asMainImage: boolean): void {
  try {
    const ai = aiGeneratorStore.getState();
    if (asMainImage) {
      ai.setInputImage({ url: sheet.dataUrl, name: entryName || "Context Sheet", width: sheet.width, height: sheet.height });
      ai.setContextSheet(null);
    } else {
      const frame = frameCanvas(sprite, frameIndex);
      ai.setContextSheet({
        url: sheet.dataUrl, sourceBloPaths: bloPath, spriteCount: sheet.spriteCount, width: sheet.width, height: sheet.height,
        sourceMode: sheet.sourceMode, sourceZpkName: entryName, sourceFrameIndex: frameIndex,
      });
      if (frame) ai.setInputImage(frameImage(bloPath, entryName, sprite, frameIndex, frame));
    }
    ai.setPrompt(upscalePrompt(entryName));
    ai.setSelectedStyle("upscale-raytraced");
    appStore.getState().setActiveView("ai-generator");
  } catch (err) {
    console.error("Failed to send to AI Generator:", err);
  }
}

/** Each frame of a sprite as a PNG data URL for the picker's thumbnails (null where it cannot be drawn). */
export function frameThumbnails(sprite: ZpkSprite): Array<string | null> {
  return sprite.frames.map((_, i) => frameCanvas(sprite, i)?.toDataURL("image/png") ?? null);
}
