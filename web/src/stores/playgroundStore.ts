// Playground settings that the game client's panels share: the open panel, the training
// dummies' configuration, the debug overlays, the spectator cameras and the selection.
// Each persisted part has its own local-storage key and is repaired when read.
import { createStore } from "zustand/vanilla";
import { isRecord, readStored, removeStored, writeStored } from "./persisted";
import { playgroundSessionSlice, steppedSelection, type PlaygroundSessionActions, type PlaygroundSessionState } from "./playgroundSession";

export const PANELS_KEY = "itm_playground_panels";
export const DUMMY_KEY = "itm_weapon_test_dummy";
export const DEBUG_KEY = "itm_playground_debug";
export const LAYOUT_KEY = "itm_editor_layout";
export const FLOORS_KEY = "itm_weapon_test_floors";
export const TEST_VEHICLE_KEY = "itm_weapon_test_vehicle";
export const HUD_KEY = "itm_morvask_hud";
export const SIZE_KEYS = {
  descHeight: "itm_editor_desc_height",
  gfxLabelWidth: "itm_gfx_label_w",
  gfxPreviewWidth: "itm_gfx_preview_w",
  gfxPreviewHeight: "itm_gfx_preview_h",
} as const;
const LAYOUT_VERSION = 1;

export interface EditorSection {
  id: string;
  colSpan: number;
  height?: number;
  labelWidth?: number;
}

/** The item editor's sections in their default order and width. */
export const DEFAULT_SECTIONS: EditorSection[] = (
  [
    ["general", 4], ["economics", 4], ["advanced", 4], ["item-graphics", 6], ["item-sounds", 6], ["ammo-req", 6],
    ["firing", 6], ["reload", 3], ["routing", 3], ["recoil-cost", 3], ["prefire", 3], ["energy-cost", 6],
    ["carry-soccer", 6], ["proj-physics", 6], ["proj-timing", 6], ["proj-trail", 6], ["proj-damage", 4],
    ["proj-anti", 4], ["proj-density", 4], ["weapon-test", 12], ["multi-rewards", 6], ["multi-slots", 6],
    ["veh-maker", 4], ["multiuse-children", 6], ["repair-settings", 6], ["control-settings", 4],
    ["util-settings", 6], ["util-stealth", 6], ["util-armor", 4], ["util-vehicle", 4], ["util-los", 4],
    ["item-maker", 4], ["upgrades", 6], ["skills", 6], ["warp-settings", 6], ["nested", 4],
  ] as const
).map(([id, colSpan]) => ({ id, colSpan }));

/** The stored layout of this version: known sections in their stored order, then new ones. */
export function readSections(stored: unknown): EditorSection[] {
  const defaults = DEFAULT_SECTIONS.map((sec) => ({ ...sec }));
  if (!isRecord(stored) || stored.version !== LAYOUT_VERSION || !Array.isArray(stored.sections)) return defaults;
  const known = new Map(defaults.map((sec) => [sec.id, sec]));
  const out: EditorSection[] = [];
  for (const sec of stored.sections) {
    if (!isRecord(sec) || typeof sec.id !== "string" || !known.has(sec.id) || out.some((o) => o.id === sec.id)) continue;
    out.push({ ...known.get(sec.id)!, ...(typeof sec.colSpan === "number" ? { colSpan: sec.colSpan } : {}), ...pickSizes(sec) });
  }
  for (const sec of defaults) if (!out.some((o) => o.id === sec.id)) out.push(sec);
  return out;
}

function pickSizes(sec: Record<string, unknown>): Partial<EditorSection> {
  const out: Partial<EditorSection> = {};
  if (typeof sec.height === "number") out.height = sec.height;
  if (typeof sec.labelWidth === "number") out.labelWidth = sec.labelWidth;
  return out;
}

function readPositiveInt(key: string): number | null {
  const value = readStored(key);
  return typeof value === "number" && Number.isInteger(value) && value > 0 ? value : null;
}

export interface TestFloor {
  bloName: string;
  blobId: string;
}

