// Sprites drawn through the paletted mesh: each sheet's frames as index textures (one atlas when it
// fits) and one palette texture per colour variant (team colours, HSV shift), so a sprite stays
// 8-bit on the GPU. Before the first use the path draws one known texel and reads it back; when that
// fails the world keeps the CPU bake.
import { Container, Rectangle, RenderTexture, Texture, type Renderer } from "pixi.js";
import { ZpkFlags, type ZpkSprite } from "../../formats/zpk";
import { paletteTexture, rawTexture } from "../gpu/gpuTextures";
import { sheetIndexTextures } from "../gpu/indexTextures";
import { paletteTextureBytes } from "../gpu/paletteTexture";
import { PalettedMesh } from "../gpu/palettedMesh";
import { shiftHsv } from "./spriteBake";

/** The palette a variant draws with: team colours replace their entries, then the HSV shift. */
export function paletteVariant(palette: Uint32Array, override?: ReadonlyMap<number, number> | null, hsv?: { h: number; s: number; v: number } | null): Uint32Array {
  const out = Uint32Array.from(palette);
  if (override) for (const [i, c] of override) if (i >= 0 && i < out.length) out[i] = (out[i] & 0xff000000) | (c & 0xffffff);
  if (hsv && (hsv.h || hsv.s || hsv.v))
    for (let i = 1; i < out.length; i++) {
      const v = out[i];
      const [r, g, b] = shiftHsv((v >>> 16) & 255, (v >>> 8) & 255, v & 255, hsv.h, hsv.s, hsv.v);
      out[i] = ((v & 0xff000000) | (r << 16) | (g << 8) | b) >>> 0;
    }
  return out;
}

/** Whether a sprite can be drawn paletted: it has frames and index 0 is its transparent colour. */
export const palettable = (s: ZpkSprite) => s.frames.length > 0 && (s.header.compressionFlags & ZpkFlags.NoCompression) === 0;

export class PalettedSpriteTextures {
  private sheets = new WeakMap<ZpkSprite, Texture[]>();
  private palettes = new Map<string, Texture>();
  private owned: Texture[] = [];

  /** The index texture of a frame (a frame of the sheet's atlas when it has one). */
  frame(sprite: ZpkSprite, index: number): Texture {
    let frames = this.sheets.get(sprite);
    if (!frames) {
      const h = sprite.header;
      const sheet = sheetIndexTextures(sprite.frames, h.width, h.height, h.columnCount);
      if (sheet.atlas) {
        const atlas = rawTexture(sheet.atlas.image.data, sheet.atlas.image.width, sheet.atlas.image.height);
        this.owned.push(atlas);
        frames = sheet.atlas.cells.map((c) => new Texture({ source: atlas.source, frame: new Rectangle(c.x, c.y, c.w, c.h) }));
      } else {
        frames = sheet.frames.map((f) => rawTexture(f.data, f.width, f.height));
        this.owned.push(...frames);
      }
      this.sheets.set(sprite, frames);
    }
    return frames[Math.max(0, Math.min(frames.length - 1, index))] ?? Texture.EMPTY;
  }

  /** The palette texture of a sprite's colour variant, made once per key (`variant` is asked only then). */
  palette(key: string, sprite: ZpkSprite, variant: () => { override?: ReadonlyMap<number, number> | null; hsv?: { h: number; s: number; v: number } | null }): Texture {
    let t = this.palettes.get(key);
    if (!t) {
      const h = sprite.header;
      const { override, hsv } = variant();
      t = paletteTexture(paletteTextureBytes(paletteVariant(sprite.palette, override, hsv), h.shadowCount, h.lightCount, h.maxSolidIndex));
      this.palettes.set(key, t);
    }
    return t;
  }

  destroy(): void {
    for (const t of this.palettes.values()) t.destroy(true);
    for (const t of this.owned) t.destroy(true);
    this.palettes.clear();
    this.owned = [];
  }
}

/**
 * Draws one index texel through a palette on `renderer` and reads it back; the error text when the
 * paletted path does not work there, else null.
 */
export function palettedSelfTest(renderer: Renderer): string | null {
  const index = rawTexture(new Uint8Array([7, 0, 0, 255]), 1, 1);
  const pal = new Uint32Array(256);
  pal[7] = 0x00336699;
  const palette = paletteTexture(paletteTextureBytes(pal, 0, 0));
  const stage = new Container();
  const target = RenderTexture.create({ width: 1, height: 1 });
  try {
    const mesh = new PalettedMesh().setIndexTexture(index).setPalette(palette).setSize(1, 1);
    mesh.position.set(0.5, 0.5);
    stage.addChild(mesh);
    renderer.render({ container: stage, target, clear: true, clearColor: [0, 0, 0, 1] });
    const px = renderer.extract.pixels({ target }).pixels;
    const got = [px[0], px[1], px[2]];
    return Math.abs(got[0] - 0x33) <= 1 && Math.abs(got[1] - 0x66) <= 1 && Math.abs(got[2] - 0x99) <= 1 ? null : `read back ${got.join(",")} for 51,102,153`;
  } catch (err) {
    return err instanceof Error ? err.message : String(err);
  } finally {
    stage.destroy({ children: true });
    target.destroy(true);
    index.destroy(true);
    palette.destroy(true);
  }
}
