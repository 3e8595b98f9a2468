// The level viewer in Chromium against the loopback backend, on a generated install folder (a
// level with its object file, floor and object archives made by the program's own commands):
// open the level from the install folder's list, choose floors in the palette, paint, fill,
// undo, move a placed object, link a switch to a door, save, reopen from the recent list and
// save again; the saved bytes are compared with the edit. Then the palette and the minimap pop
// out into windows of their own that stay in step with the main window.
// Screenshots go to build/e2e-output/level_viewer/.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { collectPageErrors, launchBrowser, startServer } from "./harness.mjs";
import { addSprite, discPicture } from "./libraryFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/level_viewer", import.meta.url).pathname;
const webRoot = fileURLToPath(new URL("../../web/", import.meta.url));

// The level: 40 × 30 tiles of grass (floor 1) with a 4 × 4 pocket of the default floor (0) at
// (10, 20); one crate at (96, 96); a door and a switch in the object file.
const SIDE_X = 40;
const SIDE_Y = 30;
const POCKET = { x: 10, y: 20, size: 4 };
const CRATE = { x: 96, y: 96 };
const DOOR_AT = { x: 320, y: 80 };
const SWITCH_AT = { x: 400, y: 80 };

let server;
let browser;
let page;
let work;
let formats;
let levelPath;
const pageErrors = [];

async function waitFor(condition, ms = 10000) {
  for (const end = Date.now() + ms; !condition(); ) {
    if (Date.now() > end) throw new Error("condition not met in time");
    await new Promise((r) => setTimeout(r, 50));
  }
}

const shot = (p, name) => p.screenshot({ path: join(outputDir, `${name}.png`) });

/** The level and object formats, bundled from the front end's own modules. */
async function loadFormats(dir) {
  const require = createRequire(join(webRoot, "package.json"));
  const { build } = require("rolldown");
  const entry = join(dir, "formats.ts");
  writeFileSync(entry, ["formats/lvl", "formats/lio", "levelViewer/newLevel"].map((m) => `export * from ${JSON.stringify(join(webRoot, "src", m))};`).join("\n"));
  const file = join(dir, "formats.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  return import(pathToFileURL(file).href);
}

function solid(w, h, rgb) {
  const px = [];
  for (let i = 0; i < w * h; i++) px.push(rgb[0], rgb[1], rgb[2], 255);
  return px;
}

function writeLevel(dir) {
  const level = formats.newLevel(SIDE_X, SIDE_Y);
  level.floors = [{ ...formats.DEFAULT_FLOOR }, { fileName: "f_e2e.blo", id: "grass.zpk" }];
  level.objects = [{ fileName: "o_e2e.blo", id: "crate.zpk" }];
  for (let y = 0; y < SIDE_Y; y++) {
    for (let x = 0; x < SIDE_X; x++) {
      const inPocket = x >= POCKET.x && x < POCKET.x + POCKET.size && y >= POCKET.y && y < POCKET.y + POCKET.size;
      level.tiles[y * SIDE_X + x].bitsA = inPocket ? 0 : 1;
    }
  }
  level.entities = [{ ...formats.defaultEntity(), x: CRATE.x, y: CRATE.y, sortOrder: 4 }];
  const path = join(dir, "e2e.lvl");
  writeFileSync(path, formats.LVLParser.serialize(level));
  const door = formats.LIOParser.createEntry(1, 1, "Gate", DOOR_AT.x, DOOR_AT.y, 16, 16);
  const sw = formats.LIOParser.createEntry(2, 2, "Lever", SWITCH_AT.x, SWITCH_AT.y, 16, 16);
  writeFileSync(join(dir, "e2e.lio"), formats.LIOParser.serialize([door, sw]));
  return path;
}

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-levels-"));
  const install = join(work, "install");
  const scratch = join(work, "scratch");
  mkdirSync(install);
  mkdirSync(scratch);
  mkdirSync(join(work, "data"));
  formats = await loadFormats(scratch);
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
  browser = await launchBrowser();
  collectPageErrors(browser, pageErrors);
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(server.url);
  await page.getByText("Play Morvask").waitFor();

  const floors = join(install, "f_e2e.blo");
  await addSprite(page, server, { folder: scratch, name: "grass", bloPath: floors, w: 16, h: 16, pixels: solid(16, 16, [40, 160, 40]) });
  await addSprite(page, server, { folder: scratch, name: "sand", bloPath: floors, w: 16, h: 16, pixels: solid(16, 16, [220, 200, 90]) });
  await addSprite(page, server, { folder: scratch, name: "crate", bloPath: join(install, "o_e2e.blo"), w: 32, h: 32, pixels: discPicture(32, 32, [200, 80, 40]) });
  levelPath = writeLevel(install);

  await page.evaluate((dir) => {
    localStorage.setItem("morvask_install_path", dir);
    localStorage.setItem("lvl_blo_directory", dir);
    localStorage.setItem("active_view", "map-viewer");
  }, install);
  await page.reload();
});

