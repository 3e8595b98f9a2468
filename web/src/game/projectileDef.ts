// Typed, finite view of an item record for projectile flight and fire timing. Every field that
// comes from a file is read once here, so NaN or infinite values never reach the step.
import type { Item } from "../formats/itm";

export interface GraphicTiming {
  animationTime: number;
  paletteOffset: number;
  /** Frame count of the sprite, filled in by the renderer once it knows it (1 until then). */
  frames: number;
}

export interface SubProjectile {
  itemId: number;
  deltaX: number;
  deltaY: number;
  deltaZ: number;
  deltaAngle: number;
}

export interface MotionExtension {
  homingMode: string;
  homingTurnRate: number;
  homingAcquisitionRange: number;
  homingAcquisitionAngle: number;
  homingLockDelay: number;
  homingLoseTargetRange: number;
  spiralAmplitude: number;
  spiralFrequency: number;
}

export interface ProjectileDef {
  id: number;
  horizontalFriction: number;
  inheritedSpeed: number;
  inheritZSpeed: number;
  startHeightAdjust: number;
  lowRotationAngle: number;
  highRotationAngle: number;
  lowFireAngle: number;
  highFireAngle: number;
  muzzleVelocity: number;
  gravityAcceleration: number;
  horizontalBounceSpeed: number;
  bounceCount: number;
  floorBounceVerticalSpeed: number;
  floorBounceHorizontalSpeed: number;
  floorBounceCount: number;
  proximityRadius: number;
  aliveTime: number;
  rotationalStartTime: number;
  rotationalEndTime: number;
  rotationalSpeed: number;
  rotationalAcceleration: number;
  inactiveTime: number;
  trailDelay: number;
  explodeItem: number;
  fireGraphic: GraphicTiming;
  projectileGraphic: GraphicTiming;
  trailGraphic: GraphicTiming;
  explosionGraphic: GraphicTiming;
  /** Listed sub-projectiles of a multi-projectile item (empty otherwise). */
  children: SubProjectile[];
  v2: MotionExtension | null;
  // fire timing
  fireDelay: number;
  prefireDelay: number;
  ammoCapacity: number;
  reloadDelayNormal: number;
  reloadDelayPartial: number;
  reloadDelayAsync: number;
  reloadDelayAsyncPartial: number;
}

const num = (v: unknown, d = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : d);

function field(item: Record<string, unknown>, path: string): unknown {
  let cur: unknown = item;
  for (const part of path.split(".")) {
    if (cur === null || typeof cur !== "object") return undefined;
    cur = (cur as Record<string, unknown>)[part];
  }
  return cur;
}

function graphic(item: Record<string, unknown>, name: string): GraphicTiming {
  return {
    animationTime: num(field(item, `${name}.animationTime`)),
    paletteOffset: num(field(item, `${name}.paletteOffset`)),
    frames: 1,
  };
}

export function defaultMotionExtension(): MotionExtension {
  return {
    homingMode: "none",
    homingTurnRate: 3,
    homingAcquisitionRange: 400,
    homingAcquisitionAngle: 0,
    homingLockDelay: 0,
    homingLoseTargetRange: 0,
    spiralAmplitude: 0,
    spiralFrequency: 0,
  };
}

/** A finite def from an item record; missing or non-finite fields take neutral defaults. */
export function projectileDef(item: Item | Record<string, unknown>, v2: Partial<MotionExtension> | null = null): ProjectileDef {
  const r = item as Record<string, unknown>;
  const n = (name: string, d = 0) => num(r[name], d);
  const children: SubProjectile[] = [];
  const list = r.children;
  if (Array.isArray(list)) {
    for (const c of list) {
      const id = num((c as Record<string, unknown>)?.itemID);
      if (id <= 0) continue;
      const cr = c as Record<string, unknown>;
      children.push({ itemId: id, deltaX: num(cr.deltaX), deltaY: num(cr.deltaY), deltaZ: num(cr.deltaZ), deltaAngle: num(cr.deltaAngle) });
    }
  }
  let ext: MotionExtension | null = null;
  if (v2) {
    ext = defaultMotionExtension();
    for (const key of Object.keys(ext) as (keyof MotionExtension)[]) {
      const v = v2[key];
      if (key === "homingMode") ext.homingMode = typeof v === "string" ? v : "none";
      else if (typeof v === "number" && Number.isFinite(v)) (ext[key] as number) = v;
    }
  }
  return {
    id: n("id"),
    horizontalFriction: n("horizontalFriction", 10000),
    inheritedSpeed: n("inheritedSpeed"),
    inheritZSpeed: n("inheritZSpeed"),
    startHeightAdjust: n("startHeightAdjust"),
    lowRotationAngle: n("lowRotationAngle"),
    highRotationAngle: n("highRotationAngle"),
    lowFireAngle: n("lowFireAngle"),
    highFireAngle: n("highFireAngle"),
    muzzleVelocity: n("muzzleVelocity"),
    gravityAcceleration: n("gravityAcceleration"),
    horizontalBounceSpeed: n("horizontalBounceSpeed", 1000),
    bounceCount: n("bounceCount"),
    floorBounceVerticalSpeed: n("floorBounceVerticalSpeed"),
    floorBounceHorizontalSpeed: n("floorBounceHorizontalSpeed"),
    floorBounceCount: n("floorBounceCount"),
    proximityRadius: n("proximityRadius"),
    aliveTime: n("aliveTime"),
    rotationalStartTime: n("rotationalStartTime"),
    rotationalEndTime: n("rotationalEndTime"),
    rotationalSpeed: n("rotationalSpeed"),
    rotationalAcceleration: n("rotationalAcceleration"),
    inactiveTime: n("inactiveTime"),
    trailDelay: n("trailDelay"),
    explodeItem: n("explodeItem"),
    fireGraphic: graphic(r, "fireGraphic"),
    projectileGraphic: graphic(r, "projectileGraphic"),
    trailGraphic: graphic(r, "trailGraphic"),
    explosionGraphic: graphic(r, "explosionGraphic"),
    children,
    v2: ext,
    fireDelay: n("fireDelay"),
    prefireDelay: n("prefireDelay"),
    ammoCapacity: n("ammoCapacity"),
    reloadDelayNormal: n("reloadDelayNormal"),
    reloadDelayPartial: n("reloadDelayPartial"),
    reloadDelayAsync: n("reloadDelayAsync"),
    reloadDelayAsyncPartial: n("reloadDelayAsyncPartial"),
  };
}

/** Definitions of every item of a list, by id. */
export function projectileDefs(items: readonly (Item | Record<string, unknown>)[]): Map<number, ProjectileDef> {
  const map = new Map<number, ProjectileDef>();
  for (const item of items) {
    const def = projectileDef(item);
    map.set(def.id, def);
  }
  return map;
}
