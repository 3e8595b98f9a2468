// The front end's side of the local zone server: where it and the game install are, the
// runtime report, its configuration files, asset and script syncs, start and stop, the
// game client launch, the server log and the map play-test restart. Every action is one or a
// few back-end commands; server news arrives as events. Start, stop and the play-test
// restart run one at a time, in the order asked.
import { createStore, type StoreApi } from "zustand/vanilla";
import { errorText } from "../lib/errorText";

export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
export type Listen = <T>(event: string, handler: (e: { payload: T }) => void) => Promise<() => void>;

export interface RuntimeStatus {
  dotnet_installed: boolean;
  wsl_installed: boolean;
  runtime_mode: "windows" | "private" | "wsl" | "none";
  private_runtime_installed: boolean;
  system_runtime_versions: string[];
  private_runtime_versions: string[];
  required_major: number | null;
  requirement_met: boolean;
}

export interface ServerConfig {
  zone_config: string;
  game_type: string;
  zone_name: string;
  zone_description: string;
  bind_ip: string;
  bind_port: string;
  max_players: string;
}

export interface LevelConfig {
  lvl_file: string;
  veh_file: string;
  itm_file: string;
  rpg_file: string;
  nws_file: string;
  lio_file: string;
}

export type AssetKind = "lvl" | "veh" | "itm" | "rpg" | "nws" | "lio";
const ASSET_KINDS: AssetKind[] = ["lvl", "veh", "itm", "rpg", "nws", "lio"];

export type ServerStatus = "stopped" | "starting" | "running" | "stopping" | "error";
export type PlayTestStatus = "idle" | "deploying" | "restarting" | "launching" | "ready" | "error";
export type SyncStatus = "idle" | "syncing" | "complete" | "error";

export const LOG_MAX = 500;

export interface LocalServerState {
  setupComplete: boolean;
  setupStep: number;
  runtimeStatus: RuntimeStatus | null;
  runtimeChecked: boolean;
  serverPath: string;
  serverPathValid: boolean;
  /** False when nothing exists at the server path (then it is not merely a folder without a server). */
  serverPathExists: boolean;
  morvaskInstallPath: string;
  detectedSteamPath: string | null;
  serverConfig: ServerConfig | null;
  availableConfigs: string[];
  availableGameTypes: string[];
  levelConfig: LevelConfig | null;
  availableAssetFiles: Record<AssetKind, string[]>;
  serverStatus: ServerStatus;
  serverPid: number | null;
  serverError: string | null;
  serverLogs: string[];
  playTestStatus: PlayTestStatus;
  playTestError: string | null;
  playTestFilename: string | null;
  assetSyncStatus: SyncStatus;
  autoSyncAssetsOnStartup: boolean;
  assetStaleCount: [number, number] | null;
  assetSyncProgress: { current: number; total: number } | null;
  githubSyncStatus: SyncStatus;
  githubSyncProgress: string | null;
  /** Address the zone launcher joins once the local zone is listed (set by the local-server view). */
  autoJoinAddr: string | null;

  setSetupStep(n: number): void;
  completeSetup(): void;
  resetSetup(): void;
  checkRuntime(): Promise<void>;
  detectSteamPath(): Promise<void>;
  setServerPath(path: string): Promise<void>;
  setMorvaskInstallPath(path: string): void;
  loadServerConfig(): Promise<void>;
  updateServerConfig(changes: Partial<ServerConfig>): Promise<void>;
  loadAvailableConfigs(): Promise<void>;
  loadAvailableGameTypes(): Promise<void>;
  syncScriptsXml(): Promise<number>;
  loadLevelConfig(): Promise<void>;
  updateLevelConfig(changes: Partial<LevelConfig>): Promise<void>;
  loadAvailableAssetFiles(): Promise<void>;
  setAutoSyncAssetsOnStartup(on: boolean): void;
  checkAssetsStale(): Promise<[number, number] | null>;
  syncAssets(): Promise<void>;
  syncGithubFolders(): Promise<void>;
  startServer(): Promise<void>;
  stopServer(): Promise<void>;
  launchMorvask(): Promise<void>;
  addLog(line: string): void;
  clearLogs(): void;
  setPlayTestStatus(status: PlayTestStatus, error?: string | null, filename?: string | null): void;
  clearPlayTestStatus(): void;
  restartWithAutoLaunch(): Promise<void>;
  /** Ends every zone server process, whatever state the store believes in, and marks it stopped; a failure is passed on. */
  unstickServer(): Promise<void>;
  setAutoJoinAddr(addr: string | null): void;
  /**
   * Makes `slot` the one holder of the auto-join address: `setAutoJoinAddr` writes to it and
   * `autoJoinAddr` follows it. Answers a function that ends the sharing.
   */
  shareAutoJoinAddr(slot: AutoJoinSlot): () => void;
  initEventListeners(): () => void;
}

