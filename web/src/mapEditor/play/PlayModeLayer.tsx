// Play mode over the map canvas: it runs the play session while the editor is in "play", routes
// keys by their precedence, and shows the HUD, chat, debug panel, store, inventory, key help and
// the game menu.
import { useEffect, useRef, useState } from "react";
import { useAuthStore } from "../../account/services";
import { chatStore } from "../../chat/chatStore";
import { PlayModeChatWindow, type ChatWindowHandle } from "../../chat/PlayModeChatWindow";
import { EscMenu } from "../../hud/menu/EscMenu";
import type { MenuPage } from "../../hud/menu/escMenu";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { isTypingKey } from "../../lib/typingKey";
import { getGameAudio } from "../../services/gameAudio";
import { useAppStore } from "../../stores/useAppStore";
import { assetLibrary } from "../assetLibrary";
import type { MapCanvas } from "../mapCanvas";
import { mapEditorStore, useMapEditorStore } from "../mapEditorStore";
import { showStatus } from "../mapFiles";
import { mapEditorUndoStore } from "../undoStore";
import { handlePlayChat, type ChatLineKind, type PlayChatDeps } from "./playChat";
import { PlayHud } from "./PlayHud";
import { dispatchPlayKey, releasedFlags, type PlayKeyAction } from "./playKeys";
import { DebugPanel, InventoryWindow, KeyHelp, StoreWindow } from "./PlayPanels";
import { startPlaySession, type PlayAudio, type PlaySession } from "./playSession";
import { loadPlaySprites, spriteFolders } from "./playSprites";
import { extractBloEntryChecked } from "../../services/fileAccess";
import { readSetting } from "../../stores/settingsStorage";
import { setGameVolume } from "./PlayToolbar";
import { playUiStore, usePlayUi } from "./playUiStore";

function folderOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return at < 0 ? "" : path.slice(0, at);
}

const audio: PlayAudio = {
  start(volume) {
    const app = useAppStore.getState();
    const engine = getGameAudio();
    engine.initialize();
    engine.setMorvaskPath(folderOf(app.bundledWeaponsBloPath) || app.morvaskInstallPath);
    engine.setMasterVolume(volume);
  },
  play: (sound) => getGameAudio().play(sound),
  preload: (sound) => void getGameAudio().loadSound(sound),
};

const say = (kind: ChatLineKind | string, message: string) => void chatStore().getState().addChatMessage({ type: kind, message });

export function chatDeps(session: () => PlaySession | null): PlayChatDeps {
  const store = mapEditorStore;
  return {
    addLine: say,
    toggle(which) {
      const s = store.getState();
      const ui = playUiStore.getState();
      if (which === "physics") s.setShowPhysicsOverlay(!s.showPhysicsOverlay);
      if (which === "vehicle") s.setShowVehicleOverlay(!s.showVehicleOverlay);
      if (which === "los") ui.patch({ combatAwareness: !ui.combatAwareness });
      if (which === "turretRange") ui.patch({ showTurretRange: !ui.showTurretRange });
      const after = store.getState();
      const u = playUiStore.getState();
      return { physics: after.showPhysicsOverlay, vehicle: after.showVehicleOverlay, los: u.combatAwareness, turretRange: u.showTurretRange }[which];
    },
    setChatFrame: (path) => playUiStore.getState().patch({ chatFrameTexturePath: path }),
    zoom: () => session()?.state.camera.targetZoom ?? store.getState().zoom,
    setZoom: (zoom) => session()?.setZoom(zoom),
    objects: () => store.getState().objects,
    floorTiles: () => store.getState().floorTextureTiles,
    replaceMap(objects, tiles) {
      if (objects) store.getState().setObjects(objects);
      if (tiles) store.getState().setFloorTextureTiles(tiles);
    },
    clearMap() {
      store.getState().clearObjects();
      store.getState().clearFloorTextureTiles();
      mapEditorUndoStore.getState().clear();
    },
    writeClipboard: (text) => navigator.clipboard.writeText(text),
    readClipboard: () => navigator.clipboard.readText(),
    now: () => new Date(),
  };
}

