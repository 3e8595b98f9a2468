// The playground view offline in Chromium against the loopback backend: a zone folder with a
// generated level is entered from the recent zones, the level loads into the game, a chat
// command answers in the chat window, and F9 / the toggle switch spectator mode off and on.
// A screenshot of each step is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser } from "./harness.mjs";
import { enterRecentZone, startOfflineZone } from "./playgroundFixtures.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/playground", import.meta.url).pathname;

let zone;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  zone = await startOfflineZone("morvask-e2e-playground-");
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await zone?.stop();
});

test("a zone is entered, its level loads, chat answers and spectator mode switches", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await enterRecentZone(page, zone, {
    width: 960,
    height: 600,
    onLauncher: () => page.screenshot({ path: join(outputDir, "1-launcher.png") }),
  }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-entry.png") });
    throw err;
  });
  await page.screenshot({ path: join(outputDir, "2-level-loaded.png") });

  await page.keyboard.press("Enter");
  const input = page.getByTestId("chat-input");
  await input.fill("?away lunch");
  await input.press("Enter");
  await page.getByTestId("play-chat").getByText("Away mode ON — PMs get: lunch").waitFor();
  await input.fill("hello %fire%");
  assert.equal(await input.inputValue(), "hello 🔥");
  await input.press("Enter");
  await page.getByTestId("play-chat").getByText("Player> hello 🔥").waitFor();
  await page.screenshot({ path: join(outputDir, "3-chat.png") });

  await page.getByTestId("spectator-toggle").click();
  await page.getByTestId("spectator-toggle").getByText("Spectate (F9)").waitFor();
  assert.equal(await page.getByTestId("spectator-banner").count(), 0);
  await page.screenshot({ path: join(outputDir, "4-playing.png") });
  await page.locator("body").click({ position: { x: 600, y: 300 } });
  await page.keyboard.press("F9");
  await page.getByTestId("spectator-toggle").getByText("Join game (F9)").waitFor();
  await page.screenshot({ path: join(outputDir, "5-spectating-again.png") });
  // "Hide All UI" (Ctrl+H) hides the playground's bar and chat, and brings them back.
  await page.keyboard.press("Control+KeyH");
  await page.getByTestId("playground-bar").waitFor({ state: "hidden" });
  assert.equal(await page.getByTestId("chat-input").isVisible(), false);
  await page.screenshot({ path: join(outputDir, "5b-ui-hidden.png") });
  await page.keyboard.press("Control+KeyH");
  await page.getByTestId("playground-bar").waitFor({ state: "visible" });
  // After zone ready the level's thumbnail lands in the thumbnail cache (read only once the page made the database).
  const readThumbnail = () => page.evaluate(async () => {
    const names = (await indexedDB.databases()).map((d) => d.name);
    if (!names.includes("morvask-zpk-studio-thumbnails")) return null;
    return new Promise((resolve) => {
      const open = indexedDB.open("morvask-zpk-studio-thumbnails");
      open.onerror = () => resolve(null);
      open.onsuccess = () => {
        try {
          const get = open.result.transaction("thumbnails").objectStore("thumbnails").get("minimap-lvl::arena.lvl");
          get.onsuccess = () => resolve(get.result ? { width: get.result.width, height: get.result.height, dataUrl: get.result.dataUrl } : null);
          get.onerror = () => resolve(null);
        } catch {
          resolve(null);
        }
      };
    });
  });
  let thumbnail = null;
  for (let i = 0; i < 40 && !thumbnail; i++) {
    thumbnail = await readThumbnail();
    if (!thumbnail) await page.waitForTimeout(500);
  }
  assert.ok(thumbnail, "no thumbnail of the level was cached");
  assert.deepEqual([thumbnail.width, thumbnail.height], [768, 512]);
  assert.match(thumbnail.dataUrl, /^data:image\/jpeg;base64,/);
  writeFileSync(join(outputDir, "6-thumbnail.jpg"), Buffer.from(thumbnail.dataUrl.split(",")[1], "base64"));
  // F3 opens the full map over the game: the whole map and a dragged region export as JPEG files.
  await page.locator("body").click({ position: { x: 600, y: 300 } });
  await page.keyboard.press("F3");
  const fullMap = page.getByTestId("full-map");
  await fullMap.getByRole("img", { name: "Full map" }).waitFor();
  const exportDone = async (action) => {
    const download = page.waitForEvent("download");
    await action();
    const file = await download;
    await page.getByTestId("map-export").getByText(`Saved ${file.suggestedFilename()}`).waitFor();
    await page.getByTestId("map-export").waitFor({ state: "detached" });
    return file.suggestedFilename();
  };
  assert.equal(await exportDone(() => fullMap.getByRole("button", { name: "Export Full Map" }).click()), "arena-render.jpg");
  await fullMap.getByRole("button", { name: "Select Region" }).click();
  const box = await page.getByTestId("full-map-picture").boundingBox();
  await page.screenshot({ path: join(outputDir, "7-full-map.png") });
  assert.equal(
    await exportDone(async () => {
      await page.mouse.move(box.x + box.width * 0.25, box.y + box.height * 0.25);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.6, { steps: 4 });
      await page.mouse.up();
    }),
    "arena-render.jpg",
  );
  await page.keyboard.press("F3");
  await fullMap.waitFor({ state: "detached" });
  assert.deepEqual(pageErrors, []);
});
