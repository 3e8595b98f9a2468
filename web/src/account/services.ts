// The page's account, administrator and hosted back-end instances, as React hooks.
import { useStore, type StoreApi } from "zustand";
import { invoke } from "../ipc/transport";
import { appStore } from "../stores/appStore";
import { createAdminStore, type AdminState } from "./adminStore";
import { createAuthStore, type AuthState, type Invoke } from "./authStore";
import { createClientTracking } from "./clientTracking";
import { appVersion } from "../ipc/shellApi";
import { createAdminCheck, createPermissionLookup, type HostedClient, type HostedConfig } from "./hosted";

function hookOf<S>(store: StoreApi<S>) {
  function useHook(): S;
  function useHook<T>(selector: (s: S) => T): T;
  function useHook<T>(selector?: (s: S) => T) {
    return useStore(store, selector ?? ((s: S) => s as unknown as T));
  }
  return Object.assign(useHook, store);
}

let hostedConfig: Promise<HostedConfig> | null = null;

export const hostedClient: HostedClient = {
  config() {
    hostedConfig ??= invoke<HostedConfig>("hosted_config").catch((err) => {
      hostedConfig = null;
      throw err;
    });
    return hostedConfig;
  },
  fetch: (input, init) => fetch(input, init),
  now: () => Date.now(),
};

export const clientTracking = createClientTracking({
  hosted: hostedClient,
  appVersion,
  buildVersion: __BUILD_VERSION__,
  platform: () => (typeof navigator === "undefined" ? "" : navigator.platform),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
});

export const zonePermissions = createPermissionLookup(hostedClient);
/** The zone permission of an account: mode, with a reason for "disabled" and "spectator". */
export const getZonePermission = (accountName: string, zoneCfg: string) => zonePermissions.get(accountName, zoneCfg);
/** Empties the permission cache (after the admin view edits the table). */
export const clearZonePermissionCache = () => zonePermissions.clear();

export const useAdminStore = hookOf<AdminState>(createAdminStore(createAdminCheck(hostedClient)));

export const useAuthStore = hookOf<AuthState>(
  createAuthStore({
    invoke: invoke as Invoke,
    now: () => Date.now(),
    installPath: () => appStore.getState().morvaskInstallPath,
    checkAdmin: (name) => void useAdminStore.getState().checkAdmin(name),
    clearAdmin: () => useAdminStore.getState().clearAdmin(),
  }),
);
