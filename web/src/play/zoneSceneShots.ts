// Shots in the zone scene: projectile sprites with their shadows, trails, blasts and muzzle fire
// from the items' graphics, procedural projectile looks with their trails, and the point lights
// of blasts and glowing shots.
import type { Graphics, Sprite } from "pixi.js";
import { Texture } from "pixi.js";
import type { GameRenderer } from "../render/gameRenderer";
import type { CinematicLighting, PointLight } from "../render/world/lightingRules";
import { drawProjectileVisual, TrailHistory, type Primitive, type ProjectileVisual } from "../render/world/projectileVisuals";
import { directionalFrame, turnsByRows, type BakedSprite } from "../render/world/spriteTextures";
import type { SpriteRef } from "../render/world/zoneSprites";
import type { GameWorld } from "./gameWorld";
import { projectileVisualOf } from "./projectileLook";
import type { ZoneSceneContext } from "./zoneSceneContext";
import type { ItemGraphicName, SceneTextures } from "./zoneSceneTextures";

export interface SceneShots {
  draw(rr: GameRenderer, w: GameWorld): void;
  /** Point lights of the frame: blasts, and shots with a procedural look in their primary colour. */
  lightsOf(w: GameWorld): PointLight[];
}

export function createSceneShots(ctx: ZoneSceneContext, tex: SceneTextures, cinematic: () => CinematicLighting): SceneShots {
  const trails = new TrailHistory();
  const looks = new Map<number, ProjectileVisual | null>();
  const lookOf = (itemId: number) => {
    let v = looks.get(itemId);
    if (v === undefined) {
      const item = ctx.itemsById.get(itemId);
      looks.set(itemId, (v = item ? projectileVisualOf(item) : null));
    }
    return v;
  };

  function lightsOf(w: GameWorld): PointLight[] {
    const c = cinematic();
    const out: PointLight[] = [];
    for (const e of w.projectiles.explosions) out.push({ x: e.x, y: e.y, radius: c.lightRadius * 1.5, colour: 0xffb060, intensity: c.lightIntensity });
    w.projectiles.projectiles.forEach((p) => {
      const look = lookOf(p.itemId);
      if (look) out.push({ x: p.x, y: p.y - p.z * 0.7, radius: c.lightRadius, colour: look.primaryColor, intensity: c.lightIntensity * 0.8 });
    });
    return out;
  }

  function draw(rr: GameRenderer, w: GameWorld) {
    const pool = rr.pools.projectiles;
    pool.begin();
    rr.pools.projectileShadows.begin();
    drawAnims(w, rr.pools.trails, w.projectiles.trails, "trailGraphic");
    drawAnims(w, rr.pools.explosions, w.projectiles.explosions, "explosionGraphic");
    drawAnims(w, rr.pools.muzzleFires, w.projectiles.fireFlashes, "fireGraphic");
    const g = rr.proceduralProjectiles;
    g.clear();
    const alive = new Set<number>();
    let additive = false;
    w.projectiles.projectiles.forEach((proj) => {
      const x = proj.x, y = proj.y - proj.z * 0.7;
      const heading = proj.vx !== 0 || proj.vy !== 0 ? Math.atan2(proj.vy, proj.vx) : proj.rotation;
      const look = lookOf(proj.itemId);
      if (look) {
        alive.add(proj.serial);
        const trail = trails.push(proj.serial, x, y, look.trailLength);
        additive ||= look.additiveBlend;
        paint(g, drawProjectileVisual(look, x, y, heading, proj.age, trail));
        return;
      }
      const s = pool.take();
      if (!s) return;
      s.position.set(x, y);
      s.rotation = proj.rotation;
      s.alpha = 1;
      const got = tex.itemSprite(w, proj.itemId, "projectileGraphic");
      if (got) {
        placeAnimSprite(s, got.sprite, got.ref, proj.frameIndex, proj.rotation, heading);
        if (proj.z > 0) {
          const sh = tex.itemSprite(w, proj.itemId, "shadowGraphic");
          const ss = sh ? rr.pools.projectileShadows.take() : null;
          if (sh && ss) {
            ss.position.set(proj.x, proj.y);
            ss.alpha = 1;
            placeAnimSprite(ss, sh.sprite, sh.ref, proj.frameIndex, proj.rotation, heading);
          }
        }
      } else {
        s.renderable = true;
        s.texture = Texture.WHITE;
        s.width = s.height = 3;
      }
    });
    g.blendMode = additive ? "add" : "normal";
    trails.retain(alive);
  }

  /** A sprite of an animated item graphic: the animation column, the row by direction when rows are directions. */
  function placeAnimSprite(s: Sprite, sprite: BakedSprite, ref: SpriteRef, frame: number, rotation: number, heading = rotation) {
    const rows = turnsByRows(sprite);
    const count = rows ? sprite.columnCount : sprite.frames.length;
    const f = count > 0 ? ((Math.trunc(frame) % count) + count) % count : 0;
    s.scale.set(1);
    s.rotation = rows ? 0 : rotation;
    tex.drawFrame(s, ref, sprite, rows ? directionalFrame(sprite, heading, f) : f);
  }

  function drawAnims(w: GameWorld, pool: GameRenderer["pools"]["trails"], list: readonly { x: number; y: number; rotation: number; itemId: number; frame: number; alpha: number }[], name: ItemGraphicName) {
    pool.begin();
    for (const a of list) {
      const got = tex.itemSprite(w, a.itemId, name);
      if (!got) continue;
      const s = pool.take();
      if (!s) break;
      s.position.set(a.x, a.y);
      s.alpha = a.alpha;
      placeAnimSprite(s, got.sprite, got.ref, a.frame, a.rotation);
    }
  }

  return { draw, lightsOf };
}

function paint(g: Graphics, prims: readonly Primitive[]) {
  for (const p of prims) {
    if (p.kind === "circle") g.circle(p.x, p.y, p.r).fill({ color: p.color, alpha: p.alpha });
    else if (p.kind === "poly") g.poly(p.points).fill({ color: p.color, alpha: p.alpha });
    else g.moveTo(p.x0, p.y0).lineTo(p.x1, p.y1).stroke({ color: p.color, width: p.width, alpha: p.alpha });
  }
}
