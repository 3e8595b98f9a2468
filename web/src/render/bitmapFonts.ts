// The game's bitmap fonts: "font1.zpk".."font5.zpk" of the "uiart" archive become glyph atlases
// (white glyphs on transparent), measured and drawn onto 2D canvases and tinted in one pass.
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import { getPlatformAsync } from "../ipc/platform";
import { mapViewerStore } from "../services/mapViewerStore";

export const FONT_COUNT = 5;
export const FONT_SIZE_NUMBERS: Record<string, number> = { small: 1, medium: 2, large: 3, xlarge: 4, giant: 5 };
const ATLAS_MAX_WIDTH = 2048;
const LAST_CHAR = 126;
const NO_COMPRESSION = 0x80;

export interface BitmapGlyph {
  charCode: number;
  width: number;
  height: number;
  xOffset: number;
  yOffset: number;
  xAdvance: number;
  atlasX: number;
  atlasY: number;
}

export interface BitmapFont {
  glyphs: Map<number, BitmapGlyph>;
  lineHeight: number;
  spaceWidth: number;
  atlas: { width: number; height: number; rgba: Uint8ClampedArray };
  /** The atlas as a drawable image, made on first draw. */
  image?: CanvasImageSource;
}

/** Glyphs of characters 32 (95 frames or more) or 33 up to 126, packed side by side with a pixel between. */
export function buildBitmapFont(sprite: ZpkSprite): BitmapFont | null {
  const first = sprite.frames.length >= 95 ? 32 : 33;
  const zeroOpaque = (sprite.header.compressionFlags & NO_COMPRESSION) !== 0;
  const glyphs = new Map<number, BitmapGlyph>();
  const frames: { glyph: BitmapGlyph; pixels: Uint8Array }[] = [];
  let spaceFrameWidth = 0;
  let x = 0;
  let height = 0;
  for (let i = 0; i < sprite.frames.length && first + i <= LAST_CHAR; i++) {
    const frame = sprite.frames[i];
    const charCode = first + i;
    const width = Math.abs(frame.width);
    if (charCode === 32) {
      spaceFrameWidth = width;
      continue;
    }
    if (width === 0 || frame.height === 0) continue;
    if (x + width > ATLAS_MAX_WIDTH) break;
    const glyph = { charCode, width, height: frame.height, xOffset: frame.x, yOffset: frame.y, xAdvance: frame.x + width, atlasX: x, atlasY: 0 };
    glyphs.set(charCode, glyph);
    frames.push({ glyph, pixels: frame.pixels });
    x += width + 1;
    height = Math.max(height, frame.height);
  }
  if (glyphs.size === 0) return null;
  const atlasWidth = Math.min(ATLAS_MAX_WIDTH, x - 1);
  const rgba = new Uint8ClampedArray(atlasWidth * height * 4);
  for (const { glyph, pixels } of frames) {
    for (let row = 0; row < glyph.height; row++) {
      for (let col = 0; col < glyph.width; col++) {
        const index = pixels[row * glyph.width + col] ?? 0;
        if (index === 0 && !zeroOpaque) continue;
        rgba.fill(255, ((row * atlasWidth) + glyph.atlasX + col) * 4, ((row * atlasWidth) + glyph.atlasX + col) * 4 + 4);
      }
    }
  }
  let widthSum = 0;
  for (const g of glyphs.values()) widthSum += g.width;
  const spaceWidth = spaceFrameWidth > 0 ? spaceFrameWidth : Math.round((0.4 * widthSum) / glyphs.size);
  return { glyphs, lineHeight: height, spaceWidth, atlas: { width: atlasWidth, height, rgba } };
}

export function measureBitmapText(text: string, font: BitmapFont): { width: number; height: number } {
  let width = 0;
  let height = font.lineHeight;
  for (const ch of text) {
    const g = ch === " " ? undefined : font.glyphs.get(ch.codePointAt(0)!);
    if (!g) {
      width += font.spaceWidth;
      continue;
    }
    width += g.xAdvance;
    height = Math.max(height, g.height + g.yOffset);
  }
  return { width, height };
}

export type AtlasImageMaker = (atlas: BitmapFont["atlas"]) => CanvasImageSource;

const canvasAtlas: AtlasImageMaker = (atlas) => {
  const canvas = document.createElement("canvas");
  canvas.width = atlas.width;
  canvas.height = atlas.height;
  canvas.getContext("2d")!.putImageData(new ImageData(new Uint8ClampedArray(atlas.rgba), atlas.width, atlas.height), 0, 0);
  return canvas;
};

