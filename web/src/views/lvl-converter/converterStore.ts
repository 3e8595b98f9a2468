// The converter's state: its settings and last result, kept under "lvl_converter_state", and the
// level in memory. A result is rebuilt whenever a setting it depends on changes.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { LvlLevel } from "../../formats/lvl";
import type { AssetMapping } from "../../stores/assetMappingStore";
import { convertLevel, type ConversionResult, type Warn } from "./lvlConversion";

export const CONVERTER_STATE_KEY = "lvl_converter_state";

export interface ConverterSettings {
  lvlPath: string | null;
  conversionResult: ConversionResult | null;
  positionScale: number;
  exportZoom: number;
  /** Visual 1:1 for ~34x upscaled assets (16 / textureUpscale). */
  objectScale: number;
  floorTileSize: number;
  objectOffsetX: number;
  objectOffsetY: number;
  exportFormat: "imap" | "json";
  autoOpen: boolean;
  showAssetCoverage: boolean;
}

export const DEFAULT_CONVERTER_SETTINGS: ConverterSettings = {
  lvlPath: null,
  conversionResult: null,
  positionScale: 64,
  exportZoom: 0.02,
  objectScale: 0.47,
  floorTileSize: 4096,
  objectOffsetX: 4096,
  objectOffsetY: 4096,
  exportFormat: "imap",
  autoOpen: false,
  showAssetCoverage: false,
};

type NumberSetting = "positionScale" | "exportZoom" | "objectScale" | "floorTileSize" | "objectOffsetX" | "objectOffsetY";
const RECONVERTING: readonly NumberSetting[] = ["positionScale", "objectScale", "objectOffsetX", "objectOffsetY"];

export interface ConverterState extends ConverterSettings {
  level: LvlLevel | null;
  error: string | null;
  status: string | null;
  setNumber(key: NumberSetting, value: number): void;
  setExportFormat(format: "imap" | "json"): void;
  setAutoOpen(on: boolean): void;
  setShowAssetCoverage(on: boolean): void;
  setLevel(path: string, level: LvlLevel): void;
  clearLevel(): void;
  convert(): ConversionResult | null;
  setError(text: string | null): void;
  setStatus(text: string | null): void;
}

export interface ConverterDeps {
  read(key: string): string | null;
  write(key: string, value: string): void;
  mappings(): readonly AssetMapping[];
  warn: Warn;
  logError(text: string, err: unknown): void;
}

function loadSettings(deps: ConverterDeps): ConverterSettings {
  try {
    const text = deps.read(CONVERTER_STATE_KEY);
    if (!text) return { ...DEFAULT_CONVERTER_SETTINGS };
    const saved = JSON.parse(text) as Partial<ConverterSettings>;
    const settings = { ...DEFAULT_CONVERTER_SETTINGS };
    for (const key of Object.keys(DEFAULT_CONVERTER_SETTINGS) as (keyof ConverterSettings)[]) {
      const value = saved[key];
      const fallback = DEFAULT_CONVERTER_SETTINGS[key];
      if (value === undefined) continue;
      if (typeof fallback === "number" && !(typeof value === "number" && Number.isFinite(value))) continue;
      if (typeof fallback === "boolean" && typeof value !== "boolean") continue;
      (settings as unknown as Record<string, unknown>)[key] = value;
    }
    if (settings.exportFormat !== "imap" && settings.exportFormat !== "json") settings.exportFormat = "imap";
    return settings;
  } catch (err) {
    deps.logError("[LvlConverter] Failed to load cached state:", err);
    return { ...DEFAULT_CONVERTER_SETTINGS };
  }
}

function settingsOf(s: ConverterState): ConverterSettings {
  const out = {} as Record<string, unknown>;
  for (const key of Object.keys(DEFAULT_CONVERTER_SETTINGS)) out[key] = (s as unknown as Record<string, unknown>)[key];
  return out as unknown as ConverterSettings;
}

export function createConverterStore(deps: ConverterDeps): StoreApi<ConverterState> {
  const store = createStore<ConverterState>()((set, get) => ({
    ...loadSettings(deps),
    level: null,
    error: null,
    status: null,
    setNumber(key, value) {
      if (!Number.isFinite(value)) return;
      set({ [key]: value } as Partial<ConverterState>);
      if (RECONVERTING.includes(key) && get().conversionResult && get().level) get().convert();
    },
    setExportFormat: (exportFormat) => set({ exportFormat }),
    setAutoOpen: (autoOpen) => set({ autoOpen }),
    setShowAssetCoverage: (showAssetCoverage) => set({ showAssetCoverage }),
    setLevel: (lvlPath, level) => set({ lvlPath, level, conversionResult: null, error: null }),
    clearLevel: () => set({ lvlPath: null, level: null, conversionResult: null }),
    convert() {
      const s = get();
      if (!s.level) return null;
      const result = convertLevel(s.level, deps.mappings(), s, deps.warn);
      set({ conversionResult: result });
      return result;
    },
    setError: (error) => set({ error }),
    setStatus: (status) => set({ status }),
  }));
  // Written only when a kept field changed (by identity): a result can be large, and status
  // lines change often.
  let saved = settingsOf(store.getState());
  store.subscribe((s) => {
    const next = settingsOf(s);
    const keys = Object.keys(next) as (keyof ConverterSettings)[];
    if (keys.every((k) => next[k] === saved[k])) return;
    saved = next;
    try {
      deps.write(CONVERTER_STATE_KEY, JSON.stringify(next));
    } catch (err) {
      deps.logError("[LvlConverter] Failed to cache state:", err);
    }
  });
  return store;
}
