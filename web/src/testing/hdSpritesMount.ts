// HD sprite services drawn by the game renderer in a browser: the HSV sprite filter read back against
// its reference on the processor (see `window.__mountHdSpritesTest`).
import { Container, Sprite, RenderTexture } from "pixi.js";
import { createGameRenderer } from "../render/gameRenderer";
import { textureFromRgba } from "../render/world/chunkLayer";
import { hsvShiftOf, shiftRgbaBytes } from "../render/hd/hsvShift";
import { createHsvFilter } from "../render/hd/hsvSpriteFilter";

export interface HsvReadBack {
  /** Pixels drawn with the filter (straight alpha). */
  gpu: number[];
  /** The same pixels drawn without a filter. */
  plain: number[];
  /** The reference shift of the input bytes. */
  reference: number[];
}

export interface HdSpritesTest {
  /** Draws a `width` × `height` RGBA sprite with `createHsvFilter(hue, saturation, value)` and reads it back. */
  hsv(pixels: number[], width: number, height: number, hue: number, saturation: number, value: number): HsvReadBack;
  destroy(): void;
}

export async function mountHdSpritesTest(host: HTMLElement): Promise<HdSpritesTest> {
  const r = await createGameRenderer(host, () => false);
  if (!r) throw new Error("renderer unavailable");
  const renderer = r.app.renderer;
  const draw = (pixels: number[], width: number, height: number, filter: ReturnType<typeof createHsvFilter>): number[] => {
    const tex = textureFromRgba({ width, height, data: new Uint8ClampedArray(pixels) });
    const root = new Container();
    const sprite = new Sprite(tex);
    if (filter) sprite.filters = [filter];
    root.addChild(sprite);
    const target = RenderTexture.create({ width, height, resolution: 1, antialias: false });
    renderer.render({ container: root, target, clear: true, clearColor: [0, 0, 0, 0] });
    const { pixels: out } = renderer.extract.pixels({ target, resolution: 1 });
    root.destroy({ children: true });
    target.destroy(true);
    tex.destroy(true);
    return Array.from(out);
  };
  return {
    hsv(pixels, width, height, hue, saturation, value) {
      return {
        gpu: draw(pixels, width, height, createHsvFilter(hue, saturation, value)),
        plain: draw(pixels, width, height, null),
        reference: Array.from(shiftRgbaBytes(new Uint8Array(pixels), hsvShiftOf(hue, saturation, value))),
      };
    },
    destroy: () => r.destroy(),
  };
}
