// Play mode's object opacity: objects that would hide the vehicle turn translucent, and with
// combat awareness on, objects out of the vehicle's sight fade after 2 s.
import type { Box } from "../geometry";
import type { EditorObject } from "../model";
import { sortingLayerInfo } from "../model";
import { awarenessOpacity, objectSeen, translucencyFactor } from "../playVisibility";
import { collisionCentre, type VehicleState } from "./playState";

export interface FadingInput {
  objects: readonly EditorObject[];
  bounds(id: string): Box | null;
  vehicle: VehicleState;
  obstacles: readonly Box[];
  translucency: boolean;
  awareness: boolean;
  nowMs: number;
}

/** Opacity of every object this frame; `lastSeen` remembers when each was last in sight. */
export function objectOpacities(input: FadingInput, lastSeen: Map<string, number>): Map<string, number> {
  const out = new Map<string, number>();
  const v = input.vehicle;
  const eye = collisionCentre(v);
  const view = { x: v.x, y: v.y, radius: v.radius, sortY: v.y + 0.585 * v.radius };
  for (const o of input.objects) {
    const base = o.opacity ?? 1;
    let alpha = base;
    if (input.translucency) {
      const box = input.bounds(o.id);
      if (box) {
        const factor = translucencyFactor({ x: o.x, y: o.y, width: box.width, height: box.height, dynamicSorted: sortingLayerInfo(o.sortingLayer).id === "dynamic-sorted" }, view);
        if (factor !== null) alpha = base * factor;
      }
    }
    if (input.awareness) {
      const seen = objectSeen(eye.x, eye.y, o, input.obstacles);
      // An object never seen counts from the first frame it was looked for.
      if (seen || !lastSeen.has(o.id)) lastSeen.set(o.id, input.nowMs);
      alpha = awarenessOpacity(base, alpha, seen, input.nowMs, lastSeen.get(o.id)!);
    }
    out.set(o.id, alpha);
  }
  return out;
}
