// The application-wide store of the main window: active view, per-user settings persisted in
// local storage (one key per setting), the converter's shared options, hand-over slots between
// views and the error and success message lists shown as toasts.
import { createStore } from "zustand/vanilla";
import { errorText } from "../lib/errorText";
import { readBool, readJson, readText, writeSetting } from "./settingsStorage";

export interface ConversionOptions {
  frameWidth: number;
  frameHeight: number;
  rows: number;
  columns: number;
  animationTime: number;
  ySortAdjust: number;
  maxColors: number;
  enableDithering: boolean;
  preserveTransparency: boolean;
  cleanIsolatedTransparency: boolean;
  noCompression: boolean;
  transparencyBuffer: number;
  category: string;
  description: string;
  preserveSeamless: boolean;
}

export type ConversionStage = "idle" | (string & {});

/** Metadata the converter keeps per image under "zpk_metadata_" + the image's file name. */
export interface ImageMetadata {
  description?: string;
  category?: string;
  frameWidth?: number;
  frameHeight?: number;
  bloFilename?: string;
}

export interface AppSettings {
  bloFilename: string;
  mapFolderPath: string;
  vornexEditorPath: string;
  openEditorAfterConversion: boolean;
  morvaskInstallPath: string;
  morvaskDevPath: string;
  upscaledAssetsPath: string;
  floorTexturesPath: string;
  bundledManBloPath: string;
  bundledWeaponsBloPath: string;
  defaultMapPath: string;
  upscaledAssetCategories: string[];
  defaultUpscaledAssetCategory: string;
  upscaledSheetsPath: string;
  aiDirectorRunsPath: string;
  /** Where the release notes files are kept. */
  patchNotesFolder: string;
  /** Where the packaging step writes the release archive and its signature. */
  releaseOutputFolder: string;
  copyToMapFolder: boolean;
  copyToInstall: boolean;
  copyToDev: boolean;
  pauseForReview: boolean;
  advancedMode: boolean;
}

export interface AppState extends AppSettings {
  activeView: string;
  options: ConversionOptions;
  activePreset: string | null;
  currentFile: string | null;
  originalWidth: number;
  originalHeight: number;
  scaleFactor: number | string;
  convertedBmpPath: string | null;
  isProcessing: boolean;
  conversionStage: ConversionStage;
  pendingConversion: unknown;
  /** The step at which the last conversion failed and why; it stays until the next conversion. */
  conversionFailure: { step: string; text: string } | null;
  autoConvertPending: boolean;
  pendingMapToLoad: unknown;
  pendingZoneCfg: unknown;
  pendingPlayMode: boolean;
  pendingImageToolsImage: unknown;
  showPlayTestModal: boolean;
  pendingPlayTest: boolean;
  playgroundFullscreen: boolean;
  error: string | null;
  errors: string[];
  successMessage: string | null;
  successMessages: string[];
}

export interface AppActions {
  setActiveView(id: string, opts?: { persist?: boolean }): void;
  setOptions(partial: Partial<ConversionOptions>): void;
  setActivePreset(preset: string | null): void;
  setCurrentFile(path: string | null): void;
  setOriginalDimensions(width: number, height: number): void;
  setScaleFactor(value: number | string): void;
  setConvertedBmpPath(path: string | null): void;
  setSetting<K extends keyof AppSettings>(key: K, value: AppSettings[K]): void;
  addUpscaledAssetCategory(name: string): void;
  removeUpscaledAssetCategory(name: string): void;
  setError(text: string | null): void;
  addError(text: string): void;
  removeError(index: number): void;
  clearErrors(): void;
  setSuccessMessage(text: string | null): void;
  addSuccessMessage(text: string): void;
  removeSuccessMessage(index: number): void;
  clearSuccessMessages(): void;
  /** Sets fields that live only in memory (converter progress, hand-over slots, dialogs). */
  setTransient(patch: Partial<TransientFields>): void;
}

