// A seeded offline fight of four AI bots on a small walled level, run frame by frame on fake time.
// The Vitest suite and the browser suite both run it and compare the per-frame hashes, so the bot AI
// must give the same numbers in Node and in Chromium.
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel, type SimLevel } from "../game/terrain";
import { botAiOf } from "../play/botSections";
import { setCombatItems } from "../play/combatSection";
import { createGameHandle } from "../play/gameHandle";
import { createGameWorld, setLevel, stepGame, type GameWorld } from "../play/gameWorld";

export const FIGHT_SEED = 20261218;
export const FIGHT_FRAME_MS = 16;
export const FIGHT_FRAMES = Math.round(60000 / FIGHT_FRAME_MS);
/** Every this many frames the running hash is kept, to find where two runs part. */
export const FIGHT_SAMPLE_EVERY = 250;

const WEAPON = { id: 5, itemType: 6, name: "Bot Rifle", muzzleVelocity: 4000, aliveTime: 90, fireDelay: 40, ammoCapacity: 6, reloadDelayNormal: 120, damageKineticInner: 45 };
const VEHICLE = { id: 1, name: "Bot Tank", hitpoints: 400, energyMax: 0, rollThrust: 60, rollFriction: 15, rollTopSpeed: 2400, rollRotate: 1500, backwardThrust: 40, physicalRadius: 10, triggerRadius: 14 };

export function fightLevel(): SimLevel {
  const width = 70, height = 50;
  const level = emptyLevel(width, height);
  const set = (x: number, y: number, v: number) => (level.physics[y * width + x] = v);
  for (let x = 0; x < width; x++) {
    set(x, 0, 30);
    set(x, height - 1, 30);
  }
  for (let y = 0; y < height; y++) {
    set(0, y, 30);
    set(width - 1, y, 30);
  }
  for (let y = 18; y < 32; y++) set(35, y, 1);
  for (let x = 20; x < 28; x++) set(x, 12, 1);
  for (let x = 44; x < 52; x++) set(x, 37, 1);
  return level;
}

export interface FightRun { world: GameWorld; frame: number; hash: number; samples: number[]; shots: number; deaths: number }

/** FNV-1a over the 32-bit halves of each number's float64 bits. */
function mix(hash: number, values: readonly number[]): number {
  const f = new Float64Array(1);
  const u = new Uint32Array(f.buffer);
  let h = hash;
  for (const v of values) {
    f[0] = v;
    for (const word of [u[0], u[1]]) {
      h ^= word;
      h = Math.imul(h, 16777619) >>> 0;
    }
  }
  return h;
}

export function startFight(): FightRun {
  let clock = 0;
  const w = createGameWorld(() => clock, mulberry32(FIGHT_SEED, 1));
  w.projectiles.clock = () => 0;
  w.config.playgroundMode = true;
  w.config.spectator = true;
  setLevel(w, fightLevel(), VEHICLE);
  w.player.spawnX = 560;
  w.player.spawnY = 400;
  w.defs.set(WEAPON.id, projectileDef(WEAPON));
  setCombatItems(w, [WEAPON]);
  const h = createGameHandle(w);
  const ai = botAiOf(w);
  ai.random = mulberry32(FIGHT_SEED, 2);
  ai.clock = () => clock;
  ai.log = () => {};
  void (clock = 0);
  h.setDummyAI({ aiBehavior: "chase", aiFireEnabled: true, aiAggressiveness: 60, respawnDelayMs: 3000, loadout: [{ weaponId: WEAPON.id, minRange: 0, maxRange: 9999, priority: 1 }] });
  for (const team of ["player", "enemy", "player", "enemy"] as const) h.spawnBot(team);
  return { world: w, frame: 0, hash: 2166136261, samples: [], shots: 0, deaths: 0 };
}

/** One 16 ms frame; folds the bots' state into the running hash. */
export function stepFight(run: FightRun): void {
  const w = run.world;
  run.frame++;
  stepGame(w, FIGHT_FRAME_MS, FIGHT_FRAME_MS, run.frame * FIGHT_FRAME_MS);
  const values: number[] = [];
  for (const d of w.dummies.list) {
    values.push(d.body.x, d.body.y, d.body.vx, d.body.vy, d.body.direction, d.hp, d.alive ? 1 : 0, d.orderQueue.length);
    if (!d.alive && d.brain?.deadSince === w.nowMs) run.deaths++;
  }
  values.push(w.projectiles.projectiles.length);
  run.hash = mix(run.hash, values);
  if (run.frame % FIGHT_SAMPLE_EVERY === 0) run.samples.push(run.hash);
  run.shots = botAiOf(w).shots;
}

export function runFight(frames = FIGHT_FRAMES): FightRun {
  const run = startFight();
  for (let i = 0; i < frames; i++) stepFight(run);
  return run;
}
