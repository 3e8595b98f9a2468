// The arcade as a pure step: one call advances the game one 1/60 s frame; `advanceArcade` turns
// elapsed display time into whole frames so the game runs at the same pace at any display rate.
import type { RandomSource } from "../../game/random";
import {
  ARCADE_BOSS_TYPES, type ArcadeBossType, type Asteroid, type UpgradeInfo, type UpgradeLevels, type Vec,
  STAT_UPGRADES, WEAPON_UPGRADES, arcadeBossStats, arcadeLevelForScore, asteroidPieceSizes, makeAsteroid,
  noUpgrades, parseArcadeCommand, pickUpgrades,
} from "./arcadeRules";
import { NO_ABILITY_INPUT, newAbilityState, stepAbilities, type AbilityInput, type AbilityState } from "./arcadeAbilities";
import {
  POWER_UPS, POWER_UP_EFFECT_FRAMES, POWER_UP_RADIUS, bossAttack, dropPowerUp, fireCooldownFactor, shotAngles, speedFactor,
  type ActivePowerUps, type BossBullet, type FieldPowerUp,
} from "./arcadePowerUps";

export const ARCADE_FRAME_MS = 1000 / 60;
/** Frames after a level-up before its boss or upgrade choice (1500 ms). */
const LEVEL_UP_DELAY = 90;
const BOSS_BONUS_DELAY = 90;
const BOSS_RUSH_REWARD_DELAY = 30;
const POWER_UP_LIFETIME = 600;
const MAX_LIVES = 5;
const MAX_SHIELDS = 3;

// Flight tuning (ours): per-frame acceleration, friction and speed limits.
const THRUST = 0.15;
const FRICTION = 0.99;
const MAX_SPEED = 6;
const TURN_DEG = 4;
const BULLET_SPEED = 9;
const BULLET_LIFE = 70;
const FIRE_COOLDOWN = 12;
const SHIP_RADIUS = 12;

export interface ArcadeInput {
  thrust: boolean;
  brake: boolean;
  left: boolean;
  right: boolean;
  fire: boolean;
  /** Any click or key press this frame: hands the ship from the autopilot to the user. */
  takeControl: boolean;
  /** The weapon abilities' keys; none when absent. */
  abilities?: AbilityInput;
}

export const NO_INPUT: ArcadeInput = { thrust: false, brake: false, left: false, right: false, fire: false, takeControl: false };

export interface Ship { position: Vec; velocity: Vec; rotation: number; rotationVelocity: number }
export interface Bullet { position: Vec; velocity: Vec; life: number }
export interface Boss {
  type: ArcadeBossType;
  name: string;
  level: number;
  position: Vec;
  health: number;
  maxHealth: number;
  size: number;
  attackCooldown: number;
  spawnCooldown: number;
  invincible: number;
}

export type ArcadePhase = "playing" | "upgradeChoice" | "bossBonus" | "bossRushSelect" | "bossRushComplete" | "gameOver";
export type PendingEvent = { kind: "levelUp"; frames: number } | { kind: "bossReward"; frames: number };

export interface ArcadeState {
  field: { width: number; height: number };
  frame: number;
  phase: ArcadePhase;
  ship: Ship;
  lives: number;
  shields: number;
  invulnerable: number;
  fireCooldown: number;
  upgrades: UpgradeLevels;
  score: number;
  level: number;
  asteroids: Asteroid[];
  bullets: Bullet[];
  bosses: Boss[];
  nextId: number;
  pending: PendingEvent | null;
  upgradeOffer: { stat: UpgradeInfo[]; weapon: UpgradeInfo[] };
  bossRush: { active: boolean; defeated: ArcadeBossType[] };
  autopilot: boolean;
  banner: string | null;
  shotsFired: number;
  hits: number;
  asteroidsDestroyed: number;
  powerUpDrops: number;
  powerUps: FieldPowerUp[];
  activePowerUps: ActivePowerUps;
  bossBullets: BossBullet[];
  abilities: AbilityState;
}

export function newArcadeState(field: { width: number; height: number }, random: RandomSource): ArcadeState {
  const state: ArcadeState = {
    field, frame: 0, phase: "playing",
    ship: { position: { x: field.width / 2, y: field.height / 2 }, velocity: { x: 0, y: 0 }, rotation: -90, rotationVelocity: 0 },
    lives: MAX_LIVES, shields: 0, invulnerable: 0, fireCooldown: 0, upgrades: noUpgrades(),
    score: 0, level: 1, asteroids: [], bullets: [], bosses: [], nextId: 1, pending: null,
    upgradeOffer: { stat: [], weapon: [] }, bossRush: { active: false, defeated: [] },
    autopilot: true, banner: null, shotsFired: 0, hits: 0, asteroidsDestroyed: 0, powerUpDrops: 0,
    powerUps: [], activePowerUps: {}, bossBullets: [], abilities: newAbilityState(noUpgrades()),
  };
  for (let i = 0; i < 5; i++) spawnAsteroid(state, random);
  return state;
}