after(async () => {
  if (pageErrors.length > 0) console.log(`# page errors:\n${pageErrors.join("\n")}`);
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (work) rmSync(work, { recursive: true, force: true });
});

/** The screen point of a world position on the level canvas (camera at 0, 0 and zoom 1). */
async function screenOf(x, y) {
  const box = await page.getByTestId("lvl-canvas").boundingBox();
  return { x: box.x + x, y: box.y + y };
}
const tileCentre = (tx, ty) => screenOf(tx * 16 + 8, ty * 16 + 8);

async function rightClickTile(tx, ty) {
  const p = await tileCentre(tx, ty);
  await page.mouse.click(p.x, p.y, { button: "right" });
}

async function chooseCell(root, title) {
  await root.locator(`[title="${title}"]`).first().click();
}

const paletteOf = (p) => p.getByRole("dialog", { name: "ZPK Palette" });
const tileOf = (level, x, y) => level.tiles[y * level.width + x];
const floorNameAt = (level, x, y) => level.floors[tileOf(level, x, y).bitsA & 127]?.id;

test("open a level, paint, fill, undo, move an object, link a switch to a door, save and reopen", async () => {
  const original = formats.LVLParser.parse(readFileSync(levelPath), "e2e.lvl");
  await page.getByText(/ZPK sprites ready/).waitFor();
  await page.getByRole("button", { name: "📂 Open LVL…" }).first().click();
  await page.getByRole("dialog", { name: "Open level" }).getByRole("button", { name: "e2e.lvl" }).click();
  await page.getByTestId("lvl-canvas").locator("canvas").waitFor();
  const palette = paletteOf(page);
  await palette.waitFor();
  await chooseCell(palette, "f_e2e-sand");

  // Two painted tiles, the second undone; then a fill of the pocket.
  await rightClickTile(2, 2);
  await rightClickTile(3, 2);
  await page.getByTestId("lvl-canvas").press("Control+z");
  await page.getByTestId("lvl-canvas").press("f");
  const pocket = await tileCentre(POCKET.x + 1, POCKET.y + 1);
  await page.mouse.click(pocket.x, pocket.y);
  await page.getByTestId("lvl-canvas").press("Escape");
  await shot(page, "painted");

  // The crate moved by two tiles to the right on the objects tab.
  await page.getByRole("button", { name: "objects", exact: true }).click();
  const from = await screenOf(CRATE.x + 16, CRATE.y + 16);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 16, from.y, { steps: 4 });
  await page.mouse.move(from.x + 32, from.y, { steps: 4 });
  await page.mouse.up();

  // The switch selected, then its link dot dragged onto the door.
  await page.getByRole("button", { name: "lio", exact: true }).click();
  const sw = await screenOf(SWITCH_AT.x, SWITCH_AT.y);
  const door = await screenOf(DOOR_AT.x, DOOR_AT.y);
  await page.mouse.click(sw.x + 6, sw.y + 6);
  await page.mouse.move(sw.x, sw.y);
  await page.mouse.down();
  await page.mouse.move((sw.x + door.x) / 2, door.y, { steps: 4 });
  await page.mouse.move(door.x, door.y, { steps: 4 });
  await page.mouse.up();
  await shot(page, "linked");

  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByRole("button", { name: "e2e.lvl", exact: true }).waitFor();
  const firstSave = readFileSync(levelPath);
  const saved = formats.LVLParser.parse(firstSave, "e2e.lvl");
  assert.equal(saved.width, original.width);
  assert.equal(saved.height, original.height);
  const changed = [];
  for (let y = 0; y < saved.height; y++) {
    for (let x = 0; x < saved.width; x++) {
      const before = tileOf(original, x, y);
      const now = tileOf(saved, x, y);
      assert.equal(now.bitsC, before.bitsC, `physics and vision of (${x}, ${y})`);
      if (floorNameAt(saved, x, y) !== floorNameAt(original, x, y)) changed.push(`${x},${y}:${floorNameAt(saved, x, y)}`);
    }
  }
  const pocketTiles = [];
  for (let y = POCKET.y; y < POCKET.y + POCKET.size; y++) for (let x = POCKET.x; x < POCKET.x + POCKET.size; x++) pocketTiles.push(`${x},${y}:sand.zpk`);
  assert.deepEqual(changed.sort(), ["2,2:sand.zpk", ...pocketTiles].sort());
  assert.deepEqual(saved.entities.map((e) => [e.x, e.y]), [[CRATE.x + 32, CRATE.y]]);
  const { hue, x: _x, ...rest } = saved.entities[0];
  const { hue: hue0, x: _x0, ...rest0 } = original.entities[0];
  assert.deepEqual([hue, rest], [hue0, rest0]);
  const lio = formats.LIOParser.parse(readFileSync(levelPath.replace(/\.lvl$/, ".lio"), "latin1"));
  assert.deepEqual(lio.find((e) => e.general.type === 2).typeData.doorIds.filter((id) => id !== 0), [1]);

  // Reopened from the recent list in a fresh page; saving again unchanged keeps every byte.
  await page.reload();
  await page.locator('[aria-label="Recent Maps"]').getByRole("button", { name: "e2e.lvl" }).click();
  await page.getByTestId("lvl-canvas").locator("canvas").waitFor();
  // The radar image is written after the level: its return says the save is done.
  const radar = levelPath.replace(/\.lvl$/, ".bmp");
  rmSync(radar);
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await waitFor(() => existsSync(radar));
  assert.deepEqual(readFileSync(levelPath), firstSave);
  await shot(page, "reopened");
});

