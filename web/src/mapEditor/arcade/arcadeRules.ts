// The arcade's fixed rules: score levels, boss sizes, asteroid records and the upgrade catalogue.
import type { RandomSource } from "../../game/random";

export const ARCADE_LEVEL_THRESHOLDS = [0, 1000, 3000, 6000, 10000, 15000, 21000, 28000, 36000, 45000];

/** The level (1-10) reached with this score. */
export function arcadeLevelForScore(score: number): number {
  let level = 1;
  ARCADE_LEVEL_THRESHOLDS.forEach((threshold, i) => {
    if (score >= threshold) level = i + 1;
  });
  return level;
}

export type ArcadeBossType = "eye" | "serpent" | "split" | "shield" | "beam" | "twin";
export const ARCADE_BOSS_TYPES: ArcadeBossType[] = ["eye", "serpent", "split", "shield", "beam", "twin"];

/** Health and size of a boss; a twin's health is that of each of the pair. */
export function arcadeBossStats(type: ArcadeBossType, bossLevel: number): { health: number; size: number } {
  const share = type === "twin" ? 0.6 : type === "split" ? 0.8 : 1;
  return { health: 50 * bossLevel * share, size: 60 + 8 * (bossLevel - 1) };
}

export interface Vec { x: number; y: number }

export interface Asteroid {
  id: number;
  position: Vec;
  velocity: Vec;
  size: number;
  rotation: number;
  rotationSpeed: number;
  health: number;
  maxHealth: number;
  outline: Vec[];
}

export function makeAsteroid(id: number, position: Vec, velocity: Vec, size: number, random: RandomSource): Asteroid {
  const vertexCount = 8 + Math.floor(random() * 4);
  const outline: Vec[] = [];
  for (let i = 0; i < vertexCount; i++) {
    const angle = (i / vertexCount) * Math.PI * 2;
    const radius = size * (0.7 + random() * 0.3);
    outline.push({ x: Math.cos(angle) * radius, y: Math.sin(angle) * radius });
  }
  const maxHealth = Math.ceil(size / 15);
  return {
    id, position, velocity, size, outline, maxHealth, health: maxHealth,
    rotation: random() * 360, rotationSpeed: (random() - 0.5) * 4,
  };
}

/** Sizes of the pieces a destroyed asteroid breaks into: none at 25 or less, else 2 or 3 of 0.4-0.6 × size. */
export function asteroidPieceSizes(size: number, random: RandomSource): number[] {
  if (size <= 25) return [];
  const count = 2 + Math.floor(random() * 2);
  return Array.from({ length: count }, () => size * (0.4 + random() * 0.2));
}

export type StatUpgrade =
  | "thrust" | "maxSpeed" | "fireRate" | "damage" | "projSpeed" | "turnSpeed" | "shield" | "shieldCapacity" | "extraLife";
export type WeaponUpgrade = "warpDrive" | "gravityWell" | "mineLayer" | "laserBeam" | "homingMissiles" | "tractorBeam";
export type UpgradeType = StatUpgrade | WeaponUpgrade;

export interface UpgradeInfo { type: UpgradeType; name: string; description: string; maxLevel: number }

export const STAT_UPGRADES: UpgradeInfo[] = [
  { type: "thrust", name: "Thruster Power", description: "+10% acceleration", maxLevel: 5 },
  { type: "maxSpeed", name: "Engine Boost", description: "+8% top speed", maxLevel: 5 },
  { type: "fireRate", name: "Rapid Fire", description: "+12% fire rate", maxLevel: 5 },
  { type: "damage", name: "Heavy Rounds", description: "+1 projectile damage", maxLevel: 3 },
  { type: "projSpeed", name: "Velocity Rounds", description: "+10% projectile speed", maxLevel: 5 },
  { type: "turnSpeed", name: "Maneuvering Jets", description: "+10% turn speed", maxLevel: 5 },
  { type: "shield", name: "Shield Charge", description: "Gain a shield charge", maxLevel: 10 },
  { type: "shieldCapacity", name: "Shield Capacity", description: "+1 max shield stack", maxLevel: 4 },
  { type: "extraLife", name: "Hull Repair", description: "+1 extra life", maxLevel: 3 },
];

export const WEAPON_UPGRADES: UpgradeInfo[] = [
  { type: "warpDrive", name: "Warp Drive", description: "Double-tap W to warp", maxLevel: 1 },
  { type: "gravityWell", name: "Gravity Well", description: "+1 use per round (G)", maxLevel: 3 },
  { type: "mineLayer", name: "Mine Layer", description: "+1 max active mine (R)", maxLevel: 3 },
  { type: "laserBeam", name: "Laser Beam", description: "Hold Q for laser", maxLevel: 1 },
  { type: "homingMissiles", name: "Homing Missiles", description: "Press E to fire", maxLevel: 1 },
  { type: "tractorBeam", name: "Tractor Beam", description: "Hold T to pull", maxLevel: 1 },
];

export type UpgradeLevels = Record<UpgradeType, number>;

export function noUpgrades(): UpgradeLevels {
  const levels = {} as UpgradeLevels;
  for (const info of [...STAT_UPGRADES, ...WEAPON_UPGRADES]) levels[info.type] = 0;
  return levels;
}

/** Up to `count` distinct upgrades of the catalogue that are not at their maximum, drawn at random. */
export function pickUpgrades(
  catalogue: UpgradeInfo[], levels: UpgradeLevels, count: number, random: RandomSource,
): UpgradeInfo[] {
  const open = catalogue.filter((info) => levels[info.type] < info.maxLevel);
  const picked: UpgradeInfo[] = [];
  while (picked.length < count && open.length > 0) picked.push(open.splice(Math.floor(random() * open.length), 1)[0]);
  return picked;
}

export type ArcadeCommand =
  | { kind: "cheatList" }
  | { kind: "bossRush" }
  | { kind: "unlock" }
  | { kind: "bossJump" }
  | { kind: "summon"; boss: ArcadeBossType }
  | { kind: "unknown" };

const SUMMON_WORDS: Record<string, ArcadeBossType> = {
  EYE: "eye", SERPENT: "serpent", SHIELD: "shield", BEAM: "beam", SPLIT: "split", TWIN: "twin",
};

/** Reads a typed command, upper-cased and trimmed. */
export function parseArcadeCommand(text: string): ArcadeCommand {
  const word = text.trim().toUpperCase();
  if (word === "CHEATMENU" || word === "CHEATS" || word === "HELP") return { kind: "cheatList" };
  if (word === "BOSSRUSH" || word === "RUSH") return { kind: "bossRush" };
  if (word === "UNLOCK") return { kind: "unlock" };
  if (word === "BOSS") return { kind: "bossJump" };
  if (word in SUMMON_WORDS) return { kind: "summon", boss: SUMMON_WORDS[word] };
  return { kind: "unknown" };
}
