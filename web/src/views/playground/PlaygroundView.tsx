// Long file: the playground view still holds its panels' wiring; the panels and hooks are to be split out.
// The playground view: zone entry (launcher while no zone is loaded), the loading screen, and
// the game with its frame (exit, volume, aim mode, spectator), the chat window and the
// key-binding editor.
import { useEffect, useMemo, useRef, useState } from "react";
import { levelFromLvl, terrainAt, TILE_PX, type SimLevel } from "../../game/terrain";
import { netController } from "../../net/netController";
import { pickOpenFile, readBinaryAt, readTextAt } from "../../services/fileAccess";
import { errorText } from "../../lib/errorText";
import { useAppStore } from "../../stores/useAppStore";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { readStored } from "../../stores/persisted";
import { useAuthStore, zonePermissions } from "../../account/services";
import { createChatInterpreter } from "../../chat/chatInterpreter";
import { AwayState } from "../../chat/chatRouting";
import { chatStore } from "../../chat/chatStore";
import { appDataFolder } from "../../chat/dataFolder";
import { scheduleChannelSync } from "../../chat/channelSync";
import { fireWeaponSlot, playgroundPlayerEnv } from "../../play/playgroundPlayerEnv";
import { zoneChatSounds } from "../../chat/zoneChatSounds";
import { PlayModeChatWindow, type ChatWindowHandle } from "../../chat/PlayModeChatWindow";
import { SocialChatPanel, type SocialChatHandle } from "../../chat/SocialChatPanel";
import { KeyBindingsEditor } from "../../keys/KeyBindingsEditor";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { MacroPanel } from "../../keys/MacroPanel";
import { usePlaygroundKeys } from "../../keys/usePlaygroundKeys";
import { PlayerListPanel } from "./PlayerListPanel";
import { playerRows, selectedKey, spectateRow } from "./playerList";
import { sessionInventory } from "./sessionInventory";
import { FullMapOverlay } from "./FullMapOverlay";
import { invoke } from "../../ipc/transport";
import { GameCanvas } from "../game/GameCanvas";
import { worldOfHandle } from "../../play/gameHandle";
import { handleCanvasAction, PlaygroundCanvasLink } from "./canvasHandlers";
import { canvasNetLink } from "../../play/canvasNetLink";
import LauncherView from "../launcher/LauncherView";
import type { GameHandle } from "../../play/gameHandle";
import { arrowVehicleSprite } from "../../play/arrowSprite";
import type { ZoneAssets } from "../../play/zoneAssets";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { ActionCountdown } from "./actionCountdown";
import { DirectorPanel } from "./DirectorPanel";
import { offlineVehicle, runExitSpectatorEvents, type ExitSpectatorDeps } from "./exitSpectator";
import { followCommand, lockCommand, unspecCommand, type SelectedPlayer, type SpectatorCommandEnv } from "./spectatorCommands";
import { runPlayerCommand } from "../../chat/playerCommands";
import { loadLevelRoutes, saveLevelRoutes } from "./levelRoutes";
import { PlaygroundOnline } from "./onlineSession";
import { acknowledgedEquipment, carriesExtraCapacity, f9Action, PositionSender, RepeatGuard } from "./positionSender";
import { ARENA_MENU_KEY, ArenaMenuAutomation, ZoneLoader, type ZoneLoaderState } from "./zoneEntry";
import { fileNameOf, folderOf, recentZones, rememberZone } from "./zoneFiles";
import { loadZoneFiles } from "./zoneLoad";
import { readZoneSettings, terrainDelays, type ZoneSettings } from "../../stores/zoneSettings";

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

const LOCAL_HOSTS = new Set(["127.0.0.1", "0.0.0.0", "localhost"]);

/** The play mode for a zone about to load: local servers allow everything, else the account's permission. */
async function recheckMode(cfgPath: string): Promise<void> {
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
    const permission = await zonePermissions.get(account, cfgName);
    writeSetting("pendingZoneMode", permission.mode);
    console.log(`[Permissions] Zone ${cfgName} mode=${permission.mode} account=${account}`);
  } catch {
    // the previous mode stays
  }
}

function cfgForAddress(address: string): string | undefined {
  const map = readStored("zoneCfgByAddr");
  const cfg = map && typeof map === "object" && !Array.isArray(map) ? (map as Record<string, unknown>)[address] : undefined;
  return typeof cfg === "string" && cfg ? cfg : undefined;
}

let installPathCache = "";
async function refreshInstallPath(): Promise<void> {
  const fromSettings = useAppStore.getState().morvaskInstallPath;
  installPathCache = fromSettings || ((await invoke<string | null>("detect_steam_morvask_path").catch(() => null)) ?? "");
}


export const THUMBNAIL_EXPORT_DELAY_MS = 1500;

/** What stays of the zone that was left: the level's routes and the inventory of the zone. */
function saveZoneState(zone: { cfg: string; lvl: string } | null): void {
  if (!zone) return;
  saveLevelRoutes(usePlaygroundStore.getState(), zone.lvl);
  useInventoryStore.getState().saveZoneSnapshot(fileNameOf(zone.cfg));
}

const say = (message: string, type = "system") => chatStore().getState().addChatMessage({ message, type });

async function listMacroFiles(): Promise<string[]> {
  const folder = await appDataFolder();
  return invoke<string[]>("list_directory_files", { directory: folder.dir, extensionPrefix: "mc" });
}

