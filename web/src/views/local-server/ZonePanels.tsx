// The zone's panels on the server page: the play-test banner, the zone selectors, the collapsed
// zone details (asset files, names, address, capacity) and the extra options (assets and
// maintenance).
import { useEffect, useRef, useState } from "react";
import { invoke } from "../../ipc/transport";
import type { LevelConfig, ServerConfig } from "../../stores/localServerStore";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { assetStatusText, LEVEL_KEYS, matchZoneFiles, zoneSummary } from "./localServerRules";
import { createTwoClickConfirm, RESET_CONFIRM_MS } from "./playFlow";
import { ZoneSelect } from "./SetupWizard";

const store = () => useLocalServerStore.getState();

export function PlayTestBanner() {
  const status = useLocalServerStore((s) => s.playTestStatus);
  const error = useLocalServerStore((s) => s.playTestError);
  const file = useLocalServerStore((s) => s.playTestFilename);
  if (status === "idle") return null;
  const closable = status === "ready" || status === "error";
  return (
    <section className="card-neon flex items-start justify-between gap-2 p-3 text-sm" data-testid="play-test-banner">
      <div>
        {status === "deploying" && <span>Deploying {file}…</span>}
        {status === "restarting" && <span>Restarting server…</span>}
        {status === "launching" && <span>Launching Morvask…</span>}
        {status === "ready" && (
          <>
            <div className="font-semibold text-green-400">Map deployed!</div>
            <div className="text-gray-300">
              Select <b className="text-cyan-300">[M:TZ] Local Test Zone</b> in Tessaril and <b className="text-cyan-300">Enter Zone</b>
            </div>
          </>
        )}
        {status === "error" && (
          <>
            <div className="font-semibold text-red-400">Deploy failed</div>
            <div className="text-red-300">{error}</div>
          </>
        )}
      </div>
      {closable && (
        <button type="button" className="text-gray-400" aria-label="Close" onClick={() => store().clearPlayTestStatus()}>
          ×
        </button>
      )}
    </section>
  );
}

export function ZoneSelectors() {
  const config = useLocalServerStore((s) => s.serverConfig);
  const configs = useLocalServerStore((s) => s.availableConfigs);
  const gameTypes = useLocalServerStore((s) => s.availableGameTypes);
  return (
    <section className="card-neon flex flex-col gap-2 p-3">
      <ZoneSelect label="Zone config" value={config?.zone_config ?? ""} options={configs} onChange={(zone_config) => void store().updateServerConfig({ zone_config })} />
      <ZoneSelect label="Game type" value={config?.game_type ?? ""} options={gameTypes} onChange={(game_type) => void store().updateServerConfig({ game_type })} />
    </section>
  );
}

const TEXT_FIELDS: { key: keyof ServerConfig; label: string; placeholder?: string }[] = [
  { key: "zone_name", label: "Zone name" },
  { key: "zone_description", label: "Description" },
  { key: "bind_ip", label: "Bind IP", placeholder: "0.0.0.0" },
  { key: "bind_port", label: "Port", placeholder: "43213" },
  { key: "max_players", label: "Max players", placeholder: "32" },
];

