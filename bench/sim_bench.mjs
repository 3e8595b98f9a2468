// Simulation load: steps per second of the fixed 10 ms step with 100 bodies and 4,000 projectiles.
// Run by hand: node bench/sim_bench.mjs [ticks]. The goal is a full step in under 2 ms of one core.
// The modules are bundled first (as the page gets them), so the numbers match the browser's code.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(join(webRoot, "package.json"));
const { build } = require("rolldown");

const dir = mkdtempSync(join(tmpdir(), "morvask-sim-bench-"));
try {
  const entry = join(dir, "entry.ts");
  writeFileSync(
    entry,
    ["simulation", "terrain", "projectiles", "projectileDef"].map((m) => `export * from ${JSON.stringify(join(webRoot, "src/game", m))};`).join("\n"),
  );
  const file = join(dir, "sim.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const mod = await import(pathToFileURL(file).href);
  const sim = mod;
  const { emptyLevel, fireProjectile, projectileDef } = mod;

  // A 128 x 128 tile level with scattered walls, 100 bodies and 4,000 long-lived bouncing projectiles.
  const level = emptyLevel(128, 128);
  for (let i = 0; i < level.physics.length; i += 37) level.physics[i] = 1 + (i % 5);
  const weapon = projectileDef({ id: 1, muzzleVelocity: 2500, aliveTime: 1e9, bounceCount: 1e9, horizontalBounceSpeed: 1000, fireDelay: 1e9 });
  const world = sim.createSimWorld({ level, bodies: 100, seed: 1, weapon });
  for (let i = 0; i < 4000; i++) {
    fireProjectile(world.projectiles, weapon, { x: 32 + (i * 97) % 1980, y: 32 + (i * 61) % 1980, aim: (i % 360) * (Math.PI / 180) });
  }
  const ticks = Number(process.argv[2] ?? 2000);
  for (let t = 0; t < 200; t++) sim.simStep(world);
  const start = process.hrtime.bigint();
  for (let t = 0; t < ticks; t++) sim.simStep(world);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const per = ms / ticks;
  console.log(`bodies 100, projectiles ${world.projectiles.projectiles.length}: ${(1000 / per).toFixed(0)} steps/s, ${per.toFixed(3)} ms per 10 ms step (goal < 2 ms)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
