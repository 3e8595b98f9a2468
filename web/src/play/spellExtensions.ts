// The weapon test's spell extensions: the motion extension (homing, spiral) and the procedural look
// that the "Spells (V2)" panel sets for the selected projectile, and their hand-over to the live
// world: while enabled, the selected item's projectile flies with them.
import { defaultMotionExtension, type MotionExtension, type ProjectileDef } from "../game/projectileDef";
import { usePlaygroundStore } from "../stores/useGameStores";
import type { GameWorld } from "./gameWorld";

export const HOMING_MODES = ["none", "heat", "nearest", "predictive"] as const;
export const VISUAL_PRESETS = ["energy_orb", "missile", "magic_bolt", "plasma", "frost_shard", "glow_fade", "particle_stream", "ribbon", "spark_scatter"] as const;

export interface SpellVisual {
  preset: string;
  primaryColor: string;
  glowColor: string;
  coreSize: number;
  glowSize: number;
  glowIntensity: number;
  trailLength: number;
  trailWidth: number;
  pulseSpeed: number;
  pulseAmount: number;
  additive: boolean;
}

export interface SpellExtensions extends MotionExtension {
  enabled: boolean;
  /** The procedural look; null keeps the item's sprites. */
  visual: SpellVisual | null;
}

export const defaultSpellVisual = (): SpellVisual => ({
  preset: "energy_orb", primaryColor: "#ff4400", glowColor: "#ffaa00", coreSize: 4, glowSize: 12, glowIntensity: 0.7, trailLength: 12, trailWidth: 6,
  pulseSpeed: 8, pulseAmount: 0.2, additive: true,
});

export const defaultSpellExtensions = (): SpellExtensions => ({ enabled: false, ...defaultMotionExtension(), visual: null });

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The store's record read over the defaults: unknown modes become "none", bad numbers their defaults. */
export function readSpellExtensions(stored: unknown): SpellExtensions {
  const out = defaultSpellExtensions();
  if (stored === null || typeof stored !== "object") return out;
  const r = stored as Record<string, unknown>;
  out.enabled = r.enabled === true;
  out.homingMode = (HOMING_MODES as readonly unknown[]).includes(r.homingMode) ? (r.homingMode as string) : "none";
  for (const key of ["homingTurnRate", "homingAcquisitionRange", "homingAcquisitionAngle", "homingLockDelay", "homingLoseTargetRange", "spiralAmplitude", "spiralFrequency"] as const) {
    if (finite(r[key])) out[key] = r[key] as number;
  }
  if (r.visual && typeof r.visual === "object") out.visual = { ...defaultSpellVisual(), ...(r.visual as Partial<SpellVisual>) };
  return out;
}

/** The motion extension a projectile flies with, or null while the extensions are off. */
export function motionOf(ext: SpellExtensions): MotionExtension | null {
  if (!ext.enabled) return null;
  const { homingMode, homingTurnRate, homingAcquisitionRange, homingAcquisitionAngle, homingLockDelay, homingLoseTargetRange, spiralAmplitude, spiralFrequency } = ext;
  return { homingMode, homingTurnRate, homingAcquisitionRange, homingAcquisitionAngle, homingLockDelay, homingLoseTargetRange, spiralAmplitude, spiralFrequency };
}

type Store = { getState(): { v2SpellExtensions: unknown } };

/**
 * Applies the store's extensions to the selected item's projectile once a frame: the item keeps them
 * while it is selected, and gets its own motion back when another item is selected, the extensions
 * are switched off or the link ends.
 */
export function linkSpellExtensions(w: GameWorld, store: Store = usePlaygroundStore): () => void {
  let applied: { itemId: number; stored: unknown; def: ProjectileDef; own: MotionExtension | null } | null = null;
  const restore = () => {
    if (applied) applied.def.v2 = applied.own;
    applied = null;
  };
  const prev = w.hooks.localFire;
  w.hooks.localFire = (world, dt, dtLong) => {
    const stored = store.getState().v2SpellExtensions;
    if (applied && (applied.itemId !== w.itemId || applied.stored !== stored || w.defs.get(applied.itemId) !== applied.def)) restore();
    const motion = applied ? null : motionOf(readSpellExtensions(stored));
    const def = w.defs.get(w.itemId);
    if (motion && def) {
      applied = { itemId: w.itemId, stored, def, own: def.v2 };
      def.v2 = motion;
    }
    prev(world, dt, dtLong);
  };
  return () => {
    restore();
    if (w.hooks.localFire !== prev) w.hooks.localFire = prev;
  };
}
