// The texture and sprite tools in Chromium against the loopback backend: two generated textures
// blended with the brush and the grid's seam blend, then "Save Copy" and "Save"; the palette
// editor on a generated man.blo (hue shift, PNG snapshot, a short WebM whose duration is set);
// floor tiles laid out, saved and exported; an .itm loaded in the light lab; the character lab
// recolouring generated HD sets live. Dialogs are the page's own picker, answered with a typed
// path. Screenshots of each step go to build/e2e-output/labs/.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, collectPageErrors, invokeInPage, launchBrowser, startServer } from "./harness.mjs";
import { addSprite, discPicture, savePng } from "./libraryFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/labs", import.meta.url).pathname;

let server;
let browser;
let page;
let work;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-labs-"));
  mkdirSync(join(work, "data"));
  mkdirSync(join(work, "art"));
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

// A striped texture whose left and right edges differ, so any seam work changes it.
function stripes(n, a, b) {
  const px = new Array(n * n * 4).fill(0);
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const i = (y * n + x) * 4;
      const c = x < n / 2 ? a : b;
      px[i] = c[0] + ((x * 3) % 40);
      px[i + 1] = c[1];
      px[i + 2] = c[2] + ((y * 5) % 40);
      px[i + 3] = 255;
    }
  }
  return px;
}

test("texture blending: brush and grid, Save Copy and Save", async () => {
  const floor = join(work, "art", "floor.png");
  const second = join(work, "art", "grass.png");
  await savePng(page, server, floor, 64, 64, stripes(64, [200, 40, 40], [40, 40, 200]));
  await savePng(page, server, second, 64, 64, stripes(64, [30, 180, 30], [200, 200, 30]));
  const before = readFileSync(floor);

  await openView("converter");
  await page.getByTitle("Type a path").click();
  await page.getByTestId("typed-path").fill(floor);
  await page.getByTestId("typed-path").press("Enter");
  await page.getByText(floor).waitFor();
  await page.getByRole("tab", { name: "🖌️ Blend Tools" }).click();
  await page.getByRole("button", { name: "Use current image as A" }).click();
  await page.getByTestId("blend-textures").getByText(`A: ${floor}`).waitFor();
  await page.getByRole("button", { name: "Load B..." }).click();
  await answerFilePicker(page, second);
  await page.getByTestId("blend-textures").getByText(`B: ${second}`).waitFor();

  await page.getByRole("button", { name: "Texture Blend" }).click();
  await page.getByRole("button", { name: "Brush (B)" }).click();
  await page.getByLabel("Processing").selectOption("cpu");
  await page.getByRole("button", { name: "Blend", exact: true }).click();
  const canvas = page.getByTestId("blend-canvas");
  const box = await canvas.boundingBox();
  // Texture A fills the left cell: stroke across its right half, toward the seam with B.
  await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.4);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(box.x + box.width * (0.3 + i * 0.02), box.y + box.height * 0.4);
  await page.mouse.up();
  await page.getByRole("button", { name: "🔗 Blend Edges" }).click();

  // A third column, and a texture dropped on the window over its cell (the shell's "drag-drop"
  // event with the native path and the window point) fills that cell.
  const dropped = join(work, "art", "water.png");
  await savePng(page, server, dropped, 32, 32, Array.from({ length: 32 * 32 }, () => [20, 120, 230, 255]).flat());
  await page.getByTitle("Add cells right").click();
  const cellPixel = () => page.evaluate(() => [...document.querySelector("[data-testid=blend-canvas]").getContext("2d").getImageData(530, 100, 1, 1).data]);
  assert.notDeepEqual(await cellPixel(), [20, 120, 230, 255]);
  const grid = await canvas.boundingBox();
  const at = { x: Math.round(grid.x + (grid.width * 530) / 640), y: Math.round(grid.y + (grid.height * 100) / 480) };
  await invokeInPage(page, server, "plugin:event|emit_to", { target: "main", event: "drag-drop", payload: { paths: [dropped], position: at } });
  await page.waitForFunction(() => {
    const px = document.querySelector("[data-testid=blend-canvas]").getContext("2d").getImageData(530, 100, 1, 1).data;
    return px[0] === 20 && px[1] === 120 && px[2] === 230;
  });
  assert.equal(await page.getByText(dropped).count(), 0, "a drop on a cell does not replace the image to convert");
  await shot("1-blend");

  await page.getByRole("button", { name: "📄 Save Copy" }).click();
  const copy = join(work, "art", "floor-b.png");
  await page.waitForFunction(() => document.body.textContent?.includes("floor-b.png"));
  assert.ok(existsSync(copy), "the copy is written beside the texture");
  await page.getByRole("button", { name: "💾 Save" }).click();
  for (let i = 0; i < 50 && readFileSync(floor).equals(before); i++) await new Promise((r) => setTimeout(r, 100));
  assert.ok(!readFileSync(floor).equals(before), "Save overwrites the source with the blended pixels");
  assert.ok(!readFileSync(copy).equals(before));
  await shot("2-saved");
});

