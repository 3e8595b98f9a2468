// The state a bot body keeps besides its world model: phase, identity in the arena, the request
// to play and class purchase, health, energy and inventory, and the timers of its rules.
import type { BotConfig } from "./botConfig";
import type { BotPhase, BotReportState } from "./botStatus";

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
    alias: config.alias,
    brain: brainName,
    persona: config.persona,
    skill: config.skill,
    phase: "idle",
    playerId: 0,
    team: -1,
    teamName: "",
    alive: false,
    ghost: false,
    vehicleTypeId: 0,
    defaultVehicleId: 0,
    zoneDefaultVehicleId: 0,
    classConfirmed: false,
    x: 0,
    y: 0,
    hp: 0,
    energy: 0,
    cash: 0,
    exp: 0,
    bounty: 0,
    armor: [],
    inventory: [],
    setup: null,
    spawnCount: 0,
    primary: null,
    arsenal: [],
    players: [],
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
