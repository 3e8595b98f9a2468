// Rules of the properties window that need no interface: its title and selection badge, the
// transform controls, the bulk-scale texts, the window's place and size, and the HSV popup.
import { assetName } from "./libraryRules";
import type { EditorObject, OpaqueBounds, PhysicsShape, ShapePreset } from "./model";
import { SHAPE_PRESETS } from "./model";
import type { HsvChannel } from "./propertyRules";

export function panelTitle(selected: readonly EditorObject[]): string {
  if (selected.length > 1) return `Editing ${selected.length} Objects`;
  return (selected[0] && assetName(selected[0].assetId)) || "Asset Modifier";
}

/** The drawn size of the object's opaque box (else the whole image), with its scales and the asset scale. */
export function drawnSize(
  object: Pick<EditorObject, "scale" | "scaleX" | "scaleY">,
  box: Pick<OpaqueBounds, "width" | "height"> | null,
  assetScale: number,
): { width: number; height: number } {
  if (!box) return { width: 0, height: 0 };
  const scale = (object.scale ?? 1) * assetScale;
  return {
    width: Math.round(box.width * scale * Math.abs(object.scaleX ?? 1)),
    height: Math.round(box.height * scale * Math.abs(object.scaleY ?? 1)),
  };
}

/** The selection badge: a count for several objects, else the scaled opaque size and its tooltip. */
export function selectionBadge(count: number, size: { width: number; height: number }): { text: string; tooltip: string } {
  if (count > 1) return { text: `${count} selected`, tooltip: "" };
  const text = `${size.width}×${size.height}`;
  return { text, tooltip: `Non-transparent bounds: ${text} (scaled)` };
}

/** "All " + the asset's file name without ".png", cut to 8 characters and "…". */
export function sameAssetLabel(assetId: string): string {
  const name = assetName(assetId);
  return `All ${name.length > 8 ? `${name.slice(0, 8)}…` : name}`;
}

export function sameAssetStatus(count: number, assetId: string, frame?: number): string {
  const base = `Selected ${count} objects of type "${assetName(assetId)}"`;
  return frame === undefined ? base : `${base} frame ${frame}`;
}

// ---- transform ---------------------------------------------------------------------------

/** With the aspect lock on, changing one axis sets the other so the ratio stays. */
export function lockedScale(
  axis: "x" | "y",
  value: number,
  current: { scaleX: number; scaleY: number },
  locked: boolean,
): { scaleX: number; scaleY: number } {
  if (!Number.isFinite(value)) return current;
  if (axis === "x") {
    if (!locked || current.scaleX === 0) return { scaleX: value, scaleY: current.scaleY };
    return { scaleX: value, scaleY: (current.scaleY / current.scaleX) * value };
  }
  if (!locked || current.scaleY === 0) return { scaleX: current.scaleX, scaleY: value };
  return { scaleX: (current.scaleX / current.scaleY) * value, scaleY: value };
}

export const ROTATION_BUTTONS = [-45, -22, 0, 22, 45, 90] as const;
export type RotationButton = (typeof ROTATION_BUTTONS)[number];

/** 0 and 90 are absolute; the others add -pi/4, -pi/8, pi/8 or pi/4. */
export function rotationAfterButton(button: RotationButton, rotation: number): number {
  switch (button) {
    case 0:
      return 0;
    case 90:
      return Math.PI / 2;
    case 45:
      return rotation + Math.PI / 4;
    case -45:
      return rotation - Math.PI / 4;
    case 22:
      return rotation + Math.PI / 8;
    case -22:
      return rotation - Math.PI / 8;
  }
}

export function rotationDegrees(rotation: number | undefined): number {
  return Math.round(((rotation ?? 0) * 180) / Math.PI);
}

export function rotationFromDegrees(text: string): number | null {
  const degrees = Number.parseFloat(text);
  return Number.isFinite(degrees) ? (Math.round(degrees) * Math.PI) / 180 : null;
}

// ---- bulk scale --------------------------------------------------------------------------

export const BULK_SCALE_MIN = 0.1;
export const BULK_SCALE_MAX = 3;

/** A typed scale factor: a positive finite number, else null. */
export function parseScaleFactor(text: string): number | null {
  const value = Number(text.trim());
  return text.trim() !== "" && Number.isFinite(value) && value > 0 ? value : null;
}

export function sliderScaledStatus(count: number, withPositions: boolean): string {
  return `Scaled ${count} objects${withPositions ? " (with positions)" : ""}`;
}

