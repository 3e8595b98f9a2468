// Play mode's debug switches, shown in the F3 panel; the last seven are kept in local storage
// under "debug_" and their names.
import type { StorageLike } from "../../keys/keyBindings";
import type { PlaySwitches } from "./playState";

export interface DebugSwitches extends PlaySwitches {
  gameLoop: boolean;
  physicsBounds: boolean;
  combatAwareness: boolean;
  smartTranslucency: boolean;
  gpuTicker: boolean;
  lighting: boolean;
  antialiasing: boolean;
  lowResolution: boolean;
  /** 0 = unlimited. */
  maxFPS: number;
  smoothFollow: boolean;
}

export const DEFAULT_DEBUG_SWITCHES: Readonly<DebugSwitches> = {
  gameLoop: true,
  physicsBounds: true,
  playerPhysics: true,
  playerCollisions: true,
  projectiles: true,
  turrets: true,
  combatAwareness: true,
  smartTranslucency: true,
  cameraSmoothing: true,
  explosions: true,
  damageNumbers: true,
  warpPortals: true,
  gpuTicker: true,
  lighting: true,
  antialiasing: true,
  lowResolution: false,
  maxFPS: 0,
  smoothFollow: true,
};

export const STORED_SWITCHES = ["warpPortals", "gpuTicker", "lighting", "lowResolution", "antialiasing", "maxFPS", "smoothFollow"] as const;
export const MAX_FPS_CHOICES = [0, 120, 60, 30] as const;

export const SWITCH_LABELS: [keyof DebugSwitches, string][] = [
  ["gameLoop", "Game Loop"],
  ["physicsBounds", "Physics Bounds"],
  ["playerPhysics", "Player Physics"],
  ["playerCollisions", "Player Collisions"],
  ["projectiles", "Projectiles"],
  ["turrets", "Turrets"],
  ["combatAwareness", "Combat Awareness"],
  ["smartTranslucency", "Smart Translucency"],
  ["cameraSmoothing", "Camera Smoothing"],
  ["explosions", "Explosions & Grenades"],
  ["damageNumbers", "Damage Numbers"],
  ["warpPortals", "Warp Portals"],
  ["gpuTicker", "Ticker Updates"],
  ["lighting", "Lighting"],
  ["antialiasing", "Anti-aliasing"],
  ["lowResolution", "Low Resolution"],
  ["smoothFollow", "Smooth Follow"],
];

/** The switches with the stored ones read from storage; a bad value keeps the default. */
export function loadDebugSwitches(storage: Pick<StorageLike, "getItem">): DebugSwitches {
  const out: DebugSwitches = { ...DEFAULT_DEBUG_SWITCHES };
  for (const name of STORED_SWITCHES) {
    let raw: string | null = null;
    try {
      raw = storage.getItem(`debug_${name}`);
    } catch {
      raw = null;
    }
    if (raw === null || raw === "") continue;
    if (name === "maxFPS") {
      const n = Number(raw);
      if ((MAX_FPS_CHOICES as readonly number[]).includes(n)) out.maxFPS = n;
    } else if (raw === "true" || raw === "false") out[name] = raw === "true";
  }
  return out;
}

/** Writes one stored switch; other switches live only while the editor runs. */
export function saveDebugSwitch(storage: Pick<StorageLike, "setItem">, name: keyof DebugSwitches, value: boolean | number): void {
  if (!(STORED_SWITCHES as readonly string[]).includes(name)) return;
  try {
    storage.setItem(`debug_${name}`, String(value));
  } catch (err) {
    console.error("[MapEditor] could not store debug switch", name, err);
  }
}

/** Whether a frame runs now under the frame-rate cap (0 = every frame). */
export function frameDue(maxFPS: number, sinceLastMs: number): boolean {
  return maxFPS <= 0 || sinceLastMs >= 1000 / maxFPS;
}