function readFloors(stored: unknown): TestFloor[] {
  if (Array.isArray(stored) && stored.length === 4 && stored.every((f) => isRecord(f) && typeof f.bloName === "string" && typeof f.blobId === "string"))
    return stored as TestFloor[];
  return Array.from({ length: 4 }, () => ({ bloName: "", blobId: "" }));
}

export interface HudPanels {
  playerListVisible: boolean;
  chatOverlayVisible: boolean;
  chatExpanded: boolean;
  radarVisible: boolean;
  radarExpanded: boolean;
  ammoClipPosition: { x: number; y: number } | null;
  ammoClipScale: number;
  ammoClipVisible: boolean;
  playerListHeight: number;
  inventoryWidth: number;
  inventoryHeight: number;
  radarWidth: number;
  radarHeight: number;
  radarZoom: number;
  radarExpandedZoom: number;
  radarExpandedOpacity: number;
  playerListHideStage?: 0 | 1 | 2;
  /** The side bar's edge; "right" when never swapped. */
  dockSide?: DockSide;
  /** Opacity of the docked side bar, 0.15..1; 1 when never set. */
  dockedOpacity?: number;
  [more: string]: unknown;
}

export type DockSide = "right" | "left";

/** What the window event "hud-dock-side" carries after a swap. */
export interface DockSideDetail {
  side: DockSide;
  colWidth: number;
  radarWidth: number;
  radarDocked: boolean;
}

export const DOCKED_OPACITY_MIN = 0.15;

export interface MorvaskHud {
  visible: boolean;
  panels: HudPanels;
  [more: string]: unknown;
}

export function defaultHud(): MorvaskHud {
  return {
    visible: true,
    panels: {
      playerListVisible: true,
      chatOverlayVisible: true,
      chatExpanded: false,
      radarVisible: true,
      radarExpanded: false,
      ammoClipPosition: null,
      ammoClipScale: 1,
      ammoClipVisible: true,
      playerListHeight: 180,
      inventoryWidth: 240,
      inventoryHeight: 280,
      radarWidth: 240,
      radarHeight: 240,
      radarZoom: 3.8,
      radarExpandedZoom: 1,
      radarExpandedOpacity: 1,
    },
  };
}

function readHud(stored: unknown): MorvaskHud {
  const base = defaultHud();
  if (!isRecord(stored)) return base;
  return { ...base, ...stored, panels: { ...base.panels, ...(isRecord(stored.panels) ? stored.panels : {}) } } as MorvaskHud;
}

/** The next hide stage of the player list (0 shown, 1 half, 2 hidden). */
export function nextPlayerListStage(
  stage: 0 | 1 | 2,
  legacyUi: boolean,
  inventoryDetached: boolean,
  playerListDetached: boolean,
): 0 | 1 | 2 {
  if (legacyUi) return stage === 0 ? 2 : 0;
  const eitherDocked = !inventoryDetached || !playerListDetached;
  const eitherFloats = inventoryDetached || playerListDetached;
  if (stage === 0) return eitherDocked ? 1 : 2;
  if (stage === 1) return eitherFloats ? 2 : 0;
  return 0;
}

export interface Waypoint {
  id: number;
  x: number;
  y: number;
  next: number | null;
  [extra: string]: unknown;
}

export interface LoadoutEntry {
  weaponId: number;
  minRange: number;
  maxRange: number;
  priority: number;
}

export interface DummyConfig {
  equippedUtilityIds: number[];
  respawnDelayMs: number;
  showDamageLog: boolean;
  showCombatSummary: boolean;
  equippedWeaponId: number;
  loadout: LoadoutEntry[];
  weaponSwitchMode: string;
  aiBehavior: string;
  aiCombatStyle: string;
  aiAggressiveness: number;
  aiFireEnabled: boolean;
  patrolWaypoints: { enemy: Waypoint[]; player: Waypoint[] };
  patrolWaypointCount: number;
  defaultRole: string;
  resupplyThreshold: number;
  healThreshold: number;
  bannedWeaponIds: number[];
  autoSpawnCount: number;
  flagWaypoints: { enemy: unknown; player: unknown };
  roleRoutes: { enemy: Record<string, unknown>; player: Record<string, unknown> };
  dbgDisableBotAI: boolean;
  dbgDisableBotPathfinding: boolean;
  dbgDisableBotLOS: boolean;
  dbgDisableTurrets: boolean;
  dbgDisableLIO: boolean;
  dbgDisableSeparation: boolean;
}

