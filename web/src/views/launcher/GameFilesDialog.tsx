// Asked at the launcher's mount when no game install is known: browse for the install folder,
// take the asset pack instead, or continue without game files.
import { useState } from "react";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { pickDirectory } from "../../services/fileAccess";

const SKIP_KEY = "mzs_skip_game_files_modal";
const MARKER_FILES = ["man.blo", "uiwav.blo", "objects.blo"];

export function gameFilesDialogSkipped(): boolean {
  try {
    return localStorage.getItem(SKIP_KEY) === "true";
  } catch {
    return false;
  }
}

/** True when the folder holds one of the game's archives. */
export async function looksLikeInstall(folder: string): Promise<boolean> {
  const sep = folder.endsWith("/") || folder.endsWith("\\") ? "" : "/";
  for (const name of MARKER_FILES) {
    if (await invoke<boolean>("file_exists", { path: `${folder}${sep}${name}` }).catch(() => false)) return true;
  }
  return false;
}

export function GameFilesDialog({
  onInstallFolder,
  onAssetPack,
  onClose,
}: {
  onInstallFolder: (folder: string) => void;
  onAssetPack: () => void;
  onClose: () => void;
}) {
  const [dontAsk, setDontAsk] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const finish = (then: () => void) => {
    if (dontAsk) {
      try {
        localStorage.setItem(SKIP_KEY, "true");
      } catch {
        // ignored
      }
    }
    then();
  };

  const browse = async () => {
    setError("");
    const folder = await pickDirectory("Select Morvask install folder (contains man.blo / uiwav.blo)").catch((err) => {
      setError(errorText(err));
      return null;
    });
    if (!folder) return;
    setBusy(true);
    const ok = await looksLikeInstall(folder);
    setBusy(false);
    if (!ok) {
      setError(`No .blo files found in "${folder}" — is this the Tessaril install folder?`);
      return;
    }
    finish(() => onInstallFolder(folder));
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/70" role="dialog" aria-label="Game Files Not Found">
      <div className="card-neon flex w-[28rem] flex-col gap-3 p-5 text-gray-100">
        <h2 className="text-glow text-lg font-bold text-cyan-300">Game Files Not Found</h2>
        <p>No Morvask install was detected on this machine</p>
        <p className="text-sm text-gray-400">Account login uses the community default server</p>
        <button type="button" className="btn-neon" disabled={busy} onClick={() => void browse()}>
          {busy ? "Checking folder…" : "Browse for Install Folder…"}
        </button>
        <button type="button" className="btn-neon-magenta" onClick={() => finish(onAssetPack)}>
          Download Asset Pack Instead
        </button>
        <button type="button" className="btn-neon" onClick={() => finish(onClose)}>
          Continue Without Game Files
        </button>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={dontAsk} onChange={(e) => setDontAsk(e.target.checked)} /> Don't ask again
        </label>
        {error ? <p className="text-sm text-red-400">{error}</p> : null}
      </div>
    </div>
  );
}
