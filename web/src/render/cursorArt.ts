// The play cursor's pictures: our own built-in classic and modern sets, drawn on canvases, and the
// frames of the game's cursor sprite, cropped per shape and scaled.
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import { SPRITE_HOT_SPOT, SPRITE_SHAPE_FRAMES, unionBox, type CursorShape } from "./playCursorRules";

export interface CursorArt {
  frames: HTMLCanvasElement[];
  hotX: number;
  hotY: number;
  smooth: boolean;
}

export type CursorArtSet = Record<CursorShape, CursorArt>;

type Draw = (ctx: CanvasRenderingContext2D, frame: number) => void;

function drawn(size: number, count: number, draw: Draw): HTMLCanvasElement[] {
  return Array.from({ length: count }, (_, frame) => {
    const canvas = document.createElement("canvas");
    canvas.width = size;
    canvas.height = size;
    const ctx = canvas.getContext("2d");
    if (ctx) draw(ctx, frame);
    return canvas;
  });
}

function polygon(ctx: CanvasRenderingContext2D, points: number[][], fill: string, stroke: string, width: number): void {
  ctx.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.lineWidth = width;
  ctx.strokeStyle = stroke;
  ctx.stroke();
}

const ARROW = [[0, 0], [0, 13], [3.5, 10], [6, 15], [8, 14], [5.5, 9.5], [10, 9.5]];
const DOUBLE_NS = [[4, 0], [8, 4], [5, 4], [5, 26], [8, 26], [4, 30], [0, 26], [3, 26], [3, 4], [0, 4]];

function scaled(points: number[][], s: number, dx = 0, dy = 0): number[][] {
  return points.map(([x, y]) => [x * s + dx, y * s + dy]);
}

function turned(points: number[][]): number[][] {
  return points.map(([x, y]) => [y, x]);
}

/** The classic set: two frames a shape, a pale glint that alternates. */
export function classicCursorArt(): CursorArtSet {
  const tone = (frame: number) => (frame === 0 ? "#f2f2f2" : "#c8d8ff");
  return {
    arrow: { frames: drawn(16, 2, (ctx, f) => polygon(ctx, ARROW, tone(f), "#000000", 1)), hotX: 0, hotY: 0, smooth: false },
    ns: { frames: drawn(32, 2, (ctx, f) => polygon(ctx, scaled(DOUBLE_NS, 1, 0.5, 0.5), tone(f), "#000000", 1)), hotX: 4, hotY: 15, smooth: false },
    ew: { frames: drawn(32, 2, (ctx, f) => polygon(ctx, turned(scaled(DOUBLE_NS, 1, 0.5, 0.5)), tone(f), "#000000", 1)), hotX: 15, hotY: 4, smooth: false },
  };
}

/** The modern set: four frames a shape with a cyan edge that breathes. */
export function modernCursorArt(): CursorArtSet {
  const edge = (frame: number) => `rgba(56, 189, 248, ${0.55 + 0.15 * frame})`;
  return {
    arrow: { frames: drawn(24, 4, (ctx, f) => polygon(ctx, scaled(ARROW, 1.4, 1, 1), "#0b1220", edge(f), 1.6)), hotX: 1, hotY: 1, smooth: true },
    ns: { frames: drawn(44, 4, (ctx, f) => polygon(ctx, scaled(DOUBLE_NS, 1.4, 1, 0), "#0b1220", edge(f), 1.6)), hotX: 6, hotY: 21, smooth: true },
    ew: { frames: drawn(44, 4, (ctx, f) => polygon(ctx, turned(scaled(DOUBLE_NS, 1.4, 1, 0)), "#0b1220", edge(f), 1.6)), hotX: 21, hotY: 6, smooth: true },
  };
}

/** Each frame scaled by a whole factor. */
export function scaleCursorArt(art: CursorArtSet, s: number, smooth: boolean): CursorArtSet {
  if (s === 1) return art;
  const out = {} as CursorArtSet;
  for (const shape of Object.keys(art) as CursorShape[]) {
    const a = art[shape];
    out[shape] = {
      frames: a.frames.map((f) => {
        const c = document.createElement("canvas");
        c.width = f.width * s;
        c.height = f.height * s;
        const ctx = c.getContext("2d");
        if (ctx) {
          ctx.imageSmoothingEnabled = smooth;
          ctx.drawImage(f, 0, 0, c.width, c.height);
        }
        return c;
      }),
      hotX: a.hotX * s,
      hotY: a.hotY * s,
      smooth,
    };
  }
  return out;
}

/** The game's cursor sprite: each shape's frames cropped to their union, scaled, hot spot at (16, 16). */
export function spriteCursorArt(sprite: ZpkSprite, spriteScale: number, s: number): CursorArtSet {
  const smooth = spriteScale > 1;
  const out = {} as CursorArtSet;
  for (const shape of Object.keys(SPRITE_SHAPE_FRAMES) as CursorShape[]) {
    const [first, last] = SPRITE_SHAPE_FRAMES[shape];
    const indices = Array.from({ length: last - first + 1 }, (_, i) => first + i).filter((i) => sprite.frames[i]);
    const box = unionBox(indices.map((i) => sprite.frames[i]));
    const frames = indices.map((i) => {
      const f = sprite.frames[i];
      const rgba = ZPKParser.renderFrameToImageData(sprite, i, null, true);
      const src = document.createElement("canvas");
      src.width = rgba.width;
      src.height = rgba.height;
      src.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(rgba.data), rgba.width, rgba.height), 0, 0);
      const c = document.createElement("canvas");
      c.width = box.width * s;
      c.height = box.height * s;
      const ctx = c.getContext("2d");
      if (ctx) {
        ctx.imageSmoothingEnabled = smooth;
        ctx.drawImage(src, (f.x - box.x) * s, (f.y - box.y) * s, rgba.width * s, rgba.height * s);
      }
      return c;
    });
    out[shape] = { frames, hotX: (SPRITE_HOT_SPOT.x - box.x) * s, hotY: (SPRITE_HOT_SPOT.y - box.y) * s, smooth };
  }
  return out;
}

/** The CSS cursor over HUD panels: the first arrow frame of the set with its hot spot. */
export function hudPanelCursor(art: CursorArtSet): string {
  const a = art.arrow;
  const url = a.frames[0]?.toDataURL?.() ?? "";
  return url ? `url(${url}) ${Math.round(a.hotX)} ${Math.round(a.hotY)}, auto` : "auto";
}
