// The lighting pass of the zone scene: the day-night tint, one multiply-blended rectangle over
// the view, while the cinematic lighting is switched on in the HD lighting settings.
import { Graphics, type Container } from "pixi.js";
import { dayNightTint, readCinematicLighting, type CinematicLighting } from "../../render/world/lightingRules";

/** How often the stored lighting switches are read again. */
const SETTINGS_REREAD_MS = 500;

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

/** The stored switches, read again at most every 500 ms. */
function storedCinematic(): () => CinematicLighting {
  let at = -Infinity, value: CinematicLighting | null = null;
  return () => {
    const now = performance.now();
    if (!value || now - at > SETTINGS_REREAD_MS) {
      at = now;
      let storage: Storage | null = null;
      try {
        storage = typeof localStorage === "undefined" ? null : localStorage;
      } catch {
        storage = null;
      }
      value = readCinematicLighting(storage);
    }
    return value;
  };
}
