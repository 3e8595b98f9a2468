// Text of the HUD panels: the game's bitmap fonts drawn on a canvas at twice the size, or CSS
// text in a chosen family. An updatable text redraws only when its text, colour, font or scale changes.
import { bitmapFont, bitmapFontsReady, drawBitmapText, measureBitmapText, onBitmapFontsReady, type BitmapFont } from "./bitmapFonts";

export const FONT_FAMILIES: { id: string; label: string; family: string | null }[] = [
  ["default", "Default (Bitmap)", null],
  ["segoe", "Segoe UI", "'Segoe UI', sans-serif"],
  ["consolas", "Consolas", "Consolas, monospace"],
  ["cascadia", "Cascadia Code", "'Cascadia Code', monospace"],
  ["jetbrains", "JetBrains Mono", "'JetBrains Mono', monospace"],
  ["firacode", "Fira Code", "'Fira Code', monospace"],
  ["sourcecodepro", "Source Code Pro", "'Source Code Pro', monospace"],
  ["roboto", "Roboto", "Roboto, sans-serif"],
  ["robotomono", "Roboto Mono", "'Roboto Mono', monospace"],
  ["inter", "Inter", "Inter, sans-serif"],
  ["arial", "Arial", "Arial, sans-serif"],
  ["verdana", "Verdana", "Verdana, sans-serif"],
  ["tahoma", "Tahoma", "Tahoma, sans-serif"],
  ["trebuchet", "Trebuchet MS", "'Trebuchet MS', sans-serif"],
  ["georgia", "Georgia", "Georgia, serif"],
  ["timesnewroman", "Times New Roman", "'Times New Roman', serif"],
  ["couriernew", "Courier New", "'Courier New', monospace"],
  ["lucidaconsole", "Lucida Console", "'Lucida Console', monospace"],
  ["impact", "Impact", "Impact, sans-serif"],
  ["comicsans", "Comic Sans MS", "'Comic Sans MS', cursive"],
  ["palatino", "Palatino Linotype", "'Palatino Linotype', serif"],
  ["garamond", "Garamond", "Garamond, serif"],
  ["bookantiqua", "Book Antiqua", "'Book Antiqua', serif"],
  ["candara", "Candara", "Candara, sans-serif"],
  ["calibri", "Calibri", "Calibri, sans-serif"],
  ["cambria", "Cambria", "Cambria, serif"],
  ["franklingothic", "Franklin Gothic", "'Franklin Gothic Medium', sans-serif"],
  ["system-ui", "System UI", "system-ui"],
].map(([id, label, family]) => ({ id: id!, label: label!, family }));

export type HudArea = "alias" | "bars" | "inventory" | "playerList" | "chat" | "killFeed" | "radar";

export interface HudFontSettings {
  hudFontMode?: unknown;
  hudTextShadow?: unknown;
  [key: string]: unknown;
}

const DEFAULT_CSS_FAMILY = "'Segoe UI', Consolas, monospace";
const CSS_SIZES: Record<number, number> = { 1: 8, 2: 9, 3: 10, 4: 12, 5: 14 };
const SHADOW = "0px 1px 2px rgba(0,0,0,0.8)";

/** The CSS family an area uses: its own family, else the all-areas family; null for bitmap text. */
export function areaFontFamily(settings: HudFontSettings, area: HudArea | undefined): string | null {
  const own = area ? settings[`fontFamily${area[0].toUpperCase()}${area.slice(1)}`] : undefined;
  const id = typeof own === "string" && own !== "default" ? own : settings.fontFamilyAll;
  if (typeof id !== "string" || id === "default") return null;
  return FONT_FAMILIES.find((f) => f.id === id)?.family ?? null;
}

export const cssFontSize = (font: number) => CSS_SIZES[font] ?? 9;
/** Plain monospace while the bitmap fonts load. */
export const placeholderFontSize = (font: number) => (font <= 1 ? 8 : font === 2 ? 9 : font === 3 ? 10 : 12);

