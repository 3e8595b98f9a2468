// The two sun motions of HD lighting: the orbit that swings (or turns) the sun each frame, and the
// automatic sun that follows the day-night phase; plus the lighting record handed to the lit meshes.
import { DAY_NIGHT_PERIOD_MS } from "../world/lightingRules";
import type { HdLightingParams, HdPersisted } from "../../stores/hdSettingsStore";
import type { HdLighting } from "./bakedAtlas";

const smoothstep = (u: number) => u * u * (3 - 2 * u);
const mix = (a: number, b: number, t: number) => a + (b - a) * t;

export type OrbitInput = Pick<HdPersisted, "sunOrbitSpeed" | "sunOrbitArc" | "dayNightPhase" | "cinematicEnabled" | "sunLockX" | "sunLockY" | "sunLockZ" | "sunDirX" | "sunDirY" | "sunDirZ">;

/** The orbit's angle at `timeMs`: a smooth swing over ±arc·π, or full turns for an arc of 0.99 or more. */
export function orbitAngle(timeMs: number, s: OrbitInput, periodMs = DAY_NIGHT_PERIOD_MS): number {
  const period = periodMs / (s.sunOrbitSpeed || 1);
  const t = ((((timeMs / period + (s.cinematicEnabled ? s.dayNightPhase : 0)) % 1) + 1) % 1);
  const arc = Math.min(1, Math.max(0.1, s.sunOrbitArc));
  if (arc >= 0.99) return t * 2 * Math.PI;
  const u = t < 0.5 ? 2 * t : 2 * (1 - t);
  return -arc * Math.PI + smoothstep(u) * 2 * arc * Math.PI;
}

/** The sun direction during the orbit: locked components keep their set value. */
export function orbitSunDir(timeMs: number, s: OrbitInput, periodMs = DAY_NIGHT_PERIOD_MS): [number, number, number] {
  const a = orbitAngle(timeMs, s, periodMs);
  return [
    s.sunLockX ? s.sunDirX : 0.8 * Math.cos(a),
    s.sunLockY ? s.sunDirY : 0.8 * Math.sin(a),
    s.sunLockZ ? s.sunDirZ : 0.2 + (0.6 * (Math.sin(a - Math.PI / 2) + 1)) / 2,
  ];
}

/** The sun that follows the day-night phase `p`: low and bluish at night, high and warm at noon; switched on. */
export function autoSun(p: number): Pick<HdLightingParams, "sunDirX" | "sunDirY" | "sunDirZ" | "lightR" | "lightG" | "lightB" | "sunEnabled"> {
  const a = 2 * Math.PI * p - Math.PI / 2;
  const h = Math.max(0, Math.sin(2 * Math.PI * p));
  const k = Math.max(0.15, 1 - 0.7 * h);
  const day = 0.5 + 0.5 * Math.sin(2 * Math.PI * p);
  return {
    sunDirX: k * Math.cos(a),
    sunDirY: -k * Math.sin(a),
    sunDirZ: Math.max(0.05, 0.2 + 1.1 * h),
    lightR: mix(0.22, 1, day),
    lightG: mix(0.3, 0.96, day),
    lightB: mix(0.55, 0.88, day),
    sunEnabled: true,
  };
}

/** The lighting record of the settings, with the sun direction given (the orbit's or the set one). */
export function hdLightingOf(s: HdLightingParams, sunDir: [number, number, number] = [s.sunDirX, s.sunDirY, s.sunDirZ]): HdLighting {
  return {
    sunDir,
    sunColor: [s.lightR, s.lightG, s.lightB],
    ambient: s.ambient,
    normalStrength: s.normalStrength,
    specStrength: s.specStrength,
    specPower: s.specPower,
    flipG: s.flipG,
    sunEnabled: s.sunEnabled,
  };
}

/**
 * The lighting handed to the HD sprites of a frame: none without lighting; the sun orbits while HD art
 * is on, an HD sprite is loaded and the orbit and the sun are switched on.
 */
export function frameHdLighting(s: HdPersisted & { hdEnabled: boolean }, timeMs: number, hdSpritesLoaded: boolean, periodMs = DAY_NIGHT_PERIOD_MS): HdLighting | null {
  if (!s.lightingEnabled) return null;
  const orbiting = s.hdEnabled && hdSpritesLoaded && s.sunOrbit && s.sunEnabled;
  return hdLightingOf(s, orbiting ? orbitSunDir(timeMs, s, periodMs) : [s.sunDirX, s.sunDirY, s.sunDirZ]);
}
