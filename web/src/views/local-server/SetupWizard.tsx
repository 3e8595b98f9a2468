// The four set-up steps shown until setup is complete: runtime, server download, game install
// with its asset copy, and the zone configuration.
import { useEffect, useState, type ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { open } from "../../ipc/plugins/dialog";
import { invoke, listen } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { runtimeModeLabel, wizardCanAdvance, zoneDefaults } from "./localServerRules";

const STEPS = [
  { title: "Runtime Check", hint: ".NET is detected automatically — downloaded with the server if missing" },
  { title: "Server Path", hint: "Configure Morvask Server location" },
  { title: "Morvask Install", hint: "Set Morvask client install path" },
  { title: "Zone Config", hint: "Choose your zone configuration" },
];

interface DownloadProgress {
  phase: string;
  current: number;
  total: number;
  percentage: number | null;
}

const store = () => useLocalServerStore.getState();

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex justify-between gap-4 text-sm">
      <span className="text-gray-300">{label}</span>
      <span>{children}</span>
    </div>
  );
}

function RuntimeStep() {
  const runtime = useLocalServerStore((s) => s.runtimeStatus);
  const checked = useLocalServerStore((s) => s.runtimeChecked);
  useEffect(() => {
    void store().checkRuntime();
    void store().detectSteamPath();
  }, []);
  if (!checked || !runtime) return <p className="text-sm text-gray-400">Checking runtime environment...</p>;
  const versions = (list: string[]) => (list.length ? list.join(", ") : "Not Found");
  return (
    <div className="flex flex-col gap-2" data-testid="wizard-runtime">
      <Row label=".NET Runtime (system)">{runtime.dotnet_installed ? versions(runtime.system_runtime_versions) : "Not Found"}</Row>
      <Row label=".NET Runtime (app-managed)">{versions(runtime.private_runtime_versions)}</Row>
      <Row label="WSL (Fallback)">{runtime.wsl_installed ? "Available" : "Not Available"}</Row>
      {runtime.runtime_mode === "none" ? (
        <p className="text-sm text-yellow-300">
          No .NET runtime found — the exact version the server needs will be downloaded automatically in the next step. Nothing to install.
        </p>
      ) : (
        <Row label="Runtime mode:">{runtimeModeLabel(runtime.runtime_mode)}</Row>
      )}
      <button type="button" className="btn-neon self-start text-sm" onClick={() => void store().checkRuntime()}>
        Re-check
      </button>
    </div>
  );
}

function ServerStep() {
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const valid = useLocalServerStore((s) => s.serverPathValid);
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const [downloading, setDownloading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let off: (() => void) | null = null;
    let live = true;
    void listen<DownloadProgress>("server-download-progress", (e) => setProgress(e.payload)).then((remove) => (live ? (off = remove) : remove()));
    return () => {
      live = false;
      off?.();
    };
  }, []);

  const download = async () => {
    setDownloading(true);
    setError(null);
    try {
      const folder = await invoke<string>("download_server_release");
      await store().setServerPath(folder);
      await store().syncGithubFolders();
      await store().syncScriptsXml();
      await store().checkRuntime();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setDownloading(false);
    }
  };

  return (
    <div className="flex flex-col gap-2 text-sm">
      <button type="button" className="btn-neon self-start" disabled={downloading} onClick={() => void download()}>
        Download Latest Release
      </button>
      {progress && (downloading || progress.percentage !== 100) && (
        <div data-testid="server-download-progress">
          <div className="text-gray-300">{progress.phase}</div>
          <div className="h-2 w-full rounded bg-gray-700">
            <div className="h-2 rounded bg-cyan-400" style={{ width: `${progress.percentage ?? 0}%` }} />
          </div>
        </div>
      )}
      {error && <p className="text-red-400">{error}</p>}
      <ul className="list-disc pl-5 text-gray-400">
        <li>The server will be downloaded and extracted to your app data folder.</li>
        <li>Config files and folders are auto-generated after extraction.</li>
        <li>If the required .NET runtime is missing, it is downloaded automatically (no installer).</li>
      </ul>
      {valid && serverPath && <p className="text-green-400">Server ready at: {serverPath}</p>}
    </div>
  );
}