export interface HudTextOptions {
  text: string;
  font?: number;
  colour?: string;
  scale?: number;
  shadow?: boolean;
  cssFamily?: string | null;
  area?: HudArea;
  settings?: HudFontSettings;
}

export interface HudTextLook {
  mode: "bitmap" | "css" | "placeholder";
  family: string;
  sizePx: number;
  shadow: string | null;
}

/** How a text shows: bitmap unless CSS mode or an area family applies; plain text until the fonts load. */
export function hudTextLook(o: HudTextOptions, fontsReady: boolean): HudTextLook {
  const settings = o.settings ?? {};
  const font = o.font ?? 1;
  const family = o.cssFamily ?? areaFontFamily(settings, o.area);
  const shadow = o.shadow === false || settings.hudTextShadow === false ? null : SHADOW;
  if (family || settings.hudFontMode === "css") return { mode: "css", family: family ?? DEFAULT_CSS_FAMILY, sizePx: cssFontSize(font), shadow };
  if (!fontsReady) return { mode: "placeholder", family: "monospace", sizePx: placeholderFontSize(font), shadow };
  return { mode: "bitmap", family: "", sizePx: 0, shadow };
}

/** A text element that redraws only on change; `getCanvas` is its canvas in bitmap mode. */
export class HudText {
  readonly element: HTMLElement;
  private canvas: HTMLCanvasElement | null = null;
  private drawn = "";
  private unsubscribe: () => void = () => undefined;

  constructor(private options: HudTextOptions, private readonly fonts: { ready(): boolean; font(n: number): BitmapFont | undefined; onReady(fn: () => void): () => void } = {
    ready: bitmapFontsReady, font: bitmapFont, onReady: onBitmapFontsReady,
  }) {
    this.element = document.createElement("span");
    this.element.style.display = "inline-block";
    this.redraw();
    if (!this.fonts.ready()) this.unsubscribe = this.fonts.onReady(() => this.redraw());
  }

  setText(text: string): void {
    this.options = { ...this.options, text };
    this.redraw();
  }

  setColor(colour: string): void {
    this.options = { ...this.options, colour };
    this.redraw();
  }

  getCanvas(): HTMLCanvasElement | null {
    return this.canvas;
  }

  dispose(): void {
    this.unsubscribe();
  }

  private redraw(): void {
    const o = this.options;
    const look = hudTextLook(o, this.fonts.ready());
    const key = JSON.stringify([o.text, o.colour, o.font, o.scale, look]);
    if (key === this.drawn) return;
    this.drawn = key;
    const colour = o.colour ?? "#ffffff";
    const el = this.element;
    el.style.textShadow = look.shadow ?? "none";
    el.style.filter = "";
    if (look.mode !== "bitmap") {
      this.canvas = null;
      el.replaceChildren(o.text);
      el.style.fontFamily = look.family;
      el.style.fontSize = `${look.sizePx}px`;
      el.style.color = colour;
      return;
    }
    const font = this.fonts.font(o.font ?? 1) ?? this.fonts.font(1)!;
    const size = measureBitmapText(o.text, font);
    const scale = o.scale ?? 1;
    const canvas = this.canvas ?? document.createElement("canvas");
    canvas.width = Math.max(1, size.width * 2);
    canvas.height = Math.max(1, size.height * 2);
    canvas.style.width = `${size.width * scale}px`;
    canvas.style.height = `${size.height * scale}px`;
    canvas.style.imageRendering = "pixelated";
    const ctx = canvas.getContext("2d");
    if (ctx) {
      ctx.setTransform(2, 0, 0, 2, 0, 0);
      drawBitmapText(ctx, o.text, font, colour);
    }
    if (look.shadow) el.style.filter = "drop-shadow(0px 1px 1px rgba(0,0,0,0.8))";
    if (this.canvas !== canvas) el.replaceChildren(canvas);
    this.canvas = canvas;
  }
}
