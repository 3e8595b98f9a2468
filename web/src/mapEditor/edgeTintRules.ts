// The edge-tint grid of the properties window: which edges are picked, what the sliders show,
// and the tints that each control leaves on the object.
import { DEFAULT_EDGE_TINT, type EdgeName, type EdgeTint, type EdgeTints } from "./model";

export const EDGES: readonly EdgeName[] = ["north", "west", "east", "south"];
export const EDGE_LABELS: Readonly<Record<EdgeName, string>> = { north: "N", west: "W", east: "E", south: "S" };

/** A click picks an edge, or drops it when it was picked; the picked order is kept. */
export function clickEdge(picked: readonly EdgeName[], edge: EdgeName): EdgeName[] {
  return picked.includes(edge) ? picked.filter((e) => e !== edge) : [...picked, edge];
}

export function edgeTint(tints: EdgeTints | undefined, edge: EdgeName): EdgeTint {
  return { ...DEFAULT_EDGE_TINT, ...tints?.[edge] };
}

/** A double-click switches an edge on or off (a missing edge starts from the default tint). */
export function toggleEdge(tints: EdgeTints | undefined, edge: EdgeName): EdgeTints {
  const tint = edgeTint(tints, edge);
  return { ...tints, [edge]: { ...tint, enabled: !tint.enabled } };
}

export type EdgeSlider = "percentage" | "hue" | "saturation" | "value";

/** Slider ranges as shown; Sat and Val are per cent of the stored -1..1. */
export const EDGE_SLIDERS: readonly { field: EdgeSlider; label: string; min: number; max: number }[] = [
  { field: "percentage", label: "Reach", min: 1, max: 100 },
  { field: "hue", label: "Hue", min: -180, max: 180 },
  { field: "saturation", label: "Sat", min: -100, max: 100 },
  { field: "value", label: "Val", min: -100, max: 100 },
];

export function sliderShown(tint: EdgeTint, field: EdgeSlider): number {
  return field === "saturation" || field === "value" ? Math.round(tint[field] * 100) : tint[field];
}

/** A slider sets its field on every picked edge and switches them on. */
export function setEdgeField(tints: EdgeTints | undefined, picked: readonly EdgeName[], field: EdgeSlider, shown: number): EdgeTints {
  const stored = field === "saturation" || field === "value" ? shown / 100 : shown;
  const out: EdgeTints = { ...tints };
  for (const edge of picked) out[edge] = { ...edgeTint(tints, edge), [field]: stored, enabled: true };
  return out;
}

/** "Apply to All Edges": the first picked edge's settings on all four. */
export function applyToAllEdges(tints: EdgeTints | undefined, from: EdgeName): EdgeTints {
  const source = edgeTint(tints, from);
  return Object.fromEntries(EDGES.map((e) => [e, { ...source }])) as EdgeTints;
}
