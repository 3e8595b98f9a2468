// Decision time of the bot brains: 48 bots on a 256 x 256 tile zone with walls, each deciding
// once per round against the others as foes (the body asks every 100 ms per bot).
// Run: cd web && npx vitest bench --run bench/botBrains.bench.ts
import { bench, describe } from "vitest";
import { mulberry32 } from "../src/game/random";
import type { Brain, Observation, ObservedPlayer } from "../src/bots/brainSeam";
import { arbiterBrain } from "../src/bots/brain/arbiterBrain";
import { targetDirectedBrain } from "../src/bots/brain/targetDirected";
import { observation } from "../src/bots/brain/testing/observation";

const SIDE = 256;
const BOTS = 48;

function zone(): NonNullable<Observation["nav"]> {
  const grid = new Uint8Array(SIDE * SIDE);
  // Wall columns every 24 tiles with gaps, so most paths turn corners.
  for (let x = 12; x < SIDE; x += 24) for (let y = 0; y < SIDE; y++) if ((y + x) % 64 > 8) grid[y * SIDE + x] = 30;
  return { grid, width: SIDE, height: SIDE, shotGrid: grid, vision: new Uint8Array(grid.length) };
}

const nav = zone();
const random = mulberry32(9);
const positions = Array.from({ length: BOTS }, () => ({ x: 16 * (2 + Math.floor(random() * (SIDE - 4))) + 8, y: 16 * (2 + Math.floor(random() * (SIDE - 4))) + 8 }));
const free = (p: { x: number; y: number }) => nav.grid[Math.floor(p.y / 16) * SIDE + Math.floor(p.x / 16)] === 0;
positions.forEach((p) => !free(p) && (p.x += 16));
const players: ObservedPlayer[] = positions.map((p, i) => ({ id: i + 1, alias: `b${i}`, team: i % 2, vehicleTypeId: 1, ...p, vx: 0, vy: 0, direction: 0, health: 100, maxHealth: 100, seenAtMs: 0 }));

function run(brains: Brain[], rounds: number) {
  for (let r = 0; r < rounds; r++) {
    brains.forEach((brain, i) => {
      const me = players[i];
      brain.decide(
        observation({
          nowMs: 1000 + r * 100,
          self: { playerId: me.id, x: me.x, y: me.y },
          teamId: me.team,
          enemies: players.filter((p) => p.team !== me.team),
          allies: players.filter((p) => p.team === me.team && p !== me),
          nav,
        }),
      );
    });
  }
}

describe("bot brains, 48 bots on 256 x 256 tiles, 10 decisions each", () => {
  bench("target-directed (hunt)", () => {
    run(players.map(() => targetDirectedBrain("hunt", { targets: "hunt", engageRange: 900, useWarps: true }, mulberry32(1))), 10);
  }, { iterations: 3, time: 0 });
  bench("arbiter (chaos)", () => {
    run(players.map(() => arbiterBrain("arbiter", { personality: null, aimSkill: 0.7 }, mulberry32(1))), 10);
  }, { iterations: 3, time: 0 });
});
