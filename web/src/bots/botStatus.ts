// What a bot reports about itself: the status record the worker sends every second, the
// inspection detail, and the status changes worth a line in the host's log.
import type { BotStatus } from "./botHost";

export type BotPhase = "idle" | "connecting" | "connected" | "logging_in" | "in_zone" | "spawned" | "dead";

export interface SeenPlayer {
  id: number;
  team: number;
  x: number;
  y: number;
  hp: number;
  seenAtMs: number;
}

export interface InventoryRow {
  id: number;
  qty: number;
  innate: boolean;
  band: number;
  name: string;
  cat: "white" | "yellow" | "blue" | "green";
  on: boolean;
  ammo?: number;
}

/** The part of a bot's state that status and inspection read. */
export interface BotReportState {
  alias: string;
  brain: string;
  persona: string | null;
  skill: string | null;
  phase: BotPhase;
  playerId: number;
  team: number;
  alive: boolean;
  ghost: boolean;
  vehicleTypeId: number;
  defaultVehicleId: number;
  zoneDefaultVehicleId: number;
  classConfirmed: boolean;
  x: number;
  y: number;
  hp: number;
  energy: number;
  cash: number;
  exp: number;
  bounty: number;
  armor: string[];
  inventory: InventoryRow[];
  setup: string | null;
  spawnCount: number;
  primary: { name: string; fireDelay: number; drain: number } | null;
  arsenal: { id: number; name: string }[];
  players: SeenPlayer[];
}

export interface InspectionDetail {
  alias: string;
  skill: string | null;
  persona: string | null;
  brain: string;
  team: number;
  alive: boolean;
  ghost: boolean;
  vehicleTypeId: number;
  defaultVehicleId: number;
  x: number;
  y: number;
  hp: number;
  energy: number;
  cash: number;
  exp: number;
  bounty: number;
  armor: string[];
  inventory: InventoryRow[];
  build: { setup: string | null; life: number; primary: BotReportState["primary"]; arsenal: { id: number; name: string }[] };
  enemies: { x: number; y: number; hp: number; d: number }[];
}

const ENEMY_MEMORY_MS = 3000;
const INSPECTED_ENEMIES = 5;

/** A bot that has not played yet: no player id, no team, nothing seen. */
export function unspawnedState(alias: string, brain: string, skill: string | null, persona: string | null = null): BotReportState {
  return {
    alias,
    brain,
    persona,
    skill,
    phase: "idle",
    playerId: 0,
    team: -1,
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
  };
}

export function statusOf(state: BotReportState): BotStatus {
  return {
    alias: state.alias,
    connected: state.playerId > 0,
    alive: state.alive,
    ghost: state.ghost,
    vehicleTypeId: state.vehicleTypeId,
    x: state.x,
    y: state.y,
    hp: state.hp,
    team: state.team,
    brain: state.brain,
    skill: state.skill,
    defaultVehicle: !state.ghost && !state.classConfirmed && state.vehicleTypeId > 0 && state.vehicleTypeId === state.zoneDefaultVehicleId,
  };
}

/** Players of another team, both teams known, seen within the last 3 s: the five nearest first. */
export function nearestEnemies(state: BotReportState, nowMs: number): InspectionDetail["enemies"] {
  if (state.team < 0) return [];
  return state.players
    .filter((p) => p.id !== state.playerId && p.team >= 0 && p.team !== state.team && nowMs - p.seenAtMs <= ENEMY_MEMORY_MS)
    .map((p) => ({ x: p.x, y: p.y, hp: p.hp, d: Math.hypot(p.x - state.x, p.y - state.y) }))
    .sort((a, b) => a.d - b.d)
    .slice(0, INSPECTED_ENEMIES);
}

export function inspectionOf(state: BotReportState, nowMs: number): InspectionDetail {
  return {
    alias: state.alias,
    skill: state.skill,
    persona: state.persona,
    brain: state.brain,
    team: state.team,
    alive: state.alive,
    ghost: state.ghost,
    vehicleTypeId: state.vehicleTypeId,
    defaultVehicleId: state.defaultVehicleId,
    x: state.x,
    y: state.y,
    hp: state.hp,
    energy: state.energy,
    cash: state.cash,
    exp: state.exp,
    bounty: state.bounty,
    armor: [...state.armor],
    inventory: [...state.inventory].sort((a, b) => a.band - b.band),
    build: { setup: state.setup, life: state.spawnCount, primary: state.primary, arsenal: [...state.arsenal] },
    enemies: nearestEnemies(state, nowMs),
  };
}

/** Remembers the last status per alias and says what changed; the first status of a bot says nothing. */
export function createStatusNarrator() {
  const last = new Map<string, BotStatus>();
  const warnedDefault = new Set<string>();
  return (status: BotStatus): { level: "info" | "warn"; text: string }[] => {
    const lines: { level: "info" | "warn"; text: string }[] = [];
    const previous = last.get(status.alias);
    last.set(status.alias, status);
    if (status.defaultVehicle && status.alive && !warnedDefault.has(status.alias)) {
      warnedDefault.add(status.alias);
      lines.push({ level: "warn", text: `${status.alias}: class "${status.skill ?? ""}" was not granted — running the zone's default vehicle` });
    }
    if (!previous) return lines;
    if (previous.alive !== status.alive) lines.push({ level: "info", text: `${status.alias}: ${status.alive ? "PLAYING" : "dead / waiting to respawn"}` });
    if (previous.vehicleTypeId !== status.vehicleTypeId) {
      lines.push({ level: "info", text: `${status.alias}: vehicle ${previous.vehicleTypeId} -> ${status.vehicleTypeId}${status.ghost ? " (GHOST)" : ""}` });
    }
    return lines;
  };
}