export function defaultDummyConfig(): DummyConfig {
  return {
    equippedUtilityIds: [],
    respawnDelayMs: 10000,
    showDamageLog: false,
    showCombatSummary: true,
    equippedWeaponId: 0,
    loadout: [],
    weaponSwitchMode: "manual",
    aiBehavior: "stationary",
    aiCombatStyle: "aggressive",
    aiAggressiveness: 50,
    aiFireEnabled: false,
    patrolWaypoints: { enemy: [], player: [] },
    patrolWaypointCount: 20,
    defaultRole: "assault",
    resupplyThreshold: 0.1,
    healThreshold: 0.3,
    bannedWeaponIds: [],
    autoSpawnCount: 10,
    flagWaypoints: { enemy: null, player: null },
    roleRoutes: { enemy: {}, player: {} },
    dbgDisableBotAI: false,
    dbgDisableBotPathfinding: false,
    dbgDisableBotLOS: false,
    dbgDisableTurrets: false,
    dbgDisableLIO: false,
    dbgDisableSeparation: false,
  };
}

/** Numbers waypoints that have no id, in order, and chains each to the next. */
function chainWaypoints(list: unknown[]): Waypoint[] {
  const points = list.filter(isRecord) as Record<string, unknown>[];
  if (points.every((p) => typeof p.id === "number")) return points as unknown as Waypoint[];
  return points.map((p, i) => ({ ...p, id: i, next: i + 1 < points.length ? i + 1 : null }) as Waypoint);
}

/** A stored dummy configuration merged over the defaults and repaired. */
export function repairDummyConfig(stored: unknown): DummyConfig {
  const base = defaultDummyConfig();
  if (!isRecord(stored)) return base;
  const config = { ...base, ...stored } as DummyConfig & Record<string, unknown>;
  if (typeof config.autoSpawnCount !== "number" || config.autoSpawnCount > 10) config.autoSpawnCount = Math.min(10, Number(config.autoSpawnCount) || 10);
  if (!Array.isArray(config.loadout)) config.loadout = [];
  if (config.loadout.length === 0 && config.equippedWeaponId)
    config.loadout = [{ weaponId: config.equippedWeaponId, minRange: 0, maxRange: 9999, priority: 0 }];
  if (!stored.weaponSwitchMode) config.weaponSwitchMode = "manual";
  const waypoints = stored.patrolWaypoints;
  if (Array.isArray(waypoints)) config.patrolWaypoints = { enemy: chainWaypoints(waypoints), player: [] };
  else if (isRecord(waypoints) && Array.isArray(waypoints.enemy) && Array.isArray(waypoints.player))
    config.patrolWaypoints = { enemy: chainWaypoints(waypoints.enemy), player: chainWaypoints(waypoints.player) };
  else config.patrolWaypoints = { enemy: [], player: [] };
  if (!config.patrolWaypointCount) config.patrolWaypointCount = 20;
  if (!Array.isArray(stored.bannedWeaponIds)) config.bannedWeaponIds = [];
  if (!isRecord(stored.roleRoutes)) config.roleRoutes = { enemy: {}, player: {} };
  return config;
}

export interface PlaygroundPanels {
  activePanel: string | null;
  panelPosition: { x: number; y: number };
}

const defaultPanels = (): PlaygroundPanels => ({ activePanel: null, panelPosition: { x: -1, y: -1 } });

