// The level converter and the megamap composer in Chromium against the loopback backend: a
// generated level converted with its mapped HD images, compiled by "compile_map", read back and
// opened in the map editor; generated levels scanned, placed and built into a megamap. Dialogs are the page's own picker, answered with a typed path.
// Screenshots go to build/e2e-output/level_tools/.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, collectPageErrors, invokeInPage, launchBrowser, startServer } from "./harness.mjs";
import { discPicture, savePng } from "./libraryFixtures.mjs";
import { blankLevel, formatModules, writeSolidArchive } from "./levelToolsFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/level_tools", import.meta.url).pathname;

let server;
let browser;
let page;
let work;
let formats;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-level-tools-"));
  // An installed asset pack, so the map editor opens without the set-up dialog.
  mkdirSync(join(work, "data", "com.delvik.morvask-zpk-studio", "assets", "map textures"), { recursive: true });
  writeFileSync(join(work, "data", "com.delvik.morvask-zpk-studio", "assets", ".asset-version"), "assets-v1");
  formats = await formatModules(work);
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

const mapping = (bloFileName, zpkName, upscaledAssetPath, extra = {}) => ({
  id: `${bloFileName}-${zpkName}`, zpkRef: { bloFileName, zpkName }, upscaledAssetPath, scaleFactor: 4, offsetX: 0, offsetY: 0,
  createdAt: 0, modifiedAt: 0, ...extra,
});

test("level converter: a level with mapped floor and object compiles, reads back and opens in the map editor", async () => {
  const maps = join(work, "maps");
  const hd = join(work, "hd");
  mkdirSync(maps);
  mkdirSync(join(hd, "map textures", "f_rock"), { recursive: true });
  mkdirSync(join(hd, "map objects", "o_trees"), { recursive: true });
  const level = blankLevel(formats, 6, 4);
  level.floors.push({ fileName: "f_rock.blo", id: "rock.zpk" });
  level.objects.push({ fileName: "o_trees.blo", id: "tree.zpk" });
  for (const tile of level.tiles) tile.bitsA = 1;
  level.tiles[0].bitsA = 0;
  level.entities.push({ ...formats.defaultEntity(), x: 40, y: 30, sortOrder: formats.SortOrder.DynamicSorted });
  const lvlPath = join(maps, "arena.lvl");
  writeFileSync(lvlPath, formats.LVLParser.serialize(level));
  await savePng(page, server, join(hd, "map textures", "f_rock", "rock.png"), 64, 64, discPicture(64, 64, [90, 90, 90]));
  await savePng(page, server, join(hd, "map objects", "o_trees", "tree.png"), 64, 64, discPicture(64, 64, [40, 160, 40]));
  await page.evaluate(
    ({ hd, mappings }) => {
      localStorage.setItem("upscaled_assets_path", `${hd}/map textures`);
      localStorage.setItem("asset-mapping-store", JSON.stringify({ state: { mappings }, version: 0 }));
    },
    { hd, mappings: [mapping("f_rock.blo", "rock.zpk", "map textures/f_rock/rock.png"), mapping("o_trees.blo", "tree.zpk", "map objects/o_trees/tree.png", { targetWidth: 128, naturalWidth: 64 })] },
  );

  await openView("lvl-converter");
  const view = page.getByTestId("lvl-converter-view");
  await view.getByRole("button", { name: "Open LVL" }).click();
  await answerFilePicker(page, lvlPath);
  await view.getByTestId("lvl-path").filter({ hasText: lvlPath }).waitFor();
  await view.getByRole("button", { name: "Convert LVL using mapped assets" }).click();
  await view.getByTestId("conversion-summary").filter({ hasText: "368 floor tiles, 1 objects" }).waitFor();
  await view.getByRole("button", { name: "📋 View Checklist" }).click();
  await view.getByTestId("coverage-row").first().waitFor();
  assert.equal(await view.getByTestId("coverage-row").count(), 2);
  await shot("converter-converted");

  await view.getByLabel("Auto-open in Map Editor").check();
  await view.getByRole("button", { name: "Convert to IMAP" }).click();
  await page.getByTestId("map-editor").or(view.getByTestId("lvl-converter-error")).first().waitFor({ timeout: 30_000 });
  assert.equal(await view.getByTestId("lvl-converter-error").count(), 0, await view.getByTestId("lvl-converter-error").textContent().catch(() => ""));

  const imapPath = join(maps, "arena.imap");
  const answer = await invokeInPage(page, server, "load_imap_manifest", { path: imapPath });
  assert.equal(answer.status, 200, JSON.stringify(answer.error));
  const { manifest, texture_ids } = answer.value;
  assert.equal(manifest.name, "arena");
  assert.equal(manifest.grid_size, 256);
  assert.equal(manifest.asset_scale, 4);
  assert.equal(manifest.floor_tiles.length, 23 * 16);
  assert.deepEqual([manifest.camera_x, manifest.camera_y], [6 * 16 * 32, 4 * 16 * 32]);
  assert.equal(manifest.objects[0].asset_id, "o_trees.blo:tree.zpk:frame_01");
  assert.equal(manifest.objects[0].x, 40 * 64 + 4096);
  assert.ok(Math.abs(manifest.objects[0].scale - 0.94) < 1e-9);
  assert.deepEqual([...texture_ids].sort(), ["f_rock.blo:rock.zpk", "o_trees.blo:tree.zpk:frame_01"]);
  // The map editor shows the opened map's object count once it is loaded.
  await page.getByTestId("map-editor-status").getByText(/^1 objects/).waitFor({ timeout: 30_000 });
  await shot("converter-opened-in-map-editor");
});

