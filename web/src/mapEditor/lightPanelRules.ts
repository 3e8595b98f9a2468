// The lighting controls' rules: switching a light on, presets, and the offset picked on a
// preview of the object's image (which shows the object's scale, rotation and flips).
import { DEFAULT_LIGHT, type EditorObject, type LightPreset, type LightSource } from "./model";

export const LIGHT_TYPES: readonly { type: LightSource["type"]; label: string }[] = [
  { type: "point", label: "Point" },
  { type: "spot", label: "Spotlight" },
  { type: "area", label: "Area" },
];

export const LIGHT_PATTERNS: readonly { pattern: string; label: string; description: string }[] = [
  { pattern: "steady", label: "Steady", description: "Constant brightness" },
  { pattern: "flicker", label: "Flicker", description: "Fire/candle effect" },
  { pattern: "pulse", label: "Pulse", description: "Smooth wave" },
  { pattern: "strobe", label: "Strobe", description: "Fast blink" },
];

/** Light Source on/off: a new light starts from the default light. */
export function toggledLight(light: LightSource | undefined): LightSource {
  if (light?.enabled) return { ...light, enabled: false };
  return { ...DEFAULT_LIGHT, ...light, enabled: true };
}

/** A preset replaces the light's look; its place (offsets) and switch stay. */
export function withPreset(light: LightSource, preset: LightPreset): LightSource {
  return { ...light, ...preset.light, enabled: light.enabled, offsetX: light.offsetX, offsetY: light.offsetY };
}

export interface PreviewLayout {
  /** Preview pixels per world unit. */
  factor: number;
  /** Size of the drawn image (before rotation) in preview pixels. */
  imageWidth: number;
  imageHeight: number;
}

/** Fits the object's drawn, rotated image into a square preview of `side` pixels. */
export function previewLayout(
  object: Pick<EditorObject, "scale" | "scaleX" | "scaleY" | "rotation">,
  textureWidth: number,
  textureHeight: number,
  assetScale: number,
  side: number,
): PreviewLayout {
  const scale = (object.scale ?? 1) * assetScale;
  const w = textureWidth * scale * Math.abs(object.scaleX ?? 1);
  const h = textureHeight * scale * Math.abs(object.scaleY ?? 1);
  const cos = Math.abs(Math.cos(object.rotation ?? 0));
  const sin = Math.abs(Math.sin(object.rotation ?? 0));
  const extent = Math.max(w * cos + h * sin, w * sin + h * cos, 1);
  const factor = (side * 0.8) / extent;
  return { factor, imageWidth: w * factor, imageHeight: h * factor };
}

/** The light offset (world units, in the world's axes) of a click at (px, py) from the preview's centre. */
export function offsetFromPreview(px: number, py: number, layout: PreviewLayout): { offsetX: number; offsetY: number } {
  return { offsetX: Math.round(px / layout.factor), offsetY: Math.round(py / layout.factor) };
}

/** Where the preview marks the current offset, from its centre. */
export function previewMarker(light: Pick<LightSource, "offsetX" | "offsetY">, layout: PreviewLayout): { x: number; y: number } {
  return { x: light.offsetX * layout.factor, y: light.offsetY * layout.factor };
}