type TransientFields = Pick<
  AppState,
  | "isProcessing"
  | "conversionStage"
  | "pendingConversion"
  | "conversionFailure"
  | "autoConvertPending"
  | "pendingMapToLoad"
  | "pendingZoneCfg"
  | "pendingPlayMode"
  | "pendingImageToolsImage"
  | "showPlayTestModal"
  | "pendingPlayTest"
  | "playgroundFullscreen"
>;

export type AppStore = AppState & AppActions;

export const DEFAULT_CATEGORY = "map objects";

export const DEFAULT_OPTIONS: ConversionOptions = {
  frameWidth: 256,
  frameHeight: 256,
  rows: 1,
  columns: 1,
  animationTime: 200,
  ySortAdjust: 0,
  maxColors: 256,
  enableDithering: false,
  preserveTransparency: true,
  cleanIsolatedTransparency: false,
  noCompression: false,
  transparencyBuffer: 0,
  category: "",
  description: "",
  preserveSeamless: true,
};

type SettingCodec = { key: string; words: string } & (
  | { kind: "text"; fallback: string }
  | { kind: "bool"; fallback: boolean }
  | { kind: "list"; fallback: string[] }
);

/** Storage key, default and the words of the failure line of each persisted setting. */
export const SETTINGS: { [K in keyof AppSettings]: SettingCodec } = {
  bloFilename: { key: "zpk_blo_filename", words: "blo filename", kind: "text", fallback: "" },
  mapFolderPath: { key: "map_folder_path", words: "map folder path", kind: "text", fallback: "" },
  vornexEditorPath: { key: "vornex_editor_path", words: "editor path", kind: "text", fallback: "" },
  openEditorAfterConversion: {
    key: "open_editor_after_conversion",
    words: "open editor setting",
    kind: "bool",
    fallback: false,
  },
  morvaskInstallPath: { key: "morvask_install_path", words: "install path", kind: "text", fallback: "" },
  morvaskDevPath: { key: "morvask_dev_path", words: "dev path", kind: "text", fallback: "" },
  upscaledAssetsPath: { key: "upscaled_assets_path", words: "upscaled assets path", kind: "text", fallback: "" },
  floorTexturesPath: { key: "floor_textures_path", words: "floor textures path", kind: "text", fallback: "" },
  bundledManBloPath: { key: "bundled_man_blo_path", words: "bundled man blo path", kind: "text", fallback: "" },
  bundledWeaponsBloPath: {
    key: "bundled_weapons_blo_path",
    words: "bundled weapons blo path",
    kind: "text",
    fallback: "",
  },
  defaultMapPath: { key: "default_map_path", words: "default map path", kind: "text", fallback: "" },
  upscaledAssetCategories: {
    key: "upscaled_asset_categories",
    words: "upscaled asset categories",
    kind: "list",
    fallback: [DEFAULT_CATEGORY],
  },
  defaultUpscaledAssetCategory: {
    key: "default_upscaled_asset_category",
    words: "default upscaled asset category",
    kind: "text",
    fallback: DEFAULT_CATEGORY,
  },
  upscaledSheetsPath: { key: "upscaled_sheets_path", words: "upscaled sheets path", kind: "text", fallback: "" },
  aiDirectorRunsPath: { key: "ai_director_runs_path", words: "AI director runs path", kind: "text", fallback: "" },
  patchNotesFolder: { key: "patch_notes_folder", words: "patch notes folder", kind: "text", fallback: "" },
  releaseOutputFolder: { key: "release_output_folder", words: "release output folder", kind: "text", fallback: "" },
  copyToMapFolder: { key: "copy_to_map_folder", words: "copy to map folder setting", kind: "bool", fallback: true },
  copyToInstall: { key: "copy_to_install", words: "copy to install setting", kind: "bool", fallback: true },
  copyToDev: { key: "copy_to_dev", words: "copy to dev setting", kind: "bool", fallback: true },
  pauseForReview: { key: "pause_for_review", words: "pause for review setting", kind: "bool", fallback: false },
  advancedMode: { key: "advanced_mode", words: "advanced mode", kind: "bool", fallback: false },
};

