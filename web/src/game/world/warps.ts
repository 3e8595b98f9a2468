// Warp rules of the local player: anti-warp disruption, what a warp item does, the portal marker and the crown.
import { WarpMode } from "../../formats/itm";

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

/** Anti-warp utilities count only within this distance. */
export const DISRUPT_MAX_PX = 5000;

export interface WarpActor { name: string; x: number; y: number; alive: boolean; enemy: boolean; utilities: readonly Rec[] }

/**
 * The enemy whose active anti-warp utility covers the point: its name ("an enemy" when it has none),
 * or null when nothing blocks a warp.
 */
export function warpDisruptor(x: number, y: number, actors: readonly WarpActor[]): string | null {
  for (const a of actors) {
    if (!a.alive || !a.enemy) continue;
    const d = Math.hypot(a.x - x, a.y - y);
    if (d > DISRUPT_MAX_PX) continue;
    for (const u of a.utilities) {
      if (u.active === false) continue;
      const r = n(u.antiWarpDistance);
      if (r > 0 && d <= r) return a.name.trim() || "an enemy";
    }
  }
  return null;
}

export interface WarpTarget { idx: number; x: number; y: number; alive: boolean; ownSide: boolean }

export type WarpPlan =
  | { kind: "random" }
  | { kind: "to"; x: number; y: number; targetIdx: number }
  | { kind: "summon"; targetIdx: number }
  | { kind: "portal"; x: number; y: number; lifeMs: number }
  | { kind: "field"; group: number }
  | { kind: "refused"; reason: string };

/**
 * What a warp item does for the player: random warp, warp to a team mate / anyone (within the accuracy
 * radius of the target), summon one, place a portal where the player stands, or warp to a warp field of
 * the item's group (-1 = any group).
 */
export function warpItemPlan(item: Rec, player: { x: number; y: number }, target: WarpTarget | null, random: () => number): WarpPlan {
  const mode = n(item.warpMode, -1);
  const needsTarget = (team: boolean): WarpTarget | string => {
    if (!target || !target.alive) return "no target";
    if (team && !target.ownSide) return "target is not a team mate";
    return target;
  };
  switch (mode) {
    case WarpMode.RandomWarp:
      return { kind: "random" };
    case WarpMode.WarpTeam:
    case WarpMode.WarpAnyone: {
      const t = needsTarget(mode === WarpMode.WarpTeam);
      if (typeof t === "string") return { kind: "refused", reason: t };
      const r = Math.max(0, n(item.warpAccuracyRadius));
      const ang = random() * 2 * Math.PI, dist = random() * r;
      return { kind: "to", x: t.x + Math.cos(ang) * dist, y: t.y + Math.sin(ang) * dist, targetIdx: t.idx };
    }
    case WarpMode.SummonTeam:
    case WarpMode.SummonAnyone: {
      const t = needsTarget(mode === WarpMode.SummonTeam);
      return typeof t === "string" ? { kind: "refused", reason: t } : { kind: "summon", targetIdx: t.idx };
    }
    case WarpMode.Portal:
      return { kind: "portal", x: player.x, y: player.y, lifeMs: Math.max(0, n(item.warpPortalTime)) * 10 };
    case WarpMode.Lio:
      return { kind: "field", group: n(item.warpGroup, -1) };
    default:
      return { kind: "refused", reason: "not a warp item" };
  }
}

/** Actors within the area-effect radius of a point (0 = none besides the target) that warp along. */
export function areaWarpMembers<T extends { x: number; y: number; alive: boolean }>(actors: readonly T[], x: number, y: number, radius: number): T[] {
  if (!(radius > 0)) return [];
  return actors.filter((a) => a.alive && Math.hypot(a.x - x, a.y - y) <= radius);
}

/** The portal marker: the zone's `portalGraphic` property, else "uiart"/"portal", at 85 % opacity, 150 ms a frame by default. */
export interface PortalMarker { x: number; y: number; blobName: string; blobId: string; alpha: number; frameMs: number }

export function portalMarker(x: number, y: number, property: string | undefined, animationTime = 0): PortalMarker {
  const [name, id] = (property ?? "").split(/[/,]/).map((s) => s.trim());
  return { x, y, blobName: name && id ? name : "uiart", blobId: name && id ? id : "portal", alpha: 0.85, frameMs: animationTime > 0 ? animationTime : 150 };
}

/** Height of the opaque rows of a frame (first to last row holding a non-transparent pixel). */
export function opaqueHeight(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): number {
  let first = -1, last = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3] > 0) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

/** Scale of the crown beside a name plate: its visible height matches the plate's text height. */
export const crownScale = (textHeight: number, visibleHeight: number) => (visibleHeight > 0 && textHeight > 0 ? textHeight / visibleHeight : 1);