/** Reads the panels record, taking what older forms still say. */
export function readPanels(stored: unknown): PlaygroundPanels {
  if (!isRecord(stored) || "topLeft" in stored || !("activePanel" in stored)) return defaultPanels();
  const activePanel = typeof stored.activePanel === "string" ? stored.activePanel : null;
  if (isRecord(stored.panelPosition)) {
    const { x, y } = stored.panelPosition;
    if (typeof x === "number" && typeof y === "number") return { activePanel, panelPosition: { x, y } };
  }
  if (isRecord(stored.positions) && activePanel) {
    const p = stored.positions[activePanel];
    if (isRecord(p) && typeof p.x === "number" && p.x >= 0 && typeof p.y === "number")
      return { activePanel, panelPosition: { x: p.x, y: p.y } };
  }
  return { activePanel, panelPosition: { x: -1, y: -1 } };
}

/** Per-level memory of the dummies' routes, by lower-case level file name. */
export const LVL_KEYS = { waypoints: "waypoints-lvl:", flagWaypoints: "flagwp-lvl:", roleRoutes: "roleroutes-lvl:" } as const;

export interface CinematicCamera {
  slowPanMode: boolean;
  orbitActive: boolean;
  orbitSpeed: number;
  orbitRadius: number;
  zoomSpeed: number;
  easing: string;
  autoDirector: boolean;
  specZoomDuration: number;
  cycleInterval: number;
  autoCamera: boolean;
  directorCamera: boolean;
}

export function defaultCinematicCamera(): CinematicCamera {
  return {
    slowPanMode: false,
    orbitActive: false,
    orbitSpeed: 0.3,
    orbitRadius: 40,
    zoomSpeed: 1,
    easing: "cubic",
    autoDirector: false,
    specZoomDuration: 2.5,
    cycleInterval: 30,
    autoCamera: false,
    directorCamera: true,
  };
}

export interface CamSlot {
  id: number;
  targetIndex: number | null;
  zoom: number;
  label: string;
}

export interface PlaygroundState extends PlaygroundSessionState {
  sections: EditorSection[];
  descHeight: number | null;
  gfxLabelWidth: number | null;
  gfxPreviewWidth: number | null;
  gfxPreviewHeight: number | null;
  weaponTestFloors: TestFloor[];
  weaponTestVehicle: unknown | null;
  morvaskHud: MorvaskHud;
  playgroundPanels: PlaygroundPanels;
  playgroundOpen: boolean;
  /** Everything of the playground's interface hidden (not saved). */
  hideAllUi: boolean;
  dummyConfig: DummyConfig;
  debugOverlays: Record<string, unknown>;
  spectatorCamSlots: CamSlot[];
  spectatorActiveCamSlot: number;
  spectatorCamSyncZoom: boolean;
  cinematicCamera: CinematicCamera;
  spectatorFollowTarget: number | null;
  selectedPlayerIndex: number | null;
  damageLog: unknown[];
  damageLogVersion: number;
}

