// The game canvas in Chromium against the loopback backend: mounted on a generated level with a
// generated vehicle sprite, driven with the keyboard; and the scripted simulation run, whose
// per-tick hash must equal the one the unit tests record under Node. A screenshot is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, openMountPage, startServer } from "./harness.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/game_canvas", import.meta.url).pathname;
const golden = JSON.parse(readFileSync(new URL("../../web/src/game/golden.json", import.meta.url), "utf8"));

let server;
let browser;
let dataHome;
let main;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  dataHome = mkdtempSync(join(tmpdir(), "morvask-e2e-data-"));
  server = await startServer({ env: { XDG_DATA_HOME: dataHome } });
  browser = await launchBrowser();
  main = await openMountPage(browser, server, "__mountGameCanvasTest", pageErrors);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (dataHome) rmSync(dataHome, { recursive: true, force: true });
});

test("the scripted simulation run hashes the same in the browser as under Node", async () => {
  const hash = await main.evaluate(({ ticks, bodies, seed }) => window.__simGoldenRun(ticks, bodies, seed), golden);
  assert.equal(hash, golden.hash);
});

test("the game canvas mounts on a generated level and the keyboard drives the local vehicle", async () => {
  await main.evaluate(async () => {
    const host = document.createElement("div");
    host.id = "game-canvas-test";
    host.style.cssText = "position:fixed;inset:0;z-index:9999;background:#000";
    document.body.appendChild(host);
    window.__gameCanvasTest = await window.__mountGameCanvasTest(host);
  });
  const position = () => main.evaluate(() => window.__gameCanvasTest.position());
  const start = await position();
  assert.deepEqual([start.x, start.y], [240, 256]);

  // Forward drives up (direction 0); turning right, then forward again, drives to the right.
  await main.keyboard.down("ArrowUp");
  await main.waitForFunction((y0) => window.__gameCanvasTest.position().y < y0 - 40, start.y, { timeout: 30000 });
  await main.keyboard.up("ArrowUp");
  const afterForward = await position();
  assert.ok(afterForward.y < start.y - 40, `moved up: ${JSON.stringify(afterForward)}`);
  assert.ok(Math.abs(afterForward.x - start.x) < 1);

  await main.keyboard.down("ArrowRight");
  await main.waitForFunction(() => window.__gameCanvasTest.position().direction > 30, null, { timeout: 30000 });
  await main.keyboard.up("ArrowRight");
  await main.keyboard.down("ArrowUp");
  const x0 = (await position()).x;
  await main.waitForFunction((x) => window.__gameCanvasTest.position().x > x + 30, x0, { timeout: 30000 });
  await main.keyboard.up("ArrowUp");

  await main.screenshot({ path: join(outputDir, "game_canvas.png") });
  assert.deepEqual(pageErrors, []);
});
