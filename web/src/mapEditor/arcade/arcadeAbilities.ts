// The arcade's weapon abilities, each unlocked by its upgrade: warp drive (W twice), gravity
// wells (G, uses per level), mines (R, at most the upgrade level at once), the laser (Q held),
// homing missiles (E) and the tractor beam (T held, pulls power-ups in). Durations are frames;
// the tuning is ours.
import type { UpgradeLevels, Vec } from "./arcadeRules";

const WARP_TAP_FRAMES = 15;
const WARP_DISTANCE = 150;
const WARP_COOLDOWN = 60;
const WARP_SAFE_FRAMES = 30;
const WELL_LIFE = 300;
const WELL_REACH = 200;
const WELL_PULL = 0.15;
const WELL_CORE = 20;
const WELL_DAMAGE_EVERY = 10;
const MINE_LIFE = 900;
const MINE_TRIGGER = 40;
const MINE_BLAST = 80;
const MINE_DAMAGE = 5;
export const LASER_LENGTH = 400;
const LASER_DAMAGE_EVERY = 6;
const MISSILE_COOLDOWN = 45;
const MISSILE_SPEED = 6;
const MISSILE_TURN_DEG = 5;
const MISSILE_LIFE = 180;
const MISSILE_DAMAGE = 3;
const TRACTOR_REACH = 250;
const TRACTOR_SPEED = 4;

export interface AbilityInput {
  /** W pressed this frame (two within 15 frames warp). */
  warpTap: boolean;
  gravityWell: boolean;
  mine: boolean;
  laser: boolean;
  missile: boolean;
  tractor: boolean;
}

export const NO_ABILITY_INPUT: AbilityInput = { warpTap: false, gravityWell: false, mine: false, laser: false, missile: false, tractor: false };

export interface Timed { position: Vec; life: number }
export interface Missile extends Timed { velocity: Vec }

export interface AbilityState {
  lastWarpTap: number;
  warpCooldown: number;
  wellsLeft: number;
  wells: Timed[];
  mines: Timed[];
  missiles: Missile[];
  missileCooldown: number;
  laserOn: boolean;
  tractorOn: boolean;
}

export const newAbilityState = (upgrades: UpgradeLevels): AbilityState => ({
  lastWarpTap: -Infinity, warpCooldown: 0, wellsLeft: upgrades.gravityWell, wells: [], mines: [], missiles: [], missileCooldown: 0,
  laserOn: false, tractorOn: false,
});

/** What the abilities act on: the ship, the targets they hurt and the power-ups the beam pulls. */
export interface AbilityWorld {
  frame: number;
  ship: { position: Vec; rotation: number };
  field: { width: number; height: number };
  targets: { position: Vec; size: number; velocity?: Vec }[];
  powerUps: { position: Vec }[];
  /** Deals damage to target i (its own rules decide what follows). */
  hurt(index: number, amount: number): void;
  /** Keeps the ship out of harm for some frames. */
  protect(frames: number): void;
}

const distance = (a: Vec, b: Vec) => Math.hypot(a.x - b.x, a.y - b.y);

/** Distance from a point to the segment from `a` to `b`. */
export function segmentDistance(p: Vec, a: Vec, b: Vec): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSq = dx * dx + dy * dy;
  const t = lengthSq === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** The laser's far end from the ship along its heading. */
export function laserEnd(ship: { position: Vec; rotation: number }): Vec {
  const a = (ship.rotation * Math.PI) / 180;
  return { x: ship.position.x + Math.cos(a) * LASER_LENGTH, y: ship.position.y + Math.sin(a) * LASER_LENGTH };
}

function nearestTarget(world: AbilityWorld, from: Vec): number {
  let best = -1;
  world.targets.forEach((t, i) => {
    if (best < 0 || distance(t.position, from) < distance(world.targets[best]!.position, from)) best = i;
  });
  return best;
}

