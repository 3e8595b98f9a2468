// The map editor in Chromium against the loopback backend: a generated objects folder (one
// image over 1024 pixels) and floor folder, "Reload All", an object placed on the grid, a
// floor tile painted, "Save" through the real map compiler and "Open" of the saved file.
// Dialogs are the page's own picker, answered with a typed path. Screenshots of each step go
// to build/e2e-output/map-editor/.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, collectPageErrors, invokeInPage, launchBrowser, startServer } from "./harness.mjs";
import { discPicture, savePng } from "./libraryFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/map-editor", import.meta.url).pathname;

let server;
let browser;
let work;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-map-editor-"));
  mkdirSync(join(work, "data"));
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
  browser = await launchBrowser();
  collectPageErrors(browser, pageErrors);
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (work) rmSync(work, { recursive: true, force: true });
});

test("map editor: load folders, place, paint, save and open", async (t) => {
  const objects = join(work, "objects");
  const floors = join(work, "floors");
  mkdirSync(join(objects, "walls"), { recursive: true });
  mkdirSync(floors, { recursive: true });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  t.after(async () => {
    if (pageErrors.length > 0) console.log(`# page errors:\n${pageErrors.join("\n")}`);
    await page.screenshot({ path: join(outputDir, "last-state.png") }).catch(() => {});
  });
  await page.goto(server.url);
  await page.getByText("Play Morvask").waitFor();

  await savePng(page, server, join(objects, "walls", "crate.png"), 64, 64, discPicture(64, 64, [200, 140, 60]));
  await savePng(page, server, join(objects, "banner.png"), 1100, 120, discPicture(1100, 120, [60, 200, 90]));
  await savePng(page, server, join(floors, "stone.png"), 128, 128, new Array(128 * 128 * 4).fill(0).map((_, i) => (i % 4 === 3 ? 255 : (i * 7) % 255)));

  await page.evaluate(
    ({ objects, floors }) => {
      localStorage.setItem("upscaled_assets_path", objects);
      localStorage.setItem("floor_textures_path", floors);
      localStorage.setItem("active_view", "map-editor");
    },
    { objects, floors },
  );
  await page.reload();
  await page.getByTestId("map-editor").waitFor();
  await page.locator('[data-testid="map-canvas"] canvas').waitFor();

  await page.getByRole("button", { name: "Reload All" }).click();
  await page.locator('[data-asset-id="walls/crate.png"]').waitFor({ timeout: 30000 });
  await page.locator('[data-asset-id="banner.png"]').waitFor();
  await page.getByRole("button", { name: "Reload All" }).waitFor({ timeout: 30000 });
  await page.screenshot({ path: join(outputDir, "01-loaded.png") });

  // Place the crate near the canvas centre: snapping puts it on the 100-unit grid.
  await page.locator('[data-asset-id="walls/crate.png"]').click();
  const box = await page.getByTestId("map-canvas").boundingBox();
  await page.mouse.click(box.x + box.width / 2 + 7, box.y + box.height / 2 + 9);
  await page.getByTestId("map-editor-status").getByText(/^1 objects/).waitFor();
  await page.keyboard.press("Escape");
  await page.screenshot({ path: join(outputDir, "02-placed.png") });

  // Paint one floor tile.
  await page.getByRole("button", { name: "Floor", exact: true }).click();
  await page.locator('[data-asset-id="stone.png"]').click();
  await page.mouse.click(box.x + box.width / 2 - 40, box.y + box.height / 2 - 40);
  await page.getByTestId("map-editor-status").getByText(/1 tiles/).waitFor();
  await page.screenshot({ path: join(outputDir, "03-painted.png") });

  // Save through the real compiler.
  const saved = join(work, "arena.imap");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await answerFilePicker(page, saved);
  await page.waitForFunction(() => /compiled|Compiled|saved|Saved/.test(document.querySelector('[data-testid="map-editor-status"]')?.textContent ?? ""), null, { timeout: 30000 });
  assert.ok(existsSync(saved));
  const manifest = await invokeInPage(page, server, "load_imap_manifest", { path: saved });
  assert.equal(manifest.status, 200, JSON.stringify(manifest.error));
  const [placed] = manifest.value.manifest.objects;
  assert.equal(placed.asset_id, "walls/crate.png");
  assert.equal(placed.x % 100, 0);
  assert.equal(placed.y % 100, 0);
  assert.equal(placed.ref_texture_width, 64);
  assert.equal(manifest.value.manifest.floor_tiles[0].texture_id, "stone.png");
  assert.deepEqual([...manifest.value.texture_ids].sort(), ["stone.png", "walls/crate.png"]);
  await page.screenshot({ path: join(outputDir, "04-saved.png") });

  // Open it again: the same object and tile come back from the file's own textures.
  await page.getByRole("button", { name: "Open", exact: true }).click();
  await answerFilePicker(page, saved);
  await page.getByTestId("map-editor-status").getByText(/Loaded compiled map: arena\.imap/).waitFor({ timeout: 30000 });
  await page.getByTestId("map-editor-status").getByText(/^1 objects · 1 tiles/).waitFor();
  await page.screenshot({ path: join(outputDir, "05-opened.png") });

  // Refused calls of other views (the update check has no service here) are not the editor's.
  assert.deepEqual(pageErrors.filter((e) => !e.includes("Failed to load resource")), []);
});
