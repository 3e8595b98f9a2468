// Map editor play mode, run by hand: node bench/map_play_bench.mjs [frames]
// 1. One play-mode frame (at most 4 fixed steps) with 50 turrets firing and 500 own bullets in
//    flight among 200 obstacles. Goal: well under 1 ms, so the step never costs a display frame.
//    Bullets find turrets and obstacles through a uniform grid (about 1.5 ms here; 10–17 ms
//    when every bullet tested every shape).
// 2. The play frame's own work on a 5,000-object map: the play world rebuilt from the objects
//    (obstacle rectangles, warps) as when the map changes, plus one step, which then rebuilds
//    the bullets' grid too (about 3.5 ms). Drawing is not included.
// The modules are bundled first (as the page gets them), so the numbers match the browser's code.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const { build } = createRequire(join(webRoot, "package.json"))("rolldown");
const frames = Number(process.argv[2] ?? 2000);

const dir = mkdtempSync(join(tmpdir(), "morvask-map-play-bench-"));
try {
  const entry = join(dir, "entry.ts");
  writeFileSync(entry, [
    `export * from ${JSON.stringify(join(webRoot, "src/mapEditor/play/playStep"))};`,
    `export * from ${JSON.stringify(join(webRoot, "src/mapEditor/play/playState"))};`,
    `export * from ${JSON.stringify(join(webRoot, "src/mapEditor/play/debugSwitches"))};`,
    `export * from ${JSON.stringify(join(webRoot, "src/mapEditor/model"))};`,
    `export * from ${JSON.stringify(join(webRoot, "src/game/random"))};`,
  ].join("\n"));
  const file = join(dir, "play.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const m = await import(pathToFileURL(file).href);
  const settings = { vehicle: { ...m.VEHICLE_DEFAULTS }, switches: { ...m.DEFAULT_DEBUG_SWITCHES }, viewOffsetPercent: 20, viewAdjustSpeed: 8, window: { width: 1280, height: 720 } };
  const input = { ...m.NO_PLAY_INPUT, forward: true, turnRight: true, fire: true };

  const turrets = Array.from({ length: 50 }, (_, i) => ({
    id: `t${i}`, x: Math.cos(i) * 1400, y: Math.sin(i) * 1400, rotation: 0, range: 750_000, physicsEnabled: true, turretType: i % 5 === 0 ? "rocket" : "machinegun",
  }));
  const obstacles = Array.from({ length: 200 }, (_, i) => ({ x: ((i * 733) % 20000) - 10000, y: ((i * 397) % 20000) - 10000, width: 300, height: 60 }));
  const world = { obstacles, warps: [], turrets, objectPositions: new Map() };
  const state = m.newPlayState({ x: 0, y: 0, zoom: 0.2, emptyMap: false }, turrets);
  const random = m.mulberry32(1);
  const refill = () => {
    while (state.bullets.length < 500) {
      const a = state.bullets.length * 0.37;
      state.bullets.push({ x: 0, y: 0, spawnX: 0, spawnY: 0, vx: Math.cos(a) * 3150, vy: Math.sin(a) * 3150, height: 2900, age: 0, fresh: false });
    }
  };
  for (let i = 0; i < 100; i++) {
    refill();
    m.stepPlayFrame(state, world, input, 1 / 60, settings, random);
  }
  let spent = 0;
  for (let i = 0; i < frames; i++) {
    refill();
    const t0 = process.hrtime.bigint();
    m.stepPlayFrame(state, world, input, 1 / 15, settings, random);
    spent += Number(process.hrtime.bigint() - t0) / 1e6;
  }
  console.log(`50 turrets, 500 bullets, 4 steps a frame: ${(spent / frames).toFixed(3)} ms per frame (${state.turretBullets.length} turret bullets in flight)`);

  const objects = Array.from({ length: 5000 }, (_, i) => ({
    id: `o${i}`, assetId: `a${i % 50}.png`, x: ((i * 7919) % 40000) - 20000, y: ((i * 104729) % 40000) - 20000, rotation: 0, scale: 1,
    ...(i % 500 === 0 ? { warp: { enabled: true, cooldown: 3, triggerRadius: 50, destination: { type: "area", x: 0, y: 0, radius: 200 } } } : {}),
  }));
  const shapes = { obstacle: (o) => ({ x: o.x - 64, y: o.y + 38, width: 128, height: 26 }), bounds: (o) => ({ x: o.x - 64, y: o.y - 64, width: 128, height: 128 }) };
  const big = m.newPlayState({ x: 0, y: 0, zoom: 0.2, emptyMap: false }, turrets.slice(0, 5));
  let rebuild = 0;
  let step = 0;
  const bigFrames = Math.max(50, Math.round(frames / 10));
  for (let i = 0; i < bigFrames; i++) {
    const t0 = process.hrtime.bigint();
    const w = m.buildPlayWorld(objects, turrets.slice(0, 5), shapes);
    const t1 = process.hrtime.bigint();
    m.stepPlayFrame(big, w, input, 1 / 60, settings, random);
    const t2 = process.hrtime.bigint();
    rebuild += Number(t1 - t0) / 1e6;
    step += Number(t2 - t1) / 1e6;
  }
  console.log(`5,000 objects: play world rebuilt in ${(rebuild / bigFrames).toFixed(3)} ms, frame step ${(step / bigFrames).toFixed(3)} ms (goal: both well under a 16.7 ms frame)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
