// The light lab's scene: one column per texture method, each flying the weapon's projectile
// along a diagonal with its fire, trail and explosion graphics.
import { Application, Container, Graphics, Rectangle, Sprite, Text, Texture } from "pixi.js";
import type { ZpkSprite } from "../../formats/zpk";
import { ZPKParser } from "../../formats/zpk";
import { rawTexture } from "../../render/gpu/gpuTextures";
import { LIGHT_LAB_METHODS, lightLabTexture, type LightLabMethod } from "../../render/gpu/lightLabTextures";

export type Slot = "fire" | "projectile" | "trail" | "explosion";
export const SLOTS: Slot[] = ["fire", "projectile", "trail", "explosion"];

export interface SlotFrames {
  /** Per method, one texture per frame. */
  textures: Record<LightLabMethod, Texture[]>;
  alphas: Record<LightLabMethod, number[]>;
  light: boolean;
  frameMs: number;
}

export interface LabSettings {
  blend: "add" | "normal";
  zoom: number;
  background: string;
  trails: number;
  speed: number;
  playing: boolean;
}

const COL_W = 220;
const COL_H = 400;
const MARGIN = 8;
const LABEL = 18;
const CYCLE_MS = 3000;

/** Every frame of a sprite rendered with the light parameters, at its trim offset in a full frame. */
export function slotFrames(sprite: ZpkSprite, lightAlpha: number): SlotFrames {
  const w = Math.max(1, sprite.header.width), h = Math.max(1, sprite.header.height);
  const textures = { raw: [], baked_buffer: [], baked_padded: [], sprite_alpha: [] } as Record<LightLabMethod, Texture[]>;
  const alphas = { raw: [], baked_buffer: [], baked_padded: [], sprite_alpha: [] } as Record<LightLabMethod, number[]>;
  const count = Math.max(1, Math.min(sprite.frames.length, sprite.header.columnCount || sprite.frames.length));
  for (let i = 0; i < count; i++) {
    const part = ZPKParser.renderFrameToImageData(sprite, i, null, false, lightAlpha, 1, 1, null, 1, true);
    const frame = sprite.frames[i];
    const full = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < part.height; y++) {
      const ty = frame.y + y;
      if (ty < 0 || ty >= h) continue;
      for (let x = 0; x < part.width; x++) {
        const tx = frame.x + x;
        if (tx < 0 || tx >= w) continue;
        full.set(part.data.subarray((y * part.width + x) * 4, (y * part.width + x) * 4 + 4), (ty * w + tx) * 4);
      }
    }
    for (const [method] of LIGHT_LAB_METHODS) {
      const t = lightLabTexture(method, { data: full, width: w, height: h });
      const base = rawTexture(new Uint8Array(t.data.buffer), t.width, t.height);
      const tex = t.width === t.frameWidth && t.height === t.frameHeight ? base : new Texture({ source: base.source, frame: new Rectangle(0, 0, t.frameWidth, t.frameHeight) });
      textures[method].push(tex);
      alphas[method].push(t.alpha);
    }
  }
  return { textures, alphas, light: sprite.header.lightCount > 0, frameMs: sprite.header.animationTime || 100 };
}

interface Column {
  method: LightLabMethod;
  background: Graphics;
  layer: Container;
  pool: Sprite[];
}

export class LightLabScene {
  private columns: Column[] = [];
  private elapsed = 0;
  slots: Partial<Record<Slot, SlotFrames>> = {};

  constructor(private app: Application, private settings: () => LabSettings) {
    LIGHT_LAB_METHODS.forEach(([method, label], k) => {
      const x = MARGIN + k * (COL_W + MARGIN);
      const title = new Text({ text: label, style: { fill: 0xf0f0f0, fontSize: 12, fontFamily: "monospace" } });
      title.position.set(x, 2);
      const background = new Graphics();
      background.position.set(x, LABEL);
      const layer = new Container();
      layer.position.set(x, LABEL);
      const mask = new Graphics().rect(x, LABEL, COL_W, COL_H).fill(0xffffff);
      layer.mask = mask;
      app.stage.addChild(title, background, layer, mask);
      this.columns.push({ method, background, layer, pool: [] });
    });
    app.ticker.add((t) => this.step(t.deltaMS));
  }

  private step(ms: number): void {
    const s = this.settings();
    if (s.playing) this.elapsed += ms * s.speed;
    const cycle = (this.elapsed % CYCLE_MS) / CYCLE_MS;
    const at = (p: number): [number, number] => [30 + (180 - 30) * p, 340 + (60 - 340) * p];
    const frame = (f: SlotFrames, offset = 0) => Math.floor(this.elapsed / f.frameMs + offset) % f.textures.raw.length;
    const bg = parseInt(s.background.slice(1), 16) || 0;
    for (const col of this.columns) {
      col.background.clear().rect(0, 0, COL_W, COL_H).fill(bg);
      let used = 0;
      const put = (f: SlotFrames | undefined, [x, y]: [number, number], index: number) => {
        if (!f) return;
        const sprite = col.pool[used] ?? col.layer.addChild(new Sprite());
        col.pool[used++] = sprite;
        sprite.visible = true;
        sprite.texture = f.textures[col.method][index];
        sprite.anchor.set(0.5);
        sprite.scale.set(s.zoom);
        sprite.position.set(x, y);
        sprite.blendMode = f.light ? s.blend : "normal";
        sprite.alpha = col.method === "sprite_alpha" && f.light ? f.alphas.sprite_alpha[index] : 1;
      };
      const flight = Math.min(1, cycle / 0.85);
      if (cycle < 0.85) {
        const trail = this.slots.trail;
        for (let k = 1; trail && k <= s.trails; k++) {
          const p = flight - 0.03 * k;
          if (p >= 0) put(trail, at(p), frame(trail, 0.3 * k));
        }
        if (this.slots.projectile) put(this.slots.projectile, at(flight), frame(this.slots.projectile));
      } else if (this.slots.explosion) {
        const e = this.slots.explosion;
        put(e, at(1), Math.min(e.textures.raw.length - 1, Math.floor(((cycle - 0.85) / 0.15) * e.textures.raw.length)));
      }
      if (cycle < 0.1 && this.slots.fire) put(this.slots.fire, at(0), frame(this.slots.fire));
      for (let i = used; i < col.pool.length; i++) col.pool[i].visible = false;
    }
  }
}