/** One frame of every unlocked ability. */
export function stepAbilities(a: AbilityState, up: UpgradeLevels, input: AbilityInput, world: AbilityWorld): void {
  const ship = world.ship;
  a.warpCooldown = Math.max(0, a.warpCooldown - 1);
  a.missileCooldown = Math.max(0, a.missileCooldown - 1);

  if (up.warpDrive > 0 && input.warpTap) {
    if (world.frame - a.lastWarpTap <= WARP_TAP_FRAMES && a.warpCooldown === 0) {
      const heading = (ship.rotation * Math.PI) / 180;
      const { width, height } = world.field;
      ship.position.x = (((ship.position.x + Math.cos(heading) * WARP_DISTANCE) % width) + width) % width;
      ship.position.y = (((ship.position.y + Math.sin(heading) * WARP_DISTANCE) % height) + height) % height;
      a.warpCooldown = WARP_COOLDOWN;
      a.lastWarpTap = -Infinity;
      world.protect(WARP_SAFE_FRAMES);
    } else a.lastWarpTap = world.frame;
  }

  if (input.gravityWell && a.wellsLeft > 0) {
    a.wellsLeft -= 1;
    a.wells.push({ position: { ...ship.position }, life: WELL_LIFE });
  }
  for (const well of a.wells) {
    well.life -= 1;
    world.targets.forEach((t, i) => {
      const d = distance(t.position, well.position);
      if (d > WELL_REACH || !t.velocity) return;
      if (d > 0) {
        t.velocity.x += ((well.position.x - t.position.x) / d) * WELL_PULL;
        t.velocity.y += ((well.position.y - t.position.y) / d) * WELL_PULL;
      }
      if (d < WELL_CORE + t.size && well.life % WELL_DAMAGE_EVERY === 0) world.hurt(i, 1);
    });
  }
  a.wells = a.wells.filter((w) => w.life > 0);

  if (input.mine && a.mines.length < up.mineLayer) a.mines.push({ position: { ...ship.position }, life: MINE_LIFE });
  a.mines = a.mines.filter((mine) => {
    mine.life -= 1;
    const triggered = world.targets.some((t) => distance(t.position, mine.position) < MINE_TRIGGER + t.size);
    if (triggered) {
      world.targets.forEach((t, i) => {
        if (distance(t.position, mine.position) < MINE_BLAST + t.size) world.hurt(i, MINE_DAMAGE);
      });
    }
    return !triggered && mine.life > 0;
  });

  a.laserOn = up.laserBeam > 0 && input.laser;
  if (a.laserOn && world.frame % LASER_DAMAGE_EVERY === 0) {
    const end = laserEnd(ship);
    world.targets.forEach((t, i) => {
      if (segmentDistance(t.position, ship.position, end) < t.size) world.hurt(i, 1);
    });
  }

  if (up.homingMissiles > 0 && input.missile && a.missileCooldown === 0) {
    const heading = (ship.rotation * Math.PI) / 180;
    a.missiles.push({ position: { ...ship.position }, velocity: { x: Math.cos(heading) * MISSILE_SPEED, y: Math.sin(heading) * MISSILE_SPEED }, life: MISSILE_LIFE });
    a.missileCooldown = MISSILE_COOLDOWN;
  }
  a.missiles = a.missiles.filter((m) => {
    m.life -= 1;
    const target = nearestTarget(world, m.position);
    if (target >= 0) {
      const t = world.targets[target]!;
      const now = Math.atan2(m.velocity.y, m.velocity.x);
      const wanted = Math.atan2(t.position.y - m.position.y, t.position.x - m.position.x);
      const delta = Math.atan2(Math.sin(wanted - now), Math.cos(wanted - now));
      const limit = (MISSILE_TURN_DEG * Math.PI) / 180;
      const next = now + Math.max(-limit, Math.min(limit, delta));
      m.velocity = { x: Math.cos(next) * MISSILE_SPEED, y: Math.sin(next) * MISSILE_SPEED };
    }
    m.position.x += m.velocity.x;
    m.position.y += m.velocity.y;
    const hit = world.targets.findIndex((t) => distance(t.position, m.position) < t.size);
    if (hit >= 0) {
      world.hurt(hit, MISSILE_DAMAGE);
      return false;
    }
    return m.life > 0;
  });

  a.tractorOn = up.tractorBeam > 0 && input.tractor;
  if (a.tractorOn) {
    for (const p of world.powerUps) {
      const d = distance(p.position, ship.position);
      if (d > TRACTOR_REACH || d === 0) continue;
      const step = Math.min(d, TRACTOR_SPEED);
      p.position.x += ((ship.position.x - p.position.x) / d) * step;
      p.position.y += ((ship.position.y - p.position.y) / d) * step;
    }
  }
}
