// The state a bot body keeps besides its world model: phase, identity in the arena, the request
// to play and class purchase, health, energy and inventory, and the timers of its rules.
import type { BotConfig } from "./botConfig";
import { unspawnedState, type BotPhase, type BotReportState } from "./botStatus";

export interface BodyState extends BotReportState {
  phase: BotPhase;
  teamName: string;
  baseVehicleId: number;
  vehicleId: number;
  spectating: boolean;
  confirmed: boolean;
  confirmedAtMs: number;
  enteredArenaAtMs: number;
  unspecAttempts: number;
  lastUnspecMs: number;
  classSentAtMs: number;
  classSends: number;
  maxHealth: number;
  maxEnergy: number;
  inventoryHeld: Map<number, number>;
  kills: number;
  deaths: number;
  suppressUntilMs: number;
  deadSinceMs: number;
  lastDeadUpdateMs: number;
  lastSpectatorUpdateMs: number;
  lastSelfWarpMs: number;
  holdUntilMs: number;
  loadoutBought: boolean;
  lod: number;
  lodAtMs: number;
  tick: number;
  loginRetries: number;
  antiWarpUntilMs: number;
  lastRoundMs: number;
  seriesDoneMs: number;
}

export function createBodyState(config: BotConfig, brainName: string): BodyState {
  return {
    ...unspawnedState(config.alias, brainName, config.skill, config.persona),
    teamName: "",
    baseVehicleId: 0,
    vehicleId: 0,
    spectating: false,
    confirmed: false,
    confirmedAtMs: 0,
    enteredArenaAtMs: 0,
    unspecAttempts: 0,
    lastUnspecMs: -Infinity,
    classSentAtMs: -1,
    classSends: 0,
    maxHealth: 0,
    maxEnergy: 0,
    inventoryHeld: new Map(),
    kills: 0,
    deaths: 0,
    suppressUntilMs: 0,
    deadSinceMs: 0,
    lastDeadUpdateMs: -Infinity,
    lastSpectatorUpdateMs: -Infinity,
    lastSelfWarpMs: -Infinity,
    holdUntilMs: 0,
    loadoutBought: false,
    lod: 1,
    lodAtMs: -Infinity,
    tick: 0,
    loginRetries: 0,
    antiWarpUntilMs: 0,
    lastRoundMs: -Infinity,
    seriesDoneMs: -Infinity,
  };
}