test("megamap composer: two maps scanned, placed and built, then a third added and built over the first files", async () => {
  const game = join(work, "game");
  mkdirSync(game);
  writeSolidArchive(formats, join(game, "f_default.blo"), [["default.zpk", 16, 0x202020]]);
  writeSolidArchive(formats, join(game, "f_e2e.blo"), [["sand.zpk", 16, 0xc0a040], ["moss.zpk", 16, 0x40a040], ["slate.zpk", 16, 0x606080]]);
  const names = [["dunes", "sand.zpk"], ["marsh", "moss.zpk"], ["quarry", "slate.zpk"]];
  for (const [name, floor] of names) {
    const level = blankLevel(formats, 60, 40);
    level.floors.push({ fileName: "f_e2e.blo", id: floor });
    level.tiles.forEach((tile, i) => {
      const x = i % 60;
      const y = Math.floor(i / 60);
      tile.bitsA = 1;
      tile.bitsC = x < 2 || y < 2 || x > 57 || y > 37 ? 30 : 0;
    });
    writeFileSync(join(game, `${name}.lvl`), formats.LVLParser.serialize(level));
    const spawn = formats.LIOParser.createEntry(formats.LioType.WarpField, 1, "t spawn", 200, 200, 32, 32);
    Object.assign(spawn.typeData, { warpMode: 2, warpModeParameter: 0 });
    writeFileSync(join(game, `${name}.lio`), formats.LIOParser.serialize([spawn]));
  }
  await page.evaluate((game) => {
    localStorage.setItem("megamap_primary_root", game);
    localStorage.setItem("megamap_tour_done", "true");
  }, game);
  await openView("megamap-composer");
  const view = page.getByTestId("megamap-composer-view");
  await view.getByTestId("root-status").and(page.locator('[data-status="ok"]')).waitFor();
  await view.getByRole("button", { name: "Scan" }).click();
  const sources = view.getByTestId("megamap-sources");
  await sources.getByRole("button", { name: "dunes.lvl" }).click();
  await sources.getByRole("button", { name: "marsh.lvl" }).click();
  await sources.locator('[data-in-sheet="true"]').nth(1).waitFor({ timeout: 60_000 });
  await view.getByTestId("gauge-canvas").filter({ hasNotText: "0.0%" }).waitFor({ timeout: 60_000 });
  await view.getByTestId("megamap-name").fill("e2eMega");
  await view.getByRole("button", { name: "Build" }).click();
  await view.getByTestId("megamap-result").waitFor({ timeout: 120_000 });
  await shot("megamap-two-maps");
  const rows = await view.getByTestId("megamap-rows").textContent();
  assert.match(rows, /new MegaMapDef \{ Key = "dunes", Lvl = "e2eMega\.lvl", RX0 = 192, RY0 = 192,/);
  const readSheet = () => formats.LVLParser.parse(readFileSync(join(game, "e2eMega.lvl")));
  let sheet = readSheet();
  assert.deepEqual([sheet.width, sheet.height], [2048, 2048]);
  assert.ok(sheet.floors.length <= 128);
  assert.equal(sheet.floors.length, 3);
  assert.equal(readFileSync(join(game, "e2eMega.png")).subarray(1, 4).toString(), "PNG");
  assert.equal(formats.LIOParser.parse(readFileSync(join(game, "e2eMega.lio"), "latin1")).length, 2);

  await sources.getByRole("button", { name: "quarry.lvl" }).click();
  await sources.locator('[data-in-sheet="true"]').nth(2).waitFor({ timeout: 60_000 });
  await view.getByRole("button", { name: "Build" }).click();
  await view.getByRole("button", { name: "overwrite + build" }).click();
  await view.getByTestId("megamap-result").waitFor({ timeout: 120_000 });
  sheet = readSheet();
  assert.deepEqual([sheet.width, sheet.height], [2048, 2048]);
  assert.equal(sheet.floors.length, 4);
  await shot("megamap-three-maps");
});
