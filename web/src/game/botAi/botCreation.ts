// A new bot: its name from the bot name list (no repeats until the list runs out), its side, its
// brain's starting character (aim skill and bias, caution, strafe side, dodge timer) and its spawn point.
import { dcos, dsin } from "../detTrig";
import type { RandomSource } from "../random";
import type { BotBrain, BotSide } from "./botTypes";

export const BOT_NAMES = [
  "Maverick", "Viper", "Ghost", "Reaper", "Phoenix", "Havoc", "Rogue", "Storm", "Blaze", "Shadow", "Titan", "Cobra", "Frost", "Ace",
  "Hawk", "Wolf", "Nomad", "Razor", "Jinx", "Echo", "Fury", "Chaos", "Apex", "Drift", "Nyx", "Bolt", "Cinder", "Shade", "Riot", "Pulse",
  "Onyx", "Wraith", "Dagger", "Fang", "Haze", "Pyro", "Skull", "Talon", "Venom", "Warden", "Spectre", "Cipher", "Nova", "Orbit", "Sable",
  "Crux", "Bane", "Hex", "Surge", "Zinc", "Flux", "Grim", "Jolt", "Kite", "Lash", "Mars", "Pike", "Quake", "Rush", "Scar", "Thorn", "Vale",
  "Wasp", "Zeal", "Snipe", "Sentry", "Raven", "Lynx", "Mantis", "Flint", "Ember", "Drake", "Spartan", "Puma", "Hornet", "Gryphon", "Jackal",
  "Phantom", "Tempest", "Ronin", "Raptor", "Vulcan", "Banshee", "Catalyst", "Arsenal", "Warlord", "Sentinel", "Oracle", "Mirage", "Hydra",
  "Stalker", "Saboteur", "Enigma", "Vandal", "Marauder", "Outlaw", "Viking", "Corsair", "Raider", "Gladiator",
] as const;

/** Names already handed out; the list starts over once every name is taken. */
export interface NamePool { taken: Set<string> }
export const createNamePool = (): NamePool => ({ taken: new Set() });

export function drawBotName(pool: NamePool, random: RandomSource): string {
  if (pool.taken.size >= BOT_NAMES.length) pool.taken.clear();
  const free = BOT_NAMES.filter((n) => !pool.taken.has(n));
  const name = free[Math.floor(random() * free.length)];
  pool.taken.add(name);
  return name;
}

/** The side with fewer bots; ties go to "enemy". */
export function sideWithFewer(bots: readonly { team: BotSide; isBot?: boolean; isNetPlayer: boolean }[]): BotSide {
  let player = 0, enemy = 0;
  for (const b of bots) if (b.isBot && !b.isNetPlayer) b.team === "player" ? player++ : enemy++;
  return player < enemy ? "player" : "enemy";
}

export function cautionOf(aggressiveness: number, random: RandomSource): number {
  return Math.max(0.2, Math.min(1, 1 - aggressiveness / 120 + (random() - 0.3) * 0.3));
}

/** The spawn of bot number `index` without a warp field: 200 px from the map spawn at -π/2 + index × 0.6. */
export function ringSpawn(spawnX: number, spawnY: number, index: number): { x: number; y: number } {
  const a = -Math.PI / 2 + index * 0.6;
  return { x: spawnX + dcos(a) * 200, y: spawnY + dsin(a) * 200 };
}

export function createBotBrain(random: RandomSource, aggressiveness: number, now: number, home: { x: number; y: number }, medic: boolean): BotBrain {
  const aimSkill = 0.3 + random() * 0.55;
  const aimBias = -0.03 + random() * 0.06;
  const cautionLevel = cautionOf(aggressiveness, random);
  const strafe = random() < 0.5 ? -1 : 1;
  const dodge = 2000 + random() * 3000;
  return {
    aimSkill, aimBias, cautionLevel, role: medic ? "medic" : "assault",
    combatStrafeDir: strafe, combatStrafeDirTarget: strafe, combatStrafeTimer: 0, combatDodgeTimer: dodge, combatDodgeRad: 0, combatDodgeDur: 0,
    homeX: home.x, homeY: home.y,
    _cachedThrustDx: 0, _cachedThrustDy: 0, _cachedThrustPower: 0, _cachedDist: Infinity, _cachedAimRad: 0,
    _lastLosCheck: -Infinity, _losNearestDist: Infinity, _losTargetX: 0, _losTargetY: 0, seen: [],
    _lastUtilityEval: -Infinity, _currentIntent: null, _spawnTime: now, _lastHealScan: -Infinity, _healModeTarget: -2,
    target: -2, pathCache: null,
    weapon: { slot: 0, clips: [], cycle: "idle", cycleUntil: 0, lastShotAt: -Infinity, lastSlotChange: -Infinity, targetKey: "" },
    recoilUntil: 0, deadSince: -1, alertState: "none", alertTimer: 0,
    patrolNodeId: -1, patrolHistory: [], patrolState: "traveling", patrolPauseUntil: 0, patrolScanAngle: 0, wasInsidePortal: false,
  };
}
