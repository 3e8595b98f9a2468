// The playground's online session (zone server events, spectating, chat lines, the zone entries
// the server asks for) and the arena menu opened after entering an empty default arena.
import { useEffect, useMemo, type MutableRefObject } from "react";
import type { AwayState } from "../../chat/chatRouting";
import { chatStore } from "../../chat/chatStore";
import { zoneChatSounds } from "../../chat/zoneChatSounds";
import type { ChatWindowHandle } from "../../chat/PlayModeChatWindow";
import { netController } from "../../net/netController";
import type { GameHandle } from "../../play/gameHandle";
import { readStored } from "../../stores/persisted";
import { useInventoryStore } from "../../stores/useGameStores";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { PlaygroundOnline } from "./onlineSession";
import { cfgForAddress, installPath, readSetting, refreshInstallPath } from "./playgroundSettings";
import { sessionInventory } from "./sessionInventory";
import type { PlaygroundZone } from "./usePlaygroundZone";
import { ARENA_MENU_KEY, ArenaMenuAutomation } from "./zoneEntry";

export interface PlaygroundOnlineLinks {
  zone: PlaygroundZone;
  away: AwayState;
  gameRef: MutableRefObject<GameHandle | null>;
  chatRef: MutableRefObject<ChatWindowHandle | null>;
  channelsRef: MutableRefObject<string[]>;
  volumeRef: MutableRefObject<number>;
  arenaMenuOpenRef: MutableRefObject<boolean>;
  arenaMenuRef: MutableRefObject<ArenaMenuAutomation | null>;
  openArenaMenu(): void;
  /** The session changed: the view draws again. */
  changed(): void;
}

export function usePlaygroundOnline(links: PlaygroundOnlineLinks): PlaygroundOnline {
  const { zone, away, gameRef, chatRef } = links;
  const { loader } = zone;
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
        zoneTeams: () => zone.settingsRef.current?.teams ?? [],
        vehicleDefType: (typeId) => zone.zoneAssetsRef.current?.vehicles?.vehicles.find((v) => v.id === typeId)?.type,
        zoneMode: () => readSetting("pendingZoneMode", "all"),
        chatChannels: () => links.channelsRef.current,
        awayMessage: () => (away.on ? away.message : null),
        ignoreList: () => useInventoryStore.getState().ignoreList,
        playBong: (n) => zoneChatSounds().playNow(n, links.volumeRef.current / 100),
        inventory: sessionInventory(useInventoryStore),
        installPath,
        localServer: () => {
          const s = useLocalServerStore.getState();
          const port = Number(s.serverConfig?.bind_port);
          return s.serverPath && s.serverConfig ? { folder: s.serverPath, zoneConfig: s.serverConfig.zone_config, port } : null;
        },
        cfgForAddress,
        startZoneLoad: (cfg, gen) => loader.enter(cfg, gen),
        zoneLoad: () => {
          const st = zone.loadStateRef.current;
          return { loading: st.loading, cfg: zone.levelRef.current ? st.currentCfg : null, generation: st.generation, ready: zone.zoneReady.current };
        },
        log: (t) => console.log(t),
        warn: (t) => console.warn(t),
        changed: links.changed,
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
          const zoneName = readSetting("zpk_last_zone", "");
          const typed = byZone && typeof byZone === "object" ? (byZone as Record<string, unknown>)[zoneName] : undefined;
          return typeof typed === "string" ? typed : undefined;
        },
        firstArena: () => zone.settingsRef.current?.namedArenas[0],
        othersPlaying: () => [...online.session.roster].some(([id, p]) => id !== online.session.ownId && !p.isSpectating),
        sendArenaRequest: () => void netController.sendChat("?arena", 0, "", 0).catch((err) => console.warn("[Net] ?arena failed:", err)),
        lastArenaList: () => {
          const list = online.session.arenaList;
          return list ? { receivedAt: list.at, arenas: list.arenas.map((a) => ({ name: a.arena_name, players: a.player_count })) } : undefined;
        },
        menuOpen: () => links.arenaMenuOpenRef.current,
        chatActive: () => chatRef.current?.isActive() ?? false,
        openArenaMenu: links.openArenaMenu,
      }),
    [online],
  );

  links.arenaMenuRef.current = arenaMenu;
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

  return online;
}