/** Another store's auto-join address, which this store then reads and writes through. */
export interface AutoJoinSlot {
  get(): string | null;
  set(addr: string | null): void;
  subscribe(listener: (addr: string | null) => void): () => void;
}

export interface LocalServerDeps {
  invoke: Invoke;
  listen: Listen;
  /** Local wall-clock time for log prefixes. */
  date: () => Date;
  sleep: (ms: number) => Promise<void>;
}

function readKey(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeKey(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // ignored: the state still changes
  }
}

function timeOfDay(d: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

const NO_RUNTIME: RuntimeStatus = {
  dotnet_installed: false,
  wsl_installed: false,
  runtime_mode: "none",
  private_runtime_installed: false,
  system_runtime_versions: [],
  private_runtime_versions: [],
  required_major: null,
  requirement_met: false,
};

export function createLocalServerStore(deps: LocalServerDeps): StoreApi<LocalServerState> {
  // Start, stop and restart queue behind each other.
  let processQueue: Promise<unknown> = Promise.resolve();
  const serialised = <T>(work: () => Promise<T>): Promise<T> => {
    const run = processQueue.then(work, work);
    processQueue = run.catch(() => undefined);
    return run;
  };

  let sharedAutoJoin: AutoJoinSlot | null = null;

  return createStore<LocalServerState>((set, get) => {
    const log = (line: string) => get().addLog(line);

    const startNow = async () => {
      const serverPath = get().serverPath;
      if (!serverPath) return;
      set({ serverStatus: "starting", serverError: null });
      log("Starting zone server...");
      try {
        const pid = await deps.invoke<number>("start_zone_server", { serverPath });
        set({ serverStatus: "running", serverPid: pid });
        log(`Server started with PID ${pid}`);
      } catch (err) {
        const text = errorText(err);
        set({ serverStatus: "error", serverError: text, serverPid: null });
        log(`Failed to start server: ${text}`);
        throw err;
      }
    };

    const stopNow = async () => {
      set({ serverStatus: "stopping" });
      log("Stopping zone server...");
      try {
        await deps.invoke("stop_zone_server");
        set({ serverStatus: "stopped", serverPid: null });
        log("Server stopped");
      } catch (err) {
        const text = errorText(err);
        set({ serverStatus: "error", serverError: text });
        log(`Failed to stop server: ${text}`);
        throw err;
      }
    };

    const launchNow = async () => {
      const morvaskPath = get().morvaskInstallPath;
      if (!morvaskPath) {
        log("Morvask install path not configured");
        throw new Error("Morvask install path not configured");
      }
      try {
        await deps.invoke("launch_morvask", { morvaskPath });
        log("Launched Morvask client");
      } catch (err) {
        log(`Failed to launch Morvask: ${errorText(err)}`);
        throw err;
      }
    };

    return {
      setupComplete: readKey("local_server_setup_complete") === "true",
      setupStep: 0,
      runtimeStatus: null,
      runtimeChecked: false,
      serverPath: readKey("local_server_path") ?? "",
      serverPathValid: false,
      serverPathExists: true,
      morvaskInstallPath: readKey("morvask_install_path") ?? "",
      detectedSteamPath: null,
      serverConfig: null,
      availableConfigs: [],
      availableGameTypes: [],
      levelConfig: null,
      availableAssetFiles: { lvl: [], veh: [], itm: [], rpg: [], nws: [], lio: [] },
      serverStatus: "stopped",
      serverPid: null,
      serverError: null,
      serverLogs: [],
      playTestStatus: "idle",
      playTestError: null,
      playTestFilename: null,
      assetSyncStatus: "idle",
      autoSyncAssetsOnStartup: readKey("auto_sync_assets") !== "false",
      assetStaleCount: null,
      assetSyncProgress: null,
      githubSyncStatus: "idle",
      githubSyncProgress: null,
      autoJoinAddr: null,

      setSetupStep: (n) => set({ setupStep: n }),
      completeSetup() {
        writeKey("local_server_setup_complete", "true");
        set({ setupComplete: true });
      },
      resetSetup() {
        writeKey("local_server_setup_complete", null);
        writeKey("local_server_path", null);
        set({ setupComplete: false, setupStep: 0, serverPath: "", serverPathValid: false });
      },
      async checkRuntime() {
        try {
          const status = await deps.invoke<RuntimeStatus>("detect_runtime", { serverPath: get().serverPath || null });
          set({ runtimeStatus: status, runtimeChecked: true });
        } catch (err) {
          console.error("Failed to check runtime:", errorText(err));
          set({ runtimeStatus: NO_RUNTIME, runtimeChecked: true });
        }
      },
      async detectSteamPath() {
        try {
          const found = await deps.invoke<string | null>("detect_steam_morvask_path");
          set({ detectedSteamPath: found ?? null });
          if (found && !get().morvaskInstallPath) get().setMorvaskInstallPath(found);
        } catch (err) {
          console.error("Failed to detect Steam path:", errorText(err));
        }
      },
      async setServerPath(path) {
        writeKey("local_server_path", path);
        set({ serverPath: path, serverPathValid: false, serverPathExists: true });
        if (!path) return;
        try {
          const valid = await deps.invoke<boolean>("validate_server_path", { path });
          if (get().serverPath !== path) return;
          const exists = valid === true || (await deps.invoke<boolean>("file_exists", { path }).catch(() => true)) === true;
          if (get().serverPath !== path) return;
          set({ serverPathValid: valid === true, serverPathExists: exists });
          if (valid === true) {
            await get().loadAvailableConfigs();
            await get().loadAvailableGameTypes();
            await get().loadServerConfig();
          }
        } catch {
          if (get().serverPath === path) set({ serverPathValid: false });
        }
      },
      setMorvaskInstallPath(path) {
        writeKey("morvask_install_path", path);
        set({ morvaskInstallPath: path });
      },
      async loadServerConfig() {
        try {
          set({ serverConfig: await deps.invoke<ServerConfig>("read_server_config", { serverPath: get().serverPath }) });
        } catch (err) {
          console.error("Failed to load server config:", errorText(err));
        }
      },
      async updateServerConfig(changes) {
        const { serverPath, serverConfig } = get();
        if (!serverPath || !serverConfig) return;
        const config = { ...serverConfig, ...changes };
        set({ serverConfig: config });
        try {
          await deps.invoke("write_server_config", { serverPath, config });
        } catch (err) {
          console.error("Failed to update server config:", errorText(err));
          // show what is on disk, not the edit that was refused
          try {
            set({ serverConfig: await deps.invoke<ServerConfig>("read_server_config", { serverPath }) });
          } catch {
            set({ serverConfig });
          }
        }
      },
      async loadAvailableConfigs() {
        try {
          set({ availableConfigs: await deps.invoke<string[]>("list_zone_configs", { serverPath: get().serverPath }) });
        } catch (err) {
          console.error("Failed to load zone configs:", errorText(err));
        }
      },
      async loadAvailableGameTypes() {
        try {
          set({ availableGameTypes: await deps.invoke<string[]>("list_game_types", { serverPath: get().serverPath }) });
        } catch (err) {
          console.error("Failed to load game types:", errorText(err));
        }
      },
      async syncScriptsXml() {
        const serverPath = get().serverPath;
        if (!serverPath) return 0;
        try {
          return await deps.invoke<number>("sync_scripts_xml", { serverPath });
        } catch (err) {
          console.error("Failed to sync scripts.xml:", errorText(err));
          return 0;
        }
      },
      async loadLevelConfig() {
        const { serverPath, serverConfig } = get();
        if (!serverPath || !serverConfig?.zone_config) {
          set({ levelConfig: null });
          return;
        }
        try {
          const levelConfig = await deps.invoke<LevelConfig>("read_zone_level_config", { serverPath, cfgName: serverConfig.zone_config });
          set({ levelConfig });
        } catch (err) {
          console.error("Failed to load level config:", errorText(err));
          set({ levelConfig: null });
        }
      },
      async updateLevelConfig(changes) {
        const { serverPath, serverConfig, levelConfig } = get();
        if (!serverPath || !serverConfig?.zone_config || !levelConfig) return;
        const cfgName = serverConfig.zone_config;
        const config = { ...levelConfig, ...changes };
        set({ levelConfig: config });
        try {
          await deps.invoke("write_zone_level_config", { serverPath, cfgName, config });
        } catch (err) {
          console.error("Failed to update level config:", errorText(err));
          try {
            set({ levelConfig: await deps.invoke<LevelConfig>("read_zone_level_config", { serverPath, cfgName }) });
          } catch {
            set({ levelConfig });
          }
        }
      },
      async loadAvailableAssetFiles() {
        const serverPath = get().serverPath;
        try {
          const lists = await Promise.all(ASSET_KINDS.map((extension) => deps.invoke<string[]>("list_asset_files", { serverPath, extension })));
          set({ availableAssetFiles: Object.fromEntries(ASSET_KINDS.map((k, i) => [k, lists[i]])) as Record<AssetKind, string[]> });
        } catch (err) {
          console.error("Failed to load asset files:", errorText(err));
        }
      },
      setAutoSyncAssetsOnStartup(on) {
        writeKey("auto_sync_assets", on ? "true" : "false");
        set({ autoSyncAssetsOnStartup: on });
      },
      async checkAssetsStale() {
        const { serverPath, morvaskInstallPath: morvaskPath } = get();
        if (!serverPath || !morvaskPath) return null;
        try {
          const count = await deps.invoke<[number, number]>("check_assets_stale", { morvaskPath, serverPath });
          set({ assetStaleCount: count });
          return count;
        } catch (err) {
          console.error("Failed to check assets:", errorText(err));
          return null;
        }
      },
      async syncAssets() {
        const { serverPath, morvaskInstallPath: morvaskPath } = get();
        if (!serverPath || !morvaskPath) return;
        set({ assetSyncStatus: "syncing", assetSyncProgress: null });
        try {
          await deps.invoke("sync_morvask_assets", { morvaskPath, serverPath });
          set({ assetSyncStatus: "complete", assetStaleCount: null });
        } catch (err) {
          console.error("Failed to sync assets:", errorText(err));
          set({ assetSyncStatus: "error" });
        }
      },
      async syncGithubFolders() {
        const serverPath = get().serverPath;
        if (!serverPath) {
          console.error("[GitHubSync] No server path set");
          return;
        }
        set({ githubSyncStatus: "syncing", githubSyncProgress: "Downloading repository..." });
        try {
          await deps.invoke("sync_github_folders", { serverPath });
          set({ githubSyncStatus: "complete" });
        } catch (err) {
          set({ githubSyncStatus: "error", githubSyncProgress: errorText(err) });
          throw err;
        }
      },
      startServer: () => serialised(startNow).catch(() => undefined),
      stopServer: () => serialised(stopNow).catch(() => undefined),
      launchMorvask: () => launchNow().catch(() => undefined),
      addLog(line) {
        const stamped = `[${timeOfDay(deps.date())}] ${line}`;
        const logs = get().serverLogs;
        set({ serverLogs: logs.length >= LOG_MAX ? [...logs.slice(logs.length - LOG_MAX + 1), stamped] : [...logs, stamped] });
      },
      clearLogs: () => set({ serverLogs: [] }),
      setPlayTestStatus(status, error = null, filename) {
        set({ playTestStatus: status, playTestError: error, playTestFilename: filename === undefined ? get().playTestFilename : filename });
      },
      clearPlayTestStatus: () => set({ playTestStatus: "idle", playTestError: null, playTestFilename: null }),
      restartWithAutoLaunch: () =>
        serialised(async () => {
          set({ playTestStatus: "restarting", playTestError: null });
          try {
            await deps.invoke("kill_morvask");
            await deps.sleep(500);
            if (get().serverStatus === "running") {
              await stopNow();
              await deps.sleep(1000);
            }
            await startNow();
            await deps.sleep(2000);
            set({ playTestStatus: "launching" });
            await launchNow();
            set({ playTestStatus: "ready" });
          } catch (err) {
            set({ playTestStatus: "error", playTestError: errorText(err) });
          }
        }),
      async unstickServer() {
        await deps.invoke("force_kill_zone_server");
        set({ serverStatus: "stopped", serverPid: null });
      },
      setAutoJoinAddr(addr) {
        if (sharedAutoJoin) sharedAutoJoin.set(addr);
        else set({ autoJoinAddr: addr });
      },
      shareAutoJoinAddr(slot) {
        sharedAutoJoin = slot;
        set({ autoJoinAddr: slot.get() });
        const unsubscribe = slot.subscribe((addr) => {
          if (addr !== get().autoJoinAddr) set({ autoJoinAddr: addr });
        });
        return () => {
          unsubscribe();
          if (sharedAutoJoin === slot) sharedAutoJoin = null;
        };
      },
      initEventListeners() {
        let removed = false;
        const removers: (() => void)[] = [];
        const on = <T,>(event: string, handler: (payload: T) => void) => {
          deps
            .listen<T>(event, (e) => handler(e.payload))
            .then((off) => (removed ? off() : removers.push(off)))
            .catch((err) => console.error(`Failed to listen for ${event}:`, errorText(err)));
        };
        on<number>("asset-sync-start", (total) => set({ assetSyncProgress: { current: 0, total } }));
        on<[number, number]>("asset-sync-progress", ([current, total]) => set({ assetSyncProgress: { current, total } }));
        on("asset-sync-complete", () => set({ assetSyncStatus: "complete", assetSyncProgress: null }));
        on<number>("server-started", (pid) => set({ serverStatus: "running", serverPid: pid }));
        on("server-stopped", () => {
          set({ serverStatus: "stopped", serverPid: null });
          log("Server process exited");
        });
        on<string>("server-log", (line) => log(line));
        on<{ phase: string }>("github-sync-progress", (p) => set({ githubSyncProgress: p.phase }));
        return () => {
          removed = true;
          removers.splice(0).forEach((off) => off());
        };
      },
    };
  });
}
