// Thumbnails shown per second while scrolling the Content Library's grid over 5,000 sprites.
// Starts the program's loopback backend and Debian's Chromium (fresh profile, so the persistent
// thumbnail cache starts empty), packs 50 archives of 100 real sprites, opens the library in
// grid mode and scrolls it from top to bottom at a steady speed, counting every sprite cell
// whose thumbnail has been drawn.
//
//   MORVASK_BUILD_DIR=$PWD/build/release node bench/library_thumbnails.mjs [--speed px/s] [--sprites N]

import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { launchBrowser, startServer } from "../tests/e2e/harness.mjs";
import { addSprite, discPicture, entryBytes, writeBlo } from "../tests/e2e/libraryFixtures.mjs";

const { values } = parseArgs({ options: { speed: { type: "string", default: "3000" }, sprites: { type: "string", default: "5000" } } });
const speed = Number(values.speed);
const total = Number(values.sprites);
const perArchive = 100;

const work = mkdtempSync(join(tmpdir(), "morvask-bench-library-"));
const game = join(work, "game");
const scratch = join(work, "scratch");
mkdirSync(game);
mkdirSync(scratch);
mkdirSync(join(work, "data"));
const server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
const browser = await launchBrowser();

try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  await page.goto(server.url);
  await page.getByText("Play Morvask").waitFor();

  // Ten distinct sprites, cycled through the archives.
  const seedBlo = join(scratch, "seed.blo");
  const sprites = [];
  for (let i = 0; i < 10; i++) {
    const colour = [40 + i * 20, 200 - i * 15, 90 + i * 10];
    await addSprite(page, server, { folder: scratch, name: `seed${i}`, bloPath: seedBlo, w: 48, h: 48, pixels: discPicture(48, 48, colour, i) });
    sprites.push(await entryBytes(page, server, seedBlo, `seed${i}.zpk`));
  }
  for (let a = 0; a * perArchive < total; a++) {
    const count = Math.min(perArchive, total - a * perArchive);
    const entries = Array.from({ length: count }, (_, j) => ({ name: `a${a}_s${j}.zpk`, data: sprites[(a + j) % sprites.length] }));
    writeBlo(join(game, `pack${String(a).padStart(3, "0")}.blo`), entries);
  }

  await page.evaluate((dir) => {
    localStorage.setItem("blo_library_directory", dir);
    localStorage.setItem("active_view", "library");
  }, game);
  await page.reload();
  await page.getByTestId("library-footer").getByText(`${Math.ceil(total / perArchive)} BLO files`).waitFor({ timeout: 60000 });
  await page.getByRole("button", { name: "Grid", exact: true }).click();
  await page.getByTestId("library-grid").waitFor();

  const result = await page.evaluate(async (pxPerSecond) => {
    const grid = document.querySelector('[data-testid="library-grid"]');
    const shown = new Set();
    const passed = new Set();
    const count = () => {
      for (const cell of grid.querySelectorAll("[data-entry]")) passed.add(cell.getAttribute("data-entry"));
      for (const img of grid.querySelectorAll("img")) if (img.complete && img.naturalWidth > 0) shown.add(img.alt);
    };
    const start = performance.now();
    let firstAt = null;
    let last = start;
    let frames = 0;
    let longest = 0;
    await new Promise((resolve) => {
      const step = (now) => {
        frames++;
        longest = Math.max(longest, now - last);
        grid.scrollTop += (pxPerSecond * (now - last)) / 1000;
        last = now;
        count();
        if (firstAt === null && shown.size > 0) firstAt = now - start;
        if (grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 1) resolve();
        else requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    // Let the last visible slice arrive before the count closes.
    const scrolled = performance.now() - start;
    await new Promise((r) => setTimeout(r, 1000));
    count();
    return { shown: shown.size, passed: passed.size, seconds: scrolled / 1000, firstMs: firstAt, frames, longestFrameMs: longest };
  }, speed);

  console.log(`sprites: ${total} in ${Math.ceil(total / perArchive)} archives; scroll speed ${speed} px/s`);
  console.log(`scrolled top to bottom in ${result.seconds.toFixed(1)} s, ${result.frames} frames, longest frame ${result.longestFrameMs.toFixed(0)} ms`);
  console.log(`first thumbnail after ${result.firstMs?.toFixed(0)} ms`);
  console.log(`sprite cells scrolled past: ${result.passed}; with their thumbnail shown: ${result.shown}`);
  console.log(`thumbnails shown per second of scrolling: ${(result.shown / result.seconds).toFixed(0)}`);
} finally {
  await browser.close();
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