export function appliedScaleStatus(count: number, factor: number, withPositions: boolean): string {
  return `Scaled ${count} objects by ${factor}× (sizes${withPositions ? " + positions" : ""})`;
}

// ---- physics -----------------------------------------------------------------------------

export const SHAPE_BUTTONS: readonly { preset: ShapePreset; label: string }[] = [
  { preset: "rectangle", label: "Rectangle" },
  { preset: "diamond", label: "Diamond" },
  { preset: "triangleNW", label: "Triangle NW" },
  { preset: "triangleNE", label: "Triangle NE" },
  { preset: "triangleSE", label: "Triangle SE" },
  { preset: "triangleSW", label: "Triangle SW" },
  { preset: "parallelogramSlash", label: "Parallelogram /" },
  { preset: "parallelogramBackslash", label: "Parallelogram \\" },
];

export const HEIGHT_LEVELS = ["Ground", "Low", "Medium", "High"] as const;

export type Corner = keyof PhysicsShape;
export const CORNERS: readonly Corner[] = ["nw", "ne", "se", "sw"];

/** The preset whose cut corners the shape has (absent corners are not cut), or null. */
export function shapePresetOf(shape: PhysicsShape | undefined): ShapePreset | null {
  for (const [name, corners] of Object.entries(SHAPE_PRESETS) as [ShapePreset, Required<PhysicsShape>][]) {
    if (CORNERS.every((c) => !!shape?.[c] === corners[c])) return name;
  }
  return null;
}

export function toggleCorner(shape: PhysicsShape | undefined, corner: Corner): Required<PhysicsShape> {
  const full = { nw: !!shape?.nw, ne: !!shape?.ne, se: !!shape?.se, sw: !!shape?.sw };
  return { ...full, [corner]: !full[corner] };
}

/** "Reset bounds": the collision box takes the image's footprint again. */
export const RESET_BOUNDS: Readonly<Partial<EditorObject>> = {
  physicsScaleX: undefined,
  physicsScaleY: undefined,
  physicsOffsetX: undefined,
  physicsOffsetY: undefined,
};

// ---- the window --------------------------------------------------------------------------

export interface PanelRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const PANEL_MIN = { width: 280, height: 400 } as const;
export const PANEL_MAX = { width: 600, height: 1000 } as const;
/** Part of the title bar that stays on screen when the window is moved. */
const KEEP_VISIBLE = 40;

export function initialPanelRect(windowWidth: number): PanelRect {
  return { x: windowWidth - 360, y: 80, width: 320, height: 660 };
}

export function movePanel(rect: PanelRect, dx: number, dy: number, viewport: { width: number; height: number }): PanelRect {
  const x = Math.min(viewport.width - KEEP_VISIBLE, Math.max(KEEP_VISIBLE - rect.width, rect.x + dx));
  const y = Math.min(viewport.height - KEEP_VISIBLE, Math.max(0, rect.y + dy));
  return { ...rect, x, y };
}

export function resizePanel(rect: PanelRect, dw: number, dh: number): PanelRect {
  const width = Math.min(PANEL_MAX.width, Math.max(PANEL_MIN.width, rect.width + dw));
  const height = Math.min(PANEL_MAX.height, Math.max(PANEL_MIN.height, rect.height + dh));
  return { ...rect, width, height };
}

// ---- HSV popup ---------------------------------------------------------------------------

export interface HsvPopupModel {
  label: "HUE" | "SAT" | "VAL";
  min: number;
  max: number;
  step: number;
  value: number;
  /** The value as shown: degrees for hue, per cent for saturation and value. */
  display: string;
  left: number;
  top: number;
}

const POPUP_RISE = 80;
const POPUP_MIN_TOP = 60;

/** The popup over the selection's mean screen point; `mean` is the channel's mean value. */
export function hsvPopupModel(channel: HsvChannel, mean: number, anchor: { x: number; y: number }): HsvPopupModel {
  const top = Math.max(POPUP_MIN_TOP, anchor.y - POPUP_RISE);
  if (channel === "hue") return { label: "HUE", min: -180, max: 180, step: 1, value: mean, display: `${Math.round(mean)}°`, left: anchor.x, top };
  const label = channel === "saturation" ? "SAT" : "VAL";
  return { label, min: 0, max: 2, step: 0.01, value: mean, display: `${Math.round(mean * 100)}%`, left: anchor.x, top };
}