/** An asteroid just outside a random edge, moving inwards. */
export function spawnAsteroid(state: ArcadeState, random: RandomSource): void {
  const size = 20 + random() * 40;
  const edge = Math.floor(random() * 4);
  const across = 0.3 + random() * 0.7;
  const along = (random() * 2 - 1) * 0.75;
  const scale = 1 + 0.1 * (state.level - 1);
  const { width, height } = state.field;
  const t = random();
  const [position, velocity] =
    edge === 0 ? [{ x: t * width, y: -size }, { x: along, y: across }]
    : edge === 1 ? [{ x: width + size, y: t * height }, { x: -across, y: along }]
    : edge === 2 ? [{ x: t * width, y: height + size }, { x: along, y: -across }]
    : [{ x: -size, y: t * height }, { x: across, y: along }];
  state.asteroids.push(makeAsteroid(state.nextId++, position, { x: velocity.x * scale, y: velocity.y * scale }, size, random));
}

export function spawnBoss(state: ArcadeState, type: ArcadeBossType, bossLevel: number): void {
  const { health, size } = arcadeBossStats(type, bossLevel);
  const names: Record<ArcadeBossType, string[]> = {
    eye: ["EYE"], serpent: ["SERPENT"], split: ["MITOSIS"], shield: ["GUARDIAN"], beam: ["SOLAR"], twin: ["FURY", "AEGIS"],
  };
  names[type].forEach((name, i) => {
    state.bosses.push({
      type, name, level: bossLevel, health, maxHealth: health, size,
      position: { x: state.field.width * (i + 1) / (names[type].length + 1), y: -size },
      attackCooldown: 90, spawnCooldown: 300, invincible: 60,
    });
  });
}

/** Applies a typed command; returns false when the text is no command. */
export function applyArcadeCommand(state: ArcadeState, text: string, random: RandomSource): boolean {
  const command = parseArcadeCommand(text);
  switch (command.kind) {
    case "cheatList":
      state.banner = "CHEAT CODES";
      return true;
    case "bossRush":
      Object.assign(state.upgrades, {
        warpDrive: 1, gravityWell: 2, mineLayer: 2, laserBeam: 1, homingMissiles: 1, tractorBeam: 1, shieldCapacity: 2,
      });
      state.shields = 3;
      state.abilities.wellsLeft = state.upgrades.gravityWell;
      state.asteroids = [];
      state.bosses = [];
      state.pending = null;
      state.bossRush = { active: true, defeated: [] };
      state.phase = "bossRushSelect";
      state.banner = "BOSS RUSH";
      return true;
    case "unlock":
      Object.assign(state.upgrades, {
        warpDrive: 1, gravityWell: 3, mineLayer: 3, laserBeam: 1, homingMissiles: 1, tractorBeam: 1, shieldCapacity: 2,
      });
      state.shields = 3;
      state.abilities.wellsLeft = state.upgrades.gravityWell;
      return true;
    case "bossJump":
      state.score = 10000;
      state.level = 5;
      state.pending = null;
      spawnBoss(state, ARCADE_BOSS_TYPES[Math.floor(random() * ARCADE_BOSS_TYPES.length)], 1);
      return true;
    case "summon":
      spawnBoss(state, command.boss, Math.max(1, Math.floor(state.level / 5)));
      return true;
    case "unknown":
      return false;
  }
}

/** Boss rush: fights the chosen opponent next. */
export function chooseBossRushOpponent(state: ArcadeState, type: ArcadeBossType): void {
  if (state.phase !== "bossRushSelect") return;
  spawnBoss(state, type, 1);
  state.abilities.wellsLeft = state.upgrades.gravityWell;
  state.phase = "playing";
}

