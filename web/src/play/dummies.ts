// Every actor other than the local player: local bots, training dummies and remote players. The
// record holds what the frame loop and its read-outs use; later sections add their own fields.
import { createBody, type PhysicsBody } from "../game/physics";
import { createWeaponState, type WeaponState } from "../game/weapons";
import type { WeaponSlot } from "../game/world/localDrops";
import type { BotOrder } from "../game/botAi/orders";
import type { BotBrain } from "../game/botAi/botTypes";

export const MAX_DUMMIES = 100;

export type Side = "player" | "enemy";

export interface Dummy {
  name: string;
  bounty: number;
  team: Side;
  vehicleId: number;
  classId: number;
  skillName: string;
  isNetPlayer: boolean;
  netPlayerId: number;
  _netTeamId: number;
  body: PhysicsBody;
  orbitAngle: number;
  animFrame: number;
  animTimer: number;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  alive: boolean;
  weaponState: WeaponState;
  kills: number;
  deaths: number;
  cash: number;
  lastDamagedByIdx: number;
  lastDamagedTime: number;
  cloakDist: number;
  cloakBreakTimer: number;
  stealthDist: number;
  stealthBreakTimer: number;
  losVisible: boolean;
  _losLastSeen: number;
  /** Utility items in use (anti-warp and the like); absent = none. */
  utilities?: Record<string, unknown>[];
  /** A local bot (driven by its AI); other local dummies are training dummies. */
  isBot?: boolean;
  /** A bot's orders, highest priority first (strategy commands, its own retreats, objectives). */
  orderQueue: BotOrder[];
  /** A local bot's AI state (absent until its AI first runs). */
  brain?: BotBrain;
  /** What the server reports of a remote player. */
  netInfo?: { squad?: string; ping?: number; packetLoss?: number };
  /** Frame of the death animation while a replay plays it; absent = not dying. */
  deathAnimFrame?: number;
  /** A bot's weapons with their ammunition (dropped on death, refilled from the ground); absent = none. */
  weaponSlots?: WeaponSlot[];
  /** A repair shows on this actor until then (ms); absent = never repaired. */
  _repairGlowUntil?: number;
}

export function createDummy(name: string, x: number, y: number, team: Side = "enemy"): Dummy {
  return {
    name,
    bounty: 0,
    team,
    vehicleId: 0,
    classId: 0,
    skillName: "",
    isNetPlayer: false,
    netPlayerId: -1,
    _netTeamId: -1,
    body: createBody(x, y),
    orbitAngle: 0,
    animFrame: 0,
    animTimer: 0,
    hp: 100,
    maxHp: 100,
    energy: 0,
    maxEnergy: 0,
    alive: true,
    weaponState: createWeaponState(),
    kills: 0,
    deaths: 0,
    cash: 0,
    lastDamagedByIdx: -1,
    lastDamagedTime: 0,
    cloakDist: 0,
    cloakBreakTimer: 0,
    stealthDist: 0,
    stealthBreakTimer: 0,
    losVisible: true,
    _losLastSeen: -Infinity,
    orderQueue: [],
  };
}

export interface DummyList {
  list: Dummy[];
  byNetId: Map<number, number>;
}

export const createDummyList = (): DummyList => ({ list: [], byNetId: new Map() });

/** Adds a dummy unless the list is full; returns its index or -1. */
export function addDummy(d: DummyList, dummy: Dummy): number {
  if (d.list.length >= MAX_DUMMIES) return -1;
  d.list.push(dummy);
  if (dummy.isNetPlayer) d.byNetId.set(dummy.netPlayerId, d.list.length - 1);
  return d.list.length - 1;
}

export function removeDummyAt(d: DummyList, index: number): void {
  if (index < 0 || index >= d.list.length) return;
  d.list.splice(index, 1);
  d.byNetId.clear();
}

/** Index of a remote player; the map is rebuilt whenever a lookup misses. */
export function indexOfNetPlayer(d: DummyList, netId: number): number {
  const hit = d.byNetId.get(netId);
  if (hit !== undefined && d.list[hit]?.netPlayerId === netId) return hit;
  d.byNetId.clear();
  d.list.forEach((x, i) => x.isNetPlayer && d.byNetId.set(x.netPlayerId, i));
  return d.byNetId.get(netId) ?? -1;
}

/** The name, then the bounty in parentheses when it is above 0. */
export const dummyLabel = (d: Dummy) => (d.bounty > 0 ? `${d.name} (${d.bounty})` : d.name);
