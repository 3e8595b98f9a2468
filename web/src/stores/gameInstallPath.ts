// The game install folder: the settings store's path, else the stored key, else the back end's
// detection; and handing it to the network layer.
import { invoke } from "../ipc/transport";
import { appStore } from "./appStore";

export interface InstallPathDeps {
  fromSettings(): string;
  fromStorage(): string | null;
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  warn(text: string, err: unknown): void;
}

const pageDeps: InstallPathDeps = {
  fromSettings: () => appStore.getState().morvaskInstallPath,
  fromStorage: () => {
    try {
      return localStorage.getItem("morvask_install_path");
    } catch {
      return null;
    }
  },
  invoke: (cmd, args) => invoke(cmd, args),
  warn: (text, err) => console.warn(text, err),
};

export async function gameInstallPath(deps: InstallPathDeps = pageDeps): Promise<string> {
  const chosen = deps.fromSettings() || deps.fromStorage();
  if (chosen) return chosen;
  return (await deps.invoke<string | null>("detect_steam_morvask_path").catch(() => null)) ?? "";
}

/** Tells the network layer where the game is; a failure is a warning only. */
export async function pushInstallPath(path: string, deps: InstallPathDeps = pageDeps): Promise<void> {
  try {
    await deps.invoke("net_set_morvask_path", { path });
  } catch (err) {
    deps.warn("[morvaskPath] Could not set morvask path:", err);
  }
}