export interface PlaygroundActions extends PlaygroundSessionActions {
  /** Puts the moved section where the target section stands. */
  reorderSections(movedId: string, targetId: string): void;
  setColSpan(id: string, colSpan: number): void;
  setEditorSize(field: keyof typeof SIZE_KEYS, value: number | null): void;
  resetToDefault(): void;
  setWeaponTestFloors(floors: TestFloor[]): void;
  setWeaponTestVehicle(vehicle: unknown | null): void;
  setInventorySize(size: Partial<Pick<HudPanels, "inventoryWidth" | "inventoryHeight" | "playerListHeight" | "radarWidth" | "radarHeight">>): void;
  setRadarExpandedOpacity(value: number): void;
  togglePlayerList(legacyUi: boolean, inventoryDetached: boolean, playerListDetached: boolean): void;
  togglePanel(id: string): void;
  setPlaygroundPanels(partial: Partial<PlaygroundPanels>): void;
  closePanel(): void;
  setPanelPosition(position: { x: number; y: number }): void;
  toggleMorvaskHud(): void;
  toggleChatOverlayVisible(): void;
  toggleChatExpanded(): void;
  toggleRadarExpanded(): void;
  setRadarZoom(zoom: number): void;
  setRadarExpandedZoom(zoom: number): void;
  setDockedOpacity(opacity: number): void;
  toggleDockSide(): void;
  setDescHeight(value: number | null): void;
  setGfxLabelWidth(value: number | null): void;
  setGfxPreviewWidth(value: number | null): void;
  setGfxPreviewHeight(value: number | null): void;
  setHeight(id: string, height: number | undefined): void;
  setLabelWidth(id: string, width: number): void;
  setPlaygroundOpen(open: boolean): void;
  toggleHideAllUi(): void;
  setDummyConfig(partial: Partial<DummyConfig>): void;
  setDebugOverlays(partial: Record<string, unknown>): void;
  addCamSlot(targetIndex: number | null, label: string, zoom?: number): void;
  removeCamSlot(index: number): void;
  setActiveCamSlot(index: number): void;
  setCamSlotTarget(index: number, target: number | null): void;
  setCamSlotZoom(index: number, zoom: number): void;
  toggleCamSyncZoom(): void;
  setCinematicCamera(partial: Partial<CinematicCamera>): void;
  toggleOrbit(): void;
  /** Changes the classic HUD's visibility and panel flags; saved like every HUD change. */
  setMorvaskHud(patch: { visible?: boolean; panels?: Partial<HudPanels> }): void;
  saveWaypointsForLvl(lvl: string, waypoints: DummyConfig["patrolWaypoints"]): void;
  loadWaypointsForLvl(lvl: string): DummyConfig["patrolWaypoints"];
  saveFlagWaypointsForLvl(lvl: string, flagWaypoints: DummyConfig["flagWaypoints"]): void;
  loadFlagWaypointsForLvl(lvl: string): DummyConfig["flagWaypoints"];
  saveRoleRoutesForLvl(lvl: string, routes: DummyConfig["roleRoutes"]): void;
  loadRoleRoutesForLvl(lvl: string): DummyConfig["roleRoutes"];
  setSpectatorFollowTarget(index: number | null): void;
  movePlayerSelection(step: number, count: number): void;
  pushDamageLog(entry: unknown): void;
  pushDamageLogBatch(entries: unknown[]): void;
  clearDamageLog(): void;
}

const DAMAGE_LOG_MAX = 500;

export const DEBUG_OVERLAY_DEFAULTS: Record<string, unknown> = {
  showVehicle: false,
  showPhysics: false,
  showVision: false,
  showGraphics: true,
  showLOS: false,
  showLIO: true,
  showCollisionRadius: "none",
  showPhysicsRadius: "none",
  showAmmoClip: true,
  showCompactAmmoBar: false,
  ammoClipMode: "sidebar",
  portalTimerMode: "character",
  specAliasColorMode: "auto",
  hudFontMode: "bitmap",
  hudTextShadow: true,
  fontFamilyAlias: "default",
  fontFamilyBars: "default",
  fontFamilyInventory: "default",
  fontFamilyPlayerList: "default",
  fontFamilyChat: "default",
  fontFamilyKillFeed: "default",
  fontFamilyRadar: "default",
  fontFamilyAll: "default",
  combatBreakdown: false,
  energyWarnPercent: 80,
  shieldIntensity: 1,
  shieldScale: 0.75,
  shieldVariant: "circuit",
  showReloadBar: true,
  showSightLine: false,
  hudTextScale: 1,
  losOpacity: 0.7,
  losDistanceOverride: 0,
  losRenderMode: "soft",
  sortMode: 1,
  fontSizePlayerAlias: "xlarge",
  fontSizePlayerBars: "xlarge",
  fontSizePlayerList: "medium",
  fontSizeInventory: "medium",
  fontSizeRadar: "medium",
  fontSizeTicker: "medium",
  tickerAlpha: 0.82,
};

function readDebugOverlays(stored: unknown): Record<string, unknown> {
  const merged = { ...DEBUG_OVERLAY_DEFAULTS, ...(isRecord(stored) ? stored : {}) };
  if (merged.nameplateEnergyBarOpacity === 0.35) merged.nameplateEnergyBarOpacity = 0.9;
  return merged;
}

const MAX_CAM_SLOTS = 6;

/** Where the playground store reaches outside itself (the floating panels and window events). */
export interface PlaygroundStoreLinks {
  /** The docked opacity also applies to the floating "inventory" and "playerlist" panels. */
  floatingPanelOpacity(id: "inventory" | "playerlist", opacity: number): void;
  dockSideChanged(detail: DockSideDetail): void;
}

