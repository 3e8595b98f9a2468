// The HD pack's download: its release asset is looked up, downloaded and unpacked by the back
// end, then the HD sprite sets that failed for want of it are tried again.
import type { AssetDownloadProgress, AssetInstallStatus, Invoke, Listen } from "../../stores/assetPackStore";
import { ASSET_PROGRESS_EVENT } from "../../stores/assetPackStore";

export const HD_PACK_ASSET = { assetName: "hd-assets", releaseTag: "hd-assets-v1", releaseRepo: "delvikrun0/morvask-zpk-assets" };

export interface HdPackDeps {
  invoke: Invoke;
  listen: Listen;
  /** The HD sprite sets to reload once the pack is in place. */
  sprites: { retryFailed(): void; requestAll(): void };
  hdDisplayOn(): boolean;
}

/** Whether the HD block should be offered (a failed check offers it too). */
export async function hdPackMissing(invoke: Invoke): Promise<boolean> {
  try {
    const status = await invoke<AssetInstallStatus>("check_hd_assets_installed");
    return !status?.installed;
  } catch {
    return true;
  }
}

/** Downloads and installs the HD pack; the progress listener is gone when this settles. */
export async function downloadHdPack(deps: HdPackDeps, onProgress: (p: AssetDownloadProgress) => void): Promise<void> {
  let unlisten: (() => void) | null = null;
  try {
    unlisten = await deps.listen<AssetDownloadProgress>(ASSET_PROGRESS_EVENT, (e) => onProgress(e.payload));
    const url = await deps.invoke<string>("get_github_release_asset_url", { ...HD_PACK_ASSET });
    await deps.invoke("download_hd_assets", { downloadUrl: url });
  } finally {
    unlisten?.();
  }
  deps.sprites.retryFailed();
  if (deps.hdDisplayOn()) deps.sprites.requestAll();
}
