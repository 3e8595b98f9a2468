// The page's admin access over the back end's key file and proxy, and the helpers the tabs share.
import { createAdminAccess } from "../../account/adminAccess";
import { hostedClient } from "../../account/services";
import { invoke } from "../../ipc/transport";
import { gameInstallPath } from "../../stores/gameInstallPath";
import { listZoneConfigs, onlineZones, type Invoke } from "../../account/adminAccess";

function pageStorage(): Storage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

export const adminAccess = createAdminAccess({ invoke: invoke as Invoke, hosted: hostedClient, storage: pageStorage() });

export const thumbnailDeps = { access: adminAccess, hosted: hostedClient };

export const installZones = () => listZoneConfigs(invoke as Invoke, () => gameInstallPath());

export function joinedZones(): string[] {
  try {
    return onlineZones(localStorage.getItem("zoneCfgByAddr"));
  } catch {
    return [];
  }
}

export const byName = (a: string, b: string) => a.localeCompare(b, undefined, { sensitivity: "base" });

export const localDate = (timestamp: string | null | undefined) => {
  if (!timestamp) return "—";
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? "—" : date.toLocaleDateString();
};
