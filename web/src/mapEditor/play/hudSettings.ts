// The play-mode HUD gauges' settings, kept in local storage under "playmode-hud-settings".
import type { StorageLike } from "../../keys/keyBindings";

export const HUD_SETTINGS_KEY = "playmode-hud-settings";

export interface GaugeSettings {
  x: number;
  y: number;
  size: number;
  opacity: number;
}

export interface HudSettings {
  hp: GaugeSettings;
  shield: GaugeSettings;
}

const NO_WINDOW_SHIELD_X = 1000;

export function defaultHudSettings(windowWidth?: number): HudSettings {
  return {
    hp: { x: 320, y: 40, size: 60, opacity: 0.9 },
    shield: { x: windowWidth === undefined ? NO_WINDOW_SHIELD_X : windowWidth - 320, y: 40, size: 60, opacity: 0.9 },
  };
}

function mergeGauge(base: GaugeSettings, stored: unknown): GaugeSettings {
  if (typeof stored !== "object" || stored === null) return base;
  const out = { ...base };
  for (const key of ["x", "y", "size", "opacity"] as const) {
    const v = (stored as Record<string, unknown>)[key];
    if (typeof v === "number" && Number.isFinite(v)) out[key] = v;
  }
  return out;
}

function defaultStorage(): Pick<StorageLike, "getItem"> | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** Stored values merged over the defaults, gauge by gauge. */
export function loadHudSettings(windowWidth?: number, storage: Pick<StorageLike, "getItem"> | null = defaultStorage()): HudSettings {
  const defaults = defaultHudSettings(windowWidth);
  try {
    const raw = storage?.getItem(HUD_SETTINGS_KEY);
    if (!raw) return defaults;
    const stored = JSON.parse(raw) as Record<string, unknown> | null;
    if (typeof stored !== "object" || stored === null) return defaults;
    return { hp: mergeGauge(defaults.hp, stored.hp), shield: mergeGauge(defaults.shield, stored.shield) };
  } catch (err) {
    console.error("Failed to load HUD settings:", err);
    return defaults;
  }
}

export function saveHudSettings(settings: HudSettings, storage: Pick<StorageLike, "setItem"> | null = defaultStorage() as StorageLike | null): void {
  try {
    storage?.setItem(HUD_SETTINGS_KEY, JSON.stringify(settings));
  } catch (err) {
    console.error("Failed to save HUD settings:", err);
  }
}

/** After a resize: a shield gauge pushed past the window width - 500 moves to the width - 320. */
export function keepShieldOnScreen(settings: HudSettings, windowWidth: number): HudSettings {
  if (settings.shield.x <= windowWidth - 500) return settings;
  return { ...settings, shield: { ...settings.shield, x: windowWidth - 320 } };
}

/** Gauge colour of a fraction (health: green above 0.66, yellow above 0.33, else red). */
export function healthColor(fraction: number): string {
  return fraction > 0.66 ? "#22c55e" : fraction > 0.33 ? "#eab308" : "#ef4444";
}

/** Toolbar bar colours: health by whole points, energy by thirds of 600. */
export function healthBarColor(health: number): string {
  return health > 66 ? "#22c55e" : health > 33 ? "#eab308" : "#ef4444";
}

export function energyBarColor(energy: number): string {
  return energy > 400 ? "#00ffcc" : energy > 200 ? "#00ccaa" : "#00aa88";
}

export function fpsColor(fps: number): string {
  return fps >= 55 ? "#22c55e" : fps >= 30 ? "#eab308" : "#ef4444";
}
