// The world renderer in Chromium against the loopback backend: a generated level's floor chunks with
// objects and two vehicles are drawn by the game renderer; pixels read back from the GPU must match
// the CPU chunk bake. A screenshot is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startMountPage } from "./harness.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/world_render", import.meta.url).pathname;

let mounted;
let page;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  mounted = await startMountPage("__mountWorldRenderTest", pageErrors);
  page = mounted.page;
});

after(async () => {
  await mounted?.stop();
});

for (const gpuBake of [false, true]) {
  test(`floor chunks with objects and two vehicles (${gpuBake ? "GPU" : "CPU"} chunk bake): pixels match the CPU bake`, async () => {
    const info = await page.evaluate(async (gpu) => {
      window.__worldRenderTest?.destroy();
      document.getElementById("world-render-host")?.remove();
      const host = document.createElement("div");
      host.id = "world-render-host";
      host.style.cssText = "position:fixed;inset:0;z-index:9999;background:#000";
      document.body.appendChild(host);
      window.__worldRenderTest = await window.__mountWorldRenderTest(host, undefined, undefined, gpu);
      return { vehicles: window.__worldRenderTest.vehicles, chunks: window.__worldRenderTest.chunksBaked, gpu: window.__worldRenderTest.gpuBakes };
    }, gpuBake);
    assert.ok(info.chunks >= 1, "chunks baked");
    assert.equal(info.gpu, gpuBake ? info.chunks : 0);
    // the lower vehicle sorts above the upper one
    assert.ok(info.vehicles[1].z > info.vehicles[0].z);

    // floor tiles (16 px and repeating 24 px), an empty tile, object pixels, a chunk border at x = 512
    const points = [[100, 100], [140, 140], [143, 300], [511, 200], [512, 200], [600, 400], [88, 72], [40, 32], [50, 40], [700, 150], [380, 190], [383, 191]];
    const result = await page.evaluate(
      (pts) => pts.map(([x, y]) => ({ x, y, gpu: window.__worldRenderTest.readBack(x, y), cpu: window.__worldRenderTest.cpuPixel(x, y) })),
      points,
    );
    for (const r of result) {
      for (let c = 0; c < 3; c++) assert.ok(Math.abs(r.gpu[c] - r.cpu[c]) <= 2, `pixel (${r.x}, ${r.y}): GPU ${r.gpu} vs CPU ${r.cpu}`);
    }
    // the vehicle covers the floor where it stands
    const atVehicle = await page.evaluate(() => {
      const t = window.__worldRenderTest;
      return { gpu: t.readBack(312, 214), floor: t.cpuPixel(312, 214) };
    });
    assert.notDeepEqual(atVehicle.gpu.slice(0, 3), atVehicle.floor.slice(0, 3));

    await page.screenshot({ path: join(outputDir, gpuBake ? "world_render_gpu_bake.png" : "world_render.png") });
    assert.deepEqual(pageErrors, []);
  });
}
