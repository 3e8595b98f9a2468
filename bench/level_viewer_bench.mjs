// Level canvas load, run by hand: node bench/level_viewer_bench.mjs [frames]
// Frames per second of the level viewer's canvas scene in headless Chromium while the camera pans
// across a generated 2048 x 2048 tile level (eight floors, 40,000 placed objects, physics marks
// shown) at three zooms: 0.25 (many floor chunks and sub-sampled marks), 1 and 2, the view moving
// 16 screen pixels a frame (new floor chunks bake as they come into view). Every frame is drawn
// and the GPU waited on at the end. Needs the built program and its test page
// (MORVASK_BUILD_DIR, default build/test).
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir, gotoTestPage, launchBrowser, openTestPage, startServer, testPageDir } from "../tests/e2e/harness.mjs";

const frames = Number(process.argv[2] ?? 120);

if (!existsSync(join(buildDir, "morvask_zpk_studio")) || !existsSync(testPageDir)) {
  console.log(`level viewer bench: skipped (no program or test page in ${buildDir})`);
  process.exit(0);
}

const work = mkdtempSync(join(tmpdir(), "morvask-level-viewer-bench-"));
const server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
const browser = await launchBrowser();
try {
  const page = await openTestPage(browser, server);
  await page.setViewportSize({ width: 1280, height: 720 });
  await gotoTestPage(page, server);
  await page.waitForFunction(() => typeof window.__mountLevelCanvasBench === "function");
  const results = await page.evaluate(async (frames) => {
    const host = document.createElement("div");
    host.style.cssText = "position:fixed;inset:0";
    document.body.appendChild(host);
    const t0 = performance.now();
    const bench = await window.__mountLevelCanvasBench(host);
    const setupMs = performance.now() - t0;
    const out = [];
    for (const zoom of [0.25, 1, 2]) {
      bench.panFps(zoom, 10);
      out.push({ zoom, ...bench.panFps(zoom, frames) });
    }
    bench.destroy();
    return { setupMs, out };
  }, frames);
  console.log(`level 2048 x 2048 tiles, 40,000 objects: generated and mounted in ${results.setupMs.toFixed(0)} ms`);
  for (const r of results.out) {
    console.log(`panning at zoom ${r.zoom}: ${r.fps.toFixed(1)} frames per second over ${frames} frames (1280 x 720, ${r.chunks} floor chunks kept)`);
  }
} finally {
  await browser.close();
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
