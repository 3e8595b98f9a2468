// Bot AI frame cost: 20 offline bots (two sides of 10, chasing and firing) on a walled 128 x 128 tile
// level, one 16 ms frame of the bot section at a time. Run by hand: node bench/bot_ai_bench.mjs [frames].
// The goal is a frame under the section's 8 ms brain budget. The modules are bundled first (as the
// page gets them), so the numbers match the browser's code.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(join(webRoot, "package.json"));
const { build } = require("rolldown");

const dir = mkdtempSync(join(tmpdir(), "morvask-bot-ai-bench-"));
try {
  const entry = join(dir, "entry.ts");
  const modules = ["game/botAi/botBrain", "game/botAi/botTypes", "game/physics", "game/random", "game/terrain"];
  writeFileSync(entry, modules.map((m) => `export * from ${JSON.stringify(join(webRoot, "src", m))};`).join("\n"));
  const file = join(dir, "bots.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const m = await import(pathToFileURL(file).href);

  const W = 128, H = 128;
  const level = m.emptyLevel(W, H);
  for (let x = 0; x < W; x++) level.physics[x] = level.physics[(H - 1) * W + x] = 30;
  for (let y = 0; y < H; y++) level.physics[y * W] = level.physics[y * W + W - 1] = 30;
  for (let i = 0; i < 60; i++) {
    const x = 10 + ((i * 37) % 100), y = 10 + ((i * 53) % 100);
    for (let k = 0; k < 6; k++) level.physics[(y + (i % 2 ? k : 0)) * W + x + (i % 2 ? 0 : k)] = 1;
  }
  const grid = { width: W, height: H, tiles: new Uint8Array(level.physics) };
  const random = m.mulberry32(1);
  const actors = Array.from({ length: 20 }, (_, i) => {
    const team = i % 2 ? "enemy" : "player";
    const body = m.createBody(team === "player" ? 300 + (i % 5) * 60 : 1700 - (i % 5) * 60, 300 + Math.floor(i / 2) * 140);
    return { name: `B${i}`, team, alive: true, hp: 1e9, maxHp: 1e9, energy: 0, maxEnergy: 0, body, isNetPlayer: false, isBot: true, orderQueue: [], lastDamagedByIdx: -1, lastDamagedTime: 0, vehicleId: 0, orbitAngle: 0 };
  });
  const settings = { ...m.defaultBotSettings(), aiBehavior: "chase", aiFireEnabled: true, loadout: [{ weaponId: 1, minRange: 0, maxRange: 9999, priority: 1 }] };
  const sys = m.createBotSystem(settings);
  const params = m.vehicleParams();
  const weapon = { itemId: 1, fireDelay: 20, prefireDelay: 0, clip: 10, reloadMs: 800, speed: 4, range: 500, category: "direct", movementCancelsPrefire: false };
  let now = 0;
  const frame = () => ({
    actors, player: { x: 0, y: 0, vx: 0, vy: 0, alive: false, spectating: true, hp: 0, maxHp: 1 }, level, vision: m.defaultVisionTable(), grid,
    now, dtMs: 16, speed: 1, clock: () => performance.now(), random, mapWidthPx: W * 16, mapHeightPx: H * 16, spawn: { x: 1000, y: 1000 },
    vehicleOf: () => ({ params, losDistance: 256, losAngle: 0, losXRay: false, physicalRadius: 12 }),
    weaponInfo: () => weapon, respawnPoint: () => ({ x: 1000, y: 1000 }), fire: () => {}, log: () => {},
  });
  const frames = Number(process.argv[2] ?? 3000);
  for (let i = 0; i < 300; i++, now += 16) m.stepBots(sys, frame());
  const times = [];
  for (let i = 0; i < frames; i++, now += 16) {
    const t0 = performance.now();
    m.stepBots(sys, frame());
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const mean = times.reduce((s, t) => s + t, 0) / times.length;
  const p99 = times[Math.floor(times.length * 0.99)];
  console.log(`20 bots: ${mean.toFixed(3)} ms per frame on average, ${p99.toFixed(3)} ms at the 99th percentile, ${times.at(-1).toFixed(3)} ms at worst (budget 8 ms); AI on: ${sys.scheduler.aiEnabled}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
