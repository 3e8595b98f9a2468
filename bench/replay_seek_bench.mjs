// Replay seek: random seeks and sequential playback in a 36,000-tick recording (10 minutes at 60
// ticks per second) of a busy world: 20 dummies and 40 projectiles that move every tick.
// Run by hand: node bench/replay_seek_bench.mjs [seeks]. The goal is a seek well under one 16 ms
// frame: at most 59 deltas applied on top of a keyframe.
// The modules are bundled first (as the page gets them), so the numbers match the browser's code.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(join(webRoot, "package.json"));
const { build } = require("rolldown");

const dir = mkdtempSync(join(tmpdir(), "morvask-replay-bench-"));
try {
  const entry = join(dir, "entry.ts");
  writeFileSync(entry, ["replayRecorder", "replayPlayer", "replayTestWorld"].map((m) => `export * from ${JSON.stringify(join(webRoot, "src/play", m))};`).join("\n"));
  const file = join(dir, "replay.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const { ReplayRecorder, ReplayPlayer, testHeader, testWorld, testRefs } = await import(pathToFileURL(file).href);

  const TICKS = 36000;
  const recorder = new ReplayRecorder({ warn: () => {} });
  recorder.startRecording(testHeader({ dummyCount: 20 }));
  const w = testWorld();
  w.dummies = Array.from({ length: 20 }, (_, i) => ({ body: { x: i * 50, y: 0, vx: 1, vy: 0, direction: 0 }, hp: 100, energy: 0, alive: true }));
  const shots = Array.from({ length: 40 }, (_, i) => ({ x: i * 10, y: 0, z: 5, itemId: 1, rotation: 0, alive: true, spawnZ: 0 }));
  w.projectiles = { projectiles: shots, explosions: [] };
  const recordStart = process.hrtime.bigint();
  for (let t = 0; t < TICKS; t++) {
    w.body.x = t * 0.5;
    w.body.y = Math.sin(t / 30) * 100;
    for (const d of w.dummies) d.body.x += 0.3;
    for (const s of shots) s.y = (s.y + 2.5) % 2000;
    recorder.recordTick(w.body, w.combat, w.dummies, w.projectiles, w.camera);
  }
  const recordMs = Number(process.hrtime.bigint() - recordStart) / 1e6;
  const record = recorder.stopRecording();

  const seeks = Number(process.argv[2] ?? 2000);
  const player = new ReplayPlayer(record);
  const refs = testRefs();
  refs.dummies = Array.from({ length: 20 }, () => ({ body: { x: 0, y: 0, prevX: 0, prevY: 0, vx: 0, vy: 0, direction: 0 }, hp: 0, energy: 0, alive: true }));
  let seed = 1;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  for (let i = 0; i < 200; i++) player.seek(Math.floor(random() * TICKS), refs);
  const seekStart = process.hrtime.bigint();
  for (let i = 0; i < seeks; i++) player.seek(Math.floor(random() * TICKS), refs);
  const perSeek = Number(process.hrtime.bigint() - seekStart) / 1e6 / seeks;

  player.seek(0, refs);
  player.play();
  const frames = 3600;
  const playStart = process.hrtime.bigint();
  for (let i = 0; i < frames && player.playing; i++) player.tick_advance(1000 / 60, refs);
  const perFrame = Number(process.hrtime.bigint() - playStart) / 1e6 / frames;

  console.log(
    `replay of ${TICKS} ticks (${record.keyframes.length} keyframes, ${record.deltas.length} deltas): recording ${(recordMs / TICKS * 1000).toFixed(1)} µs/tick; ` +
      `random seek ${(perSeek * 1000).toFixed(0)} µs (${seeks} seeks; goal < 16 ms); sequential playback ${(perFrame * 1000).toFixed(1)} µs/frame`,
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
