// Playground settings that the game client's panels share: the open panel, the training
// dummies' configuration, the debug overlays, the spectator cameras and the selection.
// Each persisted part has its own local-storage key and is repaired when read.
import { createStore } from "zustand/vanilla";
import { isRecord, readStored, writeStored } from "./persisted";

export const PANELS_KEY = "itm_playground_panels";
export const DUMMY_KEY = "itm_weapon_test_dummy";
export const DEBUG_KEY = "itm_playground_debug";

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

export interface CamSlot {
  id: number;
  targetIndex: number | null;
  zoom: number;
  label: string;
}

export interface PlaygroundState {
  playgroundPanels: PlaygroundPanels;
  playgroundOpen: boolean;
  dummyConfig: DummyConfig;
  debugOverlays: Record<string, unknown>;
  spectatorCamSlots: CamSlot[];
  spectatorActiveCamSlot: number;
  spectatorFollowTarget: number | null;
  selectedPlayerIndex: number | null;
  damageLog: unknown[];
  damageLogVersion: number;
}

export interface PlaygroundActions {
  togglePanel(id: string): void;
  setPlaygroundOpen(open: boolean): void;
  setDummyConfig(partial: Partial<DummyConfig>): void;
  setDebugOverlays(partial: Record<string, unknown>): void;
  addCamSlot(targetIndex: number | null, label: string, zoom?: number): void;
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
};

function readDebugOverlays(stored: unknown): Record<string, unknown> {
  const merged = { ...DEBUG_OVERLAY_DEFAULTS, ...(isRecord(stored) ? stored : {}) };
  if (merged.nameplateEnergyBarOpacity === 0.35) merged.nameplateEnergyBarOpacity = 0.9;
  return merged;
}

const MAX_CAM_SLOTS = 6;

export function createPlaygroundStore() {
  return createStore<PlaygroundState & PlaygroundActions>()((set, get) => ({
    playgroundPanels: readPanels(readStored(PANELS_KEY)),
    playgroundOpen: false,
    dummyConfig: repairDummyConfig(readStored(DUMMY_KEY)),
    debugOverlays: readDebugOverlays(readStored(DEBUG_KEY)),
    spectatorCamSlots: [],
    spectatorActiveCamSlot: 0,
    spectatorFollowTarget: null,
    selectedPlayerIndex: null,
    damageLog: [],
    damageLogVersion: 0,

    togglePanel: (id) => {
      const current = get().playgroundPanels;
      const next = { ...current, activePanel: current.activePanel === id ? null : id };
      set({ playgroundPanels: next });
      writeStored(PANELS_KEY, next);
    },
    setPlaygroundOpen: (open) => {
      set({ playgroundOpen: open });
      if (open && !get().playgroundPanels.activePanel) {
        const next = { ...get().playgroundPanels, activePanel: "physics" };
        set({ playgroundPanels: next });
        writeStored(PANELS_KEY, next);
      }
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
    movePlayerSelection: (step, count) => {
      if (count === 0) return;
      const current = get().selectedPlayerIndex;
      const next = current === null ? (step > 0 ? 0 : count - 1) : Math.min(count - 1, Math.max(0, current + step));
      set({ selectedPlayerIndex: next });
    },
    pushDamageLog: (entry) => get().pushDamageLogBatch([entry]),
    pushDamageLogBatch: (entries) =>
      set({ damageLog: [...get().damageLog, ...entries].slice(-DAMAGE_LOG_MAX), damageLogVersion: get().damageLogVersion + 1 }),
    clearDamageLog: () => set({ damageLog: [], damageLogVersion: get().damageLogVersion + 1 }),
  }));
}