export function PlayModeLayer({ canvas }: { canvas: () => MapCanvas | null }) {
  const mode = useMapEditorStore((s) => s.mode);
  const fullscreen = useMapEditorStore((s) => s.playModeFullscreen);
  const ui = usePlayUi((s) => s);
  const alias = useAuthStore((s) => s.alias);
  const session = useRef<PlaySession | null>(null);
  const chat = useRef<ChatWindowHandle | null>(null);
  const [menuPage, setMenuPage] = useState<MenuPage | null>(null);
  const [ready, setReady] = useState(false);

  // The canvas arrives a little after the view mounts.
  useEffect(() => {
    if (ready) return;
    const timer = setInterval(() => canvas() && setReady(true), 50);
    return () => clearInterval(timer);
  }, [canvas, ready]);

  useEffect(() => {
    const c = canvas();
    if (mode !== "play" || !c) return;
    const s = startPlaySession({
      canvas: c,
      store: mapEditorStore,
      ui: playUiStore,
      audio,
      assetOf: (id) => {
        const lib = assetLibrary.getState();
        return [...lib.libraryObjects, ...lib.mapObjects].find((a) => a.id === id);
      },
      viewOffset: () => ({ percent: chatStore().getState().settings.viewOffsetPercent }),
      alias: () => useAuthStore.getState().alias,
      status: (text, ms) => showStatus({ store: mapEditorStore, setTimer: (fn, delay) => setTimeout(fn, delay) }, text, ms),
      // The content library keeps its current folder under this key.
      loadSprites: () => loadPlaySprites(spriteFolders(useAppStore.getState(), readSetting("blo_library_directory")), extractBloEntryChecked, (text) => console.warn(text)),
    });
    session.current = s;
    const onBlur = () => s.releaseAll();
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("blur", onBlur);
      s.stop();
      session.current = null;
      playUiStore.getState().patch({ storeOpen: false, inventoryOpen: false, menuOpen: false, debugPanelOpen: false, chatActive: false });
      setMenuPage(null);
    };
  }, [mode, ready, canvas]);

  useEffect(() => {
    playUiStore.getState().patch({ menuOpen: menuPage !== null });
  }, [menuPage]);

  // Full-screen play changes the canvas's box: the renderer follows it on the next frame.
  useEffect(() => {
    const frame = requestAnimationFrame(() => canvas()?.app.resize());
    return () => cancelAnimationFrame(frame);
  }, [mode, fullscreen, ready, canvas]);

  useEffect(() => {
    if (mode !== "play") return;
    const apply = (action: PlayKeyAction) => {
      const s = session.current;
      const u = playUiStore.getState();
      switch (action.kind) {
        case "toggleDebugPanel":
          return u.patch({ debugPanelOpen: !u.debugPanelOpen });
        case "closeMenu":
          return setMenuPage(null);
        case "toggleMenu":
          return setMenuPage((p) => (p ? null : "main"));
        case "closeChat":
          chat.current?.setValue("");
          chat.current?.blur();
          return u.patch({ chatActive: false });
        case "openChat":
          chat.current?.focus();
          return u.patch({ chatActive: true });
        case "storeMacro":
          keyBindingStore().getState().setMacroText(`Macro ${action.macro}`, action.text);
          return say("system", `Macro ${action.macro} stored: "${action.text}"`);
        case "clearMacro":
          keyBindingStore().getState().setMacroText(`Macro ${action.macro}`, "");
          return say("system", `Macro ${action.macro} cleared`);
        case "closeStore":
          return u.patch({ storeOpen: false });
        case "toggleStore":
          return u.patch({ storeOpen: !u.storeOpen });
        case "openStore":
          return u.patch({ storeOpen: true });
        case "toggleInventory":
          return u.patch({ inventoryOpen: !u.inventoryOpen });
        case "closeInventory":
          return u.patch({ inventoryOpen: false });
        case "toggleHelp":
          return u.patch({ keyHelpOpen: !u.keyHelpOpen });
        case "viewPreset": {
          const settings = chatStore().getState().settings;
          const percent = settings.viewOffsetPresets[action.preset - 1];
          if (percent !== undefined) chatStore().getState().updateSettings({ viewOffsetPercent: percent });
          return;
        }
        case "hold":
          if (s) s.input[action.flag] = true;
          return;
        case "sendMacro":
          return void handlePlayChat(action.text, chatDeps(() => session.current));
        case "zoom":
          return s?.zoom(action.zoomIn);
        case "ultraZoom":
          return s?.ultraZoom();
      }
    };
    const onKeyDown = (e: KeyboardEvent) => {
      const u = playUiStore.getState();
      const chatActive = chat.current?.isActive() ?? false;
      if (!chatActive && isTypingKey(e) && e.code !== "F3") return;
      const kb = keyBindingStore().getState();
      const result = dispatchPlayKey(
        e,
        { menuOpen: u.menuOpen, textFieldFocused: isTypingKey(e), chatActive, chatText: chat.current?.getValue() ?? "", storeOpen: u.storeOpen, inventoryOpen: u.inventoryOpen },
        kb.getActiveKeybindings(),
        kb.macroTexts,
      );
      if (!result.handled) return;
      e.preventDefault();
      for (const action of result.actions) apply(action);
    };
    const onKeyUp = (e: KeyboardEvent) => {
      const s = session.current;
      if (!s) return;
      for (const flag of releasedFlags(e.code, keyBindingStore().getState().getActiveKeybindings())) s.input[flag] = false;
    };
    const onWheel = (e: WheelEvent) => {
      if (e.target instanceof HTMLCanvasElement) session.current?.zoom(e.deltaY < 0);
    };
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("wheel", onWheel);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("wheel", onWheel);
    };
  }, [mode]);

  if (mode !== "play") return null;
  return (
    <>
      {fullscreen && <PlayHud alias={alias.trim()} />}
      <PlayModeChatWindow
        ref={chat}
        onSubmit={(text) => void handlePlayChat(text, chatDeps(() => session.current))}
        onActiveChange={(active) => playUiStore.getState().patch({ chatActive: active })}
        volume={ui.volume}
      />
      {ui.debugPanelOpen && <DebugPanel />}
      {ui.storeOpen && <StoreWindow />}
      {ui.inventoryOpen && <InventoryWindow />}
      {ui.keyHelpOpen && <KeyHelp onClose={() => playUiStore.getState().patch({ keyHelpOpen: false })} />}
      {menuPage && (
        <EscMenu
          page={menuPage}
          onPage={setMenuPage}
          connected={false}
          arenas={[]}
          joinArena={() => undefined}
          requestArenaList={() => undefined}
          charts={() => ({ scoreCharts: new Map(), displayCharts: new Map() })}
          requestChart={() => undefined}
          download={() => undefined}
          now={() => performance.now()}
          onResume={() => setMenuPage(null)}
          onQuit={() => {
            setMenuPage(null);
            mapEditorStore.getState().setMode("edit");
          }}
          onToggleFullscreen={() => mapEditorStore.getState().setPlayModeFullscreen(!mapEditorStore.getState().playModeFullscreen)}
          banners={{ selectedPlayer: () => null, sendBannerTo: async () => undefined }}
          game={{
            volume: () => Math.round(playUiStore.getState().volume * 100),
            setVolume: (percent) => setGameVolume(percent / 100),
            aimMode: () => "keyboard",
            toggleAimMode: () => undefined,
            gameSpeed: () => 1,
            setGameSpeed: () => undefined,
            sendAllowSpectator: async () => undefined,
            sendChat: (line) => void handlePlayChat(line, chatDeps(() => session.current)),
            runCommand: (line) => void handlePlayChat(line, chatDeps(() => session.current)),
            scoreboard: () => [],
            weapons: () => [],
            generateWaypoints: () => [],
          }}
          uniforms={{
            settings: () => {
              const s = mapEditorStore.getState();
              return { colours: s.customUniformColors, classHue: s.customClassHue, classSat: s.customClassSat, classVal: s.customClassVal };
            },
            onChange: (u) => mapEditorStore.setState({ customUniformColors: u.colours, customClassHue: u.classHue, customClassSat: u.classSat, customClassVal: u.classVal }),
            serverColours: () => null,
            copyText: (text) => navigator.clipboard.writeText(text),
          }}
        />
      )}
    </>
  );
}
