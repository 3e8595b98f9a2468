// The playground view: zone entry (launcher while no zone is loaded), the loading screen, and
// the game with its frame (exit, volume, aim mode, spectator), the chat window and the
// key-binding editor.
import { useEffect, useMemo, useRef, useState } from "react";
import { LVLParser } from "../../formats/lvl";
import { levelFromLvl, type SimLevel } from "../../game/terrain";
import { netController } from "../../net/netController";
import { pickOpenFile, readBinaryAt, readTextAt } from "../../services/fileAccess";
import { useAppStore } from "../../stores/useAppStore";
import { createChatInterpreter } from "../../chat/chatInterpreter";
import { AwayState } from "../../chat/chatRouting";
import { chatStore } from "../../chat/chatStore";
import { appDataFolder } from "../../chat/dataFolder";
import { scheduleChannelSync } from "../../chat/channelSync";
import { PlayModeChatWindow, type ChatWindowHandle } from "../../chat/PlayModeChatWindow";
import { KeyBindingsEditor } from "../../keys/KeyBindingsEditor";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { autoImportLegacyBindings } from "../../keys/autoImport";
import { invoke } from "../../ipc/transport";
import { GameCanvas } from "../game/GameCanvas";
import LauncherView from "../launcher/LauncherView";
import type { GameHandle } from "../game/gameHandle";
import { testVehicleSprite } from "../game/testMount";
import { f9Action, PositionSender, RepeatGuard } from "./positionSender";
import { ZoneLoader, type ZoneLoaderState } from "./zoneEntry";
import { fileNameOf, folderOf, recentZones, rememberZone, zoneFileName } from "./zoneFiles";

function readSetting(key: string, fallback: string): string {
  try {
    return localStorage.getItem(key) ?? fallback;
  } catch {
    return fallback;
  }
}

function writeSetting(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // settings that cannot be stored last for this session
  }
}

async function loadLevel(cfgPath: string, signal: AbortSignal): Promise<{ level: SimLevel } | { lvlError: string }> {
  const cfgText = await readTextAt(cfgPath);
  if (signal.aborted) throw new Error("aborted");
  const lvlName = zoneFileName(cfgText, "LvlFile");
  if (!lvlName) return { lvlError: "the zone config names no usable LvlFile" };
  try {
    const bytes = await readBinaryAt(`${folderOf(cfgPath)}/${lvlName}`);
    return { level: levelFromLvl(LVLParser.parse(bytes, lvlName)) };
  } catch (err) {
    return { lvlError: err instanceof Error ? err.message : String(err) };
  }
}

let autoImportTried = false;