/** Takes the chosen upgrades of a level-up choice (one) or a boss bonus (one stat and one weapon). */
export function takeUpgrades(state: ArcadeState, chosen: UpgradeInfo[]): void {
  for (const info of chosen) {
    state.upgrades[info.type] = Math.min(info.maxLevel, state.upgrades[info.type] + 1);
    if (info.type === "shield") state.shields = Math.min(MAX_SHIELDS + state.upgrades.shieldCapacity, state.shields + 1);
    if (info.type === "extraLife") state.lives += 1;
  }
  state.upgradeOffer = { stat: [], weapon: [] };
  state.abilities.wellsLeft = state.upgrades.gravityWell;
  state.phase = "playing";
}

function wrap(value: number, limit: number, margin: number): number {
  if (value < -margin) return limit + margin;
  if (value > limit + margin) return -margin;
  return value;
}

function distance(a: Vec, b: Vec): number {
  return Math.hypot(a.x - b.x, a.y - b.y);
}

/** The autopilot turns towards the nearest target and fires when roughly aligned. */
function autopilotInput(state: ArcadeState): ArcadeInput {
  const targets: Vec[] = [...state.bosses.map((b) => b.position), ...state.asteroids.map((a) => a.position)];
  if (targets.length === 0) return NO_INPUT;
  const ship = state.ship;
  const nearest = targets.reduce((best, t) => (distance(t, ship.position) < distance(best, ship.position) ? t : best));
  const wanted = (Math.atan2(nearest.y - ship.position.y, nearest.x - ship.position.x) * 180) / Math.PI;
  const delta = ((wanted - ship.rotation + 540) % 360) - 180;
  return { ...NO_INPUT, left: delta < -TURN_DEG, right: delta > TURN_DEG, fire: Math.abs(delta) < 15 };
}

function hitShip(state: ArcadeState): void {
  if (state.shields > 0) {
    state.shields -= 1;
    state.invulnerable = 60;
    return;
  }
  state.lives -= 1;
  state.invulnerable = 120;
  if (state.lives <= 0) state.phase = "gameOver";
}

function destroyAsteroid(state: ArcadeState, asteroid: Asteroid, random: RandomSource): void {
  state.score += Math.round(asteroid.maxHealth * 10);
  state.asteroidsDestroyed += 1;
  for (const size of asteroidPieceSizes(asteroid.size, random)) {
    const angle = random() * Math.PI * 2;
    const speed = 0.5 + random();
    const velocity = { x: asteroid.velocity.x + Math.cos(angle) * speed, y: asteroid.velocity.y + Math.sin(angle) * speed };
    state.asteroids.push(makeAsteroid(state.nextId++, { ...asteroid.position }, velocity, size, random));
  }
  if (random() < 0.15) {
    state.powerUpDrops += 1;
    state.powerUps.push(dropPowerUp(asteroid.position, random));
  }
}

function bossKilled(state: ArcadeState, boss: Boss): void {
  state.score += 1000 * boss.level;
  if (state.bosses.length > 0) return;
  if (state.bossRush.active && !state.bossRush.defeated.includes(boss.type)) state.bossRush.defeated.push(boss.type);
  state.pending = { kind: "bossReward", frames: state.bossRush.active ? BOSS_RUSH_REWARD_DELAY : BOSS_BONUS_DELAY };
}

function runPending(state: ArcadeState, random: RandomSource): void {
  const pending = state.pending;
  if (!pending) return;
  pending.frames -= 1;
  if (pending.frames > 0) return;
  state.pending = null;
  if (pending.kind === "levelUp") {
    if (state.level % 5 === 0) {
      spawnBoss(state, ARCADE_BOSS_TYPES[Math.floor(random() * ARCADE_BOSS_TYPES.length)], state.level / 5);
    } else {
      state.upgradeOffer = { stat: pickUpgrades([...STAT_UPGRADES, ...WEAPON_UPGRADES], state.upgrades, 3, random), weapon: [] };
      // With every upgrade at its maximum there is nothing to choose: play goes on.
      if (state.upgradeOffer.stat.length > 0) {
        state.phase = "upgradeChoice";
        state.banner = "Select an upgrade to continue";
      }
    }
  } else if (state.bossRush.active) {
    state.lives = Math.min(MAX_LIVES, state.lives + 1);
    state.shields = Math.min(MAX_SHIELDS, state.shields + 1);
    const allDone = ARCADE_BOSS_TYPES.every((type) => state.bossRush.defeated.includes(type));
    state.phase = allDone ? "bossRushComplete" : "bossRushSelect";
    state.banner = allDone ? "BOSS RUSH COMPLETE!" : "Select Your Opponent";
  } else {
    state.upgradeOffer = {
      stat: pickUpgrades(STAT_UPGRADES, state.upgrades, 3, random),
      weapon: pickUpgrades(WEAPON_UPGRADES, state.upgrades, 3, random),
    };
    if (state.upgradeOffer.stat.length + state.upgradeOffer.weapon.length > 0) {
      state.phase = "bossBonus";
      state.banner = "Choose one stat AND one weapon upgrade";
    }
  }
}

