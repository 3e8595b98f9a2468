// A bot's upkeep at each decision: energy-draining armour runs in combat and rests out of it
// until the energy is back, and a team player warps back to the biggest cluster of its allies
// when it has strayed far from it.
import { ItemType, StartMode, WarpMode, type Item } from "../formats/itm";
import { hasSelfArmour } from "../game/weaponSpecs";
import type { BodyState } from "./bodyState";
import type { BotClass } from "./botLoadout";
import { recentPlayers, type WorldModel, type WorldPlayer } from "./worldModel";

const GENERATOR_SWITCH_MS = 2000;
const COMBAT_ENEMY_PX = 1500;
const COMBAT_DAMAGE_MS = 4000;
const REST_BELOW = 0.4;
const RESUME_ABOVE = 0.9;
const REGROUP_EVERY_MS = 8000;
const REGROUP_MIN_TEAMPLAY = 0.35;
const CLUSTER_PX = 800;
const REGROUP_MIN_DISTANCE_PX = 2500;
const CLUSTER_MIN_SIZE = 2;
const HOME_CLEARANCE_PX = 1500;
const LIVE_SEEN_MS = 4000;

export interface UpkeepClock {
  generatorMs: number;
  regroupMs: number;
}

export const createUpkeepClock = (): UpkeepClock => ({ generatorMs: -Infinity, regroupMs: -Infinity });

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** A utility that drains energy while on: a negative recharge, not always on, with some armour. */
export const drainsEnergy = (item: Item | undefined): item is Item =>
  !!item && item.itemType === ItemType.Utility && num(item.rechargeRate) < 0 && num(item.startMode) !== StartMode.AlwaysOn && hasSelfArmour(item);

export interface GeneratorMoment {
  nowMs: number;
  /** An enemy within 1500 px or damage taken within the last 4000 ms. */
  inCombat: boolean;
  energy: number;
  maxEnergy: number;
  /** The utilities the bot holds (the server's view of the inventory). */
  held: ReadonlyMap<number, number>;
  active: readonly number[];
  items: ReadonlyMap<number, Item>;
}

/** Whether the bot is in combat: an enemy within 1500 px, or hit within the last 4000 ms. */
export function inCombat(nowMs: number, lastHitMs: number | null, enemyDistances: readonly number[]): boolean {
  return enemyDistances.some((d) => d <= COMBAT_ENEMY_PX) || (lastHitMs !== null && nowMs - lastHitMs <= COMBAT_DAMAGE_MS);
}

/**
 * Switches the energy-draining armour at most every 2000 ms: on in combat, off out of combat
 * below 40 % energy, on again above 90 %. Answers the new active list with its log line, or null.
 */
export function generatorUpkeep(clock: UpkeepClock, m: GeneratorMoment): { active: number[]; line: string } | null {
  if (m.nowMs - clock.generatorMs < GENERATOR_SWITCH_MS) return null;
  const drains = [...m.held].filter(([id, qty]) => qty > 0 && drainsEnergy(m.items.get(id))).map(([id]) => id);
  if (drains.length === 0) return null;
  const fraction = m.maxEnergy > 0 ? m.energy / m.maxEnergy : 1;
  const anyOn = drains.some((id) => m.active.includes(id));
  let on: boolean;
  let why: string;
  if (m.inCombat) [on, why] = [true, "in combat"];
  else if (anyOn && fraction < REST_BELOW) [on, why] = [false, `resting at ${Math.round(fraction * 100)}% energy`];
  else if (!anyOn && fraction > RESUME_ABOVE) [on, why] = [true, `energy back at ${Math.round(fraction * 100)}%`];
  else return null;
  const rest = m.active.filter((id) => !drains.includes(id));
  const active = on ? [...rest, ...drains] : rest;
  if (active.length === m.active.length && active.every((id) => m.active.includes(id))) return null;
  clock.generatorMs = m.nowMs;
  const names = drains.map((id) => String(m.items.get(id)?.name ?? id)).join(", ");
  return { active, line: `[gen] ${on ? "on" : "off"} (${why}): ${names}` };
}

export interface RegroupMoment {
  nowMs: number;
  selfId: number;
  team: number;
  x: number;
  y: number;
  home: { x: number; y: number } | null;
  /** The personality's teamplay; null for bots without a personality. */
  teamplay: number | null;
  /** A ghost, a bot leaving a no-fire zone, a flag carrier or one damaged within 4000 ms. */
  busy: boolean;
  held: ReadonlyMap<number, number>;
  vehicleItems: readonly number[];
  items: ReadonlyMap<number, Item>;
  players: Iterable<WorldPlayer>;
}

