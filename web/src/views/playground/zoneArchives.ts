// Where a zone's shared archives are: a zone folder (a local server's assets, a folder of zone
// files) holds the zone's own files, while the archives that many zones use stay with the game.
import { invoke } from "../../ipc/transport";
import { BLO_DIRECTORY_KEY } from "../../services/mapViewerStore";
import { useAppStore } from "../../stores/useAppStore";

export interface ArchiveFolderSources {
  /** The game install folder (the setting, else the detected one), or "". */
  installPath(): Promise<string>;
  /** The map viewer's archive folder, or "". */
  archiveFolder(): string;
  /** The installed asset pack's folder, or "". */
  assetPackFolder(): Promise<string>;
}

/** The folders searched after the zone folder, in order, without blanks or repeats. */
export async function sharedArchiveFolders(sources: ArchiveFolderSources = defaultSources): Promise<string[]> {
  const found = [await sources.installPath().catch(() => ""), sources.archiveFolder(), await sources.assetPackFolder().catch(() => "")];
  return [...new Set(found.map((f) => f.trim()).filter(Boolean))];
}

const defaultSources: ArchiveFolderSources = {
  async installPath() {
    const fromSettings = useAppStore.getState().morvaskInstallPath;
    if (fromSettings) return fromSettings;
    return (await invoke<string | null>("detect_steam_morvask_path").catch(() => null)) ?? "";
  },
  archiveFolder() {
    try {
      return localStorage.getItem(BLO_DIRECTORY_KEY) ?? "";
    } catch {
      return "";
    }
  },
  assetPackFolder: () => invoke<string>("get_assets_path"),
};
