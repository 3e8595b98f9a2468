// Replays and the screen recorder in Chromium against the loopback backend, on the offline zone
// of the playground fixtures: a replay is recorded (F8), saved (Ctrl+F8), loaded (Ctrl+Shift+F8)
// and seeked on its playback bar; the screen is recorded for 2 s (Ctrl+Shift+R) and the remuxed
// file is found in the video folder. File dialogs are the page's own picker, answered with a typed
// path. A screenshot of each step is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, launchBrowser, startServer } from "./harness.mjs";
import { writeZone } from "./playgroundFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/replays", import.meta.url).pathname;

let folder;
let cfgPath;
let gameFolder;
let videos;
let server;
let browser;
let page;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-replays-"));
  const zoneFolder = join(folder, "zone");
  gameFolder = join(folder, "game");
  videos = join(folder, "videos");
  mkdirSync(zoneFolder);
  mkdirSync(gameFolder);
  cfgPath = await writeZone(zoneFolder, gameFolder);
  server = await startServer({ env: { XDG_DATA_HOME: join(folder, "data"), XDG_VIDEOS_DIR: videos, XDG_DOWNLOAD_DIR: join(folder, "downloads") } });
  browser = await launchBrowser();
  page = await browser.context.newPage();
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
  await row.dblclick();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 });
  await page.getByTestId("spectator-toggle").click();
  await page.getByTestId("spectator-toggle").getByText("Spectate (F9)").waitFor();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const chatLine = (text) => page.getByTestId("chat-list").getByText(text).last();

/** Waits for a chat line; a time-out shows the chat and keeps a screenshot. */
async function waitForChat(text, timeout = 15000) {
  await chatLine(text)
    .waitFor({ timeout })
    .catch(async (err) => {
      await page.screenshot({ path: join(outputDir, "failed-wait.png") });
      throw new Error(`${err.message}\nchat: ${await page.getByTestId("chat-list").innerText().catch(() => "")}`);
    });
}

test("a replay is recorded, saved, loaded and seeked", async () => {
  await page.locator("body").click({ position: { x: 480, y: 300 } });
  await page.keyboard.press("F8");
  await waitForChat("Replay recording started (F8 to stop)");
  // drive for a while, firing at times, so the recording has motion and shots
  await page.mouse.move(900, 300);
  await page.keyboard.down("KeyW");
  await page.mouse.down();
  await page.waitForTimeout(1500);
  await page.mouse.up();
  await page.keyboard.up("KeyW");
  await page.waitForTimeout(1000);
  await page.keyboard.press("F8");
  await waitForChat(/^Replay recording stopped: \d+ ticks/);
  const stopped = Number((await chatLine(/^Replay recording stopped/).innerText()).match(/(\d+) ticks/)[1]);
  assert.ok(stopped >= 60, `ticks recorded: ${stopped}`);
  await page.screenshot({ path: join(outputDir, "1-recorded.png") });

  const saved = join(folder, "arena-run.mvr");
  await page.keyboard.press("Control+F8");
  await answerFilePicker(page, saved);
  await waitForChat("Replay saved: " + saved);
  const bytes = readFileSync(saved);
  assert.deepEqual([bytes[0], bytes[1]], [0x1f, 0x8b]);

  await page.keyboard.press("Control+Shift+F8");
  await answerFilePicker(page, saved);
  await waitForChat(new RegExp(`^Replay loaded: ${stopped} ticks \\(`));
  const bar = page.getByTestId("replay-bar");
  await bar.waitFor();
  await page.screenshot({ path: join(outputDir, "2-playing.png") });

  // seek to the middle on the bar: the clock follows and the playback goes on from there
  // paused, so the seeked tick stays
  if ((await page.getByTestId("replay-play").innerText()) !== "▶") await page.getByTestId("replay-play").click();
  await page.getByTestId("replay-play").getByText("▶").waitFor();
  await page.getByTestId("replay-seek").evaluate((el, tick) => {
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    set.call(el, String(tick));
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, Math.floor(stopped / 2));
  const expected = `${Math.floor(Math.floor(stopped / 2) / 60 / 60)}:${String(Math.floor(stopped / 2 / 60) % 60).padStart(2, "0")}`;
  await page.waitForFunction((want) => document.querySelector('[data-testid="replay-time"]')?.textContent?.startsWith(want), expected);
  assert.equal(Number(await page.getByTestId("replay-seek").inputValue()), Math.floor(stopped / 2));
  await page.screenshot({ path: join(outputDir, "3-seeked.png") });
  await page.getByTestId("replay-exit").click();
  await bar.waitFor({ state: "detached" });
  assert.deepEqual(pageErrors, []);
});

test("the screen is recorded for 2 s and the remuxed file lands in the video folder", async () => {
  // The encoder remembered for the canvas's size is used without probing: a probe must see a chunk
  // within 600 ms, which a machine busy with other builds does not always manage.
  await page.evaluate(() => {
    const c = document.querySelector('[data-testid="game-canvas"] canvas');
    localStorage.setItem("ts.recorder.codec", JSON.stringify({ [`${c.width}x${c.height}`]: "video/webm;codecs=vp8" }));
  });
  await page.locator("body").click({ position: { x: 480, y: 300 } });
  await page.keyboard.press("Control+Shift+R");
  await waitForChat(/^Recording \d+x\d+ /);
  await page.getByTestId("recorder-badge").waitFor();
  await page.waitForTimeout(2000);
  await page.screenshot({ path: join(outputDir, "4-recording.png") });
  await page.keyboard.press("Control+Shift+R");
  await waitForChat(/^Saved /, 60000);
  const line = await chatLine(/^Saved /).innerText();
  assert.doesNotMatch(line, /raw capture kept/);
  const folderOfRecordings = join(videos, "Tessaril");
  const files = readdirSync(folderOfRecordings);
  // a WebM capture is remuxed into a Matroska file
  const finished = files.find((f) => /^Tessaril_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.mkv$/.test(f));
  assert.ok(finished, `files: ${files}`);
  assert.equal(line, "Saved " + join(folderOfRecordings, finished));
  assert.ok(existsSync(join(folderOfRecordings, finished)) && statSync(join(folderOfRecordings, finished)).size > 0);
  assert.equal(await page.getByTestId("recorder-badge").count(), 0);
  await page.screenshot({ path: join(outputDir, "5-saved.png") });
  assert.deepEqual(pageErrors, []);
});
