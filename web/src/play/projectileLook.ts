// The procedural look of an item's projectiles: its visual extension read into finite values.
import type { ProjectileVisual } from "../render/world/projectileVisuals";

const STYLES = new Set(["energy_orb", "missile", "magic_bolt", "plasma", "frost_shard"]);
const num = (v: unknown, d: number, lo = 0, hi = 1e6) => (typeof v === "number" && Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : d);
const colour = (v: unknown, d: number) => (typeof v === "number" && Number.isFinite(v) ? v & 0xffffff : d);

/** The item's visual extension, or null when it has none (or names no known style). */
export function projectileVisualOf(item: Readonly<Record<string, unknown>>): ProjectileVisual | null {
  const v = item.visual;
  if (!v || typeof v !== "object") return null;
  const r = v as Record<string, unknown>;
  if (typeof r.style !== "string" || !STYLES.has(r.style)) return null;
  return {
    style: r.style,
    trailStyle: typeof r.trailStyle === "string" ? r.trailStyle : "",
    primaryColor: colour(r.primaryColor, 0xffffff),
    secondaryColor: colour(r.secondaryColor, 0x88ccff),
    coreRadius: num(r.coreRadius, 3, 0, 256),
    glowRadius: num(r.glowRadius, 8, 0, 512),
    glowIntensity: num(r.glowIntensity, 1, 0, 4),
    pulseSpeed: num(r.pulseSpeed, 0, 0, 1000),
    pulseAmount: num(r.pulseAmount, 0, 0, 10),
    // trail points are kept per projectile: bounded so a bad file cannot grow them without end
    trailLength: Math.floor(num(r.trailLength, 0, 0, 256)),
    trailWidth: num(r.trailWidth, 2, 0, 256),
    particleCount: Math.floor(num(r.particleCount, 0, 0, 256)),
    additiveBlend: r.additiveBlend === true,
  };
}