function readList(key: string, fallback: string[]): string[] {
  const value = readJson(key);
  if (!Array.isArray(value)) return [...fallback];
  const names = value.filter((v): v is string => typeof v === "string" && v.trim() !== "");
  return names.length > 0 ? names : [...fallback];
}

function readSettingValue(codec: SettingCodec): AppSettings[keyof AppSettings] {
  switch (codec.kind) {
    case "text":
      return readText(codec.key, codec.fallback);
    case "bool":
      return readBool(codec.key, codec.fallback);
    case "list":
      return readList(codec.key, codec.fallback);
  }
}

function encodeSetting(value: AppSettings[keyof AppSettings]): string {
  if (Array.isArray(value)) return JSON.stringify(value);
  return String(value);
}

function readSettings(): AppSettings {
  const out: Record<string, unknown> = {};
  for (const [field, codec] of Object.entries(SETTINGS)) out[field] = readSettingValue(codec);
  return out as unknown as AppSettings;
}

/** The last path segment, with either separator. */
export function fileNameOf(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? path;
}

function baseNameOf(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

function readImageMetadata(fileName: string): ImageMetadata {
  const value = readJson("zpk_metadata_" + fileName);
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as ImageMetadata) : {};
}

function scaleOf(scaleFactor: number | string): number {
  if (typeof scaleFactor === "number") return scaleFactor;
  const parsed = parseFloat(scaleFactor);
  return Number.isFinite(parsed) ? parsed : 1;
}

function positiveOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? Math.round(value) : fallback;
}

function initialState(): AppState {
  return {
    activeView: readText("active_view", "home"),
    options: { ...DEFAULT_OPTIONS, category: readText("zpk_category", "") },
    activePreset: null,
    currentFile: null,
    originalWidth: 256,
    originalHeight: 256,
    scaleFactor: 1,
    convertedBmpPath: null,
    isProcessing: false,
    conversionStage: "idle",
    pendingConversion: null,
    conversionFailure: null,
    autoConvertPending: false,
    pendingMapToLoad: null,
    pendingZoneCfg: null,
    pendingPlayMode: false,
    pendingImageToolsImage: null,
    showPlayTestModal: false,
    pendingPlayTest: false,
    playgroundFullscreen: false,
    error: null,
    errors: [],
    successMessage: null,
    successMessages: [],
    ...readSettings(),
  };
}

/** Builds a store from what local storage holds now (one per page; tests build their own). */
/**
 * Decides whether a view may open; false keeps the current view (the main window's root
 * installs it: views that need the asset pack open its set-up dialog instead).
 */
let viewGate: ((id: string) => boolean) | null = null;

export function setViewGate(gate: ((id: string) => boolean) | null): void {
  viewGate = gate;
}

