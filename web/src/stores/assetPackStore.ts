// The standard asset pack's state in the main window: its installed status, a running
// download with its progress events, and the folder settings an install points into the pack.
import { createStore, type StoreApi } from "zustand/vanilla";
import { errorText } from "../lib/errorText";

export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
export type Listen = <T>(event: string, handler: (e: { payload: T }) => void) => Promise<() => void>;

export interface AssetInstallStatus {
  installed: boolean;
  path: string | null;
  version: string | null;
}

export interface AssetDownloadProgress {
  phase: string;
  current: number;
  total: number;
  percentage: number | null;
}

export const ASSET_PROGRESS_EVENT = "asset-download-progress";
export const ASSET_REPOSITORY = "delvikrun0/morvask-zpk-studio-assets";
const ASSET_RELEASE_TAG = "assets-v1";
const ASSET_NAME = "morvask-assets.zip";

/** The standard pack's release download on the code-hosting site (`archiveBase` is its address). */
export function defaultAssetPackUrl(archiveBase: string): string {
  return `${archiveBase.replace(/\/+$/, "")}/${ASSET_REPOSITORY}/releases/download/${ASSET_RELEASE_TAG}/${ASSET_NAME}`;
}

/** The asset repository's release page, for a manual download. */
export function assetReleasesPage(archiveBase: string): string {
  return `${archiveBase.replace(/\/+$/, "")}/${ASSET_REPOSITORY}/releases`;
}

/** The custom URL when asked for and not blank, else the default. */
export function chooseDownloadUrl(useCustom: boolean, customUrl: string, defaultUrl: string): string {
  const custom = customUrl.trim();
  return useCustom && custom !== "" ? custom : defaultUrl;
}

/** "0 B", "1023 B", "1.5 KB", "1 MB", "376 MB". */
export function formatByteSize(bytes: number): string {
  if (bytes <= 0) return "0 B";
  const units = ["B", "KB", "MB", "GB"];
  const index = Math.min(units.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)));
  const value = Math.round((bytes / 1024 ** index) * 10) / 10;
  return `${String(value).replace(/\.0$/, "")} ${units[index]}`;
}

export interface PackFolders {
  upscaledAssetsPath: string;
  floorTexturesPath: string;
  bundledManBloPath: string;
  bundledWeaponsBloPath: string;
  defaultMapPath: string;
}

/**
 * The folder settings inside an installed pack at `root`, joined with "/"; the floor textures
 * folder takes the spelling the pack holds ("map textures" or "map_textures").
 */
export function packFolders(root: string, hasFolder: (path: string) => boolean): PackFolders {
  const base = root.replace(/[\\/]+$/, "");
  const spaced = `${base}/map textures`;
  const underscored = `${base}/map_textures`;
  return {
    upscaledAssetsPath: base,
    floorTexturesPath: !hasFolder(spaced) && hasFolder(underscored) ? underscored : spaced,
    bundledManBloPath: `${base}/legacyblo/man.blo`,
    bundledWeaponsBloPath: `${base}/legacyblo/weapons.blo`,
    defaultMapPath: `${base}/imap/map.imap`,
  };
}

export interface AssetPackState {
  status: AssetInstallStatus | null;
  isChecking: boolean;
  isDownloading: boolean;
  downloadProgress: AssetDownloadProgress | null;
  error: string | null;
  checkAssetsInstalled(): Promise<AssetInstallStatus>;
  downloadAssets(url: string): Promise<string>;
  getAssetsPath(): Promise<string>;
  openAssetsFolder(): Promise<void>;
  clearError(): void;
  reset(): void;
}

const initial = { status: null, isChecking: false, isDownloading: false, downloadProgress: null, error: null };

export function createAssetPackStore(deps: { invoke: Invoke; listen: Listen }): StoreApi<AssetPackState> {
  return createStore<AssetPackState>()((set) => {
    const failed = (err: unknown) => {
      set({ error: errorText(err) });
      return err;
    };
    return {
      ...initial,
      async checkAssetsInstalled() {
        set({ isChecking: true, error: null });
        try {
          const status = await deps.invoke<AssetInstallStatus>("check_assets_installed");
          set({ status, isChecking: false });
          return status;
        } catch (err) {
          set({ isChecking: false });
          throw failed(err);
        }
      },
      async downloadAssets(url) {
        set({ isDownloading: true, error: null, downloadProgress: null });
        let unlisten: (() => void) | null = null;
        try {
          unlisten = await deps.listen<AssetDownloadProgress>(ASSET_PROGRESS_EVENT, (e) => set({ downloadProgress: e.payload }));
          const path = await deps.invoke<string>("download_assets", { downloadUrl: url });
          const status = await deps.invoke<AssetInstallStatus>("check_assets_installed");
          set({ status, isDownloading: false, downloadProgress: null });
          return path;
        } catch (err) {
          set({ isDownloading: false, downloadProgress: null });
          throw failed(err);
        } finally {
          unlisten?.();
        }
      },
      async getAssetsPath() {
        try {
          return await deps.invoke<string>("get_assets_path");
        } catch (err) {
          throw failed(err);
        }
      },
      async openAssetsFolder() {
        try {
          await deps.invoke("open_assets_folder");
        } catch (err) {
          throw failed(err);
        }
      },
      clearError: () => set({ error: null }),
      reset: () => set({ ...initial }),
    };
  });
}

/** Whether choosing `view` must open the set-up dialog instead (the pack is not installed). */
export function viewNeedsAssetPack(view: string, status: AssetInstallStatus | null): boolean {
  return (view === "play-morvask" || view === "map-editor") && !status?.installed;
}
