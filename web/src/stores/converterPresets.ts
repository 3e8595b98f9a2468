// Conversion presets (persisted under "morvask-zpk-presets"; the built-in five are the start)
// and the recent category and archive names offered by the form.
import { createStore } from "zustand/vanilla";
import type { ConversionOptions } from "./appStore";
import { readJson, writeSetting } from "./settingsStorage";

export interface ConversionPreset {
  id: string;
  name: string;
  icon: string;
  prefix: string;
  description: string;
  options: ConversionOptions;
}

export const PRESETS_KEY = "morvask-zpk-presets";

const base = { maxColors: 256, ySortAdjust: 0, transparencyBuffer: 0, preserveSeamless: true };

export const BUILT_IN_PRESETS: readonly ConversionPreset[] = [
  {
    id: "floor-tile",
    name: "Floor Tile",
    icon: "🟫",
    prefix: "f_",
    description: "Seamless floor textures with f_ prefix",
    options: { ...base, frameWidth: 256, frameHeight: 256, rows: 1, columns: 1, animationTime: 200, enableDithering: false, preserveTransparency: false, cleanIsolatedTransparency: false, noCompression: true, category: "terrain", description: "Floor texture" },
  },
  {
    id: "map-object",
    name: "Map Object",
    icon: "🏗️",
    prefix: "o_",
    description: "Map objects with transparency and o_ prefix",
    options: { ...base, frameWidth: 256, frameHeight: 256, rows: 1, columns: 1, animationTime: 200, enableDithering: false, preserveTransparency: true, cleanIsolatedTransparency: true, noCompression: false, category: "terrain", description: "Map object" },
  },
  {
    id: "sprite",
    name: "Sprite / Weapon",
    icon: "🎮",
    prefix: "",
    description: "Character/object sprites with transparency",
    options: { ...base, frameWidth: 32, frameHeight: 32, rows: 1, columns: 1, animationTime: 200, enableDithering: true, preserveTransparency: true, cleanIsolatedTransparency: true, noCompression: false, category: "sprite", description: "" },
  },
  {
    id: "effect",
    name: "Effect",
    icon: "✨",
    prefix: "",
    description: "Visual effects with high frame rate",
    options: { ...base, frameWidth: 64, frameHeight: 64, rows: 1, columns: 8, animationTime: 50, enableDithering: true, preserveTransparency: true, cleanIsolatedTransparency: false, noCompression: false, category: "effect", description: "Visual effect" },
  },
  {
    id: "vehicle",
    name: "Vehicle",
    icon: "🚗",
    prefix: "",
    description: "32 rotation frames for vehicles",
    options: { ...base, ySortAdjust: 24, frameWidth: 48, frameHeight: 48, rows: 4, columns: 8, animationTime: 200, enableDithering: true, preserveTransparency: true, cleanIsolatedTransparency: true, noCompression: false, category: "vehicle", description: "Vehicle sprite" },
  },
];

export interface PresetsState {
  presets: ConversionPreset[];
  addPreset(preset: ConversionPreset): void;
  updatePreset(id: string, patch: Partial<ConversionPreset>): void;
  deletePreset(id: string): void;
}

function readPresets(): ConversionPreset[] {
  const stored = readJson(PRESETS_KEY) as { presets?: unknown } | unknown[] | undefined;
  const list = Array.isArray(stored) ? stored : (stored as { presets?: unknown } | undefined)?.presets;
  if (!Array.isArray(list)) return BUILT_IN_PRESETS.map((p) => ({ ...p, options: { ...p.options } }));
  return list.filter(
    (p): p is ConversionPreset => !!p && typeof p === "object" && typeof p.id === "string" && !!p.options && typeof p.options === "object",
  );
}

export function createPresetsStore() {
  const store = createStore<PresetsState>()((set) => ({
    presets: readPresets(),
    addPreset: (preset) => set((s) => ({ presets: [...s.presets, preset] })),
    updatePreset: (id, patch) => set((s) => ({ presets: s.presets.map((p) => (p.id === id ? { ...p, ...patch } : p)) })),
    deletePreset: (id) => set((s) => ({ presets: s.presets.filter((p) => p.id !== id) })),
  }));
  store.subscribe((s, prev) => {
    if (s.presets === prev.presets) return;
    const failure = writeSetting(PRESETS_KEY, JSON.stringify({ presets: s.presets }));
    if (failure) console.error("Failed to save presets:", failure);
  });
  return store;
}

export const presetsStore = createPresetsStore();

/**
 * The options after choosing `preset`: its options, but a non-blank current category and
 * description stay.
 */
export function optionsWithPreset(current: ConversionOptions, preset: ConversionPreset): ConversionOptions {
  return {
    ...current,
    ...preset.options,
    category: current.category.trim() !== "" ? current.category : preset.options.category,
    description: current.description.trim() !== "" ? current.description : preset.options.description,
  };
}

export const RECENT_CATEGORY_KEY = "recent_category";
export const RECENT_BLO_KEY = "recent_bloFilename";

export function readRecent(key: string): string[] {
  const value = readJson(key);
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string").slice(0, 5) : [];
}

/** Puts `value` first in the list under `key`, without repeats, at most five; blanks are not kept. */
export function recordRecent(key: string, value: string): void {
  if (value.trim() === "") return;
  const next = [value, ...readRecent(key).filter((v) => v !== value)].slice(0, 5);
  const failure = writeSetting(key, JSON.stringify(next));
  if (failure) console.error("Failed to save recent values:", failure);
}
