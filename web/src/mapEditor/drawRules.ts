// What the renderers compute before drawing: object depth, the floor pattern's world
// alignment, the HSV filter's settings, light intensity and light shapes.
import { FLOOR_TILE_SIZE, sortingLayerInfo, type EditorObject, type LightSource } from "./model";

const UPRIGHT_SORT_POINT = 0.15;

/** Depth of an object sprite: layer base + drawOrder x 1000 + y (+ 15% of its drawn height on "dynamic-sorted"). */
export function objectDepth(object: Pick<EditorObject, "y" | "drawOrder" | "sortingLayer" | "scaleY"> & { scale?: number }, textureHeight: number, assetScale: number): number {
  const layer = sortingLayerInfo(object.sortingLayer);
  let depth = layer.baseDepth + (object.drawOrder ?? 0) * 1000 + object.y;
  if (layer.id === "dynamic-sorted")
    depth += textureHeight * Math.abs(object.scaleY ?? 1) * (object.scale ?? 1) * assetScale * UPRIGHT_SORT_POINT;
  return depth;
}

function patternOffset(position: number, size: number): number {
  if (!(size > 0)) return 0;
  let offset = Math.round(-((position - FLOOR_TILE_SIZE / 2) % size));
  if (offset > 0) offset -= size;
  return offset === 0 ? 0 : offset;
}

/** Offset of a tile's repeated pattern so that neighbouring tiles with one texture join up. */
export function floorTileOffset(x: number, y: number, textureWidth: number, textureHeight: number): { x: number; y: number } {
  return { x: patternOffset(x, textureWidth), y: patternOffset(y, textureHeight) };
}

/** The HSV sprite filter's settings for an object's colour, or null when it is neutral. */
export function hsvFilterSettings(object: Pick<EditorObject, "hue" | "saturation" | "value">): { hue: number; saturation: number; value: number } | null {
  const hue = object.hue ?? 0;
  const saturation = object.saturation ?? 1;
  const value = object.value ?? 1;
  if (hue === 0 && saturation === 1 && value === 1) return null;
  return { hue: (hue / 360) * 100, saturation: (saturation - 1) * 128, value: (value - 1) * 128 };
}

/** Drawn opacity: the object's own when above 0, else fully opaque. */
export function baseOpacity(object: Pick<EditorObject, "opacity">): number {
  return object.opacity !== undefined && object.opacity > 0 ? object.opacity : 1;
}

export const FLICKER_FLOOR = 0.1;

/** A light's intensity at time t (seconds) for its pattern. */
export function lightIntensity(light: Pick<LightSource, "intensity" | "pattern" | "patternIntensity" | "patternSpeed">, seconds: number): number {
  const i = light.intensity;
  const a = light.patternIntensity ?? 0.3;
  const s = light.patternSpeed ?? 1;
  const t = seconds;
  switch (light.pattern) {
    case "flicker":
      return Math.max(FLICKER_FLOOR, i + a * (0.5 * Math.sin(7.3 * s * t) + 0.3 * Math.sin(13.7 * s * t + 1.5) + 0.2 * Math.sin(23.1 * s * t + 3.2)));
    case "pulse":
      return i * (1 - a / 2) + i * a * (0.5 * Math.sin(2 * s * t) + 0.5);
    case "strobe":
      return Math.sin(10 * s * t) > 0 ? i : i * (1 - a);
    default:
      return i;
  }
}

/** "#RRGGBB" or "RRGGBB" as a number; anything else is white. */
export function parseLightColor(color: string | undefined): number {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(color ?? "");
  return m ? parseInt(m[1]!, 16) : 0xffffff;
}

export interface LightRing {
  shape: "disc" | "sector" | "roundRect";
  radius: number;
  width?: number;
  height?: number;
  cornerRadius?: number;
  startAngle?: number;
  endAngle?: number;
  alpha: number;
}

/** The additive rings that draw one light at the given intensity, outermost first. */
export function lightRings(light: LightSource, intensity: number): LightRing[] {
  const r = light.radius;
  const falloff = light.falloff;
  const rings: LightRing[] = [];
  if (light.type === "spot") {
    const angle = light.angle ?? 0;
    const cone = light.coneAngle ?? Math.PI / 4;
    for (let k = 8; k >= 1; k--)
      rings.push({ shape: "sector", radius: (r * k) / 8, startAngle: angle - cone / 2, endAngle: angle + cone / 2, alpha: Math.min(1, (1 - k / 8) ** falloff * intensity * 0.5) });
    rings.push({ shape: "disc", radius: r * 0.05, alpha: Math.min(1, 0.8 * intensity) });
    return rings;
  }
  if (light.type === "area") {
    const w = light.areaWidth ?? 200;
    const h = light.areaHeight ?? 100;
    for (let k = 8; k >= 1; k--) {
      const grow = 1 + 0.5 * (1 - k / 8);
      rings.push({ shape: "roundRect", radius: 0, width: w * grow, height: h * grow, cornerRadius: 0.2 * Math.min(w, h), alpha: Math.min(1, (k / 8) * intensity * 0.4) });
    }
    return rings;
  }
  for (let k = 10; k >= 1; k--) rings.push({ shape: "disc", radius: (r * k) / 10, alpha: Math.min(1, (1 - k / 10) ** falloff * intensity * 0.5) });
  rings.push({ shape: "disc", radius: r * 0.1, alpha: Math.min(1, 0.8 * intensity) });
  return rings;
}

export const AMBIENT_COLOR = 0x000011;

/** The ambient darkening square: side and opacity. */
export function ambientLayer(zoom: number, ambientIntensity: number): { side: number; alpha: number } {
  const clamped = Math.min(1, Math.max(0, ambientIntensity));
  return { side: Math.max(4000 / zoom, 8000), alpha: (1 - clamped) * 0.85 };
}

/** A light is drawn unless its radius square lies more than 100 units outside the view. */
export function lightInView(x: number, y: number, radius: number, view: { x: number; y: number; width: number; height: number }): boolean {
  const margin = 100;
  return x + radius >= view.x - margin && x - radius <= view.x + view.width + margin && y + radius >= view.y - margin && y - radius <= view.y + view.height + margin;
}

/**
 * Which own copy of its texture an object's sprite needs: the per-object switches "Nearest
 * Filter" and "No Mipmaps" must not change the shared texture that other objects draw with.
 * Null when the shared texture serves.
 */
export function textureVariant(object: Pick<EditorObject, "useNearestFiltering" | "disableMipmaps">): { key: string; nearest: boolean; mipmaps: boolean } | null {
  const nearest = !!object.useNearestFiltering;
  const mipmaps = !object.disableMipmaps;
  if (!nearest && mipmaps) return null;
  return { key: `${nearest ? "nearest" : "linear"}|${mipmaps ? "mip" : "nomip"}`, nearest, mipmaps };
}