/** Draws the text and tints the whole canvas with the colour, so a text canvas holds one text. */
export function drawBitmapText(
  ctx: CanvasRenderingContext2D,
  text: string,
  font: BitmapFont,
  colour: string,
  x = 0,
  y = 0,
  makeImage: AtlasImageMaker = canvasAtlas,
): void {
  font.image ??= makeImage(font.atlas);
  ctx.imageSmoothingEnabled = false;
  let pen = x;
  for (const ch of text) {
    const g = ch === " " ? undefined : font.glyphs.get(ch.codePointAt(0)!);
    if (!g) {
      pen += font.spaceWidth;
      continue;
    }
    ctx.drawImage(font.image, g.atlasX, g.atlasY, g.width, g.height, pen + g.xOffset, y + g.yOffset, g.width, g.height);
    pen += g.xAdvance;
  }
  ctx.save();
  ctx.globalCompositeOperation = "source-in";
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  ctx.restore();
}

export interface BitmapFontLoaderDeps {
  /** Archives of the archive index: name and path. */
  indexedArchives(): { name: string; path: string }[];
  /** The index's archive folder, if any. */
  indexFolder(): string | null;
  extractBatch(requests: { blo_path: string; entry_name: string; index: number }[]): Promise<{ index: number; success: boolean; data: Uint8Array | null; error: string | null }[]>;
  parse(bytes: Uint8Array): ZpkSprite;
  warn(text: string, err?: unknown): void;
  log(text: string): void;
}

export function createBitmapFontLoader(deps: BitmapFontLoaderDeps) {
  const fonts = new Map<number, BitmapFont>();
  let ready = false;
  let running: Promise<void> | null = null;
  const waiting = new Set<() => void>();

  function findUiart(folder?: string): string | null {
    const found = deps.indexedArchives().find((a) => a.name.toLowerCase().replace(/\.blo$/, "") === "uiart");
    if (found) return found.path;
    const dir = folder || deps.indexFolder();
    return dir ? `${dir.replace(/[\\/]+$/, "")}\\uiart.blo` : null;
  }

  async function run(folder?: string): Promise<void> {
    const archive = findUiart(folder);
    if (!archive) {
      deps.warn("[BitmapFont] Cannot find uiart.blo \u2014 bitmap fonts unavailable");
      return;
    }
    const names = Array.from({ length: FONT_COUNT }, (_, k) => `font${k + 1}.zpk`);
    let results;
    try {
      results = await deps.extractBatch(names.map((entry_name, index) => ({ blo_path: archive, entry_name, index })));
    } catch (err) {
      deps.warn("[BitmapFont] Failed to extract fonts from uiart.blo:", err);
      return;
    }
    for (const r of results) {
      const name = names[r.index];
      if (!name) continue;
      if (!r.success || !r.data) {
        deps.warn(`[BitmapFont] Failed to extract ${name}:`, r.error);
        continue;
      }
      try {
        const font = buildBitmapFont(deps.parse(r.data));
        if (font) fonts.set(r.index + 1, font);
      } catch (err) {
        deps.warn(`[BitmapFont] Failed to parse ${name}:`, err);
      }
    }
    if (fonts.size === 0) return;
    ready = true;
    deps.log(`[BitmapFont] Loaded ${fonts.size}/${FONT_COUNT} fonts`);
    for (const fn of [...waiting]) fn();
    waiting.clear();
  }

  return {
    loadBitmapFonts(folder?: string): Promise<void> {
      if (ready) return Promise.resolve();
      running ??= run(folder).finally(() => (running = null));
      return running;
    },
    bitmapFontsReady: () => ready,
    onBitmapFontsReady(fn: () => void): () => void {
      if (ready) {
        fn();
        return () => undefined;
      }
      waiting.add(fn);
      return () => void waiting.delete(fn);
    },
    /** Font 1..5 once loaded. */
    font: (n: number): BitmapFont | undefined => fonts.get(n),
  };
}

const pageFonts = createBitmapFontLoader({
  indexedArchives: () => {
    const seen = new Map<string, { name: string; path: string }>();
    for (const e of mapViewerStore.getState().zpkIndex.values()) {
      const name = e.bloPath.split(/[\\/]/).pop() ?? e.bloPath;
      if (!seen.has(e.bloPath)) seen.set(e.bloPath, { name, path: e.bloPath });
    }
    return [...seen.values()];
  },
  indexFolder: () => mapViewerStore.getState().bloDirectory || null,
  extractBatch: async (requests) => (await getPlatformAsync()).extractBloEntriesBatch(requests),
  parse: (bytes) => ZPKParser.parse(bytes),
  warn: (text, err) => (err === undefined ? console.warn(text) : console.warn(text, err)),
  log: (text) => console.log(text),
});

export const loadBitmapFonts = pageFonts.loadBitmapFonts;
export const bitmapFontsReady = pageFonts.bitmapFontsReady;
export const onBitmapFontsReady = pageFonts.onBitmapFontsReady;
export const bitmapFont = pageFonts.font;