/** Field power-ups age and are picked up by touching them; active effects run down. */
function updatePowerUps(state: ArcadeState): void {
  for (const type of Object.keys(state.activePowerUps) as (keyof ActivePowerUps)[]) {
    const left = (state.activePowerUps[type] ?? 0) - 1;
    if (left > 0) state.activePowerUps[type] = left;
    else delete state.activePowerUps[type];
  }
  const kept: FieldPowerUp[] = [];
  for (const p of state.powerUps) {
    p.life -= 1;
    if (distance(p.position, state.ship.position) < POWER_UP_RADIUS + SHIP_RADIUS) {
      if (p.type === "shield") state.shields = Math.min(MAX_SHIELDS + state.upgrades.shieldCapacity, state.shields + 1);
      else state.activePowerUps[p.type] = POWER_UP_EFFECT_FRAMES;
      state.banner = POWER_UPS[p.type].label;
      continue;
    }
    if (p.life > 0) kept.push(p);
  }
  state.powerUps = kept;
}

/** The weapon abilities against the asteroids and bosses of this frame. */
function useAbilities(state: ArcadeState, input: AbilityInput, random: RandomSource): void {
  const asteroids = state.asteroids.filter((a) => a.health > 0);
  const bosses = state.bosses;
  stepAbilities(state.abilities, state.upgrades, input, {
    frame: state.frame,
    ship: state.ship,
    field: state.field,
    targets: [...asteroids, ...bosses],
    powerUps: state.powerUps,
    hurt(index, amount) {
      const asteroid = asteroids[index];
      if (asteroid) {
        if (asteroid.health <= 0) return;
        asteroid.health -= amount;
        if (asteroid.health <= 0) destroyAsteroid(state, asteroid, random);
        return;
      }
      const boss = bosses[index - asteroids.length];
      if (boss && boss.invincible === 0) boss.health -= amount;
    },
    protect(frames) {
      state.invulnerable = Math.max(state.invulnerable, frames);
    },
  });
}

