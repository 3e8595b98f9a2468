// A zone played offline from the zone launcher in Chromium against the loopback backend: the
// zone's own files sit in one folder while its archive sits with the game's shared archives;
// the zone, already in the recent zones, is entered by a double-click on its launcher row. The
// floor and walls come out of the archive, and the rifle that the zone hands out on leaving
// spectator mode fires shots that are drawn. Pixels are read back from screenshots, which are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, startServer } from "./harness.mjs";
import { writeZone, ZONE_COLOURS } from "./playgroundFixtures.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/offline_zone", import.meta.url).pathname;

let folder;
let cfgPath;
let gameFolder;
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-offline-zone-"));
  const zoneFolder = join(folder, "zone");
  gameFolder = join(folder, "game");
  mkdirSync(zoneFolder);
  mkdirSync(gameFolder);
  cfgPath = await writeZone(zoneFolder, gameFolder);
  server = await startServer({ env: { XDG_DATA_HOME: join(folder, "data") } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop().catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const rgb = (c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];

/** Pixels of the screenshot near each zone colour (drawn as is or darkened as floors are), and how far right the shots reach. */
async function countColours(page, name) {
  const png = await page.screenshot({ path: join(outputDir, name) });
  const want = Object.fromEntries(Object.entries(ZONE_COLOURS).map(([k, c]) => [k, rgb(c)]));
  return page.evaluate(
    async ({ data, want }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const ctx = canvas.getContext("2d");
      ctx.drawImage(image, 0, 0);
      const px = ctx.getImageData(0, 0, image.width, image.height).data;
      const near = (i, c) => c.every((v, k) => Math.abs(px[i + k] - v) <= 12 || Math.abs(px[i + k] - ((v * 237 + 128) >> 8)) <= 12);
      const counts = { floor: 0, wall: 0, shot: 0, shotRightmost: -1 };
      for (let i = 0; i < px.length; i += 4) {
        for (const key of ["floor", "wall", "shot"]) {
          if (!near(i, want[key])) continue;
          counts[key]++;
          if (key === "shot") counts.shotRightmost = Math.max(counts.shotRightmost, (i / 4) % image.width);
        }
      }
      return counts;
    },
    { data: png.toString("base64"), want },
  );
}

async function waitForColours(page, name, enough) {
  let counts;
  for (let i = 0; i < 40; i++) {
    counts = await countColours(page, name);
    if (enough(counts)) return counts;
    await page.waitForTimeout(250);
  }
  return counts;
}

test("a recent zone entered by double-click from the launcher shows its floor and walls, and its shots", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 960, height: 600 });
  await page.goto(server.url);
  await page.evaluate(
    ({ cfg, game }) => {
      localStorage.setItem("active_view", "playground");
      localStorage.setItem("playground_recent_cfgs", JSON.stringify([cfg]));
      localStorage.setItem("morvask_install_path", game);
    },
    { cfg: cfgPath, game: gameFolder },
  );
  await page.reload();
  const row = page.getByRole("option", { name: /^arena\b/ });
  await row.getByText("LOCAL").waitFor();
  await page.screenshot({ path: join(outputDir, "1-launcher.png") });
  await row.dblclick();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-entry.png") });
    const shown = await page.getByTestId("playground-error").textContent().catch(() => "");
    throw new Error(`the zone did not load: ${shown || err.message}`);
  });

  // Leaving spectator mode runs the zone's event, which hands out the rifle on its own key.
  await page.getByTestId("spectator-toggle").click();
  await page.getByTestId("spectator-toggle").getByText("Spectate (F9)").waitFor();
  const world = await waitForColours(page, "2-floor-and-walls.png", (c) => c.floor > 50000 && c.wall > 2000);
  assert.ok(world.floor > 50000, `floor pixels: ${world.floor}`);
  assert.ok(world.wall > 2000, `wall pixels: ${world.wall}`);
  assert.equal(world.shot, 0);

  // The player stands left of the middle; the left button fires to the right (aimed short of
  // the HUD's side bar docked on the right edge, which takes presses of its own).
  await page.mouse.move(700, 300);
  await page.mouse.down();
  const firing = await waitForColours(page, "3-shots.png", (c) => c.shotRightmost > 600);
  await page.mouse.up();
  assert.ok(firing.shot > 0 && firing.shotRightmost > 600, `shot pixels: ${firing.shot}, rightmost at x ${firing.shotRightmost}`);
  assert.deepEqual(pageErrors, []);
});
