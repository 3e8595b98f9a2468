// The sprite programs in Chromium (software WebGL) against the loopback backend: index textures
// through a known palette, the true-colour recolour and a normal-lit mesh are drawn, read back, and
// must equal their JS formulas within 1/255. The WebGPU forms run too where the browser has WebGPU.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startMountPage } from "./harness.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/sprite_shaders", import.meta.url).pathname;

let mounted;
let page;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  mounted = await startMountPage("__mountSpriteShadersTest", pageErrors);
  page = mounted.page;
});

after(async () => {
  await mounted?.stop().catch(() => {});
});

async function mount(preference) {
  return page.evaluate(async (pref) => {
    window.__spriteShaders?.destroy();
    document.getElementById("sprite-shaders-host")?.remove();
    const host = document.createElement("div");
    host.id = "sprite-shaders-host";
    host.style.cssText = "position:fixed;left:0;top:0;z-index:9999";
    document.body.appendChild(host);
    window.__spriteShaders = await window.__mountSpriteShadersTest(host, pref);
    return window.__spriteShaders.renderer;
  }, preference);
}

function assertClose(pairs, what) {
  assert.ok(pairs.length > 0, `${what}: pixels read`);
  const off = pairs.filter((p) => p.gpu.some((v, c) => Math.abs(v - p.ref[c]) > 1));
  assert.deepEqual(off.slice(0, 5), [], `${what}: ${off.length} of ${pairs.length} pixels differ from the formula by more than 1/255`);
}

const cases = [
  ["index textures through a known palette (plain, tinted and faded)", "paletted"],
  ["true-colour recolour with team colours, class overlay and cast shadows", "recolour"],
  ["normal-lit mesh under a sun and two point lights", "lit"],
];

for (const preference of ["webgl", "webgpu"]) {
  for (const [name, method] of cases) {
    test(`${preference}: ${name} read back as the formula`, async (t) => {
      const renderer = await mount(preference);
      if (renderer !== preference) {
        t.skip(`no ${preference} in this browser (got ${renderer})`);
        return;
      }
      const pairs = await page.evaluate((m) => window.__spriteShaders[m](), method);
      assertClose(pairs, `${preference} ${method}`);
      // the scene holds something besides black: the check is not vacuous
      assert.ok(pairs.some((p) => p.ref.some((v) => v > 20)), "lit pixels in the reference");
      if (preference === "webgl") await page.screenshot({ path: join(outputDir, `${method}.png`), clip: { x: 0, y: 0, width: 256, height: 128 } });
      assert.deepEqual(pageErrors, []);
    });
  }
}
