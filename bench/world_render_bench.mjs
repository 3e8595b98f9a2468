// World rendering load, run by hand: node bench/world_render_bench.mjs [chunks] [frames]
// 1. Chunk bakes per second of the CPU bake (floors + objects) on a full-size generated level, under Node,
//    with the modules bundled as the page gets them.
// 2. Frames per second of the world renderer in headless Chromium through `--serve` on the same level,
//    the camera moving every frame (new chunks bake as they come into view), with the chunks baked on
//    the CPU and then on the GPU. Needs the built program
//    (MORVASK_BUILD_DIR, default build/test); skipped when it is missing.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(join(webRoot, "package.json"));
const { build } = require("rolldown");
const SIDE = 2080;
const chunks = Number(process.argv[2] ?? 40);
const frames = Number(process.argv[3] ?? 120);

const dir = mkdtempSync(join(tmpdir(), "morvask-world-bench-"));
try {
  const entry = join(dir, "entry.ts");
  writeFileSync(entry, ["floorChunks", "generatedWorld"].map((m) => `export * from ${JSON.stringify(join(webRoot, "src/render/world", m))};`).join("\n"));
  const file = join(dir, "world.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const { bakeChunk, generatedWorld } = await import(pathToFileURL(file).href);
  const t0 = process.hrtime.bigint();
  const gen = generatedWorld(SIDE, SIDE);
  const genMs = Number(process.hrtime.bigint() - t0) / 1e6;
  const start = process.hrtime.bigint();
  for (let i = 0; i < chunks; i++) {
    const col = (i * 7) % 65, row = (i * 11) % 65;
    bakeChunk(gen.level, col, row, gen.floors, gen.entitiesOf(col, row));
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(`level ${SIDE} x ${SIDE} tiles generated in ${genMs.toFixed(0)} ms`);
  console.log(`chunk bakes: ${((chunks * 1000) / ms).toFixed(1)} per second (${(ms / chunks).toFixed(2)} ms each, ${chunks} chunks)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const { buildDir, launchBrowser, startServer } = await import("../tests/e2e/harness.mjs");
if (!existsSync(join(buildDir, "morvask_zpk_studio"))) {
  console.log(`renderer frames per second: skipped (no program in ${buildDir})`);
} else {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.goto(server.url);
    await page.waitForFunction(() => typeof window.__mountWorldRenderTest === "function");
    for (const gpu of [false, true]) {
      const r = await page.evaluate(
        async ({ side, frames, gpu }) => {
          window.__benchWorld?.destroy();
          document.getElementById("bench-host")?.remove();
          const host = document.createElement("div");
          host.id = "bench-host";
          host.style.cssText = "position:fixed;inset:0;z-index:9999";
          document.body.appendChild(host);
          const t = (window.__benchWorld = await window.__mountWorldRenderTest(host, side, side, gpu));
          t.measureFps(10);
          const before = t.chunksBaked;
          const t0 = performance.now();
          const fps = t.measureFps(frames);
          const seconds = (performance.now() - t0) / 1000;
          return { fps, chunks: t.chunksBaked, bakesPerSecond: (t.chunksBaked - before) / seconds };
        },
        { side: SIDE, frames, gpu },
      );
      console.log(
        `renderer frames per second (1280 x 720, moving camera, ${gpu ? "GPU" : "CPU"} chunk bake): ${r.fps.toFixed(1)} over ${frames} frames, ` +
          `${r.chunks} chunks baked (${r.bakesPerSecond.toFixed(1)} bakes per second while moving)`,
      );
    }
  } finally {
    await browser.close();
    await server.stop();
  }
}
