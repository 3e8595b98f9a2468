// The playground's zone: the loader with its state and stage text, the loaded level, assets and
// zone settings, and the recent zones. A load saves what stays of the zone that was left.
import { useMemo, useRef, useState, type MutableRefObject } from "react";
import { clearParsedSpriteCache } from "../../hud/mapPanelServices";
import { zoneChatSounds } from "../../chat/zoneChatSounds";
import { levelFromLvl, type SimLevel } from "../../game/terrain";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { netController } from "../../net/netController";
import type { ZoneAssets } from "../../play/zoneAssets";
import { readBinaryAt, readTextAt } from "../../services/fileAccess";
import { useAppStore } from "../../stores/useAppStore";
import { useInventoryStore, useItemGroupStore, usePlaygroundStore } from "../../stores/useGameStores";
import { parseZoneSettings } from "../../formats/zoneCfg";
import { markLoadStage } from "../../lib/loadStage";
import { setStallPhase } from "../../play/stallWatchPage";
import { playgroundZoneSettings, type ZoneSettings } from "../../stores/zoneSettings";
import type { PlaygroundCanvasLink } from "./canvasHandlers";
import { loadLevelRoutes, saveLevelRoutes } from "./levelRoutes";
import { recheckMode } from "./playgroundSettings";
import { ZoneLoader, type ArenaMenuAutomation, type ZoneLoaderState } from "./zoneEntry";
import { fileNameOf, folderOf, recentZones, rememberZone } from "./zoneFiles";
import { isRangePath, cfgOfRangePath } from "../../itemStore/trainingRange";
import { placeTrainingLevel } from "../../hud/store/trainingArena";
import { loadZoneFiles } from "./zoneLoad";
import { sharedArchiveFolders } from "./zoneArchives";

export interface LoadedZone { cfg: string; lvl: string }

/** What stays of the zone that was left: the level's routes and the inventory of the zone. */
export function saveZoneState(zone: LoadedZone | null): void {
  if (!zone) return;
  saveLevelRoutes(usePlaygroundStore.getState(), zone.lvl);
  useInventoryStore.getState().saveZoneSnapshot(fileNameOf(zone.cfg));
}

export interface PlaygroundZoneLinks {
  canvasLink: PlaygroundCanvasLink;
  arenaMenuRef: MutableRefObject<ArenaMenuAutomation | null>;
  /** A zone was entered: the view starts over in spectator mode. */
  entered(): void;
}

export interface PlaygroundZone {
  loader: ZoneLoader;
  loadState: ZoneLoaderState;
  stage: string;
  level: SimLevel | null;
  setLevel(level: SimLevel | null): void;
  zoneAssets: ZoneAssets | null;
  setZoneAssets(assets: ZoneAssets | null): void;
  settings: ZoneSettings | null;
  recent: string[];
  levelRef: MutableRefObject<SimLevel | null>;
  settingsRef: MutableRefObject<ZoneSettings | null>;
  loadStateRef: MutableRefObject<ZoneLoaderState>;
  /** The game reported the zone ready. */
  zoneReady: MutableRefObject<boolean>;
  loadedZone: MutableRefObject<LoadedZone | null>;
  zoneAssetsRef: MutableRefObject<ZoneAssets | null>;
}

export function usePlaygroundZone(links: PlaygroundZoneLinks): PlaygroundZone {
  const [loadState, setLoadState] = useState<ZoneLoaderState>({ loading: false, currentCfg: null, error: null });
  const [stage, setStage] = useState("");
  const [level, setLevel] = useState<SimLevel | null>(null);
  const [zoneAssets, setZoneAssets] = useState<ZoneAssets | null>(null);
  const [settings, setSettings] = useState<ZoneSettings | null>(null);
  const [recent, setRecent] = useState<string[]>(() => recentZones());
  const levelRef = useRef<SimLevel | null>(null);
  const settingsRef = useRef<ZoneSettings | null>(null);
  const loadStateRef = useRef(loadState);
  loadStateRef.current = loadState;
  const zoneReady = useRef(false);
  const loadedZone = useRef<LoadedZone | null>(null);
  const zoneAssetsRef = useRef<ZoneAssets | null>(null);
  zoneAssetsRef.current = zoneAssets;

  const loader = useMemo(
    () =>
      new ZoneLoader({
        generation: () => netController.connectionGen,
        load: async (cfg, signal) => {
          setStage("Loading...");
          setStallPhase("zone-load");
          markLoadStage(`zone ${fileNameOf(cfg)}`);
          useAppStore.setState({ playgroundFullscreen: true });
          await recheckMode(cfg);
          if (signal.aborted) return { ok: true };
          saveZoneState(loadedZone.current);
          setStage("Loading zone files...");
          const archiveFolders = sharedArchiveFolders();
          markLoadStage("zone files");
          const result = await loadZoneFiles(cfgOfRangePath(cfg), { readText: readTextAt, readBinary: readBinaryAt }, (t) => console.warn(t));
          if (signal.aborted) return { ok: true };
          if ("lvlError" in result) return { ok: false, lvlError: result.lvlError };
          if (isRangePath(cfg)) await placeTrainingLevel(result.assets, setStage);
          result.assets.archiveFolders = await archiveFolders;
          if (signal.aborted) return { ok: true };
          const lvlName = result.assets.settings.LvlFile ?? "";
          const previous = loadedZone.current;
          if (previous?.cfg === cfg) console.log(previous.lvl === lvlName ? "[LOAD] Same-zone re-entry" : "[LOAD] Map rotation within zone");
          else clearParsedSpriteCache();
          const zoneName = fileNameOf(cfg);
          const inventory = useInventoryStore.getState();
          if (result.assets.items) inventory.loadItmFile(result.assets.items.items, result.assets.settings.ItmFile ?? null);
          inventory.loadZoneSnapshot(zoneName);
          const zoneItems = new Set((result.assets.items?.items ?? []).map((i) => i.id));
          keyBindingStore().getState().setBindingContext(zoneName, "default", (id) => zoneItems.has(id));
          useItemGroupStore.getState().setContext(zoneName, "default", (id) => zoneItems.has(id));
          setStage("Loading sprites...");
          markLoadStage("sprites");
          loadLevelRoutes(usePlaygroundStore.getState(), lvlName);
          loadedZone.current = { cfg, lvl: lvlName };
          const zoneRecord = parseZoneSettings(result.cfgText ?? "");
          const zoneSettings = playgroundZoneSettings(zoneRecord);
          links.arenaMenuRef.current?.resetForZone();
          const next = levelFromLvl(result.assets.lvl);
          levelRef.current = next;
          settingsRef.current = zoneSettings;
          zoneChatSounds().setZone(folderOf(cfg), zoneRecord.bongs);
          links.canvasLink.setZone(folderOf(cfg), zoneRecord, result.assets);
          zoneReady.current = false;
          setSettings(zoneSettings);
          setZoneAssets(result.assets);
          setLevel(next);
          links.entered();
          return { ok: true };
        },
        setTimer: (fn, ms) => setTimeout(fn, ms),
        log: (t) => console.log(t),
        onChange: setLoadState,
        onLoaded: (cfg) => setRecent(rememberZone(cfg)),
      }),
    [],
  );

  return {
    loader, loadState, stage, level, setLevel, zoneAssets, setZoneAssets, settings, recent,
    levelRef, settingsRef, loadStateRef, zoneReady, loadedZone, zoneAssetsRef,
  };
}
