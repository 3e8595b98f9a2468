// The sprite programs drawn by the GPU and read back, beside their formulas run in JS: index
// textures through a known palette, the true-colour recolour and a normal-lit mesh. Also the
// paletted-sprite load of the benchmark (see `window.__mountSpriteShadersTest`).
import { Application, Container, Graphics, Rectangle, Texture } from "pixi.js";
import { normalLitFragment, type MeshLight, type NormalLighting, DEFAULT_NORMAL_LIGHTING } from "../render/gpu/normalLighting";
import { NormalLitMesh } from "../render/gpu/normalLitMesh";
import { paletteTexture, rawTexture } from "../render/gpu/gpuTextures";
import { indexTextureOf } from "../render/gpu/indexTextures";
import { overBlack, palettedFragment, paletteTextureBytes, type Fragment } from "../render/gpu/paletteTexture";
import { PalettedMesh } from "../render/gpu/palettedMesh";
import { DEFAULT_RECOLOUR, recolourFragment, type RecolourParams } from "../render/gpu/trueColourRecolour";

export interface PixelPair { x: number; y: number; gpu: number[]; ref: number[] }

export interface SpriteShadersTest {
  /** "webgl" or "webgpu": the renderer the programs ran on. */
  renderer: string;
  /** Index textures through a known palette, plain and tinted with an alpha. */
  paletted(): PixelPair[];
  /** The true-colour recolour (mode 2) with team colours and a class overlay. */
  recolour(): PixelPair[];
  /** The normal-lit mesh under a sun and two point lights. */
  lit(): PixelPair[];
  /** Milliseconds per frame drawing `count` paletted sprites (averaged over `frames`). */
  palettedFrameMs(count: number, frames: number): number;
  destroy(): void;
}

const W = 8, H = 8;

// a palette with colours that tell indices apart, shadow and light bands above index 243
const PALETTE = Uint32Array.from({ length: 256 }, (_, i) => ((i * 7) & 255) << 16 | ((255 - i) << 8) | ((i * 13) & 255));
const PAL_BYTES = paletteTextureBytes(PALETTE, 4, 8, 243);

function indices(): Uint8Array {
  const out = new Uint8Array(W * H);
  for (let i = 0; i < out.length; i++) out[i] = i < 12 ? 244 + i : (i * 37) % 256;
  return out;
}

