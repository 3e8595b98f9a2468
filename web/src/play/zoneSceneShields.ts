// Energy shields in the zone scene: the zone's shield sprite with its frame following the energy
// (or a drawn ring without one), flashing on the side a hit came from.
import type { Sprite } from "pixi.js";
import { impactAngle, readShieldAlpha, recordShieldHit, shieldLook, type ShieldHit } from "../render/world/lightingRules";
import { pickShieldSprite, shieldSpriteChoices } from "../render/world/shieldStyles";
import type { SpriteRef } from "../render/world/zoneSprites";
import type { GameWorld } from "./gameWorld";
import type { ZoneSceneContext } from "./zoneSceneContext";
import type { SceneHud } from "./zoneSceneHud";
import type { SceneTextures } from "./zoneSceneTextures";

/** The drawn state of one actor's shield. */
export interface ShieldView { shield: Sprite; shieldHits: ShieldHit[]; lastEnergy: number }
export interface ShieldActor { x: number; y: number; heading: number; alive: boolean; energy: number; maxEnergy: number }

export interface SceneShields {
  /** This frame's blasts join last frame's shots as where a hit may have come from. */
  noteBlasts(w: GameWorld): void;
  /** This frame's shots, for the next frame's hits. */
  noteShots(w: GameWorld): void;
  /** An energy drop of a living actor is a shield hit, on the side of the nearest shot or blast. */
  noteHit(v: ShieldView, a: ShieldActor, nowMs: number): void;
  draw(v: ShieldView, a: ShieldActor, z: number, nowMs: number, ov: Readonly<Record<string, unknown>>): void;
}

export function storedText(key: string): string {
  try {
    return (typeof localStorage === "undefined" ? null : localStorage.getItem(key)) ?? "";
  } catch {
    return "";
  }
}

export function createSceneShields(ctx: ZoneSceneContext, tex: SceneTextures, hud: SceneHud): SceneShields {
  const sprites = tex.sprites;
  const shieldRef: SpriteRef = { archive: storedText("ts.shieldBlo") || "shields.blo", entry: "ForceShield" };
  const shieldOffset = (() => {
    const m = /^\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*$/.exec(storedText("ts.shieldOffset"));
    return m ? { x: Number(m[1]), y: Number(m[2]) } : { x: 0, y: -20 };
  })();
  let shieldVariants: string | null = null;
  void import("../ipc/transport")
    .then(({ invoke }) => invoke<string | null>("shield_variants_path"))
    .then((p) => void (shieldVariants = typeof p === "string" && p ? p : null))
    .catch(() => undefined);
  const shieldAlpha = readShieldAlpha(typeof localStorage === "undefined" ? null : { getItem: storedText });
  let shotsNear: { x: number; y: number }[] = [];

  function noteHit(v: ShieldView, a: ShieldActor, nowMs: number) {
    const drop = v.lastEnergy - a.energy;
    v.lastEnergy = a.energy;
    if (!a.alive || !(drop > 0) || !(a.maxEnergy > 0)) return;
    const near = impactAngle(a.x, a.y, shotsNear) ?? a.heading;
    recordShieldHit(v.shieldHits, nowMs, near, drop / a.maxEnergy);
  }

  function draw(v: ShieldView, a: ShieldActor, z: number, nowMs: number, ov: Readonly<Record<string, unknown>>) {
    const style = ov.shieldVariant;
    // the player's "Shield Intensity" and "Shield Size" options
    const intensity = Math.max(0.2, Math.min(2, Number(ov.shieldIntensity ?? 1) || 1));
    const size = Math.max(0.5, Math.min(1, Number(ov.shieldScale ?? 1) || 1));
    if (ctx.cfg.energyShieldMode === 0 || !(a.maxEnergy > 0)) return;
    const frac = Math.max(0, Math.min(1, a.energy / a.maxEnergy));
    const picked = pickShieldSprite(shieldSpriteChoices(style, shieldRef, shieldVariants), (ref) => (!sprites.has(ref) ? "unknown" : sprites.get(ref) ? "loaded" : "failed"), (ref) => sprites.get(ref)!);
    if (picked && "pending" in picked) tex.request([picked.pending]);
    const sprite = picked && "sprite" in picked ? picked.sprite : null;
    const ref = picked && "ref" in picked ? picked.ref : shieldRef;
    const look = shieldLook(v.shieldHits, frac, nowMs, sprite ? sprite.frames.length : 1, shieldAlpha);
    if (!look.visible) return;
    const s = v.shield;
    if (look.flash > 0.01) {
      // the impact side lights up brightest
      const r = (sprite ? Math.max(sprite.width, sprite.height) / 2 : 18) * look.scale * size;
      const cx = a.x + (sprite ? shieldOffset.x : 0), cy = a.y + (sprite ? shieldOffset.y : 0);
      hud.bars.arc(cx, cy, r, look.flashAngle - 0.7, look.flashAngle + 0.7).stroke({ color: 0xffffff, width: 3, alpha: Math.min(1, look.flash * 1.4) });
      ctx.scene.stats.shieldFlashes++;
    }
    if (sprite) {
      tex.drawFrame(s, ref, sprite, Math.min(sprite.frames.length - 1, look.frame));
      s.position.set(a.x + shieldOffset.x, a.y + shieldOffset.y);
      s.rotation = 0;
      s.zIndex = z;
      s.tint = look.tint;
      s.alpha = Math.min(1, look.alpha * intensity);
      s.scale.set(look.scale * size);
      s.visible = true;
    } else {
      hud.bars.circle(a.x, a.y, 18 * look.scale * size).stroke({ color: look.tint, width: 1.5, alpha: Math.min(1, (0.15 + 0.45 * look.alpha) * intensity) });
    }
  }

  return {
    noteBlasts(w) {
      for (const e of w.projectiles.explosions) shotsNear.push({ x: e.x, y: e.y });
    },
    noteShots(w) {
      shotsNear = [];
      w.projectiles.projectiles.forEach((p) => void shotsNear.push({ x: p.x, y: p.y }));
    },
    noteHit,
    draw,
  };
}
