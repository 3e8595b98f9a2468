// Play mode on the map canvas: the vehicle (the player sprite, or a cylinder without it) sorted
// among the objects, its collision overlay, the name tag, bullets (tracer sprites or vector
// shapes), grenades, shrapnel, hit effects, explosions and damage numbers. It reads the play
// state; it never changes it.
import { BufferImageSource, Container, Graphics, Sprite, Text, Texture } from "pixi.js";
import type { BakedSprite } from "../../render/world/spriteTextures";
import type { SpriteAnimation } from "./playerSprite";
import { explosionFrame, NO_PLAY_SPRITES, playerFrame, type PlaySprites } from "./playSprites";
import { damageNumberLife, damageNumberLook } from "./damage";
import {
  BULLET_RADIUS, GRENADE, HIT_EFFECT, SHRAPNEL, TURRET_WEAPONS, collisionCentre, collisionRadius, type PlayState, type VehicleState,
} from "./playState";

const VEHICLE_DEPTH = 50_000;
const NAME_TAG_DEPTH = 99_999;
const TRACER_SCALE = 30;
const EXPLOSION_SCALE = 24;
/** The player sprite's enlargement, the same as the bullet explosion's. */
const PLAYER_SCALE = 24;
const BULLET_LIFT = 0.16;

/** Name-tag scale factor: 1 from zoom 0.22 up, 0.25 at 0.01 and below, linear in between. */
export function nameTagFactor(zoom: number): number {
  if (zoom >= 0.22) return 1;
  if (zoom <= 0.01) return 0.25;
  return 0.25 + ((zoom - 0.01) / (0.22 - 0.01)) * 0.75;
}

/** The name tag's alias: the player's own, "Player" when none is set. */
export function nameTagAlias(alias: string): string {
  return alias.trim() || "Player";
}

export interface PlayDrawing {
  draw(state: PlayState, vehicle: VehicleState, view: { x: number; y: number; width: number; height: number; zoom: number }, options: DrawOptions): void;
  setSprites(sprites: PlaySprites): void;
  destroy(): void;
}

export interface DrawOptions {
  alias: string;
  showVehicleOverlay: boolean;
  showDamageNumbers: boolean;
  /** The player sprite's walking or standing column. */
  animation: SpriteAnimation;
  /** Play time in milliseconds, for the explosion frames. */
  nowMs: number;
}

/** Frame textures of baked sprites, made on first use. */
function frameTextures() {
  const made = new Map<BakedSprite, Texture[]>();
  return {
    get(sprite: BakedSprite, index: number): Texture {
      let list = made.get(sprite);
      if (!list) made.set(sprite, (list = []));
      let texture = list[index];
      if (!texture) {
        const f = sprite.frames[index]!;
        const source = new BufferImageSource({ resource: new Uint8Array(f.data.buffer, f.data.byteOffset, f.data.byteLength), width: f.width, height: f.height, alphaMode: "premultiply-alpha-on-upload" });
        list[index] = texture = new Texture({ source });
      }
      return texture;
    },
    destroy() {
      for (const list of made.values()) for (const t of list) t?.destroy(true);
      made.clear();
    },
  };
}

/** Sprites reused from frame to frame; those not used in a frame are hidden. */
function spritePool(parent: Container) {
  const all: Sprite[] = [];
  let used = 0;
  return {
    next(texture: Texture): Sprite {
      const sprite = all[used] ?? parent.addChild(new Sprite());
      all[used++] = sprite;
      sprite.texture = texture;
      sprite.anchor.set(0.5);
      sprite.visible = true;
      return sprite;
    },
    finish() {
      for (let i = used; i < all.length; i++) all[i]!.visible = false;
      used = 0;
    },
  };
}

