// The item store and the training range in Chromium against the loopback backend: a generated
// zone (with a floor archive) is entered as its training range from the launcher; the range's
// panel and target bot appear; F10 and F11 are refused while spectating and open once playing;
// the store lists the zone's rifle, which is equipped. Screenshots of each step are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, startServer } from "./harness.mjs";
import { writeZone, ZONE_WEAPON } from "./playgroundFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/item_store", import.meta.url).pathname;

let folder;
let cfgPath;
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-store-"));
  cfgPath = await writeZone(folder);
  // A floor archive ("f_" prefix) for the training range to build its arena from.
  copyFileSync(join(folder, "arena.blo"), join(folder, "f_range.blo"));
  server = await startServer({ env: { XDG_DATA_HOME: join(folder, "data") } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test("the training range from the launcher, the store and class screen gates, and equipping a bought weapon", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(server.url);
  await page.evaluate((cfg) => {
    localStorage.setItem("active_view", "playground");
    localStorage.setItem("playground_recent_cfgs", JSON.stringify([cfg]));
  }, cfgPath);
  await page.reload();
  await page.getByTestId("playground-launcher").waitFor();
  const noGameFiles = page.getByRole("button", { name: "Continue Without Game Files" });
  if (await noGameFiles.waitFor({ timeout: 5000 }).then(() => true, () => false)) await noGameFiles.click();
  await page.getByTestId("zone-row").filter({ hasText: "arena" }).first().click();
  await page.getByRole("button", { name: "⌖ Training Range" }).click();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-entry.png") });
    const shown = await page.getByTestId("playground-error").textContent().catch(() => "");
    throw new Error(`the training range did not load: ${shown || err.message}`);
  });
  const panel = page.getByTestId("training-range-panel");
  await panel.waitFor({ timeout: 120000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-range.png") });
    throw err;
  });
  await panel.getByText("Target").first().waitFor();
  await page.screenshot({ path: join(outputDir, "1-training-range.png") });

  const chat = page.getByTestId("play-chat");
  await page.locator("body").click({ position: { x: 900, y: 400 } });
  await page.keyboard.press("F10");
  await chat.getByText("The store is not available while spectating").waitFor();
  await page.keyboard.press("F11");
  await chat.getByText("Classes are not available while spectating").waitFor();
  assert.equal(await page.getByTestId("item-store").count(), 0);

  await page.keyboard.press("F9");
  await page.getByTestId("spectator-toggle").getByText("Spectate (F9)").waitFor();
  await page.keyboard.press("F11");
  await page.getByTestId("class-screen").waitFor();
  await page.screenshot({ path: join(outputDir, "2-class-screen.png") });
  await page.keyboard.press("Escape");
  await page.getByTestId("class-screen").waitFor({ state: "hidden" });
  assert.equal(await page.getByTestId("esc-menu").count(), 0);

  await page.keyboard.press("F10");
  const store = page.getByTestId("item-store");
  await store.waitFor();
  // The rifle is not priced, so it shows under "all".
  while ((await store.getByTestId("store-mode").textContent()) !== "all") await store.getByTestId("store-mode").click();
  await store.getByTestId("store-item").filter({ hasText: ZONE_WEAPON.name }).click();
  await store.getByTestId("store-details").getByText(ZONE_WEAPON.name).waitFor();
  const equip = store.getByRole("button", { name: "Equip" });
  await equip.waitFor();
  assert.equal(await equip.isEnabled(), true, "leaving spectator mode hands out the rifle");
  await equip.click();
  await page.screenshot({ path: join(outputDir, "3-store-equipped.png") });
  await page.keyboard.press("Escape");
  await store.waitFor({ state: "hidden" });

  assert.deepEqual(pageErrors, []);
});
