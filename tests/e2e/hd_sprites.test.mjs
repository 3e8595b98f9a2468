// HD sprite services in Chromium (software WebGL) against the loopback backend: the HSV sprite
// filter's picture read back against its reference on the processor. Screenshots are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startMountPage } from "./harness.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/hd_sprites", import.meta.url).pathname;

let mounted;
let page;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  mounted = await startMountPage("__mountHdSpritesTest", pageErrors);
  page = mounted.page;
  await page.evaluate(async () => {
    const host = document.createElement("div");
    host.style.cssText = "position:fixed;inset:0;z-index:9999;background:#000";
    document.body.appendChild(host);
    window.__hdSpritesTest = await window.__mountHdSpritesTest(host);
  });
});

after(async () => {
  await page?.evaluate(() => window.__hdSpritesTest?.destroy()).catch(() => {});
  await mounted?.stop().catch(() => {});
});

// An 8 × 4 sprite: a row of saturated and mixed solid colours, a row of greys and dark colours,
// and two rows of translucent pixels (light pixels near 180, shadow pixels 20 to 70) and transparent ones.
function sprite() {
  const solid = [
    [255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 0], [200, 40, 90], [30, 160, 220], [250, 128, 10], [90, 60, 200],
    [0, 0, 0], [255, 255, 255], [128, 128, 128], [40, 20, 10], [10, 40, 30], [77, 77, 120], [1, 2, 3], [240, 230, 220],
  ];
  const translucent = [20, 35, 50, 70, 180, 200, 245, 0];
  const px = [];
  for (const [r, g, b] of solid) px.push(r, g, b, 255);
  for (let row = 0; row < 2; row++) for (const a of translucent) px.push(180 - row * 60, 90, 40 + row * 100, a);
  return { px, w: 8, h: 4 };
}

test("the HSV sprite filter matches its reference on solid pixels and leaves translucent ones alone", async () => {
  const { px, w, h } = sprite();
  const cases = [
    [50, 0, 0],
    [-13, 0, 0],
    [0, 40, 0],
    [0, -60, 25],
    [0, 0, -100],
    [37, -25, 30],
    [100, 100, 100],
  ];
  for (const [hue, sat, val] of cases) {
    const got = await page.evaluate(([p, ww, hh, a, b, c]) => window.__hdSpritesTest.hsv(p, ww, hh, a, b, c), [px, w, h, hue, sat, val]);
    for (let i = 0; i < w * h; i++) {
      const o = i * 4;
      const gpu = got.gpu.slice(o, o + 4);
      const want = px[o + 3] === 255 ? got.reference.slice(o, o + 4) : got.plain.slice(o, o + 4);
      for (let c = 0; c < 4; c++) {
        assert.ok(Math.abs(gpu[c] - want[c]) <= 1, `settings ${hue}/${sat}/${val}, pixel ${i}: GPU ${gpu} vs ${want}`);
      }
    }
    if (val === -100) {
      for (let i = 0; i < 16; i++) assert.deepEqual(got.gpu.slice(i * 4, i * 4 + 3), [0, 0, 0], `pixel ${i} black`);
    }
  }
  await page.screenshot({ path: join(outputDir, "hsv_filter.png") });
  assert.deepEqual(pageErrors, []);
});
