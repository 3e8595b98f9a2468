// The playground view: zone entry (launcher while no zone is loaded), the loading screen, and
// the game with its frame (exit, volume, aim mode, spectator), the chat window and the
// key-binding editor. The zone, the online session and the position sender are hooks of their
// own; the launcher, the bar and the notices are components of their own.
import { useEffect, useMemo, useRef, useState } from "react";
import { terrainAt, TILE_PX } from "../../game/terrain";
import { netController } from "../../net/netController";
import { clientTracking } from "../../account/services";
import { pickOpenFile } from "../../services/fileAccess";
import { errorText } from "../../lib/errorText";
import { useAppStore } from "../../stores/useAppStore";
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
import { playerListProps as playerListPropsOf } from "./playerListLinks";
import { PlaygroundSideBar } from "./PlaygroundSideBar";
import { playerCountHeader } from "../../hud/hudLayout";
import { playerRows, selectedKey, spectateRow } from "./playerList";
import { FullMapOverlay } from "./FullMapOverlay";
import { HdPackBlock } from "../asset-pack/HdPackBlock";
import { HdSpritesPanel } from "./HdSpritesPanel";
import { invoke } from "../../ipc/transport";
import { GameCanvas } from "../game/GameCanvas";
import { worldOfHandle } from "../../play/gameHandle";
import { handleCanvasAction, PlaygroundCanvasLink } from "./canvasHandlers";
import type { GameHandle } from "../../play/gameHandle";
import { arrowVehicleSprite } from "../../play/arrowSprite";
import { useBannerStore, useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { ActionCountdown } from "./actionCountdown";
import { DirectorPanel } from "./DirectorPanel";
import { runLeaveSpectatorEvents, runRespawnEvents, type OfflineZone } from "./offlineZoneEvents";
import { followCommand, lockCommand, unspecCommand, type SpectatorCommandEnv } from "./spectatorCommands";
import { gameBodies, mapActorsOf, selectedPlayerOf, spectateBodyOf } from "./playerSelection";
import { runPlayerCommand } from "../../chat/playerCommands";
import { f9Action, RepeatGuard } from "./positionSender";
import { type ArenaMenuAutomation } from "./zoneEntry";
import { fileNameOf } from "./zoneFiles";
import { terrainDelays } from "../../stores/zoneSettings";
import { PlaygroundBar } from "./PlaygroundBar";
import { PlaygroundNotices } from "./PlaygroundNotices";
import { readSetting, writeSetting } from "./playgroundSettings";
import { usePlaygroundOnline } from "./usePlaygroundOnline";
import { saveZoneState, usePlaygroundZone } from "./usePlaygroundZone";
import { usePlaygroundServices } from "./usePlaygroundServices";
import { usePositionSender } from "./usePositionSender";
import { useZoneServerSync } from "./useZoneServerSync";
import { WarpLoadingScreen } from "./WarpLoadingScreen";
import { ZoneLauncher } from "./ZoneLauncher";
import { ReplayBar } from "./ReplayBar";
import { HudOverlay } from "../../hud/HudOverlay";
import { groupUsableCount, groupWheelLinks } from "../../hud/ItemGroupWheel";
import { PlaygroundLegacyScreen } from "./PlaygroundLegacyScreen";
import { EscMenu } from "../../hud/menu/EscMenu";
import { escMenuEditorLinks, escMenuGameLinks } from "./escMenuLinks";
import { radarClick, type MapClick } from "./fullMapRegion";
import { downloadText } from "../../hud/menu/download";
import { toggleNativeFullscreen } from "../../hud/menu/fullscreen";
import type { MenuPage } from "../../hud/menu/escMenu";
import { DamageRecords } from "../../stores/damageRecords";
import { bodyIndexOf, hudStatusOf, livingBodiesOf, offlineScoreOf, slotCameraOf } from "./hudFeeds";
import { CameraWindows } from "../../hud/CameraWindows";
import { isTouchScreen, TouchPads } from "../../hud/TouchPads";
import type { SlotPictures } from "../../render/slotPicture";
import { minimapMarkerInputOf } from "./minimapFeed";
import { PanelSelector } from "../../hud/PanelSelector";
import { BotAiPanels } from "../../hud/botPanels/BotAiPanels";
import { MapPanel } from "../../hud/MapPanel";
import { PlaygroundWeaponTest } from "./PlaygroundWeaponTest";
import { useModerator } from "./useModerator";
import { PlaygroundBotPanels } from "./PlaygroundBotPanels";
import { minimapClickWarps } from "../../hud/minimapRules";
import { screenRecorder } from "./screenRecorderEnv";
import { usePlaygroundReplays } from "./usePlaygroundReplays";
import { useMapEditorStore } from "../../mapEditor/mapEditorStore";
import { uniformTeamColours } from "../../hud/banners/bannerCodec";
import { broadcastActiveBanner } from "../../hud/banners/bannerBroadcast";
import { equipItem, StoreLayer, terrainUnder, useStoreSession } from "../../hud/store/useStoreSession";

export const THUMBNAIL_EXPORT_DELAY_MS = 1500;

const say = (message: string, type = "system") => chatStore().getState().addChatMessage({ message, type });

async function listMacroFiles(): Promise<string[]> {
  const folder = await appDataFolder();
  return invoke<string[]>("list_directory_files", { directory: folder.dir, extensionPrefix: "mc" });
}

/** Settings a host (the item editor's weapon test) starts the playground with, instead of its own. */
export interface PlaygroundHostSettings {
  aimMode: "keyboard" | "mouse";
  rotateTimeMs: number;
  volume: number;
}

export default function PlaygroundView({ host }: { host?: PlaygroundHostSettings } = {}) {
  const [spectating, setSpectating] = useState(true);
  const [volume, setVolume] = useState(() => host?.volume ?? (Number(readSetting("playground-volume", "50")) || 0));
  // interface sounds, crown, class logic and the warp flash for the canvas
  const flashRef = useRef<HTMLDivElement>(null);
  const uiHidden = usePlaygroundStore((s) => s.hideAllUi);
  const fullMapOpen = usePlaygroundStore((s) => s.morvaskHud.panels.radarExpanded);
  const activePanel = usePlaygroundStore((s) => s.playgroundPanels.activePanel);
  const hudVisible = usePlaygroundStore((s) => s.morvaskHud.visible);
  const legacyUi = usePlaygroundStore((s) => s.debugOverlays.legacyUi === true);
  const storeOpen = useInventoryStore((s) => s.storeOpen);
  const showKillFeed = usePlaygroundStore((s) => (s.debugOverlays as { showKillFeed?: unknown }).showKillFeed !== false);
  const inventoryOpen = useInventoryStore((s) => s.inventoryOpen);
  const damageRecords = useMemo(() => new DamageRecords(), []);
  const slotPictures = useRef<SlotPictures | null>(null);
  const [menuPage, setMenuPage] = useState<MenuPage | null>(null);
  // The arena automation and "?arena" open the menu's arena page.
  const arenaMenuOpen = menuPage === "select-arena";
  const setArenaMenuOpen = (open: boolean) => setMenuPage(open ? "select-arena" : null);
  const canvasLink = useMemo(() => new PlaygroundCanvasLink({
    world: () => (gameRef.current ? worldOfHandle(gameRef.current) : undefined),
    ownedSkills: () => (netController.state === "in_zone" ? online.session.ownedSkills : null),
    flash: () => flashRef.current?.animate?.([{ opacity: 0.55 }, { opacity: 0 }], { duration: 350, easing: "ease-out" }),
  }), []); // eslint-disable-line react-hooks/exhaustive-deps
  canvasLink.volume = volume / 100;
  const volumeRef = useRef(volume);
  volumeRef.current = volume;
  const [aimMode, setAimMode] = useState(() => host?.aimMode ?? (readSetting("playground-aimMode", "mouse") === "keyboard" ? "keyboard" : "mouse"));
  const [showKeys, setShowKeys] = useState(false);
  const [channels, setChannels] = useState<string[]>([]);
  const [alias, setAlias] = useState(() => readSetting("playground-alias", "Player"));
  const [countdownText, setCountdownText] = useState<string | null>(null);
  const [accessNotice, setAccessNotice] = useState(false);
  const [rotateTime, setRotateTime] = useState(host?.rotateTimeMs ?? 200);
  const [offlineSpeed, setOfflineSpeed] = useState(1);
  const [bannerDismissed, setBannerDismissed] = useState(false);
  const [ready, setReady] = useState(false);
  const [worldStatus, setWorldStatus] = useState<string | null>(null);
  const [showDirector, setShowDirector] = useState(false);
  const autoDirector = usePlaygroundStore((st) => st.cinematicCamera.autoDirector);
  const respawnDelayMs = usePlaygroundStore((st) => st.dummyConfig.respawnDelayMs);
  const dummyConfig = usePlaygroundStore((st) => st.dummyConfig);
  const directorEvery = usePlaygroundStore((st) => st.cinematicCamera.cycleInterval);
  const arenaMenuOpenRef = useRef(arenaMenuOpen);
  arenaMenuOpenRef.current = arenaMenuOpen;
  const [, setNetVersion] = useState(0);
  const gameRef = useRef<GameHandle | null>(null);
  const chatRef = useRef<ChatWindowHandle | null>(null);
  const vehicleSprite = useRef<HTMLCanvasElement | null>(null);
  const f9 = useMemo(() => new RepeatGuard(), []);
  const away = useMemo(() => new AwayState(), []);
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

  const zone = usePlaygroundZone({
    canvasLink,
    arenaMenuRef,
    entered: () => {
      setSpectating(true);
      setBannerDismissed(false);
      setReady(false);
      setWorldStatus(null);
    },
  });
  const { loader, loadState, stage, level, setLevel, zoneAssets, setZoneAssets, settings, recent } = zone;
  const { levelRef, settingsRef, zoneReady, loadedZone, zoneAssetsRef } = zone;
  const storeSession = useStoreSession({ game: () => gameRef.current, assets: () => zoneAssetsRef.current, zoneName: () => fileNameOf(loader.current.currentCfg ?? ""),
    spectating: () => spectatingRef.current, ownedSkills: () => online.session.ownedSkills, ownId: () => online.session.ownId ?? null, say, playUiSound: (n) => canvasLink.playUiSound(n) });
  usePlaygroundServices(level !== null, ready);

  const online = usePlaygroundOnline({
    zone, away, gameRef, chatRef, channelsRef, volumeRef, arenaMenuOpenRef, arenaMenuRef,
    openArenaMenu: () => setArenaMenuOpen(true),
    changed: () => setNetVersion((v) => v + 1),
  });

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
      // leaving the playground ends the zone visit's play session
      void clientTracking.endSession().catch(() => undefined);
      useAppStore.setState({ playgroundFullscreen: false });
      loader.cancel();
      countdown.cancel();
    };
  }, [loader, countdown]);

  // Full screen lasts from a zone load to the game; the launcher (also after a failed load) has the sidebar.
  useEffect(() => {
    if (!level && !loadState.loading) useAppStore.setState({ playgroundFullscreen: false });
  }, [level, loadState.loading]);

  // The offline bots' AI takes its settings from the dummy configuration.
  useEffect(() => gameRef.current?.setDummyAI(dummyConfig), [dummyConfig, ready]);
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
    online.leftZone();
    if (netController.state !== "disconnected") void netController.disconnect();
    void clientTracking.endSession().catch(() => undefined);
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

  const offlineZone: OfflineZone = {
    game: () => gameRef.current,
    assets: () => zoneAssetsRef.current,
    settings: () => settingsRef.current,
    arenaMessage: (text) => say(text, "arena"),
  };
  /** Offline: leaves spectator mode, heals and runs the zone's exit-spectator events (false when it has none). */
  const leaveSpectatorOffline = (): boolean => {
    setSpectating(false);
    online.followTarget = null;
    return runLeaveSpectatorEvents(offlineZone);
  };
  /** Offline, back after being destroyed. */
  const respawnedOffline = () => runRespawnEvents(offlineZone);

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

  const selectedPlayer = () => selectedPlayerOf(gameRef.current, online);
  /** A click on the full map or the radar: warp, move the spectator's camera, or order a move. */
  const applyMapClick = (click: MapClick) => {
    const game = gameRef.current;
    if (click.kind === "warp") game?.warpToPosition(click.x, click.y);
    else if (click.kind === "camera") {
      online.followTarget = null;
      game?.setSpectateTarget(null);
      game?.setCameraPosition(click.x, click.y);
    } else if (click.kind === "move") game?.orderMoveTo(click.x, click.y, click.queue);
  };
  const spectateBody = (index: number) => spectateBodyOf(gameRef.current, online, index);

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

  const moderator = useModerator({ gameRef, zoneAssetsRef, alias: () => (netController.state === "in_zone" && netController.loginAlias) || alias,
    spectating: () => spectatingRef.current, setSpectating, roster: () => online.session.roster.values(), teamJoin: (name) => runPlayerCommand("team", name, playerEnv) ?? [],
    unspec: (args, target) => unspecCommand(args, spectatorCommands, target)?.lines ?? null });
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
        items: storeSession.commandEnv,
        follow: () => followCommand(spectatorCommands),
        toggleLock: () => lockCommand(spectatorCommands),
        moderator: (line, target) => moderator.handle(line, target),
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

  /** A chat line; "?arena" in a zone also opens the menu's arena page. */
  const submitLine = (text: string) => {
    if (/^\?arena\s*$/i.test(text.trim()) && netController.state === "in_zone") setMenuPage("select-arena");
    submit(text);
  };

  const { forceSend, netLink, spectatingRef } = usePositionSender(level, online, isSpectating, gameRef, zoneAssetsRef);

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
        if (!menuPage) setMenuPage("main");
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

  // The active banner goes to the zone at each arena entry and whenever it changes there.
  useEffect(() => {
    if (!connected) return;
    return broadcastActiveBanner(useBannerStore, {
      inArena: () => netController.state === "in_zone",
      sendSetBanner: (bytes) => netController.sendSetBanner(bytes),
      warn: (t) => console.warn(t),
    });
  }, [connected, netController.arenaName]);

  // The map panel's minimap asks for warps through the store.
  useEffect(
    () =>
      usePlaygroundStore.subscribe((s) => {
        if (!s.playgroundWarpTo) return;
        const { x, y } = s.playgroundWarpTo;
        usePlaygroundStore.getState().setPlaygroundWarpTo(null);
        gameRef.current?.warpToPosition(x, y);
      }),
    [],
  );

  const fullMapActors = useMemo(
    () => () => mapActorsOf(gameRef.current, spectatingRef.current),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const mapObjectNet = useZoneServerSync(canvasLink, online, gameRef);
  const replays = usePlaygroundReplays({ enabled: level !== null, game: () => gameRef.current, zoneName: () => fileNameOf(loadState.currentCfg ?? ""),
    mapName: () => (connected && netController.arenaName) || "playground", say: (m) => say(m, "feedback") });

  const fireSlot = (slot: number, pressed: boolean) => {
    if (pressed) forceSend.current();
    return fireWeaponSlot(gameRef.current, slot, pressed, {
      items: () => zoneAssetsRef.current?.items?.items ?? [],
      connected: () => netController.state === "in_zone",
      say: (message) => chatStore().getState().addChatMessage({ message, type: "feedback" }),
      useOnTarget: (item, x, y, direction, target) => netLink.onNetUseItem(item, x, y, direction, target),
    });
  };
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
    fireSlot,
    groupUsable: groupUsableCount,
    autoMove: () => gameRef.current?.isAutoMoveActive() ?? false,
    selectedPlayer: () => selectedPlayerOf(gameRef.current, online)?.name ?? null,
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
    return <ZoneLauncher loadState={loadState} stage={stage} recent={recent} onEnter={(p) => loader.enter(p)} onPick={() => void enterFromDialog()} />;
  }

  const playerListProps = playerListPropsOf({
    game: () => gameRef.current, online, connected, net: netController, enabled: !showKeys, zoneTeamNames: settings?.teams.map((t) => t.name) ?? [], say: (text) => say(text, "feedback"),
  });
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
        cfgTeamKillsAllowed={settings?.teamKillsAllowed}
        ownUniformColours={() => uniformTeamColours(useMapEditorStore.getState().customUniformColors)}
        combatTerrains={combatTerrains}
        godMode={moderator.flags.god}
        noAmmo={moderator.flags.noAmmo}
        onNetUseItem={(item, x, y, direction, target) => {
          if (netController.state !== "in_zone") return;
          forceSend.current();
          netLink.onNetUseItem(item, x, y, direction, target);
        }}
        onNetExplosion={(x, y, z, item) => void (netController.state === "in_zone" && netLink.onNetExplosion(x, y, z, item))}
        respawnDelayMs={respawnDelayMs}
        onRespawn={respawnedOffline}
        onDamage={(record) => damageRecords.add(record)}
        onSlotPictures={(pictures) => void (slotPictures.current = pictures)}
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
            toggleRecorder: () => screenRecorder().toggle(),
          })
        }
        zoneTransition={readSetting("zoneTransition", "none")}
        onLoadingStatus={setWorldStatus}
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
      {!ready && <WarpLoadingScreen message={worldStatus || "Loading..."} />}
      <div ref={flashRef} className="pointer-events-none absolute inset-0 bg-white" style={{ opacity: 0 }} data-testid="warp-flash" />
      {!uiHidden && <ReplayBar game={() => gameRef.current} />}
      <PlaygroundBar
        hidden={uiHidden}
        cfgPath={loadState.currentCfg}
        volume={volume}
        onVolume={(value) => {
          setVolume(Number(value));
          writeSetting("playground-volume", value);
        }}
        aimMode={aimMode}
        onToggleAim={() => {
          const next = aimMode === "mouse" ? "keyboard" : "mouse";
          setAimMode(next);
          writeSetting("playground-aimMode", next);
        }}
        rotateTime={rotateTime}
        onRotateTime={setRotateTime}
        connected={connected}
        offlineSpeed={offlineSpeed}
        onOfflineSpeed={setOfflineSpeed}
        spectating={isSpectating}
        onSwitchPlay={switchPlay}
        onExit={exit}
        onShowKeys={() => setShowKeys(true)}
      />
      <PlaygroundNotices
        spectatorOnly={isSpectating && ready && playMode === "spectator"}
        accessNotice={accessNotice}
        countdownText={countdownText}
        arenaMenu={null}
        onChangeArena={changeArena}
        onCloseArenaMenu={() => setArenaMenuOpen(false)}
        spectatingBanner={isSpectating && !bannerDismissed}
      />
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
          actors={fullMapActors}
          onTeamJump={(centre) => {
            if (!spectatingRef.current) return;
            online.followTarget = null;
            gameRef.current?.setSpectateTarget(null);
            gameRef.current?.setCameraPosition(centre.x, centre.y);
          }}
          onMapClick={applyMapClick}
        />
      )}
      {!uiHidden && activePanel === "hd-sprites" && <HdSpritesPanel characterPack={<HdPackBlock />} />}
      {ready && !uiHidden && !hudVisible && <PanelSelector />}
      {ready && !uiHidden && <PlaygroundWeaponTest game={() => gameRef.current} zoneAssets={zoneAssets} setZoneAssets={setZoneAssets} />}
      {ready && !uiHidden && <><PlaygroundBotPanels game={() => gameRef.current} connected={connected} /><BotAiPanels game={() => gameRef.current} /></>}
      {ready && !uiHidden && !hudVisible && activePanel === "map" && (
        <MapPanel
          markers={() => minimapMarkerInputOf(gameRef.current, connected ? online.session : null, spectatingRef.current, performance.now())}
          canWarp={() => minimapClickWarps(netController.state === "in_zone", spectatingRef.current)}
        />
      )}
      {ready && !uiHidden && !menuPage && !fullMapOpen && !storeOpen && !showKeys && isTouchScreen() && <TouchPads controls={() => gameRef.current} />}
      {ready && !uiHidden && (
        <CameraWindows
          spectating={isSpectating}
          bodyName={(i) => gameRef.current?.getDummyFullState(i)?.name ?? null}
          livingBodies={() => livingBodiesOf(gameRef.current)}
          slotCamera={(slot) => slotCameraOf(gameRef.current, slot)}
          drawPicture={(camera, canvas) => slotPictures.current?.draw(camera, canvas)}
        />
      )}
      {ready && !uiHidden && hudVisible && legacyUi && (
        <PlaygroundLegacyScreen
          game={() => gameRef.current}
          online={online}
          connected={() => netController.state === "in_zone"}
          cfgPath={loadState.currentCfg}
          items={() => (zoneAssetsRef.current?.items?.items ?? []) as unknown as Record<string, unknown>[]}
          level={level}
          say={(message) => say(message, "feedback")}
          onMenu={() => setMenuPage("main")}
          onMapClick={applyMapClick}
          spectating={() => spectatingRef.current}
        />
      )}
      {ready && !uiHidden && hudVisible && !legacyUi && (
        <HudOverlay
          hud={() => gameRef.current?.getHudData() ?? null}
          status={() => hudStatusOf(gameRef.current, connected ? online.session : null)}
          feed={() => (connected ? online.session.killFeed : gameRef.current?.getKillFeed() ?? [])}
          ownName={() => (connected && netController.loginAlias) || alias}
          records={damageRecords}
          showKillFeed={showKillFeed}
          onMenu={() => setMenuPage("main")}
          spectating={() => spectatingRef.current}
          bodyIndex={(name) => bodyIndexOf(gameRef.current, name)}
          groupWheel={groupWheelLinks(() => zoneAssetsRef.current?.items?.items ?? [], (slot) => (fireSlot(slot, true), fireSlot(slot, false)))}
        />
      )}
      {ready && !uiHidden && hudVisible && !legacyUi && (
        <PlaygroundSideBar
          playerList={playerListProps}
          inventoryOpen={inventoryOpen}
          inventoryFire={{ use: (id) => (gameRef.current?.setItem(id), gameRef.current?.setFireHeld(true)), release: () => gameRef.current?.setFireHeld(false) }}
          tickers={{ tickers: () => (connected ? [...online.session.tickers.values()] : []), offlineScore: () => (connected ? null : offlineScoreOf(gameRef.current, settingsRef.current?.teams.map((t) => t.name) ?? [])) }}
          radar={{ markers: () => minimapMarkerInputOf(gameRef.current, connected ? online.session : null, spectatingRef.current, performance.now()),
            onClick: (x, y) => applyMapClick(radarClick(0, { x, y }, false, level, { connected: netController.state === "in_zone", spectating: spectatingRef.current })) }}
          playerCount={() => playerCountHeader([...online.session.roster.values()])}
          onMenu={() => setMenuPage("main")}
        />
      )}
      {ready && !uiHidden && !hudVisible && !legacyUi && usePlaygroundStore.getState().morvaskHud.panels.playerListVisible && <PlayerListPanel {...playerListProps} />}
      <StoreLayer session={storeSession} enabled={ready && !showKeys} hidden={uiHidden} connected={connected} spectating={() => spectatingRef.current} assets={() => zoneAssetsRef.current} say={(t) => say(t, "feedback")} playUiSound={canvasLink.playUiSound}
        game={() => gameRef.current} records={damageRecords} rebuild={() => loadState.currentCfg && loader.enter(loadState.currentCfg)}
        terrain={() => terrainUnder(levelRef.current, settingsRef.current?.terrains, gameRef.current?.getHudData() ?? null)} equip={(item) => equipItem(gameRef.current, item)} />
      <div style={{ display: uiHidden ? "none" : "contents" }} data-testid="playground-chat">
      <PlayModeChatWindow ref={chatRef} onSubmit={submitLine} onShowMacros={() => setShowMacros((v) => !v)} macroPopupVisible={showMacros} volume={volume} onVolumeChange={setVolume} onToggleMute={() => setVolume((v) => (v === 0 ? 50 : 0))} onReplaySound={(b) => void zoneChatSounds().play(Number(b), volume / 100)} />
      </div>
      {menuPage && (
        <EscMenu
          page={menuPage}
          onPage={setMenuPage}
          connected={connected}
          arenas={online.session.arenaList?.arenas ?? []}
          joinArena={changeArena}
          requestArenaList={() => void netController.sendChat("?arena", 0, "", 0).catch((err) => console.warn("[Net] sendChat failed:", err))}
          charts={() => online.session}
          requestChart={(type) => void netController.sendChartRequest(type).catch((err) => console.warn("[Net] sendChartRequest failed:", err))}
          download={downloadText}
          now={() => performance.now()}
          onResume={() => setMenuPage(null)}
          onQuit={() => {
            setMenuPage(null);
            exit();
          }}
          onToggleFullscreen={() => void toggleNativeFullscreen()}
          storeEntry={{ label: "Item Store (F10)", open: () => { setMenuPage(null); storeSession.openStore().forEach((t) => say(t, "feedback")); } }}
          replays={replays}
          game={escMenuGameLinks({
            game: () => gameRef.current, online, connected: () => connected, level: () => levelRef.current, alias: () => (connected && netController.loginAlias) || alias,
            volume: [() => volume, (v) => { setVolume(v); writeSetting("playground-volume", String(v)); }],
            aimMode: [() => aimMode, () => { const next = aimMode === "mouse" ? "keyboard" : "mouse"; setAimMode(next); writeSetting("playground-aimMode", next); }],
            gameSpeed: [() => offlineSpeed, setOfflineSpeed],
            runCommand: submitLine,
          })}
          {...escMenuEditorLinks(() => gameRef.current, online, () => {
            const teamId = connected ? online.session.ownTeam?.teamId ?? 0 : 0;
            return settingsRef.current?.teams.find((t) => t.id === teamId)?.colors ?? null;
          })}
        />
      )}
      {showSocial && <SocialChatPanel ref={socialRef} onSubmit={submitLine} onClose={() => setShowSocial(false)} />}
      {showMacros && (
        <div className="absolute left-1/2 top-12 -translate-x-1/2">
          <MacroPanel folder={appDataFolder} listFiles={listMacroFiles} onClose={() => setShowMacros(false)} />
        </div>
      )}
      {showKeys && (
        <div className="absolute inset-8 z-30">
          <KeyBindingsEditor onClose={() => setShowKeys(false)} />
        </div>
      )}
    </div>
  );
}