test("palette editor: man.blo, hue shift, snapshot and a recording with its duration", async () => {
  const game = join(work, "game");
  mkdirSync(game, { recursive: true });
  const man = join(game, "man.blo");
  await addSprite(page, server, { folder: game, name: "gfx00000", bloPath: man, w: 96, h: 32, frameWidth: 32, columns: 3, pixels: discPicture(96, 32, [220, 80, 60], 0, 3) });
  await page.evaluate((man) => localStorage.setItem("bundled_man_blo_path", man), man);
  await openView("palette");
  await page.getByTestId("palette-status").getByText(`Character sprite from ${man}`).waitFor();
  await page.getByLabel("hue shift").fill("50");
  await page.getByText("hue 50%").waitFor();
  await page.getByLabel("Stage").check();
  await shot("3-palette-stage");

  const png = join(work, "snap.png");
  await page.getByTitle("Save current frame as 1024x1024 PNG").click();
  await answerFilePicker(page, png);
  await page.waitForFunction(() => document.body.textContent?.includes("snap.png"));
  const pngBytes = readFileSync(png);
  assert.deepEqual([...pngBytes.subarray(1, 4)].map((c) => String.fromCharCode(c)).join(""), "PNG");

  const record = page.getByRole("button", { name: /Record/ });
  assert.equal(await record.isDisabled(), false, "headless Chromium records WebM");
  await record.click();
  const webm = join(work, "clip.webm");
  await answerFilePicker(page, webm);
  for (let i = 0; i < 100 && !existsSync(webm); i++) await new Promise((r) => setTimeout(r, 100));
  const bytes = readFileSync(webm);
  const at = bytes.indexOf(Buffer.from([0x44, 0x89]));
  assert.ok(at > 0, "the recording carries a Duration element");
  const duration = bytes[at + 2] === 0x88 ? bytes.readDoubleBE(at + 3) : bytes.readFloatBE(at + 3);
  assert.ok(duration > 5000 && duration < 9000, `duration ${duration} ms for a 6 s recording`);
});

test("floor textures: lay out tiles, save and export", async () => {
  const tile = join(work, "art", "sand.png");
  await savePng(page, server, tile, 32, 32, stripes(32, [180, 160, 90], [170, 150, 80]));
  await openView("floor-textures");
  const canvas = page.getByTestId("floor-canvas");
  await canvas.waitFor();
  await canvas.click({ position: { x: 128 + 20, y: 20 } });
  await page.getByRole("button", { name: "Load image..." }).click();
  await answerFilePicker(page, tile);
  await page.getByRole("button", { name: "Add column right" }).click();
  await page.getByLabel("Map name").fill("Beach");
  await page.getByRole("button", { name: "💾 Save" }).click();
  await page.getByTestId("saved-layouts").getByText("Beach").waitFor();
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem("floor_texture_maps")));
  assert.equal(saved.length, 1);
  assert.deepEqual({ rows: saved[0].gridRows, cols: saved[0].gridCols }, { rows: 4, cols: 5 });
  assert.deepEqual(saved[0].tiles.map((t) => [t.row, t.col, t.filePath]), [[0, 1, tile]]);
  await page.getByRole("button", { name: "📤 Export" }).click();
  const exported = JSON.parse(await page.getByLabel("Exported layout").inputValue());
  assert.match(exported.id, /^exported-\d+$/);
  assert.equal(exported.tiles[0].fileName, "sand.png");
  await page.waitForTimeout(300);
  await shot("4-floor-textures");
});

