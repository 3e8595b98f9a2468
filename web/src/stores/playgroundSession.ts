// The playground store's session part: the loaded tool-panel level, warp and move requests,
// selections, placement modes, weapon-test counters and the combat summary. None of it is
// saved; the HUD layout operations beside it persist through the store's own HUD writer.
import type { LvlLevel } from "../formats/lvl";
import type { LioEntry } from "../formats/lio";
import type { ZpkSprite } from "../formats/zpk";

/** A level loaded through the "Map" tool panel. */
export interface PlaygroundLvl {
  filePath: string;
  fileName: string;
  levelData: LvlLevel;
  floorSprites: Map<number, ZpkSprite>;
  objectSprites: Map<number, ZpkSprite>;
  spawnX: number;
  spawnY: number;
  /** Built in the background after the load; any drawable image source. */
  minimapCanvas: CanvasImageSource | null;
  lioEntries: LioEntry[] | null;
}

export interface MapPoint {
  x: number;
  y: number;
}

export interface MoveRequest extends MapPoint {
  /** Shift-click: appended as a waypoint instead of replacing the order. */
  queue?: boolean;
}

export interface ScreenRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type PlacementTeam = "enemy" | "player";
export type PlacementMode = "waypointPlacementMode" | "flagWaypointPlacementMode" | "roleRoutePlacementMode";

export interface CombatSummary {
  dps: number;
  shotsToKill: number;
  timeToKillMs: number;
  shotCount: number;
  totalHpDamage: number;
  totalEnergyDamage: number;
  perTypeTotals: number[];
  clipNumber: number;
  clipDamage: number;
  clipShots: number;
  screenX: number;
  screenY: number;
  visible: boolean;
  firstHitMs: number;
  lastHitMs: number;
}

export function emptyCombatSummary(): CombatSummary {
  return {
    dps: 0,
    shotsToKill: 0,
    timeToKillMs: 0,
    shotCount: 0,
    totalHpDamage: 0,
    totalEnergyDamage: 0,
    perTypeTotals: [0, 0, 0, 0, 0, 0],
    clipNumber: 0,
    clipDamage: 0,
    clipShots: 0,
    screenX: 0,
    screenY: 0,
    visible: false,
    firstHitMs: 0,
    lastHitMs: 0,
  };
}

export interface PlaygroundSessionState {
  playgroundLvl: PlaygroundLvl | null;
  playgroundLvlLoading: boolean;
  playgroundLvlProgress: string;
  playgroundWarpTo: MapPoint | null;
  playgroundMoveTo: MoveRequest | null;
  legacyChatInputRect: ScreenRect | null;
  spritePaletteOpen: boolean;
  v2SpellExtensions: unknown | null;
  selectedNetPlayerId: number | null;
  selectedInventoryIndex: number | null;
  spectatorFollowId: number | null;
  waypointPlacementMode: boolean;
  flagWaypointPlacementMode: boolean;
  roleRoutePlacementMode: boolean;
  waypointPlacementTeam: PlacementTeam;
  flagWaypointPlacementTeam: PlacementTeam;
  roleRoutePlacementTeam: PlacementTeam;
  roleRoutePlacementRole: string;
  roleRoutePlacementType: string;
  dummyResetCounter: number;
  dummySpawnCounter: number;
  combatSummary: CombatSummary;
}

export interface PlaygroundSessionActions {
  setPlaygroundLvl(lvl: PlaygroundLvl | null): void;
  updatePlaygroundMinimap(canvas: CanvasImageSource | null): void;
  setPlaygroundLvlLoading(loading: boolean, progress?: string): void;
  setPlaygroundWarpTo(point: MapPoint | null): void;
  setPlaygroundMoveTo(request: MoveRequest | null): void;
  setLegacyChatInputRect(rect: ScreenRect | null): void;
  setSpritePaletteOpen(open: boolean): void;
  setV2SpellExtensions(extensions: unknown | null): void;
  setSelectedPlayerIndex(index: number | null, netPlayerId?: number | null): void;
  moveInventorySelection(step: number, count: number): void;
  /** Follows a body: its index now and, online, the player id that keeps it across roster changes. */
  setSpectatorFollow(index: number | null, netPlayerId: number | null): void;
  /** Re-finds the followed player's index after the body list changed (none when it left). */
  syncSpectatorFollowIndex(indexOfNetId: (netPlayerId: number) => number | null): void;
  setPlacementMode(mode: PlacementMode, on: boolean): void;
  setWaypointPlacementMode(on: boolean): void;
  setFlagWaypointPlacementMode(on: boolean): void;
  setRoleRoutePlacementMode(on: boolean): void;
  setWaypointPlacementTeam(team: PlacementTeam): void;
  setFlagWaypointPlacementTeam(team: PlacementTeam): void;
  setRoleRoutePlacementTeam(team: PlacementTeam): void;
  setRoleRoutePlacementRole(role: string): void;
  setRoleRoutePlacementType(type: string): void;
  resetDummies(): void;
  spawnDummy(): void;
  updateCombatSummary(partial: Partial<CombatSummary>): void;
  clearCombatSummary(): void;
}

const PLACEMENT_MODES: PlacementMode[] = ["waypointPlacementMode", "flagWaypointPlacementMode", "roleRoutePlacementMode"];

