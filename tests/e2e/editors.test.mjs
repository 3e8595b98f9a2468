// The legacy data editors and the asset mapping in Chromium against the loopback backend: a
// vehicle made, renamed and saved, then one field changed and saved again (only that field's
// bytes change); a skill made and saved; Auto-Detect mapping an HD image laid out beside a
// generated archive. Dialogs are the page's own picker, answered with a typed path.
// Screenshots go to build/e2e-output/editors/.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, collectPageErrors, launchBrowser, startServer } from "./harness.mjs";
import { addSprite, discPicture, savePng } from "./libraryFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/editors", import.meta.url).pathname;

let server;
let browser;
let page;
let work;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-editors-"));
  mkdirSync(join(work, "data"));
  mkdirSync(join(work, "zone"));
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
  browser = await launchBrowser();
  collectPageErrors(browser, pageErrors);
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(server.url);
  await page.getByText("Play Morvask").waitFor();
});

after(async () => {
  if (pageErrors.length > 0) console.log(`# page errors:\n${pageErrors.join("\n")}`);
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openView(id) {
  await page.evaluate((id) => localStorage.setItem("active_view", id), id);
  await page.reload();
}

const shot = (name) => page.screenshot({ path: join(outputDir, `${name}.png`) });

/** The comma-separated fields of a vehicle line, quoted texts kept whole. */
const fieldsOf = (line) => line.match(/"[^"]*"|[^,]+|(?<=,)(?=,|$)/g) ?? [];

test("vehicle editor: a new car renamed and saved, then one field edited and saved again", async () => {
  const path = join(work, "zone", "e2e.veh");
  await openView("vehicle-editor");
  const view = page.getByTestId("vehicle-editor-view");
  await view.waitFor();
  await view.getByRole("button", { name: "New", exact: true }).click();
  await view.getByTitle("Add vehicle").click();
  await view.getByRole("button", { name: "Car", exact: true }).click();
  await view.getByTestId("field-name").fill("Dune Buggy");
  // Every kind's group starts closed.
  await view.getByTestId("vehicle-tree").getByText("▸ Car (1)").click();
  await view.getByTestId("vehicle-tree").getByText("[1] Dune Buggy").waitFor();
  await view.getByRole("button", { name: "Save As" }).click();
  await answerFilePicker(page, path);
  await page.getByTestId("editor-file").filter({ hasText: path }).waitFor();
  const first = readFileSync(path, "latin1");
  assert.match(first, /^2,v53,1,"Dune Buggy",/);
  await shot("vehicle-saved");

  // Read back from the file in a fresh page: the same file restores its selection.
  await page.reload();
  await view.getByRole("button", { name: "Open", exact: true }).click();
  await answerFilePicker(page, path);
  await view.getByTestId("field-name").and(page.locator('[value="Dune Buggy"]')).waitFor();
  await view.getByTestId("field-hitpoints").fill("777");
  await view.getByRole("button", { name: "Save", exact: true }).click();
  await page.waitForFunction(() => !document.querySelector('[data-testid="editor-file"]')?.textContent?.includes("•"));
  const second = readFileSync(path, "latin1");
  const a = fieldsOf(first), b = fieldsOf(second);
  assert.equal(a.length, b.length);
  const changed = a.flatMap((f, i) => (f === b[i] ? [] : [i]));
  assert.deepEqual(changed.map((i) => b[i]), ["777"]);
  assert.equal(second.length - first.length, 3 - a[changed[0]].length);
});

test("skills editor: a new skill named, priced and saved", async () => {
  const path = join(work, "zone", "e2e.rpg");
  await openView("skills-editor");
  const view = page.getByTestId("skills-editor-view");
  await view.waitFor();
  await view.getByRole("button", { name: "New", exact: true }).first().click();
  await view.getByTestId("skill-list").waitFor();
  await view.locator("aside").getByRole("button", { name: "New", exact: true }).click();
  await view.getByTestId("skill-name").fill("Field Medic");
  await view.getByTestId("skill-category").fill("Classes");
  await view.getByTestId("skill-price").fill("1500");
  await view.getByRole("button", { name: "Duplicate" }).click();
  await view.getByTestId("skill-list").getByText("[2] Field Medic (Copy)").waitFor();
  await view.getByRole("button", { name: "Save As" }).click();
  await answerFilePicker(page, path);
  await page.getByTestId("editor-file").filter({ hasText: path }).waitFor();
  const lines = readFileSync(path, "latin1").split("\r\n");
  assert.equal(lines.length, 2);
  assert.match(lines[0], /^v21,1,1500,/);
  assert.match(lines[0], /,"Field Medic","Classes",/);
  assert.match(lines[1], /^v21,2,1500,.*"Field Medic \(Copy\)"/);
  await shot("skill-saved");
});

test("item editor: a one-field edit of a saved file changes only that field's bytes; cells of one column take one value", async () => {
  const path = join(work, "zone", "e2e.itm");
  await openView("item-editor");
  const view = page.getByTestId("item-editor-view");
  await view.waitFor();
  await view.getByRole("button", { name: "New File" }).click();
  for (let n = 0; n < 3; n++) await view.locator("aside select").selectOption({ label: "Ammo" });
  await view.getByTestId("field-name").fill("Shells");
  await view.getByTestId("item-weight").fill("2.5");
  await view.getByRole("button", { name: "Save As" }).click();
  await answerFilePicker(page, path);
  await page.getByTestId("editor-file").filter({ hasText: path }).waitFor();
  const first = readFileSync(path, "latin1");
  assert.equal(first.split("\r\n").filter(Boolean).length, 3);

  // Read back in a fresh page: the same file restores its selection (the third item).
  await page.reload();
  await view.getByRole("button", { name: "Open ITM File" }).click();
  await answerFilePicker(page, path);
  await view.getByTestId("field-name").and(page.locator('[value="Shells"]')).waitFor();
  assert.equal(await view.getByTestId("item-weight").inputValue(), "2.5");
  await view.getByTestId("field-buyPrice").fill("55");
  await view.getByRole("button", { name: "Save", exact: true }).click();
  await page.waitForFunction(() => !document.querySelector('[data-testid="editor-file"]')?.textContent?.includes("Unsaved"));
  const second = readFileSync(path, "latin1");
  const a = first.split("\r\n").map(fieldsOf), b = second.split("\r\n").map(fieldsOf);
  const changed = a.flatMap((line, l) => line.flatMap((f, i) => (f === b[l][i] ? [] : [[l, b[l][i]]])));
  assert.deepEqual(changed, [[2, "55"]]);
  assert.equal(second.length - first.length, 1);

  await view.getByRole("button", { name: "Grid view" }).click();
  const cell = (id, field) => view.locator(`[data-cell="${id}:${field}"]`);
  await cell(1, "buyPrice").click();
  await cell(2, "buyPrice").click({ modifiers: ["Control"] });
  await cell(2, "buyPrice").fill("5");
  await cell(2, "buyPrice").press("Enter");
  await cell(1, "buyPrice").and(page.locator('[value="5"]')).waitFor();
  assert.equal(await cell(3, "buyPrice").inputValue(), "55");
  // The first grid shows the guided tour; skipping it is remembered.
  await view.getByTestId("grid-tour").waitFor();
  await shot("item-grid");
  await view.getByTestId("grid-tour").getByRole("button", { name: "Skip" }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem("itm_grid_tutorial_done")), "1");
  // A column filter keeps the rows it matches.
  await view.locator('[data-filter="buyPrice"]').fill(">10");
  await page.waitForFunction(() => document.querySelectorAll('[data-cell$=":buyPrice"]').length === 1);
  assert.equal(await cell(3, "buyPrice").inputValue(), "55");
});

test("asset mapping: Auto-Detect maps an HD image laid out beside its archive", async () => {
  const archives = join(work, "archives");
  const assets = join(work, "data", "com.delvik.morvask-zpk-studio", "assets");
  const hdFolder = join(assets, "map objects", "o_rocks");
  mkdirSync(archives, { recursive: true });
  mkdirSync(join(hdFolder, "_normals"), { recursive: true });
  await addSprite(page, server, { folder: work, name: "rock", bloPath: join(archives, "o_rocks.blo"), w: 48, h: 16, frameWidth: 16, columns: 3, pixels: discPicture(48, 16, [180, 120, 60], 0, 3) });
  await savePng(page, server, join(hdFolder, "rock_3.png"), 64, 64, discPicture(64, 64, [200, 140, 80]));
  await savePng(page, server, join(hdFolder, "_normals", "rock_3.png"), 64, 64, discPicture(64, 64, [128, 128, 255]));

  await openView("asset-mapping");
  const view = page.getByTestId("asset-mapping-view");
  await view.waitFor();
  await view.getByRole("button", { name: "Choose archive folder…" }).click();
  await answerFilePicker(page, archives);
  await view.getByRole("button", { name: "o_rocks.blo" }).waitFor();
  await view.getByRole("button", { name: "Auto-Detect" }).click();
  await view.getByTestId("asset-mapping-status").filter({ hasText: "Auto-detect complete! 1 new mappings from 1 images." }).waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("asset-mapping-store")).state.mappings);
  assert.equal(stored.length, 1);
  // File names count frames from 1, frame indexes from 0.
  assert.deepEqual(stored[0].zpkRef, { bloFileName: "o_rocks.blo", zpkName: "rock.zpk", frameIndex: 2 });
  assert.equal(stored[0].upscaledAssetPath, "map objects/o_rocks/rock_3.png");

  await view.getByRole("button", { name: "Auto-Detect" }).click();
  await view.getByTestId("asset-mapping-status").filter({ hasText: "0 new mappings" }).waitFor();
  await view.getByRole("button", { name: "o_rocks.blo" }).click();
  await view.getByTestId("mapping-sprites").getByText("✓ rock.zpk").click();
  await view.getByAltText("HD image").waitFor();
  // rock_3.png is the sprite's third frame.
  await view.getByText("Frame 3 / 3").waitFor();
  await shot("asset-mapping");
  assert.deepEqual(pageErrors, []);
});
