// "Asset Pack Setup": download the standard pack from the default or a custom address, or
// install a ZIP the user picked; an install points the folder settings into the pack.
import { useEffect, useState } from "react";
import { open as openDialog } from "../../ipc/plugins/dialog";
import { openUrl } from "../../ipc/plugins/opener";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { assetReleasesPage, chooseDownloadUrl, defaultAssetPackUrl, formatByteSize } from "../../stores/assetPackStore";
import { useAssetPackStore } from "../../stores/useAssetPackStore";
import { codeArchiveUrl, pointFoldersIntoPack } from "./packInstall";

export interface AssetPackSetupDialogProps {
  isOpen: boolean;
  onClose(): void;
  onComplete?(): void;
}

export function AssetPackSetupDialog({ isOpen, onClose, onComplete }: AssetPackSetupDialogProps) {
  const { status, isDownloading, downloadProgress, error } = useAssetPackStore();
  const [useCustomUrl, setUseCustomUrl] = useState(false);
  const [customUrl, setCustomUrl] = useState("");
  const [installingLocal, setInstallingLocal] = useState(false);
  const [archiveBase, setArchiveBase] = useState<string | null>(null);

  useEffect(() => {
    if (!isOpen) return;
    useAssetPackStore.getState().clearError();
    codeArchiveUrl().then(setArchiveBase, (err) => useAssetPackStore.setState({ error: errorText(err) }));
  }, [isOpen]);

  if (!isOpen) return null;
  const installed = status?.installed === true;

  const download = async () => {
    if (!archiveBase && !(useCustomUrl && customUrl.trim())) return;
    const url = chooseDownloadUrl(useCustomUrl, customUrl, archiveBase ? defaultAssetPackUrl(archiveBase) : "");
    try {
      const path = await useAssetPackStore.getState().downloadAssets(url);
      await pointFoldersIntoPack(path);
      onComplete?.();
    } catch {
      // shown through the store's error
    }
  };

  const installLocalZip = async () => {
    const picked = await openDialog({ multiple: false, filters: [{ name: "ZIP Archive", extensions: ["zip"] }] }).catch((err: unknown) => {
      useAssetPackStore.setState({ error: errorText(err) });
      return null;
    });
    if (typeof picked !== "string") return;
    setInstallingLocal(true);
    useAssetPackStore.getState().clearError();
    try {
      const path = await invoke<string>("extract_local_zip", { zipPath: picked });
      await pointFoldersIntoPack(path);
      await useAssetPackStore.getState().checkAssetsInstalled();
      setInstallingLocal(false);
      onComplete?.();
    } catch (err) {
      setInstallingLocal(false);
      useAssetPackStore.setState({ error: errorText(err) });
    }
  };

  const progress = downloadProgress;
  const percent = progress?.percentage ?? 0;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/70" onClick={() => !isDownloading && onClose()}>
      <div
        role="dialog"
        aria-label="Asset Pack Setup"
        className="w-[520px] rounded border border-cyan-700 bg-gray-900 p-5 text-gray-100"
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="text-xl font-semibold">📦 Asset Pack Setup</h2>
        <p className="mb-4 text-sm text-gray-400">Download Morvask graphics assets to get started</p>

        <div className="mb-3 rounded border border-gray-700 p-3 text-sm">
          {installed ? (
            <>
              <div className="font-semibold text-green-400">✓ Assets Installed</div>
              <div>Version: {status?.version ?? "unknown"}</div>
              <div className="break-all text-xs text-gray-400">{status?.path}</div>
            </>
          ) : (
            <>
              <div className="font-semibold text-yellow-400">⚠ Assets Not Installed</div>
              <div>Download the asset pack to use map textures and sprites</div>
            </>
          )}
        </div>

        {isDownloading && progress && (
          <div className="mb-3 text-sm" data-asset-progress>
            <div className="flex justify-between">
              <span>{progress.phase}</span>
              <span>{percent.toFixed(1)}%</span>
            </div>
            <div className="h-2 rounded bg-gray-700">
              <div className="h-2 rounded bg-cyan-500 transition-[width] duration-200" style={{ width: `${percent}%` }} />
            </div>
            {progress.total > 0 && (
              <div className="text-xs text-gray-400">
                {formatByteSize(progress.current)} / {formatByteSize(progress.total)}
              </div>
            )}
          </div>
        )}

        {error && <div className="mb-3 rounded border border-red-700 p-2 text-sm text-red-400">{error}</div>}

        {!isDownloading && (
          <div className="mb-3 text-sm">
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={useCustomUrl} onChange={(e) => setUseCustomUrl(e.target.checked)} />
              Use custom download URL
            </label>
            {useCustomUrl && (
              <input
                aria-label="Custom download URL"
                className="mt-2 w-full rounded bg-gray-800 px-2 py-1"
                value={customUrl}
                onChange={(e) => setCustomUrl(e.target.value)}
              />
            )}
          </div>
        )}

        {!isDownloading && !installingLocal && (
          <div className="mb-3 text-sm">
            Prefer a manual download? Grab the ZIP from{" "}
            <a
              href="#"
              className="text-cyan-300 underline"
              onClick={(e) => {
                e.preventDefault();
                if (archiveBase) void openUrl(assetReleasesPage(archiveBase)).catch(() => {});
              }}
            >
              GitHub Releases
            </a>{" "}
            then select it here:
            <div>
              <button type="button" className="mt-2 rounded bg-gray-700 px-3 py-1" onClick={() => void installLocalZip()}>
                Select Local ZIP File
              </button>
            </div>
          </div>
        )}

        {installingLocal && (
          <div className="mb-3 text-sm">
            Extracting assets...
            <div className="h-2 w-full animate-pulse rounded bg-cyan-700" />
          </div>
        )}

        <p className="mb-4 text-xs text-gray-400">
          The asset pack (~376 MB) contains map textures, sprites, projectiles, and UI graphics. This is a one-time setup stored in
          your app data folder.
        </p>

        <div className="flex justify-end gap-2 text-sm">
          {installed && (
            <button type="button" className="rounded bg-gray-700 px-3 py-1" onClick={() => void useAssetPackStore.getState().openAssetsFolder().catch(() => {})}>
              Open Folder
            </button>
          )}
          {!isDownloading && (
            <button type="button" className="rounded bg-gray-700 px-3 py-1" onClick={onClose}>
              {installed ? "Close" : "Skip for Now"}
            </button>
          )}
          <button type="button" className="rounded bg-cyan-700 px-3 py-1 disabled:opacity-50" disabled={isDownloading} onClick={() => void download()}>
            {isDownloading ? "Downloading..." : installed ? "Re-download" : "Download Assets"}
          </button>
        </div>
      </div>
    </div>
  );
}