/** One 1/60 s frame. Outside "playing" the field stands still. */
export function stepArcade(state: ArcadeState, userInput: ArcadeInput, random: RandomSource): void {
  if (userInput.takeControl) state.autopilot = false;
  if (state.phase !== "playing") return;
  state.frame += 1;
  const input = state.autopilot ? autopilotInput(state) : userInput;
  const up = state.upgrades;
  const ship = state.ship;
  const turn = TURN_DEG * (1 + 0.1 * up.turnSpeed);
  if (input.left) ship.rotation -= turn;
  if (input.right) ship.rotation += turn;
  const heading = (ship.rotation * Math.PI) / 180;
  if (input.thrust) {
    const accel = THRUST * (1 + 0.1 * up.thrust);
    ship.velocity.x += Math.cos(heading) * accel;
    ship.velocity.y += Math.sin(heading) * accel;
  }
  const friction = input.brake ? 0.95 : FRICTION;
  ship.velocity.x *= friction;
  ship.velocity.y *= friction;
  const maxSpeed = MAX_SPEED * (1 + 0.08 * up.maxSpeed) * speedFactor(state.activePowerUps);
  const speed = Math.hypot(ship.velocity.x, ship.velocity.y);
  if (speed > maxSpeed) {
    ship.velocity.x *= maxSpeed / speed;
    ship.velocity.y *= maxSpeed / speed;
  }
  ship.position.x = wrap(ship.position.x + ship.velocity.x, state.field.width, 0);
  ship.position.y = wrap(ship.position.y + ship.velocity.y, state.field.height, 0);

  state.fireCooldown = Math.max(0, state.fireCooldown - 1);
  if (input.fire && state.fireCooldown === 0) {
    const bulletSpeed = BULLET_SPEED * (1 + 0.1 * up.projSpeed);
    for (const offset of shotAngles(state.activePowerUps)) {
      const a = heading + (offset * Math.PI) / 180;
      state.bullets.push({ position: { ...ship.position }, life: BULLET_LIFE, velocity: { x: Math.cos(a) * bulletSpeed, y: Math.sin(a) * bulletSpeed } });
      state.shotsFired += 1;
    }
    state.fireCooldown = Math.max(1, Math.round((FIRE_COOLDOWN * fireCooldownFactor(state.activePowerUps)) / (1 + 0.12 * up.fireRate)));
  }

  for (const bullet of state.bullets) {
    bullet.position.x += bullet.velocity.x;
    bullet.position.y += bullet.velocity.y;
    bullet.life -= 1;
  }
  for (const asteroid of state.asteroids) {
    asteroid.position.x = wrap(asteroid.position.x + asteroid.velocity.x, state.field.width, asteroid.size);
    asteroid.position.y = wrap(asteroid.position.y + asteroid.velocity.y, state.field.height, asteroid.size);
    asteroid.rotation += asteroid.rotationSpeed;
  }
  for (const boss of state.bosses) {
    boss.invincible = Math.max(0, boss.invincible - 1);
    if (boss.attackCooldown > 0) boss.attackCooldown -= 1;
    else {
      boss.attackCooldown = 90;
      state.bossBullets.push(...bossAttack(boss.type, boss.name, boss.position, ship.position, state.frame));
    }
    const dx = ship.position.x - boss.position.x;
    const dy = ship.position.y - boss.position.y;
    const length = Math.hypot(dx, dy) || 1;
    boss.position.x += (dx / length) * 0.8;
    boss.position.y += (dy / length) * 0.8;
  }

  useAbilities(state, input.abilities ?? NO_ABILITY_INPUT, random);

  const damage = 1 + up.damage;
  for (const bullet of state.bullets) {
    if (bullet.life <= 0) continue;
    const asteroid = state.asteroids.find((a) => a.health > 0 && distance(a.position, bullet.position) < a.size);
    if (asteroid) {
      bullet.life = 0;
      state.hits += 1;
      asteroid.health -= damage;
      if (asteroid.health <= 0) destroyAsteroid(state, asteroid, random);
      continue;
    }
    const boss = state.bosses.find((b) => b.health > 0 && distance(b.position, bullet.position) < b.size);
    if (boss) {
      bullet.life = 0;
      state.hits += 1;
      if (boss.invincible === 0) boss.health -= damage;
    }
  }
  state.bullets = state.bullets.filter((b) => b.life > 0);
  state.asteroids = state.asteroids.filter((a) => a.health > 0);
  const killed = state.bosses.filter((b) => b.health <= 0);
  state.bosses = state.bosses.filter((b) => b.health > 0);
  for (const boss of killed) bossKilled(state, boss);

  updatePowerUps(state);
  for (const b of state.bossBullets) {
    b.position.x += b.velocity.x;
    b.position.y += b.velocity.y;
    b.life -= 1;
  }
  const shot = state.bossBullets.find((b) => b.life > 0 && distance(b.position, ship.position) < SHIP_RADIUS);
  if (shot) shot.life = 0;
  state.bossBullets = state.bossBullets.filter((b) => b.life > 0);
  const touching = !!shot || [...state.asteroids, ...state.bosses].some(
    (body) => distance(body.position, ship.position) < body.size * 0.8 + SHIP_RADIUS,
  );
  if (touching && state.invulnerable === 0) {
    hitShip(state);
    if (state.lives <= 0) return;
  } else {
    state.invulnerable = Math.max(0, state.invulnerable - 1);
  }

  const level = arcadeLevelForScore(state.score);
  if (level > state.level && !state.bossRush.active) {
    state.level = level;
    state.banner = `LEVEL ${level}`;
    // Gravity wells are uses per level.
    state.abilities.wellsLeft = state.upgrades.gravityWell;
    state.pending = { kind: "levelUp", frames: LEVEL_UP_DELAY };
  }
  runPending(state, random);

  if (state.bosses.length === 0 && !state.bossRush.active && state.asteroids.length < 8 + 2 * state.level && random() < 0.02) {
    spawnAsteroid(state, random);
  }
}

/**
 * Runs as many whole frames as the elapsed display time holds and carries the remainder, so the
 * game keeps its pace at any display rate. A long stall runs at most `maxFrames`.
 */
export function advanceArcade(
  state: ArcadeState, carriedMs: number, elapsedMs: number, input: ArcadeInput, random: RandomSource, maxFrames = 6,
): number {
  let budget = carriedMs + elapsedMs;
  let frames = 0;
  while (budget >= ARCADE_FRAME_MS && frames < maxFrames) {
    stepArcade(state, input, random);
    budget -= ARCADE_FRAME_MS;
    frames += 1;
  }
  return frames === maxFrames ? Math.min(budget, ARCADE_FRAME_MS) : budget;
}
