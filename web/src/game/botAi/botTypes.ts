// The records the bot AI works on: its settings (the test settings record's bot fields), the actors it
// sees (local bots, training dummies, remote players) and each bot's brain state.
import type { PhysicsBody } from "../physicsBody";
import type { VehicleParams } from "../physics";
import type { BotOrder } from "./orders";
import type { Intent } from "./utility";
import type { PatrolState } from "./patrol";
import type { GrenadeState, PeekState } from "./tacticalCycles";
import { defaultPurchaseConfig, type BotPurchaseConfig } from "./purchase";

export type BotSide = "player" | "enemy";
export type Behaviour = "stationary" | "chase" | "strafe" | "patrol";
export type SwitchMode = "manual" | "range" | "cycle" | "tactical";

export interface LoadoutSlot { weaponId: number; minRange: number; maxRange: number; priority: number }
export interface PatrolPoint { id: number; x: number; y: number; next: number | null }

export interface BotSettings {
  aiBehavior: string;
  aiCombatStyle: string;
  aiAggressiveness: number;
  aiFireEnabled: boolean;
  weaponSwitchMode: string;
  loadout: LoadoutSlot[];
  bannedWeaponIds: number[];
  respawnDelayMs: number;
  defaultRole: string;
  patrolWaypoints: { enemy: PatrolPoint[]; player: PatrolPoint[] };
  dbgDisableBotAI: boolean;
  dbgDisableBotPathfinding: boolean;
  dbgDisableBotLOS: boolean;
  dbgDisableTurrets: boolean;
  dbgDisableLIO: boolean;
  dbgDisableSeparation: boolean;
  purchase: BotPurchaseConfig;
}

export const defaultBotSettings = (): BotSettings => ({
  aiBehavior: "stationary", aiCombatStyle: "aggressive", aiAggressiveness: 50, aiFireEnabled: false, weaponSwitchMode: "manual",
  loadout: [], bannedWeaponIds: [], respawnDelayMs: 10000, defaultRole: "assault", patrolWaypoints: { enemy: [], player: [] },
  dbgDisableBotAI: false, dbgDisableBotPathfinding: false, dbgDisableBotLOS: false, dbgDisableTurrets: false, dbgDisableLIO: false,
  dbgDisableSeparation: false, purchase: defaultPurchaseConfig(),
});

/** What the AI reads and moves of a dummy. */
export interface BotActor {
  name: string;
  team: BotSide;
  alive: boolean;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  body: PhysicsBody;
  isNetPlayer: boolean;
  isBot?: boolean;
  orderQueue: BotOrder[];
  lastDamagedByIdx: number;
  lastDamagedTime: number;
  vehicleId: number;
  orbitAngle: number;
  brain?: BotBrain;
}

/** The bot's vehicle as the AI uses it. */
export interface BotVehicle {
  params: VehicleParams;
  /** Vision distance in tiles (256 when unset). */
  losDistance: number;
  /** Vision cone in degrees; only 0 < cone < 360 restricts. */
  losAngle: number;
  losXRay: boolean;
  physicalRadius: number;
}

export interface PathCache { path: { x: number; y: number }[]; idx: number; recomputeAt: number; goalX: number; goalY: number }

export type FireCycle = "idle" | "prefiring" | "firing" | "reloading";

export interface BotWeaponState {
  slot: number;
  clips: number[];
  cycle: FireCycle;
  cycleUntil: number;
  lastShotAt: number;
  lastSlotChange: number;
  targetKey: string;
}

export interface BotBrain {
  aimSkill: number;
  aimBias: number;
  cautionLevel: number;
  role: string;
  combatStrafeDir: number;
  combatStrafeDirTarget: number;
  combatStrafeTimer: number;
  combatDodgeTimer: number;
  combatDodgeRad: number;
  combatDodgeDur: number;
  homeX: number;
  homeY: number;
  _cachedThrustDx: number;
  _cachedThrustDy: number;
  _cachedThrustPower: number;
  _cachedDist: number;
  _cachedAimRad: number;
  _lastLosCheck: number;
  _losNearestDist: number;
  _losTargetX: number;
  _losTargetY: number;
  /** Targets seen at the last scan (-1 = the local player, else dummy indices). */
  seen: number[];
  _lastUtilityEval: number;
  _currentIntent: Intent | null;
  _spawnTime: number;
  _lastHealScan: number;
  _healModeTarget: number;
  /** Current target: -1 the local player, -2 none, else a dummy index. */
  target: number;
  pathCache: PathCache | null;
  weapon: BotWeaponState;
  recoilUntil: number;
  deadSince: number;
  alertState: "none" | "alert";
  alertTimer: number;
  patrolNodeId: number;
  patrolHistory: number[];
  patrolState: "traveling" | "scanning" | "engaging" | "following";
  patrolPauseUntil: number;
  patrolScanAngle: number;
  wasInsidePortal: boolean;
  /** The patrol round's state (absent until the bot first patrols). */
  patrol?: PatrolState;
  /** The peek cycle while it holds angles from cover (absent otherwise). */
  peek?: PeekState | null;
  grenade?: GrenadeState;
  /** The patrol corner that last had its grenade chance. */
  grenadeCornerId?: number;
}