export default function PlaygroundView() {
  const [loadState, setLoadState] = useState<ZoneLoaderState>({ loading: false, currentCfg: null, error: null });
  const [level, setLevel] = useState<SimLevel | null>(null);
  const [recent, setRecent] = useState<string[]>(() => recentZones());
  const [spectating, setSpectating] = useState(true);
  const [volume, setVolume] = useState(() => Number(readSetting("playground-volume", "50")) || 0);
  const [aimMode, setAimMode] = useState(() => (readSetting("playground-aimMode", "mouse") === "keyboard" ? "keyboard" : "mouse"));
  const [showKeys, setShowKeys] = useState(false);
  const [channels, setChannels] = useState<string[]>([]);
  const [alias, setAlias] = useState(() => readSetting("playground-alias", "Player"));
  const gameRef = useRef<GameHandle | null>(null);
  const chatRef = useRef<ChatWindowHandle | null>(null);
  const vehicleSprite = useRef<HTMLCanvasElement | null>(null);
  const f9 = useMemo(() => new RepeatGuard(), []);
  const away = useMemo(() => new AwayState(), []);
  const levelRef = useRef<SimLevel | null>(null);

  const loader = useMemo(
    () =>
      new ZoneLoader({
        generation: () => netController.connectionGen,
        load: async (cfg, signal) => {
          const result = await loadLevel(cfg, signal);
          if (signal.aborted) return { ok: true };
          if ("lvlError" in result) return { ok: false, lvlError: result.lvlError };
          levelRef.current = result.level;
          setLevel(result.level);
          setSpectating(true);
          return { ok: true };
        },
        setTimer: (fn, ms) => setTimeout(fn, ms),
        log: (t) => console.log(t),
        onChange: setLoadState,
        onLoaded: (cfg) => setRecent(rememberZone(cfg)),
      }),
    [],
  );

  useEffect(() => {
    const pending = useAppStore.getState().pendingZoneCfg;
    if (typeof pending === "string" && pending) {
      useAppStore.setState({ pendingZoneCfg: null });
      writeSetting("pendingZoneMode", "all");
      loader.enter(pending);
    }
    if (!autoImportTried) {
      autoImportTried = true;
      void autoImportLegacyBindings(invoke, keyBindingStore()).then((notice) => {
        if (notice) chatStore().getState().addChatMessage({ message: notice, type: "notification" });
      });
    }
    // Entries made by the launcher while this view shows it.
    const unsubscribe = useAppStore.subscribe((s) => {
      if (typeof s.pendingZoneCfg === "string" && s.pendingZoneCfg) {
        const cfg = s.pendingZoneCfg;
        useAppStore.setState({ pendingZoneCfg: null });
        loader.enter(cfg);
      }
    });
    return () => {
      unsubscribe();
      loader.cancel();
    };
  }, [loader]);

  useEffect(() => keyBindingStore().getState().setActiveProfile(aimMode === "keyboard" ? "keyboard" : "mouse"), [aimMode]);

  const exit = () => {
    loader.cancel();
    if (netController.state !== "disconnected") void netController.disconnect();
    levelRef.current = null;
    setLevel(null);
  };

  const toggleSpectator = (): string => {
    const next = !spectating;
    setSpectating(next);
    return `Spectator mode ${next ? "ON" : "OFF"}`;
  };

  const submit = useMemo(
    () =>
      createChatInterpreter({
        store: chatStore(),
        alias: () => alias,
        setAlias: (a) => {
          setAlias(a);
          writeSetting("playground-alias", a);
        },
        variables: () => {
          const hud = gameRef.current?.getHudData();
          return { x: hud?.x ?? 0, y: hud?.y ?? 0, direction: hud?.direction ?? 0, speed: hud?.speed ?? 0, alias, energy: hud?.energy, health: hud?.hp };
        },
        channels: () => channels,
        setChannels,
        inZone: () => netController.state === "in_zone",
        sendChat: (m, t, target, bong) => netController.sendChat(m, t, target, bong),
        setVolume: (v) => {
          setVolume(v);
          writeSetting("playground-volume", String(v));
        },
        toggleSpectator,
        quit: exit,
        zoneName: () => fileNameOf(loadState.currentCfg ?? ""),
        away,
        log: (t) => console.warn(t),
        dataFolder: appDataFolder,
        macroTexts: () => keyBindingStore().getState().getAllMacroTexts(),
        setMacroTexts: (texts) => keyBindingStore().getState().setAllMacroTexts(texts),
        listMacroFiles: async () => {
          const folder = await appDataFolder();
          return invoke<string[]>("list_directory_files", { directory: folder.dir, extensionPrefix: "mc" });
        },
      }),
    [alias, channels, spectating, loadState.currentCfg],
  );

  const channelsRef = useRef(channels);
  channelsRef.current = channels;
  useEffect(
    () =>
      netController.on((e) => {
        if ((e as { type?: string }).type !== "ArenaEntered") return;
        scheduleChannelSync({
          setTimer: (fn, ms) => setTimeout(fn, ms),
          inZone: () => netController.state === "in_zone",
          channels: () => channelsRef.current,
          send: (line) => netController.sendChat(line, 0, "", 0),
          log: (t) => console.warn(t),
        });
      }),
    [],
  );

  const spectatingRef = useRef(spectating);
  spectatingRef.current = spectating;
  const spectatingSince = useRef(0);
  useEffect(() => {
    if (spectating) spectatingSince.current = performance.now();
  }, [spectating]);

  // The 16 ms sender of the camera (spectating) or player position to the zone server. Player
  // updates wait for the server's vehicle confirmation, which this view does not track yet.
  useEffect(() => {
    if (!level) return;
    const sender = new PositionSender();
    const still = { forward: false, backward: false, strafeLeft: false, strafeRight: false, thrust: false };
    const timer = setInterval(() => {
      const hud = gameRef.current?.getHudData();
      if (!hud) return;
      const action = sender.tick({
        now: performance.now(),
        inZone: netController.state === "in_zone",
        spectating: spectatingRef.current,
        spectatingSince: spectatingSince.current,
        followedNetId: -1,
        vehicleConfirmed: false,
        x: hud.x,
        y: hud.y,
        direction: hud.direction,
        vx: hud.vx,
        vy: hud.vy,
        energy: hud.energy,
        health: hud.hp,
        keys: still,
        fireHeld: false,
        activeEquip: [],
      });
      if (action?.kind === "spectator") {
        void netController.sendSpectatorUpdate(action.x, action.y, action.followed).catch((err) => console.warn("[Net] sendSpectatorUpdate failed:", err));
      } else if (action?.kind === "player") {
        void netController.sendPlayerUpdate(action.update).catch((err) => console.warn("[Net] sendPlayerUpdate failed:", err));
      }
    }, 16);
    return () => clearInterval(timer);
  }, [level]);

  useEffect(() => {
    if (!level) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement || showKeys) return;
      if (e.code === "F9") {
        e.preventDefault();
        if (!f9.accept(performance.now())) return;
        const outcome = f9Action({
          spectating,
          playMode: readSetting("pendingZoneMode", "all") === "spectator" ? "spectator" : "all",
          connected: netController.state === "in_zone",
          ownPlayerId: undefined,
          countdownRunning: false,
          spectateDelaySeconds: 0,
        });
        const say = (message: string) => chatStore().getState().addChatMessage({ message, type: "system" });
        if (outcome.kind === "spectator-only") say("Cannot join — this zone is spectator-only for your account");
        else if (outcome.kind === "no-identity") say("Cannot join yet — no player identity from the server (re-enter the arena if this persists)");
        else if (outcome.kind === "go-spectator-countdown" && netController.state === "in_zone") {
          void netController.sendPlayerJoin(-1).catch((err) => console.warn("[Net] CS_PlayerJoin (spec) failed:", err));
          setSpectating(true);
        } else toggleSpectator();
      } else if (e.code === "Enter") {
        e.preventDefault();
        chatRef.current?.focus();
      } else if (e.code === "Escape") {
        exit();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const enterFromDialog = async () => {
    const path = await pickOpenFile({ title: "Load Zone Config", filterName: "Zone Config", extensions: ["cfg"] });
    if (path) loader.enter(path);
  };

  if (!level) {
    return (
      <div data-testid="playground-launcher" className="flex h-full flex-col gap-3 p-6 text-gray-100">
        {loadState.loading ? (
          <div data-testid="playground-loading" className="text-gray-300">
            Loading {fileNameOf(loadState.currentCfg ?? "")}...
          </div>
        ) : (
          <button type="button" className="w-fit rounded bg-blue-700 px-3 py-1" onClick={() => void enterFromDialog()}>
            Load Zone Config
          </button>
        )}
        {loadState.error && (
          <div data-testid="playground-error" className="text-red-400">
            {loadState.error}
          </div>
        )}
        {recent.length > 0 && (
          <div>
            <h2 className="text-sm text-gray-400">Recent zones</h2>
            {recent.map((p) => (
              <button key={p} type="button" className="block text-left text-blue-300 hover:underline" onClick={() => loader.enter(p)}>
                {fileNameOf(p)}
              </button>
            ))}
          </div>
        )}
        {!loadState.loading && <LauncherView />}
      </div>
    );
  }

  return (
    <div data-testid="playground-game" className="relative h-full w-full overflow-hidden bg-black">
      <GameCanvas
        ref={gameRef}
        level={level}
        vehicle={{ physicalRadius: 8, lowZ: 0, highZ: 64 }}
        vehicleTexture={(vehicleSprite.current ??= testVehicleSprite())}
        playgroundMode
        spectator={spectating}
        aimMode={aimMode === "keyboard" ? "keyboard" : "mouse"}
        netConnected={netController.state === "in_zone"}
        onReady={() => {
          // The arena join waits until the zone's level is in place.
          void netController.completeJoin(loadState.generation).catch((err) => console.warn("[Net] Deferred arena join failed:", err));
        }}
      />
      <div className="absolute left-2 top-2 flex items-center gap-3 rounded bg-black/60 px-2 py-1 text-xs text-gray-100">
        <button type="button" onClick={exit}>
          Exit Playground (ESC)
        </button>
        <span>{fileNameOf(loadState.currentCfg ?? "")}</span>
        <label className="flex items-center gap-1">
          Vol
          <input
            type="range"
            min={0}
            max={100}
            step={5}
            value={volume}
            onChange={(e) => {
              setVolume(Number(e.target.value));
              writeSetting("playground-volume", e.target.value);
            }}
          />
        </label>
        <button
          type="button"
          onClick={() => {
            const next = aimMode === "mouse" ? "keyboard" : "mouse";
            setAimMode(next);
            writeSetting("playground-aimMode", next);
          }}
        >
          Aim: {aimMode}
        </button>
        <button type="button" data-testid="spectator-toggle" onClick={() => toggleSpectator()}>
          {spectating ? "Join game (F9)" : "Spectate (F9)"}
        </button>
        <button type="button" onClick={() => setShowKeys(true)}>
          Keys
        </button>
      </div>
      {spectating && readSetting("pendingZoneMode", "all") === "spectator" && (
        <div data-testid="spectator-only" className="absolute left-1/2 top-2 -translate-x-1/2 rounded bg-red-900/70 px-2 py-1 text-xs font-bold text-white">
          SPECTATOR ONLY
        </div>
      )}
      {spectating && (
        <div data-testid="spectator-banner" className="absolute right-2 top-2 rounded bg-purple-900/70 px-2 py-1 text-xs text-white">
          Spectating — press F9 to join
        </div>
      )}
      <PlayModeChatWindow ref={chatRef} onSubmit={submit} />
      {showKeys && (
        <div className="absolute inset-8">
          <KeyBindingsEditor onClose={() => setShowKeys(false)} />
        </div>
      )}
    </div>
  );
}
