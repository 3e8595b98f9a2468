// The game canvas in Chromium against the loopback backend: mounted on a generated level with a
// generated vehicle sprite, driven with the keyboard; and the scripted simulation run, whose
// per-tick hash must equal the one the unit tests record under Node. A screenshot is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { startMountPage } from "./harness.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/game_canvas", import.meta.url).pathname;
const golden = JSON.parse(readFileSync(new URL("../../web/src/game/golden.json", import.meta.url), "utf8"));

let mounted;
let main;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  mounted = await startMountPage("__mountGameCanvasTest", pageErrors);
  main = mounted.page;
});

after(async () => {
  await mounted?.stop();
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

test("a switch opens the door ahead, a portal warps the player, and several drops open the pick-up menu", async () => {
  await main.evaluate(async () => {
    window.__gameCanvasTest?.unmount();
    document.getElementById("game-canvas-test")?.remove();
    const host = document.createElement("div");
    host.id = "game-canvas-test";
    host.style.cssText = "position:fixed;inset:0;z-index:9999;background:#000";
    document.body.appendChild(host);
    // a wall row across the way up, closed by a door
    const wall = Array.from({ length: 7 }, (_, i) => [12 + i, 11, 30]);
    const t = await window.__mountGameCanvasTest(host, wall);
    const entry = (type, id, x, y, w, h, typeData) => ({
      general: { type, version: "", id, name: "", offsetX: x, offsetY: y, width: w, height: h, relativeId: 0, huntFrequency: 0 }, typeData, rawLine: "",
    });
    t.installObjects([
      entry(1, 4, 248, 184, 112, 16, { physicsWidth: 7, physicsHeight: 1, initialState: 0 }),
      entry(2, 5, 240, 224, 16, 16, { doorIds: [4], frequency: -1 }),
      entry(6, 6, 240, 120, 32, 32, { destinationWarpGroup: 3, frequency: -1 }),
      entry(4, 7, 600, 400, 32, 32, { warpGroup: 3, warpMode: 0 }),
    ]);
    window.__gameCanvasTest = t;
  });
  const position = () => main.evaluate(() => window.__gameCanvasTest.position());
  const start = await position();
  assert.deepEqual([start.x, start.y], [240, 256]);

  // Driving up crosses the switch, passes the opened door and enters the portal.
  await main.keyboard.down("ArrowUp");
  await main.waitForFunction(() => window.__gameCanvasTest.position().x > 500, null, { timeout: 60000 });
  await main.keyboard.up("ArrowUp");
  const warped = await position();
  assert.ok(Math.abs(warped.x - 600) < 40 && warped.y < 430, `arrived at the warp field: ${JSON.stringify(warped)}`);

  // Two drops where the player stands: a right-click there lists both; "A" then "2" takes all of the second.
  await main.evaluate(() => {
    window.__gameCanvasTest.handle.dropItem(11, 5);
    window.__gameCanvasTest.handle.dropItem(12, 60);
  });
  const view = main.viewportSize();
  await main.mouse.click(view.width / 2, view.height / 2, { button: "right" });
  const menu = main.getByTestId("pickup-menu");
  await menu.waitFor({ timeout: 10000 });
  const text = await menu.innerText();
  assert.match(text, /#11/);
  assert.match(text, /#12/);
  await main.screenshot({ path: join(outputDir, "pickup_menu.png") });
  await main.keyboard.press("a");
  await main.keyboard.press("2");
  await menu.waitFor({ state: "detached", timeout: 10000 });
  const ground = await main.evaluate(() => window.__gameCanvasTest.groundItems());
  assert.ok(!ground.some((g) => g.itemId === 12), `item 12 taken: ${JSON.stringify(ground)}`);
  assert.deepEqual(pageErrors, []);
});