test("light lab loads an .itm; the character lab opens", async () => {
  const weapons = join(work, "game", "weapons.blo");
  await addSprite(page, server, { folder: join(work, "game"), name: "shot", bloPath: weapons, w: 16, h: 16, pixels: discPicture(16, 16, [255, 220, 90]) });
  // The projectile layout of this version: the fire, projectile, trail and explosion graphics.
  const template =
    '6,v56,41,"Blaster","Guns","","",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,0,0,0,,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"0",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,None,0,0,0,0,0,0,0,weapons,shot,0,0,0,0,0,0,,,0,0,0,0,0,0,None,0,0,0,0,0,0,0,None,0,0,0,0,0,0,0,,,0,0,,,0,0,,,0,0';
  const itm = join(work, "game", "zone.itm");
  writeFileSync(itm, template + "\r\n");
  await page.evaluate((folder) => localStorage.setItem("lvl_blo_directory", folder), join(work, "game"));
  await openView("light-lab");
  await page.getByRole("button", { name: "Load .itm" }).click();
  await answerFilePicker(page, itm);
  await page.getByTestId("light-lab-message").getByText("Loaded 1 items from zone.itm").waitFor();
  await page.getByTestId("weapon-list").getByRole("button", { name: /Blaster/ }).click();
  await page.getByTestId("light-lab-message").getByText("Loaded Blaster — 1 slots").waitFor();
  await page.waitForTimeout(500);
  await shot("5-light-lab");

  // Two true-colour HD sets (sl and heavy) with one direction drawn: grey art whose band marks it
  // all as a secondary team colour area.
  const pack = join(work, "hd-pack");
  for (const set of ["sl", "heavy"]) {
    const folder = join(pack, "hd", set);
    mkdirSync(join(folder, "walk"), { recursive: true });
    const frames = Array.from({ length: 64 }, (_, d) => (d === 32 ? Array.from({ length: 12 }, () => ({ x: 0, y: 0, w: 16, h: 16 })) : []));
    const manifest = { truecolor: true, recolor: { classPlateHue: 0 }, indexed: false, cell: 16, scale: 0.125, anims: { walk: { dirs: 64, cols: 12, frames } } };
    writeFileSync(join(folder, "manifest.json"), JSON.stringify(manifest));
    const fill = (rgba) => Array.from({ length: 192 * 16 }, () => rgba).flat();
    await savePng(page, server, join(folder, "walk", "d32.png"), 192, 16, fill([128, 128, 128, 255]));
    await savePng(page, server, join(folder, "walk", "d32_band.png"), 192, 16, fill([100, 0, 0, 255]));
  }
  await page.evaluate((folder) => localStorage.setItem("upscaled_assets_path", folder), pack);
  await openView("char-lab");
  await page.getByText("CHAR LAB").waitFor();
  await page.getByTestId("char-lab-status").waitFor({ state: "detached", timeout: 20000 });
  // the pixel of set A a little off its anchor (28 % and 52 % of the 900 x 600 canvas)
  const pixelOfA = async () => {
    await page.waitForTimeout(300);
    const png = await page.getByTestId("char-lab-canvas").locator("canvas").screenshot();
    return page.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const ctx = c.getContext("2d");
      ctx.drawImage(img, 0, 0);
      return [...ctx.getImageData(272, 332, 1, 1).data];
    }, png.toString("base64"));
  };
  const titan = await pixelOfA();
  assert.ok(titan[1] > titan[0] + 20 && titan[1] > titan[2] + 20, `Titan's green on the team area: ${titan}`);
  await shot("6-char-lab");
  await page.getByTestId("char-lab-recolour").getByRole("button", { name: "Collective" }).click();
  const collective = await pixelOfA();
  assert.ok(collective[0] > collective[1] + 20 && collective[0] > collective[2] + 20, `Collective's red on the team area: ${collective}`);
  await page.getByLabel("No team").check();
  const authored = await pixelOfA();
  assert.ok(Math.max(...authored.slice(0, 3)) - Math.min(...authored.slice(0, 3)) <= 3, `no team draws the grey art as authored: ${authored}`);
  await shot("7-char-lab-no-team");
  assert.deepEqual(pageErrors.filter((e) => !/Failed to load resource|404/.test(e)), []);
});