export function createPlayDrawing(layers: { world: Container; objects: Container }): PlayDrawing {
  const vehicleShape = new Graphics();
  const vehicleSprite = new Sprite();
  vehicleSprite.anchor.set(0.5);
  vehicleSprite.visible = false;
  layers.objects.addChild(vehicleShape, vehicleSprite);
  const textures = frameTextures();
  let sprites: PlaySprites = NO_PLAY_SPRITES;
  const shotSprites = new Container();
  shotSprites.zIndex = 60_001;
  const tracers = spritePool(shotSprites);
  const blasts = spritePool(shotSprites);
  // Where each bullet was last drawn: the explosion starts there when the bullet is gone.
  let lastDrawn = new Map<object, { x: number; y: number }>();
  let explosions: { x: number; y: number; startMs: number }[] = [];
  const overlay = new Graphics();
  overlay.zIndex = 5001;
  const shots = new Graphics();
  shots.zIndex = 60_000;
  const tag = new Container();
  tag.zIndex = NAME_TAG_DEPTH;
  const aliasText = new Text({ text: "", style: { fontFamily: "Arial, sans-serif", fontWeight: "bold", fontSize: 28, fill: "#00ffff", stroke: { color: "#000000", width: 4 } } });
  const bountyText = new Text({ text: "(0)", style: { fontFamily: "Arial, sans-serif", fontWeight: "bold", fontSize: 24, fill: "#ffcc00", stroke: { color: "#000000", width: 3 } } });
  aliasText.anchor.set(0, 0.5);
  bountyText.anchor.set(0, 0.5);
  tag.addChild(aliasText, bountyText);
  const numbers = new Container();
  numbers.zIndex = NAME_TAG_DEPTH - 1;
  layers.world.addChild(overlay, shots, shotSprites, tag, numbers);
  const pool: Text[] = [];

  return {
    draw(state, v, view, options) {
      const r = v.radius;
      vehicleShape.clear();
      const baseY = v.y - v.z / 2;
      const depth = VEHICLE_DEPTH + v.y + 0.585 * r;
      const player = playerFrame(sprites, options.animation, v.rotation);
      vehicleSprite.visible = player !== null;
      if (player) {
        vehicleSprite.texture = textures.get(player.sprite, player.index);
        vehicleSprite.scale.set(PLAYER_SCALE);
        vehicleSprite.position.set(v.x, baseY + 0.4 * r);
        vehicleSprite.zIndex = depth;
      } else {
        vehicleShape.ellipse(v.x, baseY + 0.55 * r, 0.6 * r, 0.3 * r).fill({ color: 0x000000, alpha: 0.3 });
        vehicleShape.rect(v.x - 0.5 * r, baseY - 0.9 * r, r, 1.4 * r).fill({ color: 0x2266aa });
        vehicleShape.ellipse(v.x, baseY + 0.5 * r, 0.5 * r, 0.25 * r).fill({ color: 0x1a4f80 });
        vehicleShape.ellipse(v.x, baseY - 0.9 * r, 0.5 * r, 0.25 * r).fill({ color: 0x55aaee }).stroke({ color: 0x00ffff, width: 6 });
        const nose = { x: v.x + Math.cos(v.rotation) * 0.9 * r, y: baseY + 0.3 * r + Math.sin(v.rotation) * 0.9 * r * 0.75 };
        vehicleShape.moveTo(v.x, baseY + 0.3 * r).lineTo(nose.x, nose.y).stroke({ color: 0xffffff, width: 24 });
        vehicleShape.zIndex = depth;
      }

      overlay.clear();
      if (options.showVehicleOverlay) {
        const c = collisionCentre(v);
        overlay.circle(c.x, c.y, collisionRadius(v)).fill({ color: 0xff8800, alpha: 0.2 }).stroke({ color: 0xff8800, width: 3, alpha: 0.9 });
      }

      aliasText.text = nameTagAlias(options.alias);
      bountyText.x = aliasText.width + 6;
      const width = aliasText.width + 6 + bountyText.width;
      aliasText.x = -width / 2;
      bountyText.x = aliasText.x + aliasText.width + 6;
      const scale = nameTagFactor(view.zoom) / view.zoom;
      tag.scale.set(scale);
      tag.position.set(v.x, v.y + 1.5 * r);

      shots.clear();
      const margin = 150;
      const inView = (x: number, y: number) => x >= view.x - margin && x <= view.x + view.width + margin && y >= view.y - margin && y <= view.y + view.height + margin;
      const drawn = new Map<object, { x: number; y: number }>();
      for (const b of state.bullets) {
        const x = b.spawnX + b.vx * b.age;
        const y = b.spawnY + b.vy * b.age - BULLET_LIFT * (b.height || 80);
        drawn.set(b, { x, y });
        if (!inView(x, y)) continue;
        const speed = Math.hypot(b.vx, b.vy);
        if (sprites.tracer) {
          const tracer = tracers.next(textures.get(sprites.tracer, 0));
          tracer.position.set(x, y);
          tracer.scale.set(TRACER_SCALE);
          tracer.rotation = Math.atan2(b.vy, b.vx);
          continue;
        }
        if (speed > 4000) shots.moveTo(x - (b.vx / speed) * 120, y - (b.vy / speed) * 120).lineTo(x, y).stroke({ color: 0xffee88, width: 10, alpha: 0.6 });
        shots.circle(x, y, BULLET_RADIUS).fill({ color: 0xffff66 });
      }
      if (sprites.explosion) {
        for (const [bullet, at] of lastDrawn) if (!drawn.has(bullet)) explosions.push({ ...at, startMs: options.nowMs });
        explosions = explosions.filter((e) => {
          const frame = explosionFrame(sprites.explosion!, options.nowMs - e.startMs);
          if (frame === null) return false;
          if (inView(e.x, e.y)) {
            const blast = blasts.next(textures.get(sprites.explosion!, frame));
            blast.position.set(e.x, e.y);
            blast.scale.set(EXPLOSION_SCALE);
            blast.rotation = 0;
          }
          return true;
        });
      }
      lastDrawn = drawn;
      tracers.finish();
      blasts.finish();
      for (const b of state.turretBullets) {
        if (!inView(b.x, b.y)) continue;
        const weapon = TURRET_WEAPONS[b.type];
        shots.circle(b.x, b.y, weapon.radius * 2).fill({ color: b.type === "rocket" ? 0xff5500 : 0xff2222 });
      }
      for (const g of state.grenades) shots.circle(g.x, g.y - g.z / 4, GRENADE.radius).fill({ color: 0x335522 }).stroke({ color: 0x99ff66, width: 6 });
      for (const p of state.shrapnel) shots.circle(p.x, p.y - p.z / 4, SHRAPNEL.radius * 3).fill({ color: 0xffcc00 });
      for (const e of state.hitEffects) {
        const f = e.age / HIT_EFFECT.duration;
        shots.circle(e.x, e.y, HIT_EFFECT.radius * f + 5).fill({ color: 0xffffaa, alpha: 1 - f });
      }
      for (const e of state.explosions) {
        const f = e.age / GRENADE.explosionDuration;
        shots.circle(e.x, e.y, GRENADE.visualRadius * Math.min(1, f * 2)).fill({ color: 0xff7700, alpha: 0.6 * (1 - f) });
      }

      let used = 0;
      if (options.showDamageNumbers) {
        for (const n of state.damageNumbers) {
          const text = pool[used] ?? numbers.addChild(new Text({ text: "", style: { fontFamily: "Arial, sans-serif", fontWeight: "bold", fontSize: 28, stroke: { color: "#000000", width: 4 } } }));
          pool[used++] = text;
          const look = damageNumberLook(n);
          text.text = String(Math.round(n.amount));
          text.style.fill = look.color;
          text.style.fontSize = look.font;
          text.anchor.set(0.5);
          text.position.set(n.x, n.y);
          text.alpha = Math.max(0, 1 - n.age / damageNumberLife(n));
          text.scale.set(1 / view.zoom / 2);
          text.visible = true;
        }
      }
      for (let i = used; i < pool.length; i++) pool[i]!.visible = false;
    },
    setSprites(next) {
      sprites = next;
    },
    destroy() {
      for (const item of [vehicleShape, vehicleSprite, overlay, shots, shotSprites, tag, numbers]) item.destroy({ children: true });
      textures.destroy();
    },
  };
}