/** The selection index after a step: none selected starts at the first (down) or last (up) entry. */
export function steppedSelection(current: number | null, step: number, count: number): number | null {
  if (count <= 0) return null;
  if (current === null) return step > 0 ? 0 : count - 1;
  return Math.min(count - 1, Math.max(0, current + step));
}

const sameRect = (a: ScreenRect | null, b: ScreenRect | null) =>
  a === b || (a !== null && b !== null && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height);

type Get = () => PlaygroundSessionState & { spectatorFollowTarget: number | null; selectedPlayerIndex: number | null };
type Set = (partial: Partial<PlaygroundSessionState> & { spectatorFollowTarget?: number | null; selectedPlayerIndex?: number | null; damageLog?: unknown[]; damageLogVersion?: number }) => void;

export function playgroundSessionSlice(set: Set, get: Get, damageLogVersion: () => number): PlaygroundSessionState & PlaygroundSessionActions {
  const setMode = (mode: PlacementMode, on: boolean) => {
    if (!on) return set({ [mode]: false });
    set(Object.fromEntries(PLACEMENT_MODES.map((m) => [m, m === mode])) as Partial<PlaygroundSessionState>);
  };
  return {
    playgroundLvl: null,
    playgroundLvlLoading: false,
    playgroundLvlProgress: "",
    playgroundWarpTo: null,
    playgroundMoveTo: null,
    legacyChatInputRect: null,
    spritePaletteOpen: false,
    v2SpellExtensions: null,
    selectedNetPlayerId: null,
    selectedInventoryIndex: null,
    spectatorFollowId: null,
    waypointPlacementMode: false,
    flagWaypointPlacementMode: false,
    roleRoutePlacementMode: false,
    waypointPlacementTeam: "enemy",
    flagWaypointPlacementTeam: "enemy",
    roleRoutePlacementTeam: "enemy",
    roleRoutePlacementRole: "base_runner",
    roleRoutePlacementType: "walk",
    dummyResetCounter: 0,
    dummySpawnCounter: 0,
    combatSummary: emptyCombatSummary(),

    setPlaygroundLvl: (lvl) => set({ playgroundLvl: lvl }),
    updatePlaygroundMinimap: (canvas) => {
      const lvl = get().playgroundLvl;
      if (lvl) set({ playgroundLvl: { ...lvl, minimapCanvas: canvas } });
    },
    setPlaygroundLvlLoading: (loading, progress = "") => set({ playgroundLvlLoading: loading, playgroundLvlProgress: progress }),
    setPlaygroundWarpTo: (point) => set({ playgroundWarpTo: point }),
    setPlaygroundMoveTo: (request) => set({ playgroundMoveTo: request }),
    setLegacyChatInputRect: (rect) => {
      if (!sameRect(get().legacyChatInputRect, rect)) set({ legacyChatInputRect: rect });
    },
    setSpritePaletteOpen: (open) => set({ spritePaletteOpen: open }),
    setV2SpellExtensions: (extensions) => set({ v2SpellExtensions: extensions }),
    setSelectedPlayerIndex: (index, netPlayerId = null) => set({ selectedPlayerIndex: index, selectedNetPlayerId: netPlayerId }),
    moveInventorySelection: (step, count) => {
      if (count > 0) set({ selectedInventoryIndex: steppedSelection(get().selectedInventoryIndex, step, count) });
    },
    setSpectatorFollow: (index, netPlayerId) => set({ spectatorFollowTarget: index, spectatorFollowId: netPlayerId }),
    syncSpectatorFollowIndex: (indexOfNetId) => {
      const id = get().spectatorFollowId;
      if (id === null) return;
      const index = indexOfNetId(id);
      if (index === null) set({ spectatorFollowTarget: null, spectatorFollowId: null });
      else if (index !== get().spectatorFollowTarget) set({ spectatorFollowTarget: index });
    },
    setPlacementMode: setMode,
    setWaypointPlacementMode: (on) => setMode("waypointPlacementMode", on),
    setFlagWaypointPlacementMode: (on) => setMode("flagWaypointPlacementMode", on),
    setRoleRoutePlacementMode: (on) => setMode("roleRoutePlacementMode", on),
    setWaypointPlacementTeam: (team) => set({ waypointPlacementTeam: team }),
    setFlagWaypointPlacementTeam: (team) => set({ flagWaypointPlacementTeam: team }),
    setRoleRoutePlacementTeam: (team) => set({ roleRoutePlacementTeam: team }),
    setRoleRoutePlacementRole: (role) => set({ roleRoutePlacementRole: role }),
    setRoleRoutePlacementType: (type) => set({ roleRoutePlacementType: type }),
    resetDummies: () =>
      set({
        dummyResetCounter: get().dummyResetCounter + 1,
        damageLog: [],
        damageLogVersion: damageLogVersion() + 1,
        combatSummary: emptyCombatSummary(),
      }),
    spawnDummy: () => set({ dummySpawnCounter: get().dummySpawnCounter + 1 }),
    updateCombatSummary: (partial) => set({ combatSummary: { ...get().combatSummary, ...partial } }),
    clearCombatSummary: () => set({ combatSummary: emptyCombatSummary() }),
  };
}
