// The playground's own settings in local storage, the play mode of a zone about to load, the
// zone .cfg remembered per server address and the detected game install folder.
import { getZonePermission, useAuthStore } from "../../account/services";
import { invoke } from "../../ipc/transport";
import { netController } from "../../net/netController";
import { readStored } from "../../stores/persisted";
import { useAppStore } from "../../stores/useAppStore";
import { fileNameOf } from "./zoneFiles";

export function readSetting(key: string, fallback: string): string {
  try {
    return localStorage.getItem(key) ?? fallback;
  } catch {
    return fallback;
  }
}

export function writeSetting(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // settings that cannot be stored last for this session
  }
}

const LOCAL_HOSTS = new Set(["127.0.0.1", "0.0.0.0", "localhost"]);

/** The play mode for a zone about to load: local servers allow everything, else the account's permission. */
export async function recheckMode(cfgPath: string): Promise<void> {
  const address = netController.address ?? "";
  const host = address.includes(":") ? address.slice(0, address.lastIndexOf(":")) : address;
  if (LOCAL_HOSTS.has(host)) {
    console.log(`[Permissions] Local connection ${host} → mode=all (bypassed)`);
    writeSetting("pendingZoneMode", "all");
    return;
  }
  if (!address) return;
  const cfgName = fileNameOf(cfgPath).toLowerCase();
  const account = useAuthStore.getState().loggedInAccount || readSetting("playground-alias", "Player");
  try {
    const permission = await getZonePermission(account, cfgName);
    writeSetting("pendingZoneMode", permission.mode);
    console.log(`[Permissions] Zone ${cfgName} mode=${permission.mode} account=${account}`);
  } catch {
    // the previous mode stays
  }
}

export function cfgForAddress(address: string): string | undefined {
  const map = readStored("zoneCfgByAddr");
  const cfg = map && typeof map === "object" && !Array.isArray(map) ? (map as Record<string, unknown>)[address] : undefined;
  return typeof cfg === "string" && cfg ? cfg : undefined;
}

let installPathCache = "";
export async function refreshInstallPath(): Promise<void> {
  const fromSettings = useAppStore.getState().morvaskInstallPath;
  installPathCache = fromSettings || ((await invoke<string | null>("detect_steam_morvask_path").catch(() => null)) ?? "");
}
export const installPath = (): string => installPathCache;