const isTeamWarp = (item: Item | undefined) =>
  !!item && item.itemType === ItemType.Warp && (num(item.warpMode) === WarpMode.WarpTeam || num(item.warpMode) === WarpMode.WarpAnyone);

/**
 * At most every 8000 ms: the warp to the ally with the most allies within 800 px (ties to the
 * nearest), when that ally is 2500 px or more away, its cluster counts at least 2 and it is not
 * within 1500 px of the bot's home spawn.
 */
export function regroupWarp(clock: UpkeepClock, m: RegroupMoment): { itemId: number; targetPlayerId: number } | null {
  if (m.nowMs - clock.regroupMs < REGROUP_EVERY_MS) return null;
  clock.regroupMs = m.nowMs;
  if ((m.teamplay !== null && m.teamplay < REGROUP_MIN_TEAMPLAY) || m.busy) return null;
  const owned = [...m.held].filter(([, qty]) => qty > 0).map(([id]) => id);
  const itemId = [...owned, ...m.vehicleItems].find((id) => isTeamWarp(m.items.get(id)));
  if (itemId === undefined) return null;
  const allies = [...m.players].filter((p) => p.id !== m.selfId && p.team === m.team && p.health > 0 && p.seenAtMs > 0 && m.nowMs - p.seenAtMs <= LIVE_SEEN_MS);
  let best: { ally: WorldPlayer; cluster: number; distance: number } | null = null;
  for (const ally of allies) {
    const cluster = allies.filter((o) => Math.hypot(o.x - ally.x, o.y - ally.y) <= CLUSTER_PX).length;
    const distance = Math.hypot(ally.x - m.x, ally.y - m.y);
    if (!best || cluster > best.cluster || (cluster === best.cluster && distance < best.distance)) best = { ally, cluster, distance };
  }
  if (!best || best.distance < REGROUP_MIN_DISTANCE_PX || best.cluster < CLUSTER_MIN_SIZE) return null;
  if (m.home && Math.hypot(best.ally.x - m.home.x, best.ally.y - m.home.y) <= HOME_CLEARANCE_PX) return null;
  return { itemId, targetPlayerId: best.ally.id };
}

/** The parts of a bot body its upkeep reads and changes. */
export interface UpkeepBody {
  state: Pick<BodyState, "playerId" | "team" | "x" | "y" | "energy" | "maxEnergy" | "inventoryHeld" | "ghost">;
  world: WorldModel;
  cls: BotClass;
  items: ReadonlyMap<number, Item>;
  vehicle: Record<string, unknown> | null;
  home: { x: number; y: number } | null;
  teamplay: number | null;
  lastHitMs: number | null;
  /** Leaving a no-fire zone or carrying a flag. */
  leavingOrCarrying: boolean;
  log(text: string): void;
}

/** Runs both upkeep rules for a bot body; answers the regroup warp to use, or null. */
export function bodyUpkeep(clock: UpkeepClock, nowMs: number, b: UpkeepBody): { itemId: number; targetPlayerId: number } | null {
  const s = b.state;
  const enemies = recentPlayers(b.world, s.playerId, nowMs, LIVE_SEEN_MS).filter((p) => p.team !== s.team && p.health > 0);
  const fighting = inCombat(nowMs, b.lastHitMs, enemies.map((p) => Math.hypot(p.x - s.x, p.y - s.y)));
  const switched = generatorUpkeep(clock, { nowMs, inCombat: fighting, energy: s.energy, maxEnergy: s.maxEnergy, held: s.inventoryHeld, active: b.cls.activeUtilities, items: b.items });
  if (switched) {
    b.cls.activeUtilities = switched.active;
    b.log(switched.line);
  }
  const hurt = b.lastHitMs !== null && nowMs - b.lastHitMs <= COMBAT_DAMAGE_MS;
  return regroupWarp(clock, {
    ...{ nowMs, selfId: s.playerId, team: s.team, x: s.x, y: s.y, home: b.home, teamplay: b.teamplay },
    busy: s.ghost || b.leavingOrCarrying || hurt,
    held: s.inventoryHeld,
    vehicleItems: ((b.vehicle?.inventoryItems as number[] | undefined) ?? []).filter((id) => id > 0),
    items: b.items,
    players: b.world.players.values(),
  });
}