test("the palette pops out: a floor chosen there paints in the main window, a double click there highlights it", async () => {
  const opened = browser.context.waitForEvent("page");
  await paletteOf(page).getByTitle("Open in new window").click();
  const popout = await opened;
  await popout.setViewportSize({ width: 420, height: 520 });
  await paletteOf(popout).waitFor();
  await paletteOf(page).waitFor({ state: "detached" });
  await popout.locator('[title="f_e2e-grass"]').first().click();

  await page.getByRole("button", { name: "floors", exact: true }).click();
  await rightClickTile(POCKET.x, POCKET.y);
  await page.getByRole("button", { name: "e2e.lvl *" }).waitFor();
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByRole("button", { name: "e2e.lvl", exact: true }).waitFor();
  const saved = formats.LVLParser.parse(readFileSync(levelPath), "e2e.lvl");
  assert.equal(floorNameAt(saved, POCKET.x, POCKET.y), "grass.zpk");
  assert.equal(floorNameAt(saved, POCKET.x + 1, POCKET.y), "sand.zpk");

  const t = await tileCentre(POCKET.x + 1, POCKET.y);
  await page.mouse.dblclick(t.x, t.y);
  await popout.locator('[title="f_e2e-sand"].ring-fuchsia-500').waitFor();
  await shot(popout, "palette-popout");
  await popout.close();
});

/** The left edge of the cyan view rectangle on a minimap canvas, or -1. */
const viewRectLeft = (canvas) =>
  canvas.evaluate((c) => {
    const { data, width, height } = c.getContext("2d").getImageData(0, 0, c.width, c.height);
    for (let x = 0; x < width; x++) for (let y = 0; y < height; y++) {
      const i = (y * width + x) * 4;
      if (data[i] < 40 && data[i + 1] > 200 && data[i + 2] > 200) return x;
    }
    return -1;
  });

test("the minimap panel pops out into a window whose view rectangle follows the main view", async () => {
  await page.getByRole("button", { name: "Minimap", exact: true }).click();
  const panel = page.getByRole("region", { name: "Minimap" });
  await panel.locator("canvas").waitFor();
  await shot(page, "minimap-panel");
  const opened = browser.context.waitForEvent("page");
  await panel.getByTitle("Pop out").click();
  const minimap = await opened;
  await minimap.setViewportSize({ width: 820, height: 620 });
  await panel.waitFor({ state: "detached" });
  const canvas = minimap.locator('canvas[aria-label="Minimap"]');
  await canvas.waitFor();
  let start = -1;
  for (let i = 0; i < 100 && start < 0; i++) start = await viewRectLeft(canvas);
  // Ten pans of 16 pixels: 160 world pixels, 200 on the pop-out's 1.25 scale (40 × 30 tiles in 800 × 600).
  for (let i = 0; i < 10; i++) await page.getByTestId("lvl-canvas").press("ArrowRight");
  await minimap.waitForFunction(
    (start) => {
      const c = document.querySelector('canvas[aria-label="Minimap"]');
      const { data, width, height } = c.getContext("2d").getImageData(0, 0, c.width, c.height);
      for (let x = 0; x < width; x++) for (let y = 0; y < height; y++) {
        const i = (y * width + x) * 4;
        if (data[i] < 40 && data[i + 1] > 200 && data[i + 2] > 200) return x >= start + 190;
      }
      return false;
    },
    start,
  );
  await shot(minimap, "minimap-popout");
  await minimap.close();
});
