// The content library and the image converter in Chromium against the loopback backend: the
// library opens on a folder of generated archives and shows thumbnails of their sprites, plays
// an animated sprite, plays a sound, exports an entry; the converter turns a generated PNG
// into a new archive, which the library then lists. File dialogs are the page's own picker,
// answered with a typed path. A screenshot of each step is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, collectPageErrors, launchBrowser, startServer } from "./harness.mjs";
import { addSprite, discPicture, entryBytes, savePng, toneWav, writeBlo } from "./libraryFixtures.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/library", import.meta.url).pathname;

let server;
let browser;
let work;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-library-"));
  mkdirSync(join(work, "data"));
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
  browser = await launchBrowser();
  collectPageErrors(browser, pageErrors);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openFromDevelop(page, cardId) {
  await page.evaluate(() => localStorage.setItem("active_view", "home"));
  await page.reload();
  await page.getByText("Zone tools & editors").click();
  await page.locator(`[data-card="${cardId}"]`).click();
}

test("content library and image converter", async (t) => {
  const game = join(work, "game");
  const art = join(game, "art");
  const scratch = join(work, "scratch");
  const exports = join(work, "exports");
  for (const dir of [game, art, scratch, exports]) mkdirSync(dir, { recursive: true });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  // A failing step leaves its picture and the page's errors behind.
  t.after(async () => {
    if (pageErrors.length > 0) console.log(`# page errors:\n${pageErrors.join("\n")}`);
    await page.screenshot({ path: join(outputDir, "last-state.png") }).catch(() => {});
  });
  await page.goto(server.url);
  await page.getByText("Play Morvask").waitFor();

  // Archives of real sprites: three single-frame weapons, a four-frame animation, and an
  // archive packed here with a sprite beside a sound.
  const weapons = join(game, "weapons.blo");
  const colours = [[255, 60, 60], [60, 220, 90], [80, 120, 255]];
  for (const [i, colour] of colours.entries()) {
    await addSprite(page, server, { folder: scratch, name: `gun${i}`, bloPath: weapons, w: 32, h: 32, pixels: discPicture(32, 32, colour, i) });
  }
  const effects = join(game, "effects.blo");
  await addSprite(page, server, {
    folder: scratch, name: "spark", bloPath: effects, w: 64, h: 16, pixels: discPicture(64, 16, [255, 200, 40], 0, 4), frameWidth: 16, columns: 4,
  });
  const sparkBytes = await entryBytes(page, server, effects, "spark.zpk");
  writeBlo(join(game, "sounds.blo"), [
    { name: "beep.wav", data: toneWav() },
    { name: "spark_copy.zpk", data: sparkBytes },
  ]);

  // The library opens on the folder it scanned last.
  await page.evaluate((dir) => localStorage.setItem("blo_library_directory", dir), game);
  await openFromDevelop(page, "library");
  await page.getByText("Content Library").first().waitFor();
  await page.getByTestId("library-footer").getByText("3 BLO files").waitFor();

  await page.getByRole("button", { name: "Grid", exact: true }).click();
  await page.waitForFunction(() => {
    const imgs = [...document.querySelectorAll('[data-testid="library-grid"] img')];
    return imgs.filter((img) => img.src.startsWith("data:image/png") && img.naturalWidth > 0).length >= 5;
  }, null, { timeout: 20000 });
  const thumbSizes = await page.$$eval('[data-testid="library-grid"] img', (imgs) => imgs.map((i) => [i.alt, i.naturalWidth, i.naturalHeight]));
  assert.ok(thumbSizes.some(([alt, w, h]) => alt === "gun0.zpk" && w > 16 && w <= 32 && h > 16 && h <= 32), JSON.stringify(thumbSizes));
  await page.screenshot({ path: join(outputDir, "01-library-grid.png") });

  // The shown folder becomes a saved location, the default one, kept across restarts.
  await page.getByRole("button", { name: "Save location" }).click();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("blo-library-store")));
  assert.deepEqual(stored.savedPaths.map((p) => [p.name, p.path, p.isDefault]), [["game", game, true]]);

  // The animated sprite plays: its frame counter moves on by itself.
  await page.locator('[data-testid="library-grid"] [data-entry="spark.zpk"]').first().click();
  const frameLabel = page.getByTestId("sprite-frame");
  await frameLabel.waitFor();
  assert.match(await frameLabel.innerText(), /Frame \d \/ 4/);
  const seen = new Set();
  for (let i = 0; i < 40 && seen.size < 3; i++) {
    seen.add(await frameLabel.innerText());
    await page.waitForTimeout(50);
  }
  assert.ok(seen.size >= 3, `frames seen: ${[...seen]}`);
  await page.screenshot({ path: join(outputDir, "02-sprite-playing.png") });

  // A sound shows its format and waveform.
  await page.locator('[data-testid="library-grid"] [data-entry="beep.wav"]').click();
  await page.getByTestId("audio-player").getByText("Mono").waitFor();
  await page.getByTestId("audio-player").getByText("8000 Hz").waitFor();
  await page.screenshot({ path: join(outputDir, "03-sound.png") });

  // Export: the save dialog's answer is where the entry's bytes land.
  await page.locator('[data-testid="library-grid"] [data-entry="gun1.zpk"]').click();
  await page.getByTestId("sprite-renderer").waitFor();
  const exported = join(exports, "gun1.zpk");
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await answerFilePicker(page, exported);
  await page.getByText("Exported gun1.zpk").waitFor();
  assert.deepEqual(new Uint8Array(readFileSync(exported)), await entryBytes(page, server, weapons, "gun1.zpk"));
  await page.screenshot({ path: join(outputDir, "04-exported.png") });

  // The converter turns a generated PNG, typed as a path, into a new archive beside it.
  const png = join(art, "crate.png");
  await savePng(page, server, png, 48, 48, discPicture(48, 48, [200, 140, 60]));
  await openFromDevelop(page, "converter");
  await page.getByText("INPUT FILE").waitFor();
  await page.getByTitle("Type a path").click();
  await page.getByTestId("typed-path").fill(png);
  await page.getByTestId("typed-path").press("Enter");
  await page.getByText(png).waitFor();
  await page.getByLabel("Category (max 31 chars)").fill("props");
  await page.getByTestId("blo-filename").fill("o_props");
  await page.getByTestId("preview-image").waitFor();
  await page.getByTestId("convert").click();
  await page.getByText(/Complete! Created BLO file 'o_props\.blo' with ZPK entry 'crate\.zpk'/).waitFor({ timeout: 20000 });
  assert.ok(existsSync(join(art, "o_props.blo")));
  assert.ok(existsSync(join(art, "crate.bmp")));
  await page.screenshot({ path: join(outputDir, "05-converted.png") });

  // Back in the library, a rescan of the folder lists the new archive and its entry.
  await openFromDevelop(page, "library");
  await page.getByRole("button", { name: "Replace" }).click();
  await answerFilePicker(page, game);
  await page.getByTestId("library-footer").getByText("4 BLO files").waitFor();
  await page.getByRole("button", { name: "Tree", exact: true }).click();
  await page.getByPlaceholder("Search BLO names...").fill("o_props");
  await page.locator('[data-testid="library-tree"] [data-blo="o_props.blo"]').click();
  await page.locator('[data-testid="library-tree"] [data-entry="crate.zpk"]').getByText("crate.zpk").click();
  await page.getByTestId("sprite-renderer").waitFor();
  await page.screenshot({ path: join(outputDir, "06-new-entry-in-library.png") });

  assert.deepEqual(pageErrors, []);
});
