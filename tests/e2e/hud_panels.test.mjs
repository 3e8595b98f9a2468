// The playground's tool panels in Chromium against the loopback backend: with the game HUD hidden
// (F1) the panel selector shows; its "Map" button opens the map panel, which loads a generated
// level through the page's file picker, draws its minimap from the level's archive (blue floor,
// red walls), opens the debug-overlay popover, and is dragged to a stored position. Screenshots
// of each step are kept. With the HUD back, the inventory panel is detached from its docked
// place, dragged and docked again by a double-click on its title.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, launchBrowser, startServer } from "./harness.mjs";
import { writeZone, ZONE_COLOURS } from "./playgroundFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT_HUD_PANELS ?? new URL("../../build/e2e-output/hud_panels", import.meta.url).pathname;

let folder;
let zoneFolder;
let gameFolder;
let cfgPath;
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-hud-panels-"));
  zoneFolder = join(folder, "zone");
  gameFolder = join(folder, "game");
  mkdirSync(zoneFolder);
  mkdirSync(gameFolder);
  cfgPath = await writeZone(zoneFolder, gameFolder);
  server = await startServer({ env: { HOME: folder, XDG_DATA_HOME: join(folder, "data") } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** Pixels of the minimap's level layer near the floor and wall colours. */
function minimapColours(page) {
  return page.getByTestId("map-minimap").locator("canvas").first().evaluate((canvas, want) => {
    const px = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const near = (i, c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255].every((v, k) => Math.abs(px[i + k] - v) <= 8);
    const counts = { floor: 0, wall: 0 };
    for (let i = 0; i < px.length; i += 4) {
      if (near(i, want.floor)) counts.floor++;
      else if (near(i, want.wall)) counts.wall++;
    }
    return counts;
  }, ZONE_COLOURS);
}

test("the panel selector opens the map panel, which loads a level and shows its minimap", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 1200, height: 760 });
  await page.goto(server.url);
  await page.evaluate(
    ({ cfg, game }) => {
      localStorage.setItem("active_view", "playground");
      localStorage.setItem("playground_recent_cfgs", JSON.stringify([cfg]));
      localStorage.setItem("morvask_install_path", game);
      localStorage.setItem("lvl_blo_directory", game);
    },
    { cfg: cfgPath, game: gameFolder },
  );
  await page.reload();
  await page.getByRole("option", { name: /^arena\b/ }).dblclick();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 });
  // The zone load and the first HUD frame take long on a loaded machine.
  await page.getByTestId("hud-status").waitFor({ timeout: 60000 });

  // F1 hides the game HUD; the panel selector takes its place.
  await page.locator("body").click({ position: { x: 600, y: 400 } });
  await page.keyboard.press("F1");
  const selector = page.getByTestId("panel-selector");
  await selector.waitFor();
  await selector.getByText("[Tab] cycle · [Esc] close").waitFor();
  const mapButton = selector.getByTitle("Map [8]");
  await mapButton.click();
  const panel = page.getByTestId("tool-panel-map");
  await panel.waitFor();
  assert.equal(await page.getByTestId("panel-badge").textContent(), "MAP [8]");
  await page.screenshot({ path: join(outputDir, "1-map-panel.png") });

  // The level comes through the page's picker; its sprites come out of the game folder's archive.
  const load = panel.getByRole("button", { name: "Load Map (.lvl / .map)" });
  await page.waitForFunction(() => {
    const b = [...document.querySelectorAll("button")].find((x) => x.textContent === "Load Map (.lvl / .map)");
    return b && !b.disabled;
  }, null, { timeout: 20000 });
  await load.click();
  await answerFilePicker(page, join(zoneFolder, "arena.lvl"));
  const loaded = page.getByTestId("map-loaded");
  await loaded.getByText("arena.lvl").waitFor({ timeout: 20000 });
  assert.equal(await loaded.locator("div").nth(1).textContent(), "48×32 · 1F · 1O · 156E");

  // The minimap opens at zoom 9 over the level's middle (floor only); the wheel zooms out to the whole level.
  const minimap = page.getByTestId("map-minimap");
  await minimap.getByText("9.0x · right-drag pan · dbl-click reset").waitFor({ timeout: 20000 });
  const box = await minimap.locator("canvas").nth(1).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let i = 0; i < 12; i++) await page.mouse.wheel(0, 100);
  await minimap.getByText("Scroll to zoom").waitFor();
  await page.waitForTimeout(100);
  const colours = await minimapColours(page);
  assert.ok(colours.floor > 1000, `floor pixels: ${colours.floor}`);
  assert.ok(colours.wall > 100, `wall pixels: ${colours.wall}`);
  await page.screenshot({ path: join(outputDir, "2-level-minimap.png") });

  // The gear opens the overlay settings; a click elsewhere closes them.
  await panel.getByTitle("Debug overlays").click();
  const overlays = page.getByTestId("debug-overlays");
  await overlays.getByText("Show Vehicle:").click();
  await overlays.getByText("self").waitFor();
  await page.screenshot({ path: join(outputDir, "3-debug-overlays.png") });
  await page.mouse.click(600, 700);
  await overlays.waitFor({ state: "detached" });

  // Dragging the header moves the frame; the release stores where it went.
  const header = panel.getByTestId("tool-panel-header");
  const start = await header.boundingBox();
  await page.mouse.move(start.x + 40, start.y + 8);
  await page.mouse.down();
  await page.mouse.move(start.x - 160, start.y + 58, { steps: 5 });
  await page.mouse.up();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("itm_playground_panels")));
  assert.equal(stored.activePanel, "map");
  const moved = await panel.boundingBox();
  assert.deepEqual(stored.panelPosition, { x: Math.round(moved.x), y: Math.round(moved.y) });
  assert.ok(Math.abs(moved.x - (start.x - 201)) <= 2 && Math.abs(moved.y - (start.y + 49)) <= 2, `moved to ${moved.x}, ${moved.y}`);
  await page.screenshot({ path: join(outputDir, "4-moved.png") });

  await panel.getByTitle("Close (Esc)").click();
  await panel.waitFor({ state: "detached" });
  assert.equal(await page.getByTestId("panel-badge").count(), 0);

  // F1 brings the game HUD back with its docked inventory; detached, it floats and is dragged
  // (settling on the 8-px grid), and a double-click on its title docks it again.
  await page.locator("body").click({ position: { x: 600, y: 400 } });
  await page.keyboard.press("F1");
  const inventory = page.getByTestId("hud-panel-inventory");
  await inventory.and(page.locator('[data-docked="true"]')).waitFor();
  await inventory.getByTitle("Detach panel").click();
  await inventory.and(page.locator('[data-docked="false"]')).waitFor();
  const title = page.getByTestId("hud-panel-title-inventory");
  assert.equal(await title.getAttribute("title"), "Drag to move, double-click to dock");
  const from = await title.boundingBox();
  await page.mouse.move(from.x + 30, from.y + 6);
  await page.mouse.down();
  await page.mouse.move(from.x - 270, from.y + 106, { steps: 5 });
  await page.mouse.up();
  const positions = await page.evaluate(() => JSON.parse(localStorage.getItem("zpk_panel_positions")));
  const placed = positions.inventory;
  assert.equal(placed.detached, true);
  assert.equal(placed.x % 8, 0);
  assert.equal(placed.y % 8, 0);
  const floating = await inventory.boundingBox();
  assert.deepEqual([Math.round(floating.x), Math.round(floating.y)], [placed.x, placed.y]);
  await page.screenshot({ path: join(outputDir, "5-detached-inventory.png") });
  await title.dblclick();
  await inventory.and(page.locator('[data-docked="true"]')).waitFor();
  await page.screenshot({ path: join(outputDir, "6-docked-again.png") });

  // Docked parts sit in the side bar at the right edge; "⇄" moves it to the left edge and back.
  const sideBar = page.getByTestId("hud-sidebar");
  assert.equal(await sideBar.getAttribute("data-side"), "right");
  assert.equal(await sideBar.getByTestId("hud-panel-inventory").count(), 1);
  const viewport = page.viewportSize();
  const right = await sideBar.boundingBox();
  assert.ok(Math.abs(right.x + right.width - viewport.width) <= 1, `side bar at ${right.x}+${right.width}`);
  await sideBar.getByTitle("Swap dock side").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="hud-sidebar"]')?.getAttribute("data-side") === "left");
  assert.ok((await sideBar.boundingBox()).x <= 1);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("itm_morvask_hud"))).panels.dockSide, "left");
  await page.screenshot({ path: join(outputDir, "7-side-bar-left.png") });
  await sideBar.getByTitle("Swap dock side").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="hud-sidebar"]')?.getAttribute("data-side") === "right");

  assert.deepEqual(pageErrors, []);
  await page.close();
});
