// The local-server view: the set-up wizard until setup is complete, then one page to run the
// zone server, configure its zone, watch its log and fill it with bots.
import { useEffect, useState } from "react";
import { useAppStore } from "../../stores/useAppStore";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { BotInventoryColumn } from "../bot-inspector/BotInventoryColumn";
import { shareAutoJoinAddr } from "./autoJoinLink";
import { BotRoster } from "./BotRoster";
import { BotsPanel } from "./BotsPanel";
import { runPendingPlayTest } from "./playFlow";
import { ServerControls, ServerLog } from "./ServerControls";
import { SetupWizard } from "./SetupWizard";
import { useBotSwarm } from "./useBotSwarm";
import { ExtraOptions, PlayTestBanner, ZoneDetails, ZoneSelectors } from "./ZonePanels";

shareAutoJoinAddr();

const store = () => useLocalServerStore.getState();

/** Re-checks the stored server folder (clearing it when it no longer holds a server) and loads what the page shows. */
async function loadOnMount(): Promise<void> {
  void store().checkRuntime();
  const stored = store().serverPath;
  if (!stored) return;
  await store().setServerPath(stored);
  if (!store().serverPathValid) {
    console.warn("Cached server path invalid, clearing");
    await store().setServerPath("");
    return;
  }
  await store().loadAvailableAssetFiles();
  const s = store();
  if (s.setupComplete && s.autoSyncAssetsOnStartup && s.morvaskInstallPath) {
    const stale = await s.checkAssetsStale();
    if (stale && stale[0] > 0) await store().syncAssets();
  }
}

const WIDE_SCREEN = "(min-width: 1280px)";

/** Whether the window is wide enough for the inventory column (which polls the bot snapshots only while shown). */
function useWideScreen(): boolean {
  const [wide, setWide] = useState(() => window.matchMedia?.(WIDE_SCREEN).matches ?? false);
  useEffect(() => {
    const query = window.matchMedia?.(WIDE_SCREEN);
    if (!query) return;
    const changed = () => setWide(query.matches);
    query.addEventListener("change", changed);
    return () => query.removeEventListener("change", changed);
  }, []);
  return wide;
}

function ServerPage() {
  const swarm = useBotSwarm();
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const wide = useWideScreen();
  return (
    <div className={`grid min-h-0 flex-1 gap-3 overflow-auto ${wide ? "grid-cols-[1fr_1fr_18rem]" : "grid-cols-1 lg:grid-cols-2"}`}>
      <div className="flex flex-col gap-3">
        <PlayTestBanner />
        <ZoneSelectors />
        <BotsPanel swarm={swarm} />
        <ExtraOptions />
      </div>
      <div className="flex flex-col gap-3">
        <ServerControls />
        <BotRoster swarm={swarm} />
        <ZoneDetails />
        <ServerLog />
      </div>
      {wide && <BotInventoryColumn serverDir={serverPath || null} />}
    </div>
  );
}

export default function LocalServerView() {
  const setupComplete = useLocalServerStore((s) => s.setupComplete);
  const zoneConfig = useLocalServerStore((s) => s.serverConfig?.zone_config);
  const pendingPlayTest = useAppStore((s) => s.pendingPlayTest);

  useEffect(() => store().initEventListeners(), []);
  useEffect(() => void loadOnMount(), []);
  useEffect(() => void store().loadLevelConfig(), [zoneConfig]);
  useEffect(() => {
    runPendingPlayTest({
      pending: () => pendingPlayTest,
      setupComplete: () => setupComplete,
      clear: () => useAppStore.getState().setTransient({ pendingPlayTest: false }),
      restart: () => store().restartWithAutoLaunch(),
    });
  }, [pendingPlayTest, setupComplete]);

  return (
    <div className="flex h-full flex-col gap-3 p-4 text-gray-100" data-testid="local-server">
      <header className="flex items-baseline gap-2">
        <span className="rounded bg-cyan-400 px-1 text-xs font-bold text-black">LOCAL</span>
        <h2 className="text-glow text-xl font-bold text-cyan-300">Server &amp; Bots</h2>
        <span className="text-sm text-gray-400">everything in one place</span>
      </header>
      {setupComplete ? <ServerPage /> : <SetupWizard />}
    </div>
  );
}
