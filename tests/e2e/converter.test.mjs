// The Image Converter in Chromium against the loopback backend, as a user drives it: a sheet
// of several frames becomes a sprite entry with one frame per cell under every preset; the
// palette BMP never replaces a file the user already had; a failed step is named and no
// earlier step's success stays; the palette size field refuses what its label excludes.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { collectPageErrors, launchBrowser, startServer } from "./harness.mjs";
import { discPicture, entryBytes, savePng } from "./libraryFixtures.mjs";

let server;
let browser;
let page;
let work;
const pageErrors = [];

before(async () => {
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-converter-"));
  mkdirSync(join(work, "data"));
  mkdirSync(join(work, "art"));
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
  browser = await launchBrowser();
  collectPageErrors(browser, pageErrors);
  page = await browser.context.newPage();
  await page.goto(server.url);
  await page.evaluate(() => localStorage.setItem("active_view", "converter"));
  await page.reload();
  await page.getByText("INPUT FILE").waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A sheet of columns x rows discs of `frame` px, each frame its own colour.
function sheetPicture(frame, columns, rows) {
  const w = frame * columns;
  const h = frame * rows;
  const pixels = new Array(w * h * 4).fill(0);
  for (let r = 0; r < rows; r++) {
    const band = discPicture(w, frame, [60 + 20 * r, 200 - 30 * r, 90], r, columns);
    for (let i = 0; i < band.length; i++) pixels[r * w * frame * 4 + i] = band[i];
  }
  return { w, h, pixels };
}

async function saveSheet(name, frame, columns, rows) {
  const path = join(work, "art", name);
  const { w, h, pixels } = sheetPicture(frame, columns, rows);
  await savePng(page, server, path, w, h, pixels);
  return path;
}

async function loadImage(path) {
  await page.getByTitle("Type a path").click();
  await page.getByTestId("typed-path").fill(path);
  await page.getByTestId("typed-path").press("Enter");
  await page.getByText(path).waitFor();
}

async function openSection(title) {
  const header = page.getByRole("button", { name: new RegExp(`^${title.replace(/[&]/g, "\\$&")}`) });
  if ((await header.textContent()).includes("▸")) await header.click();
}

async function fillMetadata({ category, description, blo }) {
  await openSection("Metadata");
  await page.getByLabel("Category (max 31 chars)").fill(category);
  await page.getByTestId("description").fill(description);
  await page.getByTestId("blo-filename").fill(blo);
}

async function fillFrames({ width, height, rows, columns }) {
  await openSection("Frame Dimensions & Timing");
  await page.getByLabel("Width (px)").fill(String(width));
  await page.getByLabel("Height (px)").fill(String(height));
  await page.getByLabel("Rows", { exact: true }).fill(String(rows));
  await page.getByLabel("Columns", { exact: true }).fill(String(columns));
}

async function convert(entry) {
  await page.getByTestId("convert").click();
  await page.getByText(new RegExp(`Complete! (Created|Updated) BLO file '.*' with ZPK entry '${entry}'`)).waitFor({ timeout: 30000 });
  await page.locator('[data-testid="convert"]:not([disabled])').waitFor();
}

// frameCount, cell width and cell height from the sprite header.
async function spriteShape(bloPath, entry) {
  const bytes = Buffer.from(await entryBytes(page, server, bloPath, entry));
  return { frames: bytes.readUInt16LE(2), width: bytes.readUInt16LE(6), height: bytes.readUInt16LE(8) };
}

test("a 4 x 2 sheet of 48 px frames becomes an 8-frame entry under every preset, and the presets' own grids convert", async () => {
  const presets = ["floor-tile", "map-object", "sprite", "effect", "vehicle"];
  const blo = join(work, "art", "sheets.blo");
  for (const preset of presets) {
    const image = await saveSheet(`${preset}.png`, 48, 4, 2);
    await loadImage(image);
    await page.getByLabel("Preset:").selectOption(preset);
    await fillMetadata({ category: "sheets", description: `sheet ${preset}`, blo: "sheets" });
    await fillFrames({ width: 48, height: 48, rows: 2, columns: 4 });
    await convert(`${preset}.zpk`);
    assert.deepEqual(await spriteShape(blo, `${preset}.zpk`), { frames: 8, width: 48, height: 48 }, preset);
  }

  // Unchanged presets: the vehicle's 4 x 8 cells of 48 px and the effect's 1 x 8 of 64 px.
  for (const [preset, frame, columns, rows] of [["vehicle", 48, 8, 4], ["effect", 64, 8, 1]]) {
    const image = await saveSheet(`own-${preset}.png`, frame, columns, rows);
    await loadImage(image);
    await page.getByLabel("Preset:").selectOption("");
    await page.getByLabel("Preset:").selectOption(preset);
    await fillMetadata({ category: "sheets", description: `own ${preset}`, blo: "sheets" });
    await convert(`own-${preset}.zpk`);
    assert.deepEqual(await spriteShape(blo, `own-${preset}.zpk`), { frames: columns * rows, width: frame, height: frame }, preset);
  }
  assert.deepEqual(pageErrors, []);
});

test("the palette BMP never replaces the user's own files, and the archive step reads it where it was written", async () => {
  const image = await saveSheet("crate.png", 32, 1, 1);
  const own = join(work, "art", "crate.bmp");
  const ownBytes = Buffer.from("BM the user's own 24-bit picture");
  writeFileSync(own, ownBytes);
  await loadImage(image);
  await page.getByLabel("Preset:").selectOption("sprite");
  await fillMetadata({ category: "props", description: "crate", blo: "props" });
  await fillFrames({ width: 32, height: 32, rows: 1, columns: 1 });

  await convert("crate.zpk");
  const converted = join(work, "art", "converted", "crate.bmp");
  assert.ok(existsSync(converted));
  const first = readFileSync(converted);

  // Again: the first conversion's BMP is not this conversion's, so it stays too.
  await convert("crate_v1.zpk");
  assert.deepEqual(readFileSync(own), ownBytes);
  assert.deepEqual(readFileSync(converted), first);
  assert.ok(existsSync(join(work, "art", "converted", "crate_v1.bmp")));
  assert.deepEqual(await spriteShape(join(work, "art", "props.blo"), "crate_v1.zpk"), { frames: 1, width: 32, height: 32 });
  assert.deepEqual(pageErrors, []);
});

test("a failed step is named and stays, with no success of an earlier step beside it; Max Colors refuses what its label excludes", async () => {
  const image = await saveSheet("barrel.png", 32, 1, 1);
  mkdirSync(join(work, "art", "blocked.blo"));
  await loadImage(image);
  await page.getByLabel("Preset:").selectOption("sprite");
  await fillMetadata({ category: "props", description: "barrel", blo: "blocked" });
  await fillFrames({ width: 32, height: 32, rows: 1, columns: 1 });
  await page.getByTestId("convert").click();
  const failure = page.getByTestId("conversion-failure");
  await failure.waitFor();
  assert.match(await failure.textContent(), /^Conversion failed at "Creating ZPK\/BLO file": Failed to add ZPK to BLO: /);
  // Removed toasts fade out for 0.2 s; none may stay (a toast would live 3 s).
  await page.waitForFunction(
    () => document.querySelectorAll('[data-toast-kind="success"]').length === 0 && !document.body.innerText.includes("PNG to BMP conversion successful!"),
    null,
    { timeout: 2000 },
  );
  // The failure is part of the view, not a toast that closes itself after 3 s.
  assert.equal(await failure.evaluate((el) => el.closest("[data-toast-kind]")), null);

  await fillMetadata({ category: "props", description: "barrel", blo: "props" });
  await openSection("Palette & Quality");
  for (const [colours, refused] of [["1", true], ["257", true], ["2", false], ["256", false]]) {
    await page.getByLabel("Max Colors (2-256)").fill(colours);
    const alert = page.getByText("Max Colors must be a whole number from 2 to 256");
    assert.equal(await alert.count(), refused ? 1 : 0, colours);
  }
  await page.getByLabel("Max Colors (2-256)").fill("1");
  await page.getByTestId("convert").click();
  await page.locator('[data-toast-kind="error"]').getByText("Max Colors must be a whole number from 2 to 256").waitFor();
});
