// Brush strokes per second on a 2048 x 2048 texture, run by hand: node bench/brush_strokes_bench.mjs
// Headless Chromium through `--serve` paints one 40 px blend dab per stroke with the texture
// blending tools' CPU, worker, WebGL and native (back-end command) paths, one stroke after the
// other as the tools run them. Needs the built program (MORVASK_BUILD_DIR, default build/test).
import { existsSync } from "node:fs";
import { join } from "node:path";

const { buildDir, launchBrowser, startServer, openMountPage } = await import("../tests/e2e/harness.mjs");
if (!existsSync(join(buildDir, "morvask_zpk_studio"))) {
  console.log(`brush strokes per second: skipped (no program in ${buildDir})`);
  process.exit(0);
}
const strokes = Object.fromEntries(Object.entries({ cpu: 200, worker: 40, webgl: 40, native: Number(process.env.NATIVE_STROKES ?? 3) }).filter(([p]) => !process.env.BRUSH_PATHS || process.env.BRUSH_PATHS.split(",").includes(p)));
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openMountPage(browser, server, "__runBrushBench", []);
  for (const [path, n] of Object.entries(strokes)) {
    const side = Number(process.env.BRUSH_SIDE ?? 2048);
    const r = await page.evaluate(({ path, n, side }) => window.__runBrushBench(path, n, side), { path, n, side });
    console.log(r.available ? `brush strokes per second on ${side} x ${side}, ${path}: ${r.strokesPerSecond.toFixed(1)} (${n} strokes)` : `brush strokes per second on ${side} x ${side}, ${path}: not available (no WebGL in this browser, or too large for the native path)`);
  }
} finally {
  await browser.close();
  await server.stop();
}