const defaultLinks: PlaygroundStoreLinks = {
  floatingPanelOpacity: () => {},
  dockSideChanged: (detail) => {
    if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent("hud-dock-side", { detail }));
  },
};

export function createPlaygroundStore(links: Partial<PlaygroundStoreLinks> = {}) {
  const link = { ...defaultLinks, ...links };
  return createStore<PlaygroundState & PlaygroundActions>()((set, get) => {
    const saveSections = (sections: EditorSection[]) => {
      set({ sections });
      writeStored(LAYOUT_KEY, { version: LAYOUT_VERSION, sections });
    };
    const saveHud = (hud: MorvaskHud) => {
      set({ morvaskHud: hud });
      writeStored(HUD_KEY, hud);
    };
    const setPanels = (partial: Partial<HudPanels>) => {
      const hud = get().morvaskHud;
      saveHud({ ...hud, panels: { ...hud.panels, ...partial } });
    };
    const savePanelsRecord = (next: PlaygroundPanels) => {
      set({ playgroundPanels: next });
      writeStored(PANELS_KEY, next);
    };
    const editorSize = (field: keyof typeof SIZE_KEYS) => (value: number | null) => get().setEditorSize(field, value);
    return {
      ...playgroundSessionSlice(set, get, () => get().damageLogVersion),
      sections: readSections(readStored(LAYOUT_KEY)),
      descHeight: readPositiveInt(SIZE_KEYS.descHeight),
      gfxLabelWidth: readPositiveInt(SIZE_KEYS.gfxLabelWidth),
      gfxPreviewWidth: readPositiveInt(SIZE_KEYS.gfxPreviewWidth),
      gfxPreviewHeight: readPositiveInt(SIZE_KEYS.gfxPreviewHeight),
      weaponTestFloors: readFloors(readStored(FLOORS_KEY)),
      weaponTestVehicle: readStored(TEST_VEHICLE_KEY) ?? null,
      morvaskHud: readHud(readStored(HUD_KEY)),
      reorderSections: (movedId, targetId) => {
        const sections = get().sections;
        const moved = sections.find((sec) => sec.id === movedId);
        const at = sections.findIndex((sec) => sec.id === targetId);
        if (!moved || at < 0 || movedId === targetId) return;
        const rest = sections.filter((sec) => sec.id !== movedId);
        rest.splice(at, 0, moved);
        saveSections(rest);
      },
      setColSpan: (id, colSpan) => saveSections(get().sections.map((sec) => (sec.id === id ? { ...sec, colSpan } : sec))),
      setEditorSize: (field, value) => {
        const valid = value !== null && Number.isInteger(value) && value > 0 ? value : null;
        set({ [field]: valid } as Partial<PlaygroundState>);
        if (valid === null) removeStored(SIZE_KEYS[field]);
        else writeStored(SIZE_KEYS[field], valid);
      },
      resetToDefault: () => saveSections(DEFAULT_SECTIONS.map((sec) => ({ ...sec }))),
      setWeaponTestFloors: (floors) => {
        set({ weaponTestFloors: floors });
        writeStored(FLOORS_KEY, floors);
      },
      setWeaponTestVehicle: (vehicle) => {
        set({ weaponTestVehicle: vehicle });
        if (vehicle === null) removeStored(TEST_VEHICLE_KEY);
        else writeStored(TEST_VEHICLE_KEY, vehicle);
      },
      setInventorySize: (size) => setPanels(Object.fromEntries(Object.entries(size).filter(([, v]) => v !== undefined))),
      setRadarExpandedOpacity: (value) => setPanels({ radarExpandedOpacity: Math.min(1, Math.max(0, value)) }),
      togglePlayerList: (legacyUi, inventoryDetached, playerListDetached) => {
        const panels = get().morvaskHud.panels;
        const current = panels.playerListHideStage ?? (panels.playerListVisible ? 0 : 2);
        const stage = nextPlayerListStage(current, legacyUi, inventoryDetached, playerListDetached);
        setPanels({ playerListHideStage: stage, playerListVisible: stage !== 2 });
      },
      playgroundPanels: readPanels(readStored(PANELS_KEY)),
      playgroundOpen: false,
      hideAllUi: false,
      toggleHideAllUi: () => set({ hideAllUi: !get().hideAllUi }),
      dummyConfig: repairDummyConfig(readStored(DUMMY_KEY)),
      debugOverlays: readDebugOverlays(readStored(DEBUG_KEY)),
      spectatorCamSlots: [],
      spectatorCamSyncZoom: false,
      cinematicCamera: defaultCinematicCamera(),
      spectatorActiveCamSlot: 0,
      spectatorFollowTarget: null,
      selectedPlayerIndex: null,
      damageLog: [],
      damageLogVersion: 0,

      togglePanel: (id) => {
        const current = get().playgroundPanels;
        savePanelsRecord({ ...current, activePanel: current.activePanel === id ? null : id });
      },
      setPlaygroundPanels: (partial) => savePanelsRecord({ ...get().playgroundPanels, ...partial }),
      closePanel: () => savePanelsRecord({ ...get().playgroundPanels, activePanel: null }),
      setPanelPosition: ({ x, y }) => savePanelsRecord({ ...get().playgroundPanels, panelPosition: { x, y } }),
      toggleMorvaskHud: () => saveHud({ ...get().morvaskHud, visible: !get().morvaskHud.visible }),
      toggleChatOverlayVisible: () => setPanels({ chatOverlayVisible: !get().morvaskHud.panels.chatOverlayVisible }),
      toggleChatExpanded: () => setPanels({ chatExpanded: !get().morvaskHud.panels.chatExpanded }),
      toggleRadarExpanded: () => setPanels({ radarExpanded: !get().morvaskHud.panels.radarExpanded }),
      setRadarZoom: (zoom) => setPanels({ radarZoom: zoom }),
      setRadarExpandedZoom: (zoom) => setPanels({ radarExpandedZoom: zoom }),
      setDockedOpacity: (opacity) => {
        const value = Math.min(1, Math.max(DOCKED_OPACITY_MIN, Number.isFinite(opacity) ? opacity : 1));
        setPanels({ dockedOpacity: value });
        link.floatingPanelOpacity("inventory", value);
        link.floatingPanelOpacity("playerlist", value);
      },
      toggleDockSide: () => {
        const panels = get().morvaskHud.panels;
        const side: DockSide = panels.dockSide === "left" ? "right" : "left";
        setPanels({ dockSide: side });
        link.dockSideChanged({ side, colWidth: panels.inventoryWidth, radarWidth: panels.radarWidth, radarDocked: panels.radarVisible && !panels.radarExpanded });
      },
      setDescHeight: editorSize("descHeight"),
      setGfxLabelWidth: editorSize("gfxLabelWidth"),
      setGfxPreviewWidth: editorSize("gfxPreviewWidth"),
      setGfxPreviewHeight: editorSize("gfxPreviewHeight"),
      setHeight: (id, height) => saveSections(get().sections.map((sec) => (sec.id === id ? { ...sec, height } : sec))),
      setLabelWidth: (id, labelWidth) => saveSections(get().sections.map((sec) => (sec.id === id ? { ...sec, labelWidth } : sec))),
      setPlaygroundOpen: (open) => {
        set({ playgroundOpen: open });
        if (open && !get().playgroundPanels.activePanel) savePanelsRecord({ ...get().playgroundPanels, activePanel: "physics" });
      },
      setDummyConfig: (partial) => {
        const next = { ...get().dummyConfig, ...partial };
        set({ dummyConfig: next });
        const { patrolWaypoints: _p, flagWaypoints: _f, ...stored } = next;
        writeStored(DUMMY_KEY, stored);
      },
      setDebugOverlays: (partial) => {
        const next = { ...get().debugOverlays, ...partial };
        set({ debugOverlays: next });
        writeStored(DEBUG_KEY, next);
      },
      addCamSlot: (targetIndex, label, zoom = 1) => {
        let slots = get().spectatorCamSlots;
        if (slots.length >= MAX_CAM_SLOTS) return;
        if (slots.length === 0) slots = [{ id: 0, targetIndex: get().spectatorFollowTarget, zoom: 1, label: "Main" }];
        const id = Math.max(...slots.map((s) => s.id)) + 1;
        set({ spectatorCamSlots: [...slots, { id, targetIndex, zoom, label }].slice(0, MAX_CAM_SLOTS), spectatorActiveCamSlot: 0 });
      },
      setSpectatorFollowTarget: (index) => set({ spectatorFollowTarget: index }),
      removeCamSlot: (index) => {
        const slots = get().spectatorCamSlots.filter((_, i) => i !== index);
        const active = Math.min(get().spectatorActiveCamSlot, Math.max(0, slots.length - 1));
        set({ spectatorCamSlots: slots, spectatorActiveCamSlot: active });
        if (slots[active]) set({ spectatorFollowTarget: slots[active].targetIndex });
      },
      setActiveCamSlot: (index) => {
        const slot = get().spectatorCamSlots[index];
        if (slot) set({ spectatorActiveCamSlot: index, spectatorFollowTarget: slot.targetIndex });
      },
      setCamSlotTarget: (index, target) =>
        set({ spectatorCamSlots: get().spectatorCamSlots.map((slot, i) => (i === index ? { ...slot, targetIndex: target } : slot)) }),
      setCamSlotZoom: (index, zoom) =>
        set({
          spectatorCamSlots: get().spectatorCamSlots.map((slot, i) => (get().spectatorCamSyncZoom || i === index ? { ...slot, zoom } : slot)),
        }),
      toggleCamSyncZoom: () => set({ spectatorCamSyncZoom: !get().spectatorCamSyncZoom }),
      setCinematicCamera: (partial) => set({ cinematicCamera: { ...get().cinematicCamera, ...partial } }),
      setMorvaskHud: (patch) => {
        const hud = get().morvaskHud;
        saveHud({ ...hud, ...(patch.visible !== undefined ? { visible: patch.visible } : {}), panels: { ...hud.panels, ...patch.panels } });
      },
      toggleOrbit: () => set({ cinematicCamera: { ...get().cinematicCamera, orbitActive: !get().cinematicCamera.orbitActive } }),
      saveWaypointsForLvl: (lvl, waypoints) => void writeStored(LVL_KEYS.waypoints + lvl.toLowerCase(), waypoints),
      loadWaypointsForLvl: (lvl) => repairDummyConfig({ patrolWaypoints: readStored(LVL_KEYS.waypoints + lvl.toLowerCase()) }).patrolWaypoints,
      saveFlagWaypointsForLvl: (lvl, flagWaypoints) => void writeStored(LVL_KEYS.flagWaypoints + lvl.toLowerCase(), flagWaypoints),
      loadFlagWaypointsForLvl: (lvl) => {
        const stored = readStored(LVL_KEYS.flagWaypoints + lvl.toLowerCase());
        return isRecord(stored) ? { enemy: stored.enemy ?? null, player: stored.player ?? null } : { enemy: null, player: null };
      },
      saveRoleRoutesForLvl: (lvl, routes) => void writeStored(LVL_KEYS.roleRoutes + lvl.toLowerCase(), routes),
      loadRoleRoutesForLvl: (lvl) => repairDummyConfig({ roleRoutes: readStored(LVL_KEYS.roleRoutes + lvl.toLowerCase()) }).roleRoutes,
      movePlayerSelection: (step, count) => {
        if (count > 0) set({ selectedPlayerIndex: steppedSelection(get().selectedPlayerIndex, step, count) });
      },
      pushDamageLog: (entry) => get().pushDamageLogBatch([entry]),
      pushDamageLogBatch: (entries) =>
        set({ damageLog: [...get().damageLog, ...entries].slice(-DAMAGE_LOG_MAX), damageLogVersion: get().damageLogVersion + 1 }),
      clearDamageLog: () => set({ damageLog: [], damageLogVersion: get().damageLogVersion + 1 }),
    };
  });
}
