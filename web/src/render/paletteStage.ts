// The palette editor's 1024 x 1024 stage: eight facing directions in a grid or on a circle, or
// one direction alone; which sprite row each direction uses; and frames drawn through a
// recoloured palette at their trim offset.
import { ZpkFlags, type ZpkSprite } from "../formats/zpk";
import { blitFrame } from "./world/spriteBake";

export const STAGE_SIZE = 1024;
export const DIRECTION_NAMES = ["N", "NE", "E", "SE", "S", "SW", "W", "NW"] as const;
export type StageLayout = "grid" | "circle" | "solo";
export const STAGE_LAYOUTS: StageLayout[] = ["grid", "circle", "solo"];

const R = 1 / (2 * Math.sin(Math.PI / 8));

export const gridScale = (w: number, h: number) => Math.max(2, Math.floor(Math.min((256 - 20) / w, (512 - 36) / h)));
export const circleScale = (w: number, h: number) => Math.max(2, Math.floor((512 - 30 - 12 * R) / (Math.max(w, h) * (R + 0.5))));
export const soloScale = (w: number, h: number) => Math.max(2, Math.floor(Math.min(864 / w, 864 / h)));

/** The sprite row of direction k of 8. */
export const directionRow = (k: number, rows: number) => (rows <= 0 ? 0 : Math.round((k / 8) * rows) % rows);
/** The sprite row of step i of a solo turn through `angles` angles. */
export const soloRow = (i: number, angles: number, rows: number) => (rows <= 0 ? 0 : Math.round((i * rows) / angles) % rows);

/** Centres of the eight directions (index = direction) for a layout, with the scale. */
export function stagePlaces(layout: Exclude<StageLayout, "solo">, w: number, h: number): { scale: number; centres: [number, number][] } {
  if (layout === "grid") {
    const scale = gridScale(w, h);
    return { scale, centres: DIRECTION_NAMES.map((_, k) => [(k % 4) * 256 + 128, Math.floor(k / 4) * 512 + 256] as [number, number]) };
  }
  const scale = circleScale(w, h);
  const size = Math.max(w, h) * scale;
  const radius = Math.ceil((size + 12) * R);
  return {
    scale,
    centres: DIRECTION_NAMES.map((_, k) => {
      const a = (k * Math.PI) / 4;
      return [STAGE_SIZE / 2 + radius * Math.sin(a), STAGE_SIZE / 2 - radius * Math.cos(a)] as [number, number];
    }),
  };
}

/** One frame as an RGBA picture of the sprite's full size, drawn through `palette` (1024 bytes). */
export function frameThroughPalette(sprite: ZpkSprite, frameIndex: number, palette: Uint8Array): { data: Uint8ClampedArray; width: number; height: number } {
  const width = Math.max(1, sprite.header.width), height = Math.max(1, sprite.header.height);
  const data = new Uint8ClampedArray(width * height * 4);
  const frame = sprite.frames[frameIndex];
  if (!frame) return { data, width, height };
  const noCompression = (sprite.header.compressionFlags & ZpkFlags.NoCompression) !== 0;
  const table = new Uint8ClampedArray(palette);
  if (!noCompression) table[3] = 0;
  blitFrame(frame, width, height, table, noCompression, data, width);
  return { data, width, height };
}