export function createAppStore() {
  return createStore<AppStore>()((set, get) => {
    // A refused write is logged and shown; the in-memory value has already changed, so the
    // user sees that the view and what survives a restart now differ.
    const persist = (key: string, value: string, words: string) => {
      const failure = writeSetting(key, value);
      if (!failure) return;
      console.error(`Failed to cache ${words}:`, failure);
      get().addError(`Failed to cache ${words}: ${errorText(failure)}`);
    };

    const removeAt = (list: string[], index: number) => list.filter((_, i) => i !== index);

    // The error and success banners each keep their texts in a list and show the latest.
    type Banner = { list: "errors"; latest: "error" } | { list: "successMessages"; latest: "successMessage" };
    const errorBanner: Banner = { list: "errors", latest: "error" };
    const successBanner: Banner = { list: "successMessages", latest: "successMessage" };
    const bannerPatch = ({ list, latest }: Banner, texts: string[]) =>
      ({ [list]: texts, [latest]: texts.length > 0 ? texts[texts.length - 1] : null }) as Partial<AppState>;

    return {
      ...initialState(),

      setActiveView(id, opts) {
        if (viewGate && !viewGate(id)) return;
        set({ activeView: id });
        if (opts?.persist !== false) persist("active_view", id, "active view");
      },

      setOptions(partial) {
        set((s) => ({ options: { ...s.options, ...partial } }));
        if (partial.category !== undefined) persist("zpk_category", partial.category, "category");
      },

      setActivePreset(preset) {
        set({ activePreset: preset });
      },

      setCurrentFile(path) {
        if (path === null) {
          set({ currentFile: null, convertedBmpPath: null });
          return;
        }
        const fileName = fileNameOf(path);
        const meta = readImageMetadata(fileName);
        const { options } = get();
        set({
          currentFile: path,
          convertedBmpPath: null,
          bloFilename: typeof meta.bloFilename === "string" ? meta.bloFilename : "",
          options: {
            ...options,
            description: typeof meta.description === "string" ? meta.description : baseNameOf(fileName),
            category: typeof meta.category === "string" ? meta.category : options.category,
            frameWidth: positiveOr(meta.frameWidth, options.frameWidth),
            frameHeight: positiveOr(meta.frameHeight, options.frameHeight),
          },
        });
      },

      setOriginalDimensions(width, height) {
        const scale = scaleOf(get().scaleFactor);
        set((s) => ({
          originalWidth: width,
          originalHeight: height,
          options: { ...s.options, frameWidth: Math.round(width * scale), frameHeight: Math.round(height * scale) },
        }));
      },

      setScaleFactor(value) {
        if (typeof value === "string") {
          set({ scaleFactor: value });
          return;
        }
        const scale = Math.round(value * 100) / 100;
        const { originalWidth, originalHeight, options } = get();
        if (originalWidth > 0 && originalHeight > 0 && scale > 0) {
          set({
            scaleFactor: scale,
            options: {
              ...options,
              frameWidth: Math.round(originalWidth * scale),
              frameHeight: Math.round(originalHeight * scale),
            },
          });
        } else {
          set({ scaleFactor: scale });
        }
      },

      setConvertedBmpPath(path) {
        set({ convertedBmpPath: path });
      },

      setSetting(key, value) {
        set({ [key]: value } as Partial<AppStore>);
        const codec = SETTINGS[key];
        persist(codec.key, encodeSetting(value), codec.words);
      },

      addUpscaledAssetCategory(name) {
        const { upscaledAssetCategories } = get();
        if (upscaledAssetCategories.includes(name)) return;
        get().setSetting("upscaledAssetCategories", [...upscaledAssetCategories, name]);
      },

      removeUpscaledAssetCategory(name) {
        const { upscaledAssetCategories } = get();
        get().setSetting(
          "upscaledAssetCategories",
          upscaledAssetCategories.filter((c) => c !== name),
        );
      },

      setError(text) {
        set(bannerPatch(errorBanner, text === null ? [] : [text]));
      },
      addError(text) {
        set((s) => bannerPatch(errorBanner, [...s.errors, text]));
      },
      removeError(index) {
        set((s) => bannerPatch(errorBanner, removeAt(s.errors, index)));
      },
      clearErrors() {
        set(bannerPatch(errorBanner, []));
      },

      setSuccessMessage(text) {
        set(bannerPatch(successBanner, text === null ? [] : [text]));
      },
      addSuccessMessage(text) {
        set((s) => bannerPatch(successBanner, [...s.successMessages, text]));
      },
      removeSuccessMessage(index) {
        set((s) => bannerPatch(successBanner, removeAt(s.successMessages, index)));
      },
      clearSuccessMessages() {
        set(bannerPatch(successBanner, []));
      },

      setTransient(patch) {
        set(patch);
      },
    };
  });
}

export type AppStoreApi = ReturnType<typeof createAppStore>;

export const appStore: AppStoreApi = createAppStore();


/**
 * Writes a setting that lives outside the store (layout tweaker, view memory); a refused write
 * is logged and shown like the store's own.
 */
export function persistSetting(key: string, value: string, words: string): void {
  const failure = writeSetting(key, value);
  if (!failure) return;
  console.error(`Failed to cache ${words}:`, failure);
  appStore.getState().addError(`Failed to cache ${words}: ${errorText(failure)}`);
}