export async function mountSpriteShadersTest(host: HTMLElement, preference: "webgl" | "webgpu" = "webgl"): Promise<SpriteShadersTest> {
  const app = new Application();
  await app.init({ width: 256, height: 128, background: "#000000", antialias: false, resolution: 1, preference, autoStart: false });
  host.appendChild(app.canvas);
  const scene = new Container();
  const backdrop = new Graphics().rect(0, 0, 256, 128).fill(0x000000);
  scene.addChild(backdrop);

  /** Renders the scene and reads the rectangle at (x, y) of W × H. */
  function read(x: number, y: number): Uint8ClampedArray | Uint8Array {
    const { pixels } = app.renderer.extract.pixels({ target: scene, frame: new Rectangle(x, y, W, H), resolution: 1 });
    return pixels;
  }
  const pairs = (x: number, y: number, ref: (i: number, j: number) => Fragment): PixelPair[] => {
    const px = read(x, y);
    const out: PixelPair[] = [];
    for (let j = 0; j < H; j++)
      for (let i = 0; i < W; i++) {
        const o = (j * W + i) * 4;
        out.push({ x: x + i, y: y + j, gpu: [px[o], px[o + 1], px[o + 2]], ref: overBlack(ref(i, j)) });
      }
    return out;
  };
  const place = <T extends PalettedMesh | NormalLitMesh>(m: T, x: number, y: number, centred: boolean): T => {
    m.setSize(W, H);
    m.position.set(centred ? x + W / 2 : x, centred ? y + H / 2 : y);
    scene.addChild(m);
    return m;
  };
  const clear = () => {
    while (scene.children.length > 1) scene.removeChildAt(1).destroy();
  };
  const owned: Texture[] = [];
  const keep = (t: Texture) => (owned.push(t), t);

  const frame = { x: 0, y: 0, width: W, height: H, pixels: indices() };
  const indexImage = indexTextureOf(frame, W, H);
  const indexTex = keep(rawTexture(indexImage.data, W, H));
  const palTex = keep(paletteTexture(PAL_BYTES));

  // true-colour art: alpha 255 colours (drawn) and alpha 0 texels with cast-shadow levels
  const colour = new Uint8Array(W * H * 4), band = new Uint8Array(W * H * 4);
  for (let p = 0; p < W * H; p++) {
    const clear = p % 9 === 4;
    colour.set(clear ? [0, 0, 0, 0] : [(p * 29) & 255, (p * 53 + 40) & 255, (p * 71 + 90) & 255, 255], p * 4);
    band.set([(p % 5) * 50, (p % 6) * 50, p % 4 === 1 ? 255 : p % 4 === 2 ? 128 : 0, 255], p * 4);
  }
  const colourTex = keep(new Texture({ source: rawTexture(colour, W, H).source }));
  colourTex.source.alphaMode = "premultiply-alpha-on-upload";
  const bandTex = keep(rawTexture(band, W, H));
  const params: RecolourParams = {
    ...DEFAULT_RECOLOUR, teamSecondary: [0.9, 0.2, 0.1], teamTertiary: [0.1, 0.3, 0.8], classHue: 72, classPlateHue: 200, classBaseS: 0.6,
    satVal: [0.1, -0.05], rangeC: [30, 220], tint: [1, 0.9, 0.8], alpha: 0.75,
  };

  // a diffuse texture with a normal map: a bump in the middle, unlit corners (normal alpha 0)
  const diffuse = new Uint8Array(W * H * 4), normals = new Uint8Array(W * H * 4);
  for (let j = 0; j < H; j++)
    for (let i = 0; i < W; i++) {
      const p = (j * W + i) * 4;
      diffuse.set([60 + i * 20, 90 + j * 15, 140, 255], p);
      const nx = (i - 3.5) / 5, ny = (j - 3.5) / 5, nz = Math.sqrt(Math.max(0, 1 - nx * nx - ny * ny));
      normals.set([Math.round((nx * 0.5 + 0.5) * 255), Math.round((ny * 0.5 + 0.5) * 255), Math.round((nz * 0.5 + 0.5) * 255), (i === 0 && j === 0) || (i === 7 && j === 7) ? 0 : 255], p);
    }
  const diffuseTex = keep(rawTexture(diffuse, W, H));
  const normalTex = keep(rawTexture(normals, W, H));
  const lights: MeshLight[] = [
    { x: 2, y: 6, heightPx: 6, radiusPx: 12, colour: [1, 0.5, 0.2], intensity: 1.5 },
    { x: 9, y: -2, heightPx: 10, radiusPx: 20, colour: [0.2, 0.4, 1], intensity: 1 },
  ];
  const lighting: NormalLighting = {
    ...DEFAULT_NORMAL_LIGHTING, sunDir: [0.3, -0.4, 0.8], sunColor: [1, 0.95, 0.85], ambient: [0.35, 0.35, 0.4], normalStrength: 1.4,
    specStrength: 0.4, specPower: 16, flipG: true, alpha: 1, fade: 0.9, lights,
  };

  const bench: PalettedMesh[] = [];
  const benchLayer = new Container();

  return {
    renderer: app.renderer.name,
    paletted() {
      clear();
      place(new PalettedMesh().setIndexTexture(indexTex).setPalette(palTex), 0, 0, true);
      place(new PalettedMesh().setIndexTexture(indexTex).setPalette(palTex).setTintHex(0xff8040).setShaderAlpha(0.6), 16, 0, true);
      const texel = (i: number, j: number) => Array.from(indexImage.data.subarray((j * W + i) * 4, (j * W + i) * 4 + 4));
      return [
        ...pairs(0, 0, (i, j) => palettedFragment(texel(i, j), PAL_BYTES)),
        ...pairs(16, 0, (i, j) => palettedFragment(texel(i, j), PAL_BYTES, { tint: [1, 0x80 / 255, 0x40 / 255], alpha: 0.6 })),
      ];
    },
    recolour() {
      clear();
      const m = new PalettedMesh().setTrueColorTextures(colourTex, bandTex, false).setTrueColorParams(params).setTint(...params.tint).setShaderAlpha(params.alpha);
      place(m, 0, 32, true);
      const noTeam = new PalettedMesh().setTrueColorTextures(colourTex, bandTex, true).setTrueColorParams(params).setShaderAlpha(1);
      place(noTeam, 16, 32, true);
      const at = (a: Uint8Array, i: number, j: number) => Array.from(a.subarray((j * W + i) * 4, (j * W + i) * 4 + 4)).map((v) => v / 255);
      return [
        ...pairs(0, 32, (i, j) => recolourFragment(at(colour, i, j), at(band, i, j), params)),
        ...pairs(16, 32, (i, j) => recolourFragment(at(colour, i, j), at(band, i, j), { ...params, noTeam: true, tint: [1, 1, 1], alpha: 1 })),
      ];
    },
    lit() {
      clear();
      const m = new NormalLitMesh().setTextures(diffuseTex, normalTex).setGlobals(lighting).setLights(lights).setFade(lighting.fade).setAlpha(lighting.alpha);
      place(m, 0, 64, false);
      const at = (a: Uint8Array, i: number, j: number) => Array.from(a.subarray((j * W + i) * 4, (j * W + i) * 4 + 4)).map((v) => v / 255);
      return pairs(0, 64, (i, j) => normalLitFragment(at(diffuse, i, j), at(normals, i, j), [(i + 0.5) / W, (j + 0.5) / H], [W, H], lighting));
    },
    palettedFrameMs(count, frames) {
      while (bench.length < count) {
        const m = new PalettedMesh().setIndexTexture(indexTex).setPalette(palTex).setSize(W * 4, H * 4);
        bench.push(m);
        benchLayer.addChild(m);
      }
      bench.forEach((m, k) => (m.visible = k < count));
      const t0 = performance.now();
      for (let f = 0; f < frames; f++) {
        for (let k = 0; k < count; k++) bench[k].position.set(((k * 37 + f * 3) % 224) + 16, ((k * 53 + f * 5) % 96) + 16);
        app.renderer.render({ container: benchLayer });
        // wait for the GPU: one pixel read back
        const gl = (app.renderer as { gl?: WebGL2RenderingContext }).gl;
        gl?.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      }
      return (performance.now() - t0) / frames;
    },
    destroy() {
      scene.destroy({ children: true });
      benchLayer.destroy({ children: true });
      for (const t of owned) t.destroy(true);
      app.destroy(true, { children: true });
    },
  };
}
