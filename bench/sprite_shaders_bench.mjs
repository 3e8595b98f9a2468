// Paletted sprites per 16 ms frame, run by hand: node bench/sprite_shaders_bench.mjs [frames]
// Headless Chromium through `--serve` draws N paletted meshes (32 × 32, index texture through the
// palette texture, one program, moving every frame) and waits for the GPU after each frame; N is
// doubled, then bisected, to the largest count whose mean frame stays within 16 ms. Needs the built
// program (MORVASK_BUILD_DIR, default build/test).
import { existsSync } from "node:fs";
import { join } from "node:path";

const frames = Number(process.argv[2] ?? 30);
const { buildDir, launchBrowser, startServer, openMountPage } = await import("../tests/e2e/harness.mjs");
if (!existsSync(join(buildDir, "morvask_zpk_studio"))) {
  console.log(`paletted sprites per 16 ms frame: skipped (no program in ${buildDir})`);
  process.exit(0);
}
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openMountPage(browser, server, "__mountSpriteShadersTest", []);
  const renderer = await page.evaluate(async () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    window.__bench = await window.__mountSpriteShadersTest(host, "webgl");
    window.__bench.palettedFrameMs(64, 5);
    return window.__bench.renderer;
  });
  const msFor = (n) => page.evaluate(({ n, frames }) => window.__bench.palettedFrameMs(n, frames), { n, frames });
  let lo = 0, hi = 256;
  while ((await msFor(hi)) <= 16 && hi < 1 << 20) [lo, hi] = [hi, hi * 2];
  while (hi - lo > Math.max(16, lo / 50)) {
    const mid = Math.round((lo + hi) / 2);
    if ((await msFor(mid)) <= 16) lo = mid;
    else hi = mid;
  }
  const at = await msFor(Math.max(1, lo));
  console.log(`paletted sprites per 16 ms frame (${renderer}, headless Chromium): ${lo} (${at.toFixed(2)} ms per frame at that count, mean of ${frames} frames)`);
} finally {
  await browser.close();
  await server.stop();
}
