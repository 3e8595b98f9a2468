// The page's bot side: the window host's mirrored state, whether bot processes can run, the
// zone's arena capacities, the play buttons' busy text and the spawn error, and the actions
// that run the play sequence and add or remove bots.
import { useCallback, useEffect, useMemo, useState } from "react";
import type { BotHostState } from "../../bots/botHost";
import { IDLE_STATE } from "../../bots/remoteBotHost";
import { botSwarmSettings } from "../../bots/swarmSettings";
import { remoteBotHost } from "../../bots/windowBotHost";
import { waitForZoneReady } from "../../bots/zoneFiles";
import { invoke } from "../../ipc/transport";
import { netController } from "../../net/netController";
import { appStore } from "../../stores/appStore";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { useSwarmSettings } from "../bot-inspector/useSwarmSettings";
import { addBots, removeBots, type BotEngines } from "./botLaunch";
import { OS_BOTS_POLL_MS, zoneAddress, type ArenaCaps } from "./localServerRules";
import { runPlay, type PlayClient, type PlayFlowDeps } from "./playFlow";

export interface BotSwarm {
  host: BotHostState;
  osBotsAvailable: boolean;
  caps: ArenaCaps | null;
  busy: string | null;
  spawnError: string | null;
  removing: boolean;
  play(client: PlayClient): void;
  remove(): void;
}

function useHostState(): BotHostState {
  const [host, setHost] = useState<BotHostState>(IDLE_STATE);
  useEffect(() => remoteBotHost().subscribe(setHost), []);
  return host;
}

function useArenaCaps(serverPath: string, zoneConfig: string | undefined): ArenaCaps | null {
  const [caps, setCaps] = useState<ArenaCaps | null>(null);
  useEffect(() => {
    setCaps(null);
    if (!serverPath || !zoneConfig) return;
    let live = true;
    invoke<[number, number, number]>("zone_arena_caps", { serverDir: serverPath, zoneConfig })
      .then(([max, playingMax, playingDesired]) => live && setCaps({ max, playingMax, playingDesired }))
      .catch(() => live && setCaps(null));
    return () => {
      live = false;
    };
  }, [serverPath, zoneConfig]);
  return caps;
}

/** While bot processes are marked running, asks every 5 s whether any still runs. */
function useOsBotsWatch(running: boolean): void {
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => {
      invoke<boolean>("os_bots_running")
        .then((still) => !still && botSwarmSettings().getState().setOsBotsRunning(false))
        .catch((err) => console.warn("[BotSwarm] os_bots_running failed:", err));
    }, OS_BOTS_POLL_MS);
    return () => clearInterval(timer);
  }, [running]);
}

export function useBotSwarm(): BotSwarm {
  const host = useHostState();
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const zoneConfig = useLocalServerStore((s) => s.serverConfig?.zone_config);
  const caps = useArenaCaps(serverPath, zoneConfig);
  const osBotsRunning = useSwarmSettings((s) => s.osBotsRunning);
  const [osBotsAvailable, setOsBotsAvailable] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [spawnError, setSpawnError] = useState<string | null>(null);
  const [removing, setRemoving] = useState(false);
  useOsBotsWatch(osBotsRunning);

  useEffect(() => {
    invoke<boolean>("os_bots_available")
      .then((available) => setOsBotsAvailable(available === true))
      .catch(() => setOsBotsAvailable(false));
  }, []);

  const engines = useMemo<BotEngines>(
    () => ({
      osBotsAvailable,
      spawnOsBots: (args) => invoke("os_bots_spawn", { ...args }),
      stopOsBots: () => invoke("os_bots_stop"),
      osBotsRunning: () => botSwarmSettings().getState().osBotsRunning,
      setOsBotsRunning: (running) => botSwarmSettings().getState().setOsBotsRunning(running),
      launchInHost: (request) => remoteBotHost().launch(request),
      stopHost: () => remoteBotHost().stop(),
      setSpawnError,
    }),
    [osBotsAvailable],
  );

  const play = useCallback(
    (client: PlayClient) => {
      const server = useLocalServerStore;
      const addr = zoneAddress(server.getState().serverConfig);
      const deps: PlayFlowDeps = {
        serverStatus: () => server.getState().serverStatus,
        onServerStatus: (listener) => server.subscribe((s, before) => s.serverStatus !== before.serverStatus && listener(s.serverStatus)),
        startServer: () => server.getState().startServer(),
        waitForZoneReady: (at) => waitForZoneReady(at, (line) => server.getState().addLog(`[bots] ${line}`)),
        launchOldClient: () => server.getState().launchMorvask(),
        setAutoJoinAddr: (at) => botSwarmSettings().getState().setAutoJoinAddr(at),
        openPlayground: () => appStore.getState().setActiveView("playground", { persist: false }),
        inZone: () => netController.state === "in_zone",
        addBots: () => addBots(engines, botSwarmSettings().getState(), addr, server.getState().serverPath),
        setBusy,
      };
      runPlay(deps, client, addr).catch((err) => console.error("[BotSwarm] play failed:", err));
    },
    [engines],
  );

  const remove = useCallback(() => {
    setRemoving(true);
    removeBots(engines)
      .catch((err) => console.error("[BotSwarm] remove failed:", err))
      .finally(() => setRemoving(false));
  }, [engines]);

  return { host, osBotsAvailable, caps, busy, spawnError, removing, play, remove };
}
