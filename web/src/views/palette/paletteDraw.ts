// Drawing of the palette editor: the strip of vehicles and the 1024 x 1024 stage, each frame
// recoloured through the team colours and the colour shift.
import type { ZpkSprite } from "../../formats/zpk";
import { paletteBytes, recolorPalette, type HsvPercent, type PaletteRanges } from "../../render/paletteRecolor";
import {
  DIRECTION_NAMES, STAGE_SIZE, directionRow, frameThroughPalette, soloRow, soloScale, stagePlaces, type StageLayout,
} from "../../render/paletteStage";

export interface Look {
  colors: (number | null)[];
  hsv: HsvPercent;
  ranges: PaletteRanges;
}

const canvasCache = new WeakMap<ZpkSprite, Map<string, HTMLCanvasElement>>();

/** Frame `index` of a sprite in a look, as a canvas (kept per sprite and look). */
export function frameCanvas(sprite: ZpkSprite, index: number, look: Look): HTMLCanvasElement {
  const key = `${index}|${look.colors.join(",")}|${look.hsv.hue},${look.hsv.saturation},${look.hsv.value}|${JSON.stringify(look.ranges)}`;
  let perSprite = canvasCache.get(sprite);
  if (!perSprite) canvasCache.set(sprite, (perSprite = new Map()));
  const hit = perSprite.get(key);
  if (hit) return hit;
  const palette = recolorPalette(paletteBytes(sprite.palette), { colors: look.colors, hsv: look.hsv, ranges: look.ranges });
  const img = frameThroughPalette(sprite, index, palette);
  const c = document.createElement("canvas");
  c.width = img.width;
  c.height = img.height;
  c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
  if (perSprite.size > 512) perSprite.clear();
  perSprite.set(key, c);
  return c;
}

export const frameCount = (s: ZpkSprite) => Math.max(1, s.header.columnCount);
export const rowCount = (s: ZpkSprite) => Math.max(1, s.header.rowCount);
export const frameOf = (s: ZpkSprite, row: number, column: number) =>
  Math.min(s.frames.length - 1, (row % rowCount(s)) * frameCount(s) + (column % frameCount(s)));

export interface StageScene {
  layout: StageLayout;
  background: string;
  sprite: ZpkSprite;
  look: Look;
  column: number;
  soloStep: number;
  angles: number;
  dwell: number;
  teamName: string;
  vehicleName: string;
}

function label(ctx: CanvasRenderingContext2D, text: string, x: number, y: number, align: CanvasTextAlign = "center") {
  ctx.fillStyle = "rgba(255, 255, 255, 0.6)";
  ctx.font = "20px monospace";
  ctx.textAlign = align;
  ctx.fillText(text, x, y);
}

function drawCentred(ctx: CanvasRenderingContext2D, frame: HTMLCanvasElement, x: number, y: number, scale: number) {
  ctx.drawImage(frame, Math.round(x - (frame.width * scale) / 2), Math.round(y - (frame.height * scale) / 2), frame.width * scale, frame.height * scale);
}

export function drawStage(ctx: CanvasRenderingContext2D, scene: StageScene): void {
  const { sprite, look } = scene;
  ctx.imageSmoothingEnabled = false;
  ctx.fillStyle = scene.background;
  ctx.fillRect(0, 0, STAGE_SIZE, STAGE_SIZE);
  const w = Math.max(1, sprite.header.width), h = Math.max(1, sprite.header.height);
  const rows = rowCount(sprite);
  if (scene.layout === "solo") {
    const step = Math.floor(scene.soloStep / scene.dwell) % scene.angles;
    const row = soloRow(step, scene.angles, rows);
    drawCentred(ctx, frameCanvas(sprite, frameOf(sprite, row, scene.column), look), STAGE_SIZE / 2, STAGE_SIZE / 2, soloScale(w, h));
    const dir = DIRECTION_NAMES[Math.round((row / rows) * 8) % 8];
    label(ctx, dir, STAGE_SIZE / 2, 40);
    label(ctx, `${row}/${rows} (${scene.angles}a ${scene.dwell}x)`, STAGE_SIZE - 20, 40, "right");
    label(ctx, scene.teamName, STAGE_SIZE / 2, STAGE_SIZE - 24);
    return;
  }
  const { scale, centres } = stagePlaces(scene.layout, w, h);
  centres.forEach(([x, y], k) => {
    drawCentred(ctx, frameCanvas(sprite, frameOf(sprite, directionRow(k, rows), scene.column), look), x, y, scale);
    label(ctx, DIRECTION_NAMES[k], x, y + (h * scale) / 2 + 24);
  });
  label(ctx, scene.teamName, 20, 30, "left");
  label(ctx, scene.vehicleName, STAGE_SIZE - 20, 30, "right");
}

/** The strip: up to 20 sprites side by side at `zoom`, all on the same row and column. */
export function drawStrip(ctx: CanvasRenderingContext2D, sprites: ZpkSprite[], look: Look, row: number, column: number, zoom: number): void {
  ctx.imageSmoothingEnabled = false;
  ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  let x = 8;
  for (const s of sprites) {
    const frame = frameCanvas(s, frameOf(s, row, column), look);
    ctx.drawImage(frame, x, 8, frame.width * zoom, frame.height * zoom);
    x += frame.width * zoom + 8;
  }
}

/** The WebM type the web view records, or null when it has no WebM recorder. */
export function webmRecorderType(): string | null {
  if (typeof MediaRecorder === "undefined") return null;
  if (MediaRecorder.isTypeSupported("video/webm;codecs=vp9")) return "video/webm;codecs=vp9";
  if (MediaRecorder.isTypeSupported("video/webm")) return "video/webm";
  return null;
}

/** Records the canvas for `ms` and resolves with the WebM bytes and the elapsed time. */
export function recordCanvas(canvas: HTMLCanvasElement, ms: number, type: string): Promise<{ bytes: Uint8Array; elapsed: number }> {
  return new Promise((resolve, reject) => {
    const stream = canvas.captureStream(30);
    const recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: 8_000_000 });
    const chunks: Blob[] = [];
    const started = performance.now();
    recorder.ondataavailable = (e) => e.data.size > 0 && chunks.push(e.data);
    recorder.onerror = () => reject(new Error("the recorder failed"));
    recorder.onstop = () => {
      stream.getTracks().forEach((t) => t.stop());
      const elapsed = performance.now() - started;
      // a page too busy to paint can hand the recorder no frame at all: that is no recording
      if (chunks.length === 0) return reject(new Error("the recording captured no frames"));
      void new Blob(chunks, { type: "video/webm" }).arrayBuffer().then((buf) => resolve({ bytes: new Uint8Array(buf), elapsed }), reject);
    };
    recorder.start(200);
    setTimeout(() => recorder.state !== "inactive" && recorder.stop(), ms);
  });
}