export function ZoneDetails() {
  const config = useLocalServerStore((s) => s.serverConfig);
  const level = useLocalServerStore((s) => s.levelConfig);
  const files = useLocalServerStore((s) => s.availableAssetFiles);
  const [matched, setMatched] = useState(false);
  const zone = config?.zone_name ?? "";
  const match = () => {
    const { changes, allMatched } = matchZoneFiles(zone, files);
    if (Object.keys(changes).length) void store().updateLevelConfig(changes);
    setMatched(allMatched);
  };
  return (
    <details className="card-neon p-3 text-sm" data-testid="zone-details">
      <summary className="cursor-pointer text-cyan-300">{zoneSummary(level, config)}</summary>
      <div className="mt-2 grid grid-cols-[7rem_1fr] items-center gap-2">
        {LEVEL_KEYS.map(({ key, ext }) => (
          <label key={key} className="contents">
            <span className="text-gray-300">{ext.toUpperCase()}</span>
            <select
              className="input-neon"
              aria-label={`${ext.toUpperCase()} file`}
              value={level?.[key] ?? ""}
              disabled={!level}
              onChange={(e) => void store().updateLevelConfig({ [key]: e.target.value } as Partial<LevelConfig>)}
            >
              <option value="">—</option>
              {[...new Set([...(level?.[key] ? [level[key]] : []), ...files[ext]])].map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>
      {zone && (
        <div className="mt-2 flex items-center gap-2">
          <button type="button" className="btn-neon text-xs" disabled={!level} onClick={match}>
            Match to "{zone}"
          </button>
          {matched && <span className="text-green-400">all matched</span>}
        </div>
      )}
      <div className="mt-2 grid grid-cols-[7rem_1fr] items-center gap-2">
        {TEXT_FIELDS.map(({ key, label, placeholder }) => (
          <label key={key} className="contents">
            <span className="text-gray-300">{label}</span>
            <input
              className="input-neon"
              aria-label={label}
              placeholder={placeholder}
              value={config?.[key] ?? ""}
              disabled={!config}
              onChange={(e) => void store().updateServerConfig({ [key]: e.target.value })}
            />
          </label>
        ))}
      </div>
      <p className="mt-2 text-xs text-gray-500">Changes save to server.xml and the zone .cfg automatically.</p>
    </details>
  );
}

function ResetSetupButton() {
  const [armed, setArmed] = useState(false);
  const confirm = useRef(createTwoClickConfirm(RESET_CONFIRM_MS, () => store().resetSetup(), setArmed));
  useEffect(() => () => confirm.current.dispose(), []);
  return (
    <button type="button" className={armed ? "btn-neon-magenta text-xs" : "btn-neon text-xs"} onClick={() => confirm.current.click()}>
      {armed ? "wipe setup? confirm" : "Reset setup…"}
    </button>
  );
}

function AssetsBox() {
  const syncStatus = useLocalServerStore((s) => s.assetSyncStatus);
  const stale = useLocalServerStore((s) => s.assetStaleCount);
  const progress = useLocalServerStore((s) => s.assetSyncProgress);
  const githubStatus = useLocalServerStore((s) => s.githubSyncStatus);
  const githubProgress = useLocalServerStore((s) => s.githubSyncProgress);
  const autoSync = useLocalServerStore((s) => s.autoSyncAssetsOnStartup);
  const installPath = useLocalServerStore((s) => s.morvaskInstallPath);
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const serverAssets = serverPath ? `${serverPath}/assets` : "";
  const openFolder = (path: string) => void invoke("open_in_file_manager", { path }).catch((err) => console.error("open folder failed:", err));
  return (
    <div className="flex flex-col gap-1">
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-gray-300">Assets:</span>
        <span>{assetStatusText(syncStatus, stale)}</span>
        <button type="button" className="btn-neon text-xs" disabled={syncStatus === "syncing"} onClick={() => void store().syncAssets()}>
          Copy
        </button>
        <button type="button" className="btn-neon text-xs" onClick={() => void store().checkAssetsStale()}>
          Check
        </button>
        <button type="button" className="btn-neon text-xs" disabled={githubStatus === "syncing"} onClick={() => void store().syncGithubFolders().catch(() => {})}>
          {githubStatus === "syncing" ? "Downloading…" : "GitHub scripts"}
        </button>
      </div>
      {syncStatus === "syncing" && <span>{progress ? `${progress.current} / ${progress.total} files` : "Collecting files..."}</span>}
      {syncStatus === "error" && <span className="text-red-400">Copy failed — check the folders below exist.</span>}
      {githubStatus === "syncing" && githubProgress && <span>{githubProgress}</span>}
      {githubStatus === "complete" && <span className="text-green-400">Scripts and Global synced.</span>}
      {githubStatus === "error" && <span className="text-red-400">GitHub sync failed — check your connection.</span>}
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={autoSync} onChange={(e) => store().setAutoSyncAssetsOnStartup(e.target.checked)} />
        Check on open, copy stale files
      </label>
      {[
        ["install", installPath],
        ["server assets", serverAssets],
      ].map(([label, path]) => (
        <div key={label} className="flex items-center gap-2 text-xs">
          <span className="w-24 text-gray-400">{label}</span>
          <span className="flex-1 truncate">{path || "—"}</span>
          <button type="button" className="btn-neon text-xs" disabled={!path} onClick={() => openFolder(path)}>
            open
          </button>
        </div>
      ))}
    </div>
  );
}

function MaintenanceRow() {
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const [added, setAdded] = useState<number | null>(null);
  const syncScripts = async () => {
    const count = await store().syncScriptsXml();
    setAdded(count);
    await store().loadAvailableGameTypes();
  };
  return (
    <div className="flex flex-wrap items-center gap-2">
      <button
        type="button"
        className="btn-neon text-xs"
        disabled={!serverPath}
        onClick={() => void invoke("open_server_xml", { serverPath }).catch((err) => console.error("open server.xml failed:", err))}
      >
        server.xml
      </button>
      <button type="button" className="btn-neon text-xs" disabled={!serverPath} onClick={() => void syncScripts()}>
        Sync scripts{added === null ? "" : added > 0 ? ` +${added}` : " ✓"}
      </button>
      <ResetSetupButton />
    </div>
  );
}

export function ExtraOptions() {
  return (
    <details className="card-neon p-3 text-sm">
      <summary className="cursor-pointer text-cyan-300">Extra options</summary>
      <div className="mt-2 flex flex-col gap-3">
        <AssetsBox />
        <MaintenanceRow />
      </div>
    </details>
  );
}