export default function PlaygroundView() {
  const [loadState, setLoadState] = useState<ZoneLoaderState>({ loading: false, currentCfg: null, error: null });
  const [stage, setStage] = useState("");
  const [level, setLevel] = useState<SimLevel | null>(null);
  const [zoneAssets, setZoneAssets] = useState<ZoneAssets | null>(null);
  const [settings, setSettings] = useState<ZoneSettings | null>(null);
  const [recent, setRecent] = useState<string[]>(() => recentZones());
  const [spectating, setSpectating] = useState(true);
  const [volume, setVolume] = useState(() => Number(readSetting("playground-volume", "50")) || 0);
  // interface sounds, crown, class logic and the warp flash for the canvas
  const flashRef = useRef<HTMLDivElement>(null);
  const uiHidden = usePlaygroundStore((s) => s.hideAllUi);
  const fullMapOpen = usePlaygroundStore((s) => s.morvaskHud.panels.radarExpanded);
  const canvasLink = useMemo(() => new PlaygroundCanvasLink({
    world: () => (gameRef.current ? worldOfHandle(gameRef.current) : undefined),
    ownedSkills: () => (netController.state === "in_zone" ? online.session.ownedSkills : null),
    flash: () => flashRef.current?.animate?.([{ opacity: 0.55 }, { opacity: 0 }], { duration: 350, easing: "ease-out" }),
  }), []); // eslint-disable-line react-hooks/exhaustive-deps
  canvasLink.volume = volume / 100;
  const volumeRef = useRef(volume);
  volumeRef.current = volume;
  const [aimMode, setAimMode] = useState(() => (readSetting("playground-aimMode", "mouse") === "keyboard" ? "keyboard" : "mouse"));
  const [showKeys, setShowKeys] = useState(false);
  const [channels, setChannels] = useState<string[]>([]);
  const [alias, setAlias] = useState(() => readSetting("playground-alias", "Player"));
  const [countdownText, setCountdownText] = useState<string | null>(null);
  const [accessNotice, setAccessNotice] = useState(false);
  const [arenaMenuOpen, setArenaMenuOpen] = useState(false);
  const [rotateTime, setRotateTime] = useState(200);
  const [offlineSpeed, setOfflineSpeed] = useState(1);
  const [bannerDismissed, setBannerDismissed] = useState(false);
  const [ready, setReady] = useState(false);
  const [showDirector, setShowDirector] = useState(false);
  const autoDirector = usePlaygroundStore((st) => st.cinematicCamera.autoDirector);
  const respawnDelayMs = usePlaygroundStore((st) => st.dummyConfig.respawnDelayMs);
  const directorEvery = usePlaygroundStore((st) => st.cinematicCamera.cycleInterval);
  const arenaMenuOpenRef = useRef(arenaMenuOpen);
  arenaMenuOpenRef.current = arenaMenuOpen;
  const [, setNetVersion] = useState(0);
  const gameRef = useRef<GameHandle | null>(null);
  const chatRef = useRef<ChatWindowHandle | null>(null);
  const vehicleSprite = useRef<HTMLCanvasElement | null>(null);
  const f9 = useMemo(() => new RepeatGuard(), []);
  const away = useMemo(() => new AwayState(), []);
  const levelRef = useRef<SimLevel | null>(null);
  const settingsRef = useRef<ZoneSettings | null>(null);
  const loadStateRef = useRef(loadState);
  loadStateRef.current = loadState;
  const zoneReady = useRef(false);
  const loadedZone = useRef<{ cfg: string; lvl: string } | null>(null);
  const zoneAssetsRef = useRef<ZoneAssets | null>(null);
  zoneAssetsRef.current = zoneAssets;
  const arenaMenuRef = useRef<ArenaMenuAutomation | null>(null);
  const channelsRef = useRef(channels);
  channelsRef.current = channels;
  const countdown = useMemo(
    () => new ActionCountdown({ setInterval: (fn, ms) => setInterval(fn, ms), clearInterval: (h) => clearInterval(h as number) }, setCountdownText),
    [],
  );
  const [showMacros, setShowMacros] = useState(false);
  const [showSocial, setShowSocial] = useState(false);
  const socialRef = useRef<SocialChatHandle | null>(null);
  const aliasRef = useRef(alias);
  aliasRef.current = alias;
  const playerEnv = useMemo(
    () => playgroundPlayerEnv({ game: () => gameRef.current, alias: () => aliasRef.current, zoneName: () => fileNameOf(loader.current.currentCfg ?? "") || "Playground", openMacros: () => setShowMacros(true), zoneTeams: () => settingsRef.current && { teams: settingsRef.current.teams.map((t) => t.name), sides: settingsRef.current.sides } }),
    [],
  );

  const loader = useMemo(
    () =>
      new ZoneLoader({
        generation: () => netController.connectionGen,
        load: async (cfg, signal) => {
          setStage("Loading...");
          useAppStore.setState({ playgroundFullscreen: true });
          await recheckMode(cfg);
          if (signal.aborted) return { ok: true };
          saveZoneState(loadedZone.current);
          setStage("Loading zone files...");
          const result = await loadZoneFiles(cfg, { readText: readTextAt, readBinary: readBinaryAt }, (t) => console.warn(t));
          if (signal.aborted) return { ok: true };
          if ("lvlError" in result) return { ok: false, lvlError: result.lvlError };
          const lvlName = result.assets.settings.LvlFile ?? "";
          const previous = loadedZone.current;
          if (previous?.cfg === cfg) console.log(previous.lvl === lvlName ? "[LOAD] Same-zone re-entry" : "[LOAD] Map rotation within zone");
          const zoneName = fileNameOf(cfg);
          const inventory = useInventoryStore.getState();
          if (result.assets.items) inventory.setItems(result.assets.items.items);
          inventory.loadZoneSnapshot(zoneName);
          const zoneItems = new Set((result.assets.items?.items ?? []).map((i) => i.id));
          keyBindingStore().getState().setBindingContext(zoneName, "default", (id) => zoneItems.has(id));
          setStage("Loading sprites...");
          loadLevelRoutes(usePlaygroundStore.getState(), lvlName);
          loadedZone.current = { cfg, lvl: lvlName };
          const zoneSettings = readZoneSettings(result.cfgText ?? "");
          arenaMenuRef.current?.resetForZone();
          const next = levelFromLvl(result.assets.lvl);
          levelRef.current = next;
          settingsRef.current = zoneSettings;
          zoneChatSounds().setZone(folderOf(cfg), result.cfgText ?? "");
          canvasLink.setZone(folderOf(cfg), result.cfgText ?? "", result.assets);
          zoneReady.current = false;
          setSettings(zoneSettings);
          setZoneAssets(result.assets);
          setLevel(next);
          setSpectating(true);
          setBannerDismissed(false);
          setReady(false);
          return { ok: true };
        },
        setTimer: (fn, ms) => setTimeout(fn, ms),
        log: (t) => console.log(t),
        onChange: setLoadState,
        onLoaded: (cfg) => setRecent(rememberZone(cfg)),
      }),
    [],
  );

  const online = useMemo(
    () =>
      new PlaygroundOnline({
        controller: netController,
        now: () => performance.now(),
        setTimeout: (fn, ms) => setTimeout(fn, ms),
        setInterval: (fn, ms) => setInterval(fn, ms),
        clearInterval: (h) => clearInterval(h as number),
        canvas: () => gameRef.current as never,
        chat: (line) => void chatStore().getState().addChatMessage({ message: line.text, type: line.channel, ...(line.color ? { color: line.color } : {}), ...(line.bong ? { bong: String(line.bong) } : {}) }),
        zoneTeams: () => settingsRef.current?.teams ?? [],
        vehicleDefType: (typeId) => zoneAssetsRef.current?.vehicles?.vehicles.find((v) => v.id === typeId)?.type,
        zoneMode: () => readSetting("pendingZoneMode", "all"),
        chatChannels: () => channelsRef.current,
        awayMessage: () => (away.on ? away.message : null),
        ignoreList: () => useInventoryStore.getState().ignoreList,
        playBong: (n) => zoneChatSounds().playNow(n, volumeRef.current / 100),
        inventory: sessionInventory(useInventoryStore),
        installPath: () => installPathCache,
        localServer: () => {
          const s = useLocalServerStore.getState();
          const port = Number(s.serverConfig?.bind_port);
          return s.serverPath && s.serverConfig ? { folder: s.serverPath, zoneConfig: s.serverConfig.zone_config, port } : null;
        },
        cfgForAddress,
        startZoneLoad: (cfg, gen) => loader.enter(cfg, gen),
        zoneLoad: () => {
          const st = loadStateRef.current;
          return { loading: st.loading, cfg: levelRef.current ? st.currentCfg : null, generation: st.generation, ready: zoneReady.current };
        },
        log: (t) => console.log(t),
        warn: (t) => console.warn(t),
        changed: () => setNetVersion((v) => v + 1),
      }),
    [loader, away],
  );

  // After an arena entry into an empty default arena, the arena menu offers the busy ones.
  const arenaMenu = useMemo(
    () =>
      new ArenaMenuAutomation({
        now: () => performance.now(),
        setTimer: (fn, ms) => setTimeout(fn, ms),
        setting: () => readSetting(ARENA_MENU_KEY, ""),
        inZone: () => netController.state === "in_zone",
        typedArena: () => {
          const byZone = readStored("zpk_arena_by_zone");
          const zone = readSetting("zpk_last_zone", "");
          const typed = byZone && typeof byZone === "object" ? (byZone as Record<string, unknown>)[zone] : undefined;
          return typeof typed === "string" ? typed : undefined;
        },
        firstArena: () => settingsRef.current?.namedArenas[0],
        othersPlaying: () => [...online.session.roster].some(([id, p]) => id !== online.session.ownId && !p.isSpectating),
        sendArenaRequest: () => void netController.sendChat("?arena", 0, "", 0).catch((err) => console.warn("[Net] ?arena failed:", err)),
        lastArenaList: () => {
          const list = online.session.arenaList;
          return list ? { receivedAt: list.at, arenas: list.arenas.map((a) => ({ name: a.arena_name, players: a.player_count })) } : undefined;
        },
        menuOpen: () => arenaMenuOpenRef.current,
        chatActive: () => chatRef.current?.isActive() ?? false,
        openArenaMenu: () => setArenaMenuOpen(true),
      }),
    [online],
  );

  arenaMenuRef.current = arenaMenu;
  useEffect(() => {
    void refreshInstallPath();
    online.start();
    (window as unknown as { __specAudit?: () => unknown }).__specAudit = () => {
      const audit = online.audit();
      console.table(audit.rows);
      console.log(audit.verdict);
      return audit;
    };
    return () => {
      online.stop();
      delete (window as unknown as { __specAudit?: () => unknown }).__specAudit;
    };
  }, [online]);

  useEffect(() => {
    const pending = useAppStore.getState().pendingZoneCfg;
    if (typeof pending === "string" && pending) {
      useAppStore.setState({ pendingZoneCfg: null });
      writeSetting("pendingZoneMode", "all");
      loader.enter(pending);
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
      useAppStore.setState({ playgroundFullscreen: false });
      loader.cancel();
      countdown.cancel();
    };
  }, [loader, countdown]);

  // Full screen lasts from a zone load to the game; the launcher (also after a failed load) has the sidebar.
  useEffect(() => {
    if (!level && !loadState.loading) useAppStore.setState({ playgroundFullscreen: false });
  }, [level, loadState.loading]);

  useEffect(() => keyBindingStore().getState().setActiveProfile(aimMode === "keyboard" ? "keyboard" : "mouse"), [aimMode]);

  const combatTerrains = useMemo(() => settings && { terrains: settings.terrains, hitTriggerDelay: settings.hitTriggerDelay }, [settings]) ?? undefined;
  const connected = netController.state === "in_zone";
  // Online the server decides whether the player spectates.
  const isSpectating = connected ? online.spectating : spectating;
  const playMode = readSetting("pendingZoneMode", "all") === "spectator" ? "spectator" : "all";

  /** Delays of the terrain under the player. */
  const delays = () => {
    const lv = levelRef.current;
    const hud = gameRef.current?.getHudData();
    if (!lv || !hud) return terrainDelays(null, -1);
    const tx = Math.floor(hud.x / TILE_PX);
    const ty = Math.floor(hud.y / TILE_PX);
    if (tx < 0 || ty < 0 || tx >= lv.width || ty >= lv.height) return terrainDelays(null, -1);
    return terrainDelays(settingsRef.current, terrainAt(lv, ty * lv.width + tx));
  };

  const exitNow = () => {
    countdown.cancel();
    loader.cancel();
    if (netController.state !== "disconnected") void netController.disconnect();
    saveZoneState(loadedZone.current);
    loadedZone.current = null;
    levelRef.current = null;
    zoneReady.current = false;
    setLevel(null);
    setZoneAssets(null);
  };
  const exit = () => void countdown.start("Quit", delays().quitDelaySecs, exitNow);

  const toggleSpectator = (): string => {
    const next = !spectating;
    setSpectating(next);
    if (!next) online.followTarget = null;
    return `Spectator mode ${next ? "ON" : "OFF"}`;
  };

  const showAccessNotice = () => {
    setAccessNotice(true);
    setTimeout(() => setAccessNotice(false), 3000);
    say("Cannot join — this zone is spectator-only for your account");
  };

  /** Offline: leaves spectator mode, heals and runs the zone's exit-spectator events (false when it has none). */
  const leaveSpectatorOffline = (): boolean => {
    setSpectating(false);
    online.followTarget = null;
    const game = gameRef.current;
    game?.resetPlayerHealth();
    const assets = zoneAssetsRef.current;
    const vehicle = offlineVehicle(game?.drivenVehicle(), assets?.vehicles?.vehicles ?? [], assets?.skills?.skills ?? []);
    return runExitSpectatorEvents(settingsRef.current?.exitSpectatorMode, vehicle, zoneEventDeps());
  };

  /** Offline, back after being destroyed: the zone's killed-by-enemy events, then the vehicle's first event string. */
  const respawnedOffline = () => {
    const assets = zoneAssetsRef.current;
    const vehicle = offlineVehicle(gameRef.current?.drivenVehicle(), assets?.vehicles?.vehicles ?? [], assets?.skills?.skills ?? []);
    runExitSpectatorEvents(settingsRef.current?.killedByEnemy, vehicle, zoneEventDeps());
    runExitSpectatorEvents(vehicle?.eventString1 as string | undefined, null, zoneEventDeps());
  };

  /** What the zone's event strings act on offline. */
  const zoneEventDeps = (): ExitSpectatorDeps => {
    const inventory = useInventoryStore.getState();
    return {
      items: zoneAssetsRef.current?.items?.items ?? [],
      addItem: (id, n) => inventory.addToInventory(id, n),
      removeItem: (id, n) => inventory.removeFromInventory(id, n),
      wipeInventory: () => inventory.clearInventory(),
      warpToGroup: (group) => gameRef.current?.warpToWarpGroup(group) === true,
      arenaMessage: (text) => say(text, "arena"),
      reset: () => {
        gameRef.current?.resetPlayerHealth();
        gameRef.current?.resetPlayerEnergy();
      },
      setTimer: (fn, ms) => setTimeout(fn, ms),
    };
  };

  /** What "?follow", "?lock" and "*unspec" act on. */
  const spectatorCommands: SpectatorCommandEnv = {
    connected: () => netController.state === "in_zone",
    spectating: () => spectatingRef.current,
    spectatorOnly: () => readSetting("pendingZoneMode", "all") === "spectator",
    following: () => online.followTarget !== null || (gameRef.current?.spectateTargetIndex() ?? -1) >= 0,
    clearFollow: () => {
      online.followTarget = null;
      gameRef.current?.setSpectateTarget(null);
    },
    selected: () => selectedPlayer(),
    requestSpectate: (id) => online.requestSpectate(id),
    followIndex: (index, netId) => {
      gameRef.current?.followDummy(index);
      if (netId !== null) online.followTarget = netId;
    },
    toggleTargetLock: () => {
      gameRef.current?.toggleTargetLock();
      return gameRef.current?.isTargetLocked() ?? false;
    },
    accessNotice: () => showAccessNotice(),
    markPendingUnspec: (ms) => online.markPendingUnspec(ms),
    leaveSpectatorOffline,
    joinTeam: (name) => runPlayerCommand("team", name, playerEnv) ?? [],
    warpToTeamSpawn: () => gameRef.current?.warpToTeamSpawn() ?? false,
    sendPrivateToSelf: (line) => {
      const self = netController.loginAlias || alias;
      void netController.sendChat(line, 2, self).catch((err) => console.warn("[Net] sendChat failed:", err));
    },
    ownAlias: () => (netController.state === "in_zone" && netController.loginAlias) || alias,
  };

  /** The selected player: the one picked online (net id), else the strip's selection. */
  const selectedPlayer = (): SelectedPlayer | null => {
    const game = gameRef.current;
    const bodies = Array.from({ length: game?.getDummyCount() ?? 0 }, (_, i) => game?.getDummyFullState(i) ?? null);
    const id = online.selectedPlayer;
    if (id !== null) {
      const index = bodies.findIndex((d) => d?.isNetPlayer && d.netPlayerId === id);
      return { name: online.session.roster.get(id)?.alias ?? `#${id}`, netId: id, index: index >= 0 ? index : null };
    }
    const index = usePlaygroundStore.getState().selectedPlayerIndex;
    const d = index !== null ? bodies[index] : null;
    return d && index !== null ? { name: d.name, netId: d.isNetPlayer ? d.netPlayerId : null, index } : null;
  };

  /** The strip's "Spectate" on a body: a remote player online goes through the spectate request. */
  const spectateBody = (index: number) => {
    const d = gameRef.current?.getDummyFullState(index);
    if (!d) return;
    if (d.isNetPlayer && netController.state === "in_zone") online.requestSpectate(d.netPlayerId);
    else gameRef.current?.followDummy(index);
  };

  /** F9 and the spectator toggle, online and offline. */
  const switchPlay = () => {
    const outcome = f9Action({
      spectating: isSpectating,
      playMode,
      connected,
      ownPlayerId: online.session.ownId ?? undefined,
      countdownRunning: countdown.active !== null,
      spectateDelaySeconds: delays().goToSpecDelaySecs,
    });
    console.log(
      `[F9] spec=${isSpectating} mode=${playMode} state=${netController.state} pid=${online.session.ownId ?? "none"} pending=${online.pendingUnspec}`,
    );
    if (outcome.kind === "spectator-only") return showAccessNotice();
    setBannerDismissed(true);
    switch (outcome.kind) {
      case "join":
      case "no-identity":
        online.joinGame();
        return;
      case "cancel-countdown":
        return countdown.cancel();
      case "leave-spectator-offline":
        leaveSpectatorOffline();
        return;
      case "go-spectator-countdown":
        countdown.start("Go to Spectator", outcome.delaySeconds, () => {
          if (netController.state === "in_zone") online.goSpectator();
          else setSpectating(true);
        });
        return;
    }
  };

  const changeArena = (name: string) => {
    setArenaMenuOpen(false);
    countdown.start("Change Arena", delays().changeArenaDelaySecs, () => {
      void netController.joinArena(name).catch((err) => console.warn("[Net] arena change failed:", err));
    });
  };

  const submit = useMemo(
    () =>
      createChatInterpreter({
        store: chatStore(),
        // Online the zone knows the player by the login alias.
        alias: () => (netController.state === "in_zone" && netController.loginAlias) || alias,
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
        setRotateTime: (ms) => setRotateTime(Math.max(0, Math.min(2000, ms))),
        quit: exit,
        zoneName: () => fileNameOf(loadState.currentCfg ?? ""),
        away,
        log: (t) => console.warn(t),
        dataFolder: appDataFolder,
        macroTexts: () => keyBindingStore().getState().getAllMacroTexts(),
        setMacroTexts: (texts) => keyBindingStore().getState().setAllMacroTexts(texts),
        player: playerEnv,
        follow: () => followCommand(spectatorCommands),
        toggleLock: () => lockCommand(spectatorCommands),
        moderator: (line, target) => {
          const m = /^\*unspec(?:\s+(.*))?$/i.exec(line.trim());
          const out = m ? unspecCommand(m[1]?.trim() ?? "", spectatorCommands, target) : null;
          if (!out) return false;
          for (const text of out.lines) say(text, "feedback");
          return !out.forward;
        },
        playChatSound: (n) => void zoneChatSounds().play(n, volume / 100),
        listMacroFiles,
      }),
    [alias, channels, spectating, loadState.currentCfg, volume],
  );

  useEffect(
    () =>
      netController.on((e) => {
        if ((e as { type?: string }).type !== "ArenaEntered") return;
        arenaMenuRef.current?.arm();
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

  /** Sends the player update at once (before an item use reaches the zone). */
  const forceSend = useRef<() => void>(() => {});
  // A shot leaves as the next player update, sent at once.
  const netLink = useMemo(() => canvasNetLink(netController, () => forceSend.current()), []);
  const spectatingRef = useRef(isSpectating);
  spectatingRef.current = isSpectating;
  const spectatingSince = useRef(0);
  useEffect(() => {
    if (isSpectating) spectatingSince.current = performance.now();
  }, [isSpectating]);

  // The 16 ms sender of the camera (spectating) or player position to the zone server.
  useEffect(() => {
    if (!level) return;
    const sender = new PositionSender();
    // Shots of an earlier level or connection are not reported again.
    const shotsBefore = netLink.shots();
    const send = (forced: boolean) => {
      const hud = gameRef.current?.getHudData();
      if (!hud) return;
      const inventory = useInventoryStore.getState();
      const held = inventory.inventory.filter((e) => e.quantity > 0).map((e) => e.itemId);
      sender.holdOffUntil = online.holdOffUntil;
      const status = online.session.status;
      const shot = netLink.shots() > shotsBefore ? netLink.lastShot() : undefined;
      const action = sender.tick({
        now: performance.now(),
        inZone: netController.state === "in_zone",
        spectating: spectatingRef.current,
        spectatorVehicleBound: status.spectatorVehicle ?? undefined,
        spectatingSince: spectatingSince.current,
        camera: { x: hud.cameraX, y: hud.cameraY },
        followedNetId: online.followedNetId(),
        vehicleConfirmed: status.playConfirmed,
        x: hud.x,
        y: hud.y,
        direction: hud.direction,
        vx: hud.vx,
        vy: hud.vy,
        energy: hud.energy,
        health: hud.hp,
        keys: { forward: hud.forward, backward: hud.backward, strafeLeft: hud.strafeLeft, strafeRight: hud.strafeRight, thrust: hud.forwardThrust > 0 },
        fireHeld: hud.fire || shot !== undefined,
        weapon: shot ?? (hud.weaponItemId > 0 ? { itemId: hud.weaponItemId, lastShotAt: hud.lastShotMs, shotX: hud.lastShotX, shotY: hud.lastShotY } : undefined),
        activeEquip: acknowledgedEquipment(inventory.activeUtilities, online.session.inventoryIds),
        extraCapacity: carriesExtraCapacity(held, zoneAssetsRef.current?.items?.items ?? []),
        forced,
      });
      if (action?.kind === "spectator") {
        void netController.sendSpectatorUpdate(action.x, action.y, action.followed).catch((err) => console.warn("[Net] sendSpectatorUpdate failed:", err));
      } else if (action?.kind === "player") {
        void netController.sendPlayerUpdate(action.update).catch((err) => console.warn("[Net] sendPlayerUpdate failed:", err));
      }
    };
    const timer = setInterval(() => send(false), 16);
    forceSend.current = () => send(true);
    return () => {
      clearInterval(timer);
      forceSend.current = () => {};
    };
  }, [level, online, netLink]);

  useEffect(() => {
    if (!level) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement || showKeys) return;
      if (e.code === "F9") {
        e.preventDefault();
        if (!f9.accept(performance.now())) return;
        switchPlay();
      } else if (e.code === "KeyD" && e.shiftKey && !e.ctrlKey && !e.altKey) {
        setShowDirector((v) => !v);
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

  // The auto-director changes the spectated player every N seconds.
  useEffect(() => {
    if (!level || !autoDirector || !isSpectating || !connected) return;
    const timer = setInterval(() => online.spectateStep(1), Math.max(3, directorEvery) * 1000);
    return () => clearInterval(timer);
  }, [level, autoDirector, directorEvery, isSpectating, connected, online]);

  // Doors, switches and portals tell the zone server when connected.
  const mapObjectNet = useMemo(() => {
    const online = () => netController.state === "in_zone";
    const warn = (what: string) => (err: unknown) => console.warn(`[Net] ${what} failed:`, err);
    return {
      sendPlayerPortal: (id: number) => void (online() && netController.sendPlayerPortal(id).catch(warn("sendPlayerPortal"))),
      sendPlayerSwitch: (open: boolean, id: number) => void (online() && netController.sendPlayerSwitch(open, id).catch(warn("sendPlayerSwitch"))),
      sendPlayerJoin: (vehicle: number) => void (online() && netController.sendPlayerJoin(vehicle).catch(warn("CS_PlayerJoin"))),
      sendPlayerPickup: (drop: number, quantity: number) => void (online() && netController.sendPlayerPickup(drop, quantity).catch(warn("sendPlayerPickup"))),
      sendPlayerDrop: (item: number, quantity: number, x: number, y: number) =>
        void (online() && netController.sendPlayerDrop(item, quantity, x, y).catch(warn("sendPlayerDrop"))),
      log: (m: string) => console.warn(m),
      ...canvasLink.callbacks(),
    };
  }, [canvasLink]);

  // The server's flag table reaches the map's flags every 50 ms, and the crowned players when they change.
  useEffect(() => {
    let crowns = -1;
    const timer = setInterval(() => {
      if (netController.state !== "in_zone") return;
      const session = online.session;
      if (session.flagsKnown) gameRef.current?.setNetFlags(session.flags.values(), session.ownId ?? -1);
      if (session.crownVersion !== crowns && gameRef.current) {
        crowns = session.crownVersion;
        gameRef.current.setCrownedPlayers(session.crowns, session.crowns.size > 0);
      }
    }, 50);
    return () => clearInterval(timer);
  }, [online]);

  usePlaygroundKeys({
    enabled: level !== null && !showKeys,
    aimMode: aimMode === "keyboard" ? "keyboard" : "mouse",
    chatActive: () => chatRef.current?.isActive() ?? false,
    chatText: () => chatRef.current?.getValue() ?? "",
    setChatText: (t) => chatRef.current?.setValue(t),
    runMacro: (text) => {
      chatRef.current?.addHistory(text);
      submit(text);
    },
    macroPanelOpen: showMacros,
    socialOpen: showSocial,
    toggleMacroPanel: () => setShowMacros((v) => !v),
    toggleSocial: () => setShowSocial((v) => !v),
    focusSocial: () => socialRef.current?.focus(),
    toggleFullscreen: () => playerEnv.toggleFullscreen?.(),
    toast: (t) => useAppStore.getState().addSuccessMessage(t),
    fireSlot: (slot, pressed) => {
      if (pressed) forceSend.current();
      return fireWeaponSlot(gameRef.current, slot, pressed, {
        items: () => zoneAssetsRef.current?.items?.items ?? [],
        connected: () => netController.state === "in_zone",
        say: (message) => chatStore().getState().addChatMessage({ message, type: "feedback" }),
        useOnTarget: (item, x, y, direction, target) => netLink.onNetUseItem(item, x, y, direction, target),
      });
    },
    autoMove: () => gameRef.current?.isAutoMoveActive() ?? false,
  });

  const enterFromDialog = async () => {
    try {
      const path = await pickOpenFile({ title: "Load Zone Config", filterName: "Zone Config", extensions: ["cfg"] });
      if (path) loader.enter(path);
    } catch (err) {
      useAppStore.getState().addError("Failed to open file dialog: " + errorText(err));
    }
  };

  if (!level) {
    return (
      <div data-testid="playground-launcher" className="flex h-full flex-col gap-3 p-6 text-gray-100">
        {loadState.loading ? (
          <div data-testid="playground-loading" className="text-gray-300">
            {stage || "Loading..."} {fileNameOf(loadState.currentCfg ?? "")}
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
        zoneAssets={zoneAssets ?? undefined}
        mapObjectNet={mapObjectNet}
        allItems={zoneAssets?.items?.items as unknown as Record<string, unknown>[] | undefined}
        vehicle={{ physicalRadius: 8, lowZ: 0, highZ: 64 }}
        vehicleTexture={(vehicleSprite.current ??= arrowVehicleSprite())}
        playgroundMode
        spectator={isSpectating}
        aimMode={aimMode === "keyboard" ? "keyboard" : "mouse"}
        netConnected={connected}
        ownServerTeam={() => (netController.state === "in_zone" ? online.session.ownTeam?.teamId : undefined)}
        itemPickupDistance={settings?.itemPickupDistance}
        warpDamageIgnoreTime={settings?.warpDamageIgnoreTime}
        cfgWeightNormalMax={settings?.weightNormalMax}
        cfgWeightStopMax={settings?.weightStopMax}
        cfgCombatAwarenessTime={settings?.combatAwarenessTime}
        combatTerrains={combatTerrains}
        onNetUseItem={(item, x, y, direction, target) => {
          if (netController.state !== "in_zone") return;
          forceSend.current();
          netLink.onNetUseItem(item, x, y, direction, target);
        }}
        onNetExplosion={(x, y, z, item) => void (netController.state === "in_zone" && netLink.onNetExplosion(x, y, z, item))}
        respawnDelayMs={respawnDelayMs}
        onRespawn={respawnedOffline}
        onShotFired={(x, y, item, time) => void (netController.state === "in_zone" && netLink.onShotFired(x, y, item, time))}
        onWorldScene={(scene) => void (canvasLink.scene = scene)}
        onCanvasAction={(action, detail) =>
          void handleCanvasAction(action, detail, {
            world: () => (gameRef.current ? worldOfHandle(gameRef.current) : undefined),
            spectate: spectateBody,
            zoom: (z) => gameRef.current?.setZoom(z),
            openChat: (text) => {
              chatRef.current?.setValue(text);
              chatRef.current?.focus();
            },
            playUiSound: canvasLink.playUiSound,
            feedback: (message) => chatStore().getState().addChatMessage({ message, type: "feedback" }),
          })
        }
        zoneTransition={readSetting("zoneTransition", "none")}
        rotateTimeMs={rotateTime}
        speed={connected ? 1 : offlineSpeed}
        onReady={() => {
          zoneReady.current = true;
          setReady(true);
          // A plain image of the zone for the launcher's thumbnails.
          setTimeout(
            () => void gameRef.current?.exportMapImage({}, undefined, { _thumbnailOnly: true, includePhysics: false, includeShadowLight: false }),
            THUMBNAIL_EXPORT_DELAY_MS,
          );
          // The arena join waits until the zone's level is in place.
          void netController.completeJoin(loadState.generation).catch((err) => console.warn("[Net] Deferred arena join failed:", err));
        }}
      />
      <div ref={flashRef} className="pointer-events-none absolute inset-0 bg-white" style={{ opacity: 0 }} data-testid="warp-flash" />
      <div className="absolute left-2 top-2 flex items-center gap-3 rounded bg-black/60 px-2 py-1 text-xs text-gray-100" style={uiHidden ? { display: "none" } : undefined} data-testid="playground-bar">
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
        <label className="flex items-center gap-1" title="Rotate time (ms)">
          Rot
          <input type="range" min={0} max={1000} step={25} value={Math.min(rotateTime, 1000)} onChange={(e) => setRotateTime(Number(e.target.value))} />
        </label>
        <select
          aria-label="Game speed"
          className="bg-black/60"
          value={connected ? 1 : offlineSpeed}
          disabled={connected}
          onChange={(e) => setOfflineSpeed(Number(e.target.value))}
        >
          {[0.25, 0.5, 1, 2].map((v) => (
            <option key={v} value={v}>
              {v}x
            </option>
          ))}
        </select>
        <button type="button" data-testid="spectator-toggle" onClick={switchPlay}>
          {isSpectating ? "Join game (F9)" : "Spectate (F9)"}
        </button>
        <button type="button" onClick={() => setShowKeys(true)}>
          Keys
        </button>
      </div>
      {isSpectating && ready && playMode === "spectator" && (
        <div data-testid="spectator-only" className="absolute left-1/2 top-2 -translate-x-1/2 rounded bg-red-900/70 px-2 py-1 text-xs font-bold text-white">
          SPECTATOR ONLY
        </div>
      )}
      {accessNotice && (
        <div data-testid="access-notice" className="absolute left-1/2 top-1/3 -translate-x-1/2 rounded bg-black/80 px-4 py-3 text-center text-sm text-white">
          <div>Play access is not enabled for this zone.</div>
          <div className="text-gray-300">Contact an administrator or wait for access to open up.</div>
        </div>
      )}
      {countdownText && (
        <div data-testid="action-countdown" className="absolute left-1/2 top-1/4 -translate-x-1/2 rounded bg-black/70 px-3 py-1 text-sm text-yellow-200">
          {countdownText}
        </div>
      )}
      {arenaMenuOpen && (
        <div data-testid="arena-menu" className="absolute left-1/2 top-1/4 w-64 -translate-x-1/2 rounded bg-gray-900/95 p-3 text-sm text-gray-100">
          <div className="mb-2 font-bold">Select Arena</div>
          {(online.session.arenaList?.arenas ?? []).map((a) => (
            <button key={a.arena_name} type="button" className="flex w-full justify-between px-1 hover:bg-gray-700" onClick={() => changeArena(a.arena_name)}>
              <span>{a.arena_name}</span>
              <span>{a.player_count}</span>
            </button>
          ))}
          <button type="button" className="mt-2 text-gray-400" onClick={() => setArenaMenuOpen(false)}>
            Close
          </button>
        </div>
      )}
      {isSpectating && !bannerDismissed && (
        <div data-testid="spectator-banner" className="absolute right-2 top-2 rounded bg-purple-900/70 px-2 py-1 text-xs text-white">
          Spectating — press F9 to join
        </div>
      )}
      {showDirector && (
        <DirectorPanel
          onStep={(step) => void online.spectateStep(step)}
          onNudge={(nudge) => {
            const game = gameRef.current;
            if (!game) return;
            if ("zoom" in nudge) game.setZoom(game.getHudData().zoom * nudge.zoom);
            else game.panCamera(nudge.dx, nudge.dy);
          }}
          onClose={() => setShowDirector(false)}
        />
      )}
      {ready && fullMapOpen && (
        <FullMapOverlay
          levelFile={loadedZone.current?.lvl ?? ""}
          tiles={{ width: level.width, height: level.height }}
          exportImage={(request, progress, options) => gameRef.current?.exportMapImage(request, progress, options)}
          onClose={() => usePlaygroundStore.getState().setMorvaskHud({ panels: { radarExpanded: false } })}
          clickState={() => ({ connected: netController.state === "in_zone", spectating: spectatingRef.current })}
          onMapClick={(click) => {
            const game = gameRef.current;
            if (click.kind === "warp") game?.warpToPosition(click.x, click.y);
            else if (click.kind === "camera") {
              online.followTarget = null;
              game?.setSpectateTarget(null);
              game?.setCameraPosition(click.x, click.y);
            }
            else if (click.kind === "move") game?.orderMoveTo(click.x, click.y, click.queue);
          }}
        />
      )}
      {ready && !uiHidden && usePlaygroundStore.getState().morvaskHud.panels.playerListVisible && (
        <PlayerListPanel
          enabled={!showKeys}
          rows={() => {
            const game = gameRef.current;
            const bodies = Array.from({ length: game?.getDummyCount() ?? 0 }, (_, i) => game?.getDummyFullState(i) ?? null);
            return playerRows(bodies, online.session.roster, online.session.ownId ?? null);
          }}
          selected={(rows) => selectedKey(rows, online.selectedPlayer, usePlaygroundStore.getState().selectedPlayerIndex)}
          onSelect={(row) => {
            online.selectedPlayer = row.netId;
            usePlaygroundStore.setState({ selectedPlayerIndex: row.index });
          }}
          onSpectate={(row) =>
            spectateRow(row, {
              connected: () => netController.state === "in_zone",
              requestSpectate: (id) => online.requestSpectate(id),
              followIndex: (i) => gameRef.current?.followDummy(i),
            })
          }
        />
      )}
      <div style={{ display: uiHidden ? "none" : "contents" }} data-testid="playground-chat">
      <PlayModeChatWindow ref={chatRef} onSubmit={submit} onShowMacros={() => setShowMacros((v) => !v)} macroPopupVisible={showMacros} volume={volume} onVolumeChange={setVolume} onToggleMute={() => setVolume((v) => (v === 0 ? 50 : 0))} onReplaySound={(b) => void zoneChatSounds().play(Number(b), volume / 100)} />
      </div>
      {showSocial && <SocialChatPanel ref={socialRef} onSubmit={submit} onClose={() => setShowSocial(false)} />}
      {showMacros && (
        <div className="absolute left-1/2 top-12 -translate-x-1/2">
          <MacroPanel folder={appDataFolder} listFiles={listMacroFiles} onClose={() => setShowMacros(false)} />
        </div>
      )}
      {showKeys && (
        <div className="absolute inset-8">
          <KeyBindingsEditor onClose={() => setShowKeys(false)} />
        </div>
      )}
    </div>
  );
}
