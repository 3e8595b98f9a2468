// HD sprite services drawn by the game renderer in a browser: the HSV sprite filter read back against
// its reference on the processor, and baked atlases of generated textures written and loaded back
// (see `window.__mountHdSpritesTest`).
import { Container, Sprite, RenderTexture, type Texture } from "pixi.js";
import { convertFileSrc } from "../ipc/transport";
import { bakeHdAtlases, loadBakedAtlasTextures, type BakeResult, type HdLighting } from "../render/hd/bakedAtlas";
import type { SolidRect } from "../render/hd/atlasLayout";
import { DEFAULT_NORMAL_LIGHTING, normalLitFragment } from "../render/gpu/normalLighting";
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

/** A generated HD image: one colour with a differently coloured top-left pixel. */
export interface BakeSpec {
  path: string;
  w: number;
  h: number;
  frW: number;
  frH: number;
  rgb: [number, number, number];
  solid?: SolidRect;
}

export interface LoadedBaked {
  w: number;
  h: number;
  /** Colours at the texture's top-left pixel and centre. */
  topLeft: number[];
  centre: number[];
  solid: SolidRect | null;
}

export const TEST_LIGHTING: HdLighting = {
  sunDir: [0.5, -0.5, 0.7], sunColor: [1, 0.96, 0.88], ambient: 0.5, normalStrength: 1, specStrength: 0.4, specPower: 24, flipG: false, sunEnabled: true,
};

export interface HdSpritesTest {
  /** Bakes generated images into `baseDir`/_baked; returns the counts and every status text. */
  bake(baseDir: string, specs: BakeSpec[]): Promise<{ result: BakeResult; statuses: string[] }>;
  /** Loads baked textures of `keys` and reads their pixels back. */
  load(keys: string[], bases: string[]): Promise<Record<string, LoadedBaked>>;
  /** Bakes one 16 × 16 sprite of colour `rgb` with a normal map of one texel colour under the test lighting; its baked centre and the lighting formula's. */
  bakeLit(baseDir: string, rgb: number[], normal: number[]): Promise<{ gpu: number[]; reference: number[] }>;
  /** A pixel of an image file read through the asset protocol. */
  filePixel(path: string, x: number, y: number): Promise<number[]>;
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
  const readTexture = (tex: Texture, x: number, y: number): number[] => {
    const root = new Container();
    root.addChild(new Sprite(tex));
    const target = RenderTexture.create({ width: tex.frame.width, height: tex.frame.height, resolution: 1, antialias: false });
    renderer.render({ container: root, target, clear: true, clearColor: [0, 0, 0, 0] });
    const { pixels, width } = renderer.extract.pixels({ target, resolution: 1 });
    root.destroy({ children: true });
    target.destroy(true);
    return Array.from(pixels.slice((y * width + x) * 4, (y * width + x) * 4 + 4));
  };
  return {
    async bake(baseDir, specs) {
      const statuses: string[] = [];
      const textures = specs.map((s) => {
        const data = new Uint8ClampedArray(s.w * s.h * 4);
        for (let i = 0; i < s.w * s.h; i++) data.set([...s.rgb, 255], i * 4);
        data.set([255 - s.rgb[0], 255 - s.rgb[1], 255 - s.rgb[2], 255], 0);
        return textureFromRgba({ width: s.w, height: s.h, data });
      });
      const items = specs.map((s, i) => ({ path: s.path, texture: textures[i], normalTex: null, frW: s.frW, frH: s.frH, solid: s.solid }));
      try {
        const result = await bakeHdAtlases({ renderer, items, lighting: TEST_LIGHTING, baseDir, onStatus: (t) => statuses.push(t) });
        return { result, statuses };
      } finally {
        for (const t of textures) t.destroy(true);
      }
    },
    async bakeLit(baseDir, rgb, normal) {
      const solid = (c: number[]) => {
        const data = new Uint8ClampedArray(16 * 16 * 4);
        for (let i = 0; i < 256; i++) data.set([c[0], c[1], c[2], 255], i * 4);
        return textureFromRgba({ width: 16, height: 16, data });
      };
      const texture = solid(rgb), normalTex = solid(normal);
      try {
        await bakeHdAtlases({ renderer, items: [{ path: "lit.png", texture, normalTex, frW: 16, frH: 16 }], lighting: TEST_LIGHTING, baseDir });
      } finally {
        texture.destroy(true);
        normalTex.destroy(true);
      }
      const loaded = (await loadBakedAtlasTextures(["lit.png"], [baseDir])).get("lit.png");
      if (!loaded) throw new Error("baked sprite not loaded");
      const l = TEST_LIGHTING;
      const ref = normalLitFragment([...rgb.map((c) => c / 255), 1], [...normal.map((c) => c / 255), 1], [0.5, 0.5], [16, 16], {
        ...DEFAULT_NORMAL_LIGHTING, sunDir: l.sunDir, sunColor: l.sunColor, ambient: [l.ambient, l.ambient, l.ambient], normalStrength: l.normalStrength,
        specStrength: l.specStrength, specPower: l.specPower, flipG: l.flipG, sunEnable: l.sunEnabled, lights: [],
      });
      return { gpu: readTexture(loaded.texture, 8, 8), reference: ref ? ref.map((c) => Math.round(Math.min(1, c) * 255)) : [] };
    },
    async load(keys, bases) {
      const loaded = await loadBakedAtlasTextures(keys, bases);
      const out: Record<string, LoadedBaked> = {};
      for (const [key, { texture, solid }] of loaded) {
        const { width: w, height: h } = texture.frame;
        out[key] = { w, h, topLeft: readTexture(texture, 0, 0), centre: readTexture(texture, Math.floor(w / 2), Math.floor(h / 2)), solid: solid ?? null };
      }
      return out;
    },
    async filePixel(path, x, y) {
      const img = new Image();
      img.src = convertFileSrc(path);
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext("2d")!;
      ctx.drawImage(img, 0, 0);
      return Array.from(ctx.getImageData(x, y, 1, 1).data);
    },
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