function InstallStep({ onSkip }: { onSkip(): void }) {
  const installPath = useLocalServerStore((s) => s.morvaskInstallPath);
  const detected = useLocalServerStore((s) => s.detectedSteamPath);
  const syncStatus = useLocalServerStore((s) => s.assetSyncStatus);
  const progress = useLocalServerStore((s) => s.assetSyncProgress);
  const browse = async () => {
    const picked = await open({ directory: true, title: "Morvask install folder" });
    if (typeof picked === "string") store().setMorvaskInstallPath(picked);
  };
  return (
    <div className="flex flex-col gap-2 text-sm">
      <div className="flex gap-2">
        <input
          className="input-neon flex-1"
          aria-label="Morvask install path"
          placeholder="e.g., C:\Program Files (x86)\Steam\steamapps\common\Tessaril"
          value={installPath}
          onChange={(e) => store().setMorvaskInstallPath(e.target.value)}
        />
        <button type="button" className="btn-neon" onClick={() => void browse()}>
          Browse
        </button>
      </div>
      {detected && detected !== installPath && (
        <button type="button" className="btn-neon self-start" onClick={() => store().setMorvaskInstallPath(detected)}>
          Use: {detected}
        </button>
      )}
      <div className="flex gap-2">
        <button type="button" className="btn-neon" disabled={!installPath || syncStatus === "syncing"} onClick={() => void store().syncAssets()}>
          Sync Assets
        </button>
        <button type="button" className="btn-neon" onClick={onSkip}>
          Skip for now
        </button>
      </div>
      {syncStatus === "syncing" && <p className="text-gray-300">{progress ? `${progress.current} / ${progress.total} files` : "Collecting files..."}</p>}
      {syncStatus === "complete" && <p className="text-green-400">Assets synced.</p>}
      {syncStatus === "error" && <p className="text-red-400">Asset sync failed.</p>}
    </div>
  );
}

function ZoneStep({ onSkip }: { onSkip(): void }) {
  const config = useLocalServerStore((s) => s.serverConfig);
  const configs = useLocalServerStore((s) => s.availableConfigs);
  const gameTypes = useLocalServerStore((s) => s.availableGameTypes);
  useEffect(() => {
    void (async () => {
      await store().loadAvailableConfigs();
      await store().loadAvailableGameTypes();
      const s = store();
      if (!s.serverConfig) return;
      const defaults = zoneDefaults(s.serverConfig, s.availableConfigs, s.availableGameTypes);
      if (Object.keys(defaults).length) await s.updateServerConfig(defaults);
    })();
  }, []);
  return (
    <div className="flex flex-col gap-2 text-sm">
      <ZoneSelect label="Zone config" value={config?.zone_config ?? ""} options={configs} onChange={(zone_config) => void store().updateServerConfig({ zone_config })} />
      <ZoneSelect label="Game type" value={config?.game_type ?? ""} options={gameTypes} onChange={(game_type) => void store().updateServerConfig({ game_type })} />
      <button type="button" className="btn-neon self-start" onClick={onSkip}>
        Skip for now (configure later)
      </button>
    </div>
  );
}

export function ZoneSelect(props: { label: string; value: string; options: string[]; onChange(value: string): void }) {
  const options = props.value && !props.options.includes(props.value) ? [props.value, ...props.options] : props.options;
  return (
    <label className="flex items-center gap-2 text-sm">
      <span className="w-28 text-gray-300">{props.label}</span>
      <select className="input-neon flex-1" aria-label={props.label} value={props.value} onChange={(e) => props.onChange(e.target.value)}>
        {!props.value && <option value="">—</option>}
        {options.map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
    </label>
  );
}

export function SetupWizard() {
  const step = useLocalServerStore((s) => s.setupStep);
  const facts = useLocalServerStore(
    useShallow((s) => ({
    runtimeChecked: s.runtimeChecked,
    serverPathValid: s.serverPathValid,
    serverStatus: s.serverStatus,
    morvaskInstallPath: s.morvaskInstallPath,
    assetSyncStatus: s.assetSyncStatus,
    zoneConfig: s.serverConfig?.zone_config ?? "",
      gameType: s.serverConfig?.game_type ?? "",
    })),
  );
  const [assetSyncSkipped, setAssetSyncSkipped] = useState(false);
  const [zoneSkipped, setZoneSkipped] = useState(false);
  const canAdvance = wizardCanAdvance(step, { ...facts, assetSyncSkipped, zoneSkipped });
  const last = step === STEPS.length - 1;
  const next = () => (last ? store().completeSetup() : store().setSetupStep(step + 1));

  return (
    <section className="card-neon flex flex-col gap-3 p-4" data-testid="setup-wizard">
      <ol className="flex gap-3 text-xs">
        {STEPS.map((s, i) => (
          <li key={s.title} className={i === step ? "text-cyan-300" : i < step ? "text-green-400" : "text-gray-500"}>
            {i + 1}. {s.title}
          </li>
        ))}
      </ol>
      <div>
        <h3 className="text-lg font-semibold text-cyan-300">{STEPS[step]?.title}</h3>
        <p className="text-sm text-gray-400">{STEPS[step]?.hint}</p>
      </div>
      {step === 0 && <RuntimeStep />}
      {step === 1 && <ServerStep />}
      {step === 2 && <InstallStep onSkip={() => setAssetSyncSkipped(true)} />}
      {step === 3 && <ZoneStep onSkip={() => setZoneSkipped(true)} />}
      <div className="flex justify-between">
        <button type="button" className="btn-neon" disabled={step === 0} onClick={() => store().setSetupStep(step - 1)}>
          Back
        </button>
        <button type="button" className="btn-neon" disabled={!canAdvance} onClick={next}>
          {last ? "Complete Setup" : "Next"}
        </button>
      </div>
    </section>
  );
}
