// The lighting pass of the zone scene while the cinematic lighting is switched on in the HD
// lighting settings: the day-night tint (one multiply-blended rectangle over the view) and the
// point lights (additive glows in the world's lighting layer).
import { Graphics, Sprite, Texture, type Container } from "pixi.js";
import {
  dayNightTint, glowCircles, GLOW_TEXTURE_SIZE, MAX_POINT_LIGHTS, pointLightLook, type CinematicLighting, type PointLight,
} from "../render/world/lightingRules";
import { cinematicLightingOf, hdSettingsStore } from "../stores/hdSettingsStore";

export interface DayNightLayer {
  /** Tints the view at `timeMs`; returns the tint drawn, or null when the layer is off. */
  update(timeMs: number, width: number, height: number): number | null;
  destroy(): void;
}

export function createDayNightLayer(parent: Container, settings: () => CinematicLighting = storedCinematic()): DayNightLayer {
  const g = new Graphics();
  g.label = "day-night-tint";
  g.blendMode = "multiply";
  g.visible = false;
  parent.addChild(g);
  let size = "";
  return {
    update(timeMs, width, height) {
      const s = settings();
      g.visible = s.enabled;
      if (!s.enabled) return null;
      const key = `${width}x${height}`;
      if (key !== size) {
        size = key;
        g.clear().rect(0, 0, width, height).fill(0xffffff);
      }
      const tint = dayNightTint(timeMs, s.phase, s.strength);
      g.tint = tint;
      return tint;
    },
    destroy() {
      g.destroy();
    },
  };
}

/** The cinematic switches of the HD settings store. */
export function storedCinematic(store = hdSettingsStore): () => CinematicLighting {
  return () => cinematicLightingOf(store.getState());
}

export interface PointLightLayer {
  /** Shows the first 64 lights; returns how many are shown. */
  update(lights: readonly PointLight[]): number;
  destroy(): void;
}

export function createPointLightLayer(parent: Container): PointLightLayer {
  let glow: Texture | null = null;
  const sprites: Sprite[] = [];
  const glowTexture = () => {
    if (glow) return glow;
    const c = document.createElement("canvas");
    c.width = c.height = GLOW_TEXTURE_SIZE;
    const ctx = c.getContext("2d");
    if (ctx)
      for (const { radius, alpha } of glowCircles()) {
        ctx.fillStyle = `rgba(255,255,255,${alpha})`;
        ctx.beginPath();
        ctx.arc(GLOW_TEXTURE_SIZE / 2, GLOW_TEXTURE_SIZE / 2, radius, 0, Math.PI * 2);
        ctx.fill();
      }
    return (glow = Texture.from(c));
  };
  return {
    update(lights) {
      const n = Math.min(MAX_POINT_LIGHTS, lights.length);
      for (let i = 0; i < n; i++) {
        let s = sprites[i];
        if (!s) {
          s = new Sprite(glowTexture());
          s.anchor.set(0.5);
          s.blendMode = "add";
          s.label = "point-light";
          parent.addChild(s);
          sprites.push(s);
        }
        const look = pointLightLook(lights[i]);
        s.position.set(lights[i].x, lights[i].y);
        s.scale.set(look.scale);
        s.alpha = look.alpha;
        s.tint = look.tint;
        s.visible = true;
      }
      for (let i = n; i < sprites.length; i++) sprites[i].visible = false;
      return n;
    },
    destroy() {
      for (const s of sprites) s.destroy();
      glow?.destroy(true);
    },
  };
}
